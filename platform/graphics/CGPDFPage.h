#pragma once

#include <memory>
#include <mutex>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"

typedef struct _PopplerPage PopplerPage;

enum CGPDFBox { kCGPDFMediaBox = 0, kCGPDFCropBox = 1, kCGPDFBleedBox = 2, kCGPDFTrimBox = 3, kCGPDFArtBox = 4 };

class CGContext;

// One page of a PDF document, drawn through poppler. Its document's lock
// keeps poppler to one caller at a time.
class CGPDFPage : public NSObject {
public:
    CGPDFPage(PopplerPage* page, std::size_t number, std::shared_ptr<std::mutex> documentLock);
    ~CGPDFPage() override;

    std::size_t pageNumber() const noexcept { return number_; }
    // The crop box in PDF units, origin at the lower left; poppler gives no
    // other box, so every box is the crop box.
    CGRect boxRect(CGPDFBox box) const;
    int rotationAngle() const;
    // Draws the page in user space, the crop box where its PDF coordinates
    // lie (y up).
    void drawInContext(CGContext* context) const;

private:
    PopplerPage* page_;
    std::size_t number_;
    std::shared_ptr<std::mutex> lock_;
};

using CGPDFPageRef = CGPDFPage*;

CGRect CGPDFPageGetBoxRect(CGPDFPageRef page, CGPDFBox box);
int CGPDFPageGetRotationAngle(CGPDFPageRef page);
std::size_t CGPDFPageGetPageNumber(CGPDFPageRef page);
void CGContextDrawPDFPage(CGContext* context, CGPDFPageRef page);
