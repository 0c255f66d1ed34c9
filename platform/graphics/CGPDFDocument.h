#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGPDFPage.h"

typedef struct _PopplerDocument PopplerDocument;

// A PDF document read through poppler: its pages, made once and kept with
// the document.
class CGPDFDocument : public NSObject {
public:
    // Null when the file does not open as a PDF (or needs a password).
    static CGPDFDocument* createWithPath(const std::string& path);
    // The same, held by the returned handle alone.
    static Ref<CGPDFDocument> documentWithPath(const std::string& path);
    ~CGPDFDocument() override;

    std::size_t numberOfPages() const noexcept { return pages_.size(); }
    // Pages count from 1; null out of range.
    CGPDFPage* page(std::size_t number) const;

private:
    CGPDFDocument(PopplerDocument* document, const std::vector<CGRect>& mediaBoxes);

    PopplerDocument* document_;
    std::shared_ptr<std::mutex> lock_ = std::make_shared<std::mutex>();
    std::vector<Ref<CGPDFPage>> pages_;
};

using CGPDFDocumentRef = CGPDFDocument*;

// Creation gives the caller one reference; the release gives it back.
CGPDFDocumentRef CGPDFDocumentCreateWithPath(const std::string& path);
CGPDFDocumentRef CGPDFDocumentRetain(CGPDFDocumentRef document);
void CGPDFDocumentRelease(CGPDFDocumentRef document);
std::size_t CGPDFDocumentGetNumberOfPages(CGPDFDocumentRef document);
// Borrowed; null out of range.
CGPDFPageRef CGPDFDocumentGetPage(CGPDFDocumentRef document, std::size_t pageNumber);
