#include "platform/graphics/CGPDFDocument.h"

#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/TestBitmap.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

constexpr Rgba kRed {255, 0, 0, 255};

// A document of two 200 x 100 pages: the first red in its lower-left
// quarter, the second blue all over.
std::string writeTwoPages(const std::string& path)
{
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 200, 100);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 0, 0);
    cairo_rectangle(cairo, 0, 50, 100, 50);
    cairo_fill(cairo);
    cairo_show_page(cairo);
    cairo_set_source_rgb(cairo, 0, 0, 1);
    cairo_paint(cairo);
    cairo_show_page(cairo);
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return path;
}

class CGPDFDocumentTest : public ::testing::Test {
protected:
    TemporaryFolder folder_ {"pdf-document"};
};

TEST_F(CGPDFDocumentTest, PagesAreCountedWithTheirBoxesAndDrawnWhereTheyLie)
{
    CGPDFDocumentRef document = CGPDFDocumentCreateWithPath(writeTwoPages(folder_.path() + "/two pages.pdf"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(CGPDFDocumentGetNumberOfPages(document), 2u);
    EXPECT_EQ(CGPDFDocumentGetPage(document, 0), nullptr);
    EXPECT_EQ(CGPDFDocumentGetPage(document, 3), nullptr);
    CGPDFPageRef first = CGPDFDocumentGetPage(document, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CGPDFPageGetPageNumber(first), 1u);
    EXPECT_EQ(CGPDFPageGetBoxRect(first, kCGPDFMediaBox), CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(CGPDFPageGetBoxRect(first, kCGPDFCropBox), CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(CGPDFPageGetRotationAngle(first), 0);

    // Drawn in user space (y up) at half size: the lower-left quarter of the
    // 100 x 50 bitmap is red, the rest untouched.
    TestBitmap bitmap(100, 50);
    CGContextScaleCTM(bitmap.context(), 0.5, 0.5);
    CGContextDrawPDFPage(bitmap.context(), first);
    const PixelProbe probe = bitmap.pixels();
    EXPECT_TRUE(nearly(probe.at(20, 40), kRed, 2));
    EXPECT_EQ(probe.at(80, 10).a, 0);
    EXPECT_EQ(probe.at(20, 10).a, 0);
    EXPECT_EQ(probe.at(80, 40).a, 0);

    TestBitmap second(200, 100);
    CGContextDrawPDFPage(second.context(), CGPDFDocumentGetPage(document, 2));
    EXPECT_TRUE(nearly(second.pixels().at(199, 0), Rgba {0, 0, 255, 255}, 2));
    CGPDFDocumentRelease(document);
}

TEST_F(CGPDFDocumentTest, WhatIsNoPdfDoesNotOpen)
{
    const std::string text = folder_.path() + "/notes.pdf";
    std::ofstream(text) << "%PDF-1.4 but nothing else";
    std::ofstream(folder_.path() + "/empty.pdf");
    for (const std::string& path : {text, folder_.path() + "/empty.pdf", folder_.path() + "/missing.pdf"})
        EXPECT_EQ(CGPDFDocumentCreateWithPath(path), nullptr) << path;
    EXPECT_EQ(CGPDFDocumentGetNumberOfPages(nullptr), 0u);
}

} // namespace
