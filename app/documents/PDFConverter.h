// PDFConverter: turns the pages of a PDF file into PNG pictures (1024 pixels
// on the longer side) or into one-page PDF files. Pages the converter cannot
// size (no finite aspect) give no picture.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/graphics/CGPDFDocument.h"

class PDFConverter : public NSObject {
public:
    // The longer side of a page's picture, in pixels.
    static constexpr int kRasterSide = 1024;

    // Writes each page's picture to the temporary folder as "<n> <name>.png"
    // (the file name without its extension); the written paths, in page order.
    static std::vector<std::string> imageDataForPDFAtPath(const std::string& path);
    // The picture of page 1; nil when the file has none.
    static Ref<NSData> getRasterisedPDFContent(const std::string& path);
    // Decodes a PNG picture into 8-bit RGB pixels each followed by a byte that
    // carries nothing (width × 4 bytes a row); false when it is no PNG picture.
    static bool CGImageFromData(const NSData* data, std::vector<unsigned char>& raw, std::size_t& width,
                                std::size_t& height, std::size_t& bytesPerRow);

    // The page as PNG bytes on white, its crop box scaled to the picture's height.
    Ref<NSData> getRasterizedPageData(CGPDFPage* page);
    // Writes every page after the first into destinationPath as "<name> <n>.pdf";
    // the written paths.
    std::vector<std::string> pdfDataForPDFAtPath(const std::string& path);
    // The page alone as a PDF file, "temp <n>.pix" of the temporary folder, and its bytes; nil when unwritten.
    Ref<NSData> getPDFPageData(CGPDFPage* page);
    // "temp.pix" of the temporary folder, size + 1 bytes long (a zero byte at the offset size); empty on failure.
    std::string createTempFileOfSize(std::size_t size);

    const std::string& destinationPath() const noexcept { return destinationPath_; }
    void setDestinationPath(std::string path) { destinationPath_ = std::move(path); }
    CGPDFDocument* pdf() const noexcept { return pdf_.get(); }
    int pageNumber() const noexcept { return pageNumber_; }
    int pagesCount() const noexcept { return pagesCount_; }
    CGRect pageBox() const noexcept { return pageBox_; }

private:
    void openPDF(const std::string& path);

    Ref<CGPDFDocument> pdf_;
    int pageNumber_ = 0;
    int pagesCount_ = 0;
    CGRect pageBox_ = CGRectZero;
    std::string destinationPath_;
};
