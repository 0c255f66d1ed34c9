#include "platform/graphics/CGPDFDocument.h"

#include <poppler.h>

#include "platform/graphics/CGObject.h"
#include "platform/graphics/PDFMediaBoxes.h"

CGPDFDocument* CGPDFDocument::createWithPath(const std::string& path)
{
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri) {
        g_error_free(error);
        return nullptr;
    }
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &error);
    g_free(uri);
    if (!document) {
        g_error_free(error);
        return nullptr;
    }
    return cgCreated(new CGPDFDocument(document, PDFMediaBoxes(path)));
}

Ref<CGPDFDocument> CGPDFDocument::documentWithPath(const std::string& path)
{
    CGPDFDocument* created = createWithPath(path);
    Ref<CGPDFDocument> document(created);
    cgRelease(created);
    return document;
}

CGPDFDocument::CGPDFDocument(PopplerDocument* document, const std::vector<CGRect>& mediaBoxes) : document_(document)
{
    const int count = poppler_document_get_n_pages(document_);
    for (int index = 0; index < count; ++index) {
        PopplerPage* page = poppler_document_get_page(document_, index);
        if (!page)
            continue;
        PopplerRectangle crop {};
        poppler_page_get_crop_box(page, &crop);
        // Without a media box of its own reading, the crop box stands for it.
        const CGRect media = static_cast<std::size_t>(index) < mediaBoxes.size()
                                 ? mediaBoxes[static_cast<std::size_t>(index)]
                                 : CGRectStandardize(CGRectMake(crop.x1, crop.y1, crop.x2 - crop.x1, crop.y2 - crop.y1));
        pages_.push_back(Ref<CGPDFPage>(new CGPDFPage(page, pages_.size() + 1, media, lock_)));
    }
}

CGPDFDocument::~CGPDFDocument()
{
    pages_.clear();
    g_object_unref(document_);
}

CGPDFPage* CGPDFDocument::page(std::size_t number) const
{
    return number >= 1 && number <= pages_.size() ? pages_[number - 1].get() : nullptr;
}

CGPDFDocumentRef CGPDFDocumentCreateWithPath(const std::string& path) { return CGPDFDocument::createWithPath(path); }
CGPDFDocumentRef CGPDFDocumentRetain(CGPDFDocumentRef document) { return cgRetain(document); }
void CGPDFDocumentRelease(CGPDFDocumentRef document) { cgRelease(document); }

std::size_t CGPDFDocumentGetNumberOfPages(CGPDFDocumentRef document)
{
    return document ? document->numberOfPages() : 0;
}

CGPDFPageRef CGPDFDocumentGetPage(CGPDFDocumentRef document, std::size_t pageNumber)
{
    return document ? document->page(pageNumber) : nullptr;
}
