#include "app/documents/PDFConverter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"

namespace {

std::string temporaryFolder() { return NSTemporaryDirectory()->text(); }

std::string joined(const std::string& folder, const std::string& name)
{
    return (std::filesystem::path(folder) / name).string();
}

std::string baseName(const std::string& path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

void PDFConverter::openPDF(const std::string& path)
{
    pdf_ = CGPDFDocument::documentWithPath(path);
    pagesCount_ = pdf_ ? static_cast<int>(pdf_->numberOfPages()) : 0;
    pageNumber_ = 0;
}

std::vector<std::string> PDFConverter::imageDataForPDFAtPath(const std::string& path)
{
    auto converter = makeRef<PDFConverter>();
    converter->openPDF(path);
    std::vector<std::string> written;
    // Each page's picture goes at the end of its round, as a pool per page would take it.
    for (int number = 1; number <= converter->pagesCount_; ++number) {
        converter->pageNumber_ = number;
        Ref<NSData> png = converter->getRasterizedPageData(converter->pdf_->page(static_cast<std::size_t>(number)));
        const std::string target = joined(temporaryFolder(), std::to_string(number) + " " + baseName(path) + ".png");
        if (png && png->writeToFile(target, 0644, nullptr))
            written.push_back(target);
    }
    return written;
}

Ref<NSData> PDFConverter::getRasterisedPDFContent(const std::string& path)
{
    auto converter = makeRef<PDFConverter>();
    converter->openPDF(path);
    if (converter->pagesCount_ < 1)
        return nullptr;
    converter->pageNumber_ = 1;
    return converter->getRasterizedPageData(converter->pdf_->page(1));
}

Ref<NSData> PDFConverter::getRasterizedPageData(CGPDFPage* page)
{
    if (!page)
        return nullptr;
    const CGRect media = page->boxRect(kCGPDFMediaBox);
    const CGRect crop = page->boxRect(kCGPDFCropBox);
    pageBox_ = media;
    const double aspect = media.size.height / media.size.width;
    if (!std::isfinite(aspect) || aspect <= 0)
        return nullptr;
    const double width = aspect < 1 ? kRasterSide : std::floor(kRasterSide / aspect);
    const double height = aspect < 1 ? std::floor(aspect * kRasterSide) : kRasterSide;
    const double scale = height / crop.size.height;
    if (width < 1 || height < 1 || width > kCGImageMaxSide || !std::isfinite(scale))
        return nullptr;
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(nullptr, w, h, 8, w * 4, space,
                                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    if (!context)
        return nullptr;
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, width, height));
    CGContextScaleCTM(context, scale, scale);
    // The crop box from the picture's lower-left corner.
    CGContextTranslateCTM(context, -crop.origin.x, -crop.origin.y);
    CGContextSetInterpolationQuality(context, kCGInterpolationHigh);
    CGContextDrawPDFPage(context, page);
    CGImageRef image = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    const std::string png = CGImageCopyPNGData(image, false);
    CGImageRelease(image);
    return png.empty() ? nullptr : NSData::dataWithBytes(png.data(), png.size());
}

std::vector<std::string> PDFConverter::pdfDataForPDFAtPath(const std::string& path)
{
    openPDF(path);
    std::vector<std::string> written;
    for (int number = 2; number <= pagesCount_; ++number) {
        pageNumber_ = number;
        Ref<NSData> onePage = getPDFPageData(pdf_->page(static_cast<std::size_t>(number)));
        const std::string target = joined(destinationPath_, baseName(path) + " " + std::to_string(number) + ".pdf");
        if (onePage && onePage->writeToFile(target, 0644, nullptr))
            written.push_back(target);
    }
    return written;
}

Ref<NSData> PDFConverter::getPDFPageData(CGPDFPage* page)
{
    if (!page)
        return nullptr;
    pageBox_ = page->boxRect(kCGPDFMediaBox);
    const std::string file = joined(temporaryFolder(), "temp " + std::to_string(page->pageNumber()) + ".pix");
    if (!page->writeOnePagePDF(file))
        return nullptr;
    return NSData::dataWithContentsOfFile(file, nullptr);
}

std::string PDFConverter::createTempFileOfSize(std::size_t size)
{
    const std::string file = joined(temporaryFolder(), "temp.pix");
    std::FILE* stream = std::fopen(file.c_str(), "wb+");
    if (!stream)
        return {};
    const bool written = std::fseek(stream, static_cast<long>(size), SEEK_SET) == 0 && std::fputc(0, stream) == 0;
    return std::fclose(stream) == 0 && written ? file : std::string();
}

bool PDFConverter::CGImageFromData(const NSData* data, std::vector<unsigned char>& raw, std::size_t& width,
                                   std::size_t& height, std::size_t& bytesPerRow)
{
    if (!data)
        return false;
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, data->bytes(), data->length(), nullptr);
    CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    if (!image)
        return false;
    width = CGImageGetWidth(image);
    height = CGImageGetHeight(image);
    bytesPerRow = width * 4;
    raw.assign(bytesPerRow * height, 0);
    // Drawn over white as the page is, then read back as R, G, B and an unused byte.
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    std::vector<unsigned char> argb(bytesPerRow * height);
    CGContextRef context = CGBitmapContextCreate(argb.data(), width, height, 8, bytesPerRow, space,
                                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    if (context) {
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);
        CGContextFillRect(context, CGRectMake(0, 0, width, height));
        CGContextDrawImage(context, CGRectMake(0, 0, width, height), image);
        const auto* pixels = static_cast<const unsigned char*>(CGBitmapContextGetData(context));
        for (std::size_t i = 0; i < width * height; ++i) {
            raw[i * 4] = pixels[i * 4 + 2];
            raw[i * 4 + 1] = pixels[i * 4 + 1];
            raw[i * 4 + 2] = pixels[i * 4];
        }
        CGContextRelease(context);
    }
    CGImageRelease(image);
    return context != nullptr;
}
