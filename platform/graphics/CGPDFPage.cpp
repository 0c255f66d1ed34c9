#include "platform/graphics/CGPDFPage.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <poppler.h>

#include "platform/graphics/CGContext.h"

CGPDFPage::CGPDFPage(PopplerPage* page, std::size_t number, CGRect mediaBox, std::shared_ptr<std::mutex> documentLock)
    : page_(page), number_(number), mediaBox_(mediaBox), lock_(std::move(documentLock))
{
}

CGPDFPage::~CGPDFPage() { g_object_unref(page_); }

CGRect CGPDFPage::boxRect(CGPDFBox box) const
{
    if (box == kCGPDFMediaBox)
        return mediaBox_;
    std::lock_guard<std::mutex> hold(*lock_);
    PopplerRectangle crop {};
    poppler_page_get_crop_box(page_, &crop);
    return CGRectStandardize(CGRectMake(crop.x1, crop.y1, crop.x2 - crop.x1, crop.y2 - crop.y1));
}

int CGPDFPage::rotationAngle() const
{
    std::lock_guard<std::mutex> hold(*lock_);
    int angle = 0;
    g_object_get(page_, "rotation", &angle, nullptr);
    return angle;
}

void CGPDFPage::drawInContext(CGContext* context) const
{
    const CGRect crop = boxRect(kCGPDFCropBox);
    std::lock_guard<std::mutex> hold(*lock_);
    cairo_t* cairo = context->cairo();
    cairo_save(cairo);
    // poppler draws top-down from the crop box's top-left corner.
    cairo_translate(cairo, crop.origin.x, crop.origin.y + crop.size.height);
    cairo_scale(cairo, 1, -1);
    poppler_page_render(page_, cairo);
    cairo_restore(cairo);
}

bool CGPDFPage::writeOnePagePDF(const std::string& path) const
{
    const CGRect crop = boxRect(kCGPDFCropBox);
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), mediaBox_.size.width, mediaBox_.size.height);
    cairo_t* cairo = cairo_create(surface);
    {
        std::lock_guard<std::mutex> hold(*lock_);
        // poppler draws the crop box from the origin, top-down.
        cairo_translate(cairo, crop.origin.x - mediaBox_.origin.x,
                        CGRectGetMaxY(mediaBox_) - CGRectGetMaxY(crop));
        poppler_page_render_for_printing(page_, cairo);
    }
    cairo_show_page(cairo);
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

CGRect CGPDFPageGetBoxRect(CGPDFPageRef page, CGPDFBox box) { return page ? page->boxRect(box) : CGRect {}; }

int CGPDFPageGetRotationAngle(CGPDFPageRef page) { return page ? page->rotationAngle() : 0; }

std::size_t CGPDFPageGetPageNumber(CGPDFPageRef page) { return page ? page->pageNumber() : 0; }

void CGContextDrawPDFPage(CGContext* context, CGPDFPageRef page)
{
    if (context && page)
        page->drawInContext(context);
}
