#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"

typedef struct _PopplerPage PopplerPage;

enum CGPDFBox { kCGPDFMediaBox = 0, kCGPDFCropBox = 1, kCGPDFBleedBox = 2, kCGPDFTrimBox = 3, kCGPDFArtBox = 4 };

class CGContext;

// One page of a PDF document, drawn through poppler. Its document's lock
// keeps poppler to one caller at a time.
class CGPDFPage : public NSObject {
public:
    // The media box comes from the document's own reading of the page
    // dictionary, which poppler-glib does not hand out.
    CGPDFPage(PopplerPage* page, std::size_t number, CGRect mediaBox, std::shared_ptr<std::mutex> documentLock);
    ~CGPDFPage() override;

    std::size_t pageNumber() const noexcept { return number_; }
    // A box in PDF units, origin at the lower left: the media box, or the
    // crop box (inside the media box) for every other box.
    CGRect boxRect(CGPDFBox box) const;
    int rotationAngle() const;
    // Draws the page in user space, the crop box where its PDF coordinates
    // lie (y up).
    void drawInContext(CGContext* context) const;
    // Writes the page alone as a one-page PDF file the size of its media
    // box, its crop box where it lies in it; false when the file cannot be
    // written.
    [[nodiscard]] bool writeOnePagePDF(const std::string& path) const;

private:
    PopplerPage* page_;
    std::size_t number_;
    CGRect mediaBox_;
    std::shared_ptr<std::mutex> lock_;
};

using CGPDFPageRef = CGPDFPage*;

CGRect CGPDFPageGetBoxRect(CGPDFPageRef page, CGPDFBox box);
int CGPDFPageGetRotationAngle(CGPDFPageRef page);
std::size_t CGPDFPageGetPageNumber(CGPDFPageRef page);
void CGContextDrawPDFPage(CGContext* context, CGPDFPageRef page);
