#include "app/documents/PDFConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/documents/PDFTestFile.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSString.h"
#include "platform/testing/ShellCommand.h"

namespace {

// Media and crop boxes apart, landscape, portrait and several pages, each
// with coloured blocks to find again in the pictures.
const std::vector<PDFTestPage> kPages {
    {"0 0 612 792", "", "1 0 0 rg 0 396 306 396 re f 0 0 1 rg 306 0 306 198 re f"},
    {"0 0 842 595", "", "0 0.5 0 rg 100 100 321 200 re f 0.2 0.2 0.2 rg 600 400 200 150 re f"},
    {"-20 -10 580 790", "30 40 530 740", "1 0.5 0 rg 30 390 250 350 re f 0 0 0 rg 280 40 250 100 re f"},
};

bool haveTool(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A box as pdfinfo prints it for a page: "Page    2 MediaBox:   x1 y1 x2 y2".
CGRect pdfinfoBox(const std::string& report, int page, const std::string& box)
{
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word, name;
        int number = 0;
        double x1, y1, x2, y2;
        if (words >> word >> number >> name >> x1 >> y1 >> x2 >> y2 && word == "Page" && number == page &&
            name == box + ":")
            return CGRectMake(x1, y1, x2 - x1, y2 - y1);
    }
    ADD_FAILURE() << "no " << box << " of page " << page << " in:\n" << report;
    return CGRectZero;
}

// A field of pdfinfo's report ("Pages:           3"), without the spaces before it.
std::string pdfinfoField(const std::string& report, const std::string& name)
{
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(line.find_first_not_of(' ', name.size() + 1));
    return {};
}

struct Raster {
    std::vector<unsigned char> pixels;
    std::size_t width = 0, height = 0, bytesPerRow = 0;
    bool read(const NSData* png) { return PDFConverter::CGImageFromData(png, pixels, width, height, bytesPerRow); }
    const unsigned char* at(std::size_t x, std::size_t y) const { return &pixels[y * bytesPerRow + x * 4]; }
};

class PDFConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(device.home() + "/Documents");
        writeTestPDF(path, kPages);
    }

    TemporaryDevice device;
    const std::string path = device.home() + "/Documents/Chart book.pdf";
    std::string temporary() const { return NSTemporaryDirectory()->text(); }
};

TEST_F(PDFConverterTest, PageBoxesAreThoseThatPdfinfoReads)
{
    if (!haveTool("pdfinfo"))
        GTEST_SKIP() << "pdfinfo (Debian poppler-utils) is not installed";
    const std::string report = ShellCommand::outputOf("pdfinfo -box -f 1 -l 3 '" + path + "'");
    Ref<CGPDFDocument> pdf = CGPDFDocument::documentWithPath(path);
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->numberOfPages(), 3u);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        CGPDFPage* p = pdf->page(static_cast<std::size_t>(page));
        EXPECT_EQ(CGPDFPageGetBoxRect(p, kCGPDFMediaBox), pdfinfoBox(report, page, "MediaBox"));
        EXPECT_EQ(CGPDFPageGetBoxRect(p, kCGPDFCropBox), pdfinfoBox(report, page, "CropBox"));
    }
    EXPECT_EQ(CGPDFPageGetBoxRect(pdf->page(3), kCGPDFMediaBox), CGRectMake(-20, -10, 600, 800));
    EXPECT_EQ(CGPDFPageGetBoxRect(pdf->page(3), kCGPDFCropBox), CGRectMake(30, 40, 500, 700));
}

TEST_F(PDFConverterTest, PagePicturesMatchPdftoppmAtTheSameSize)
{
    if (!haveTool("pdftoppm"))
        GTEST_SKIP() << "pdftoppm (Debian poppler-utils) is not installed";
    auto converter = makeRef<PDFConverter>();
    Ref<CGPDFDocument> pdf = CGPDFDocument::documentWithPath(path);
    ASSERT_TRUE(pdf);
    struct Case {
        int page;
        std::size_t width, height;  // the media box's aspect, 1024 on the longer side
    } cases[] = {{1, 791, 1024}, {2, 1024, 723}, {3, 768, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Raster ours;
        ASSERT_TRUE(ours.read(converter->getRasterizedPageData(pdf->page(static_cast<std::size_t>(c.page))).get()));
        EXPECT_EQ(ours.width, c.width);
        EXPECT_EQ(ours.height, c.height);
        // The crop box fills the picture's height from its left; pdftoppm draws the same at that size.
        const CGRect crop = pdf->page(static_cast<std::size_t>(c.page))->boxRect(kCGPDFCropBox);
        const auto cropWidth = static_cast<std::size_t>(std::lround(crop.size.width * c.height / crop.size.height));
        const std::string prefix = device.home() + "/reference";
        ShellCommand::outputOf("pdftoppm -png -cropbox -f " + std::to_string(c.page) + " -l " + std::to_string(c.page) +
            " -scale-to-x " + std::to_string(cropWidth) + " -scale-to-y " + std::to_string(c.height) + " -singlefile '" +
            path + "' '" + prefix + "'");
        Raster reference;
        ASSERT_TRUE(reference.read(NSData::dataWithContentsOfFile(prefix + ".png", nullptr).get()));
        ASSERT_EQ(reference.height, ours.height);
        ASSERT_LE(reference.width, ours.width);
        std::size_t off = 0, total = 0;
        for (std::size_t y = 0; y < ours.height; ++y)
            for (std::size_t x = 0; x < reference.width; ++x, ++total)
                for (int k = 0; k < 3; ++k)
                    if (std::abs(ours.at(x, y)[k] - reference.at(x, y)[k]) > 8) {
                        ++off;
                        break;
                    }
        EXPECT_LT(off, total / 200) << "pixels apart from pdftoppm's (edges may round either way)";
        for (std::size_t x = reference.width + 1; x < ours.width; ++x)
            EXPECT_EQ(ours.at(x, ours.height / 2)[0], 255) << "white beside the crop box";
    }
}

TEST_F(PDFConverterTest, EveryPageBecomesAPictureAndEveryPageAfterTheFirstAOnePagePDF)
{
    const std::vector<std::string> pictures = PDFConverter::imageDataForPDFAtPath(path);
    ASSERT_EQ(pictures.size(), 3u);
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(pictures[static_cast<std::size_t>(page - 1)],
                  (std::filesystem::path(temporary()) / (std::to_string(page) + " Chart book.png")).string());
    Raster first;
    ASSERT_TRUE(first.read(NSData::dataWithContentsOfFile(pictures[0], nullptr).get()));
    EXPECT_EQ(first.at(100, 100)[0], 255) << "red top-left";
    EXPECT_EQ(first.at(100, 100)[2], 0);
    EXPECT_EQ(first.at(700, 1000)[2], 255) << "blue bottom-right";
    Raster content;
    ASSERT_TRUE(content.read(PDFConverter::getRasterisedPDFContent(path).get()));
    EXPECT_EQ(content.pixels, first.pixels);

    auto converter = makeRef<PDFConverter>();
    const std::string destination = device.home() + "/Documents/pages";
    std::filesystem::create_directories(destination);
    converter->setDestinationPath(destination);
    const std::vector<std::string> pages = converter->pdfDataForPDFAtPath(path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], destination + "/Chart book 2.pdf");
    EXPECT_EQ(pages[1], destination + "/Chart book 3.pdf");
    EXPECT_TRUE(std::filesystem::exists(temporary() + "/temp 3.pix")) << "the drawing file stays";
    if (haveTool("pdfinfo")) {
        struct Expected {
            std::string path, size;
        } expected[] = {{pages[0], "842 x 595 pts (A4)"}, {pages[1], "600 x 800 pts"}};
        for (const Expected& e : expected) {
            const std::string report = ShellCommand::outputOf("pdfinfo '" + e.path + "'");
            EXPECT_EQ(pdfinfoField(report, "Pages"), "1") << report;
            EXPECT_EQ(pdfinfoField(report, "Page size"), e.size) << report;
        }
    }
    // The written page draws its crop box where it lay in the media box: the orange block's corner.
    Raster third, again;
    Ref<CGPDFDocument> written = CGPDFDocument::documentWithPath(pages[1]);
    ASSERT_TRUE(written);
    ASSERT_TRUE(third.read(converter->getRasterizedPageData(written->page(1)).get()));
    ASSERT_EQ(third.height, 1024u);
    // Media (-20,-10)–(580,790) at 1.28 pixels a unit: the orange block's inner part at (100, 300) PDF units.
    const unsigned char* orange = third.at(static_cast<std::size_t>((100 + 20) * 1.28), static_cast<std::size_t>((790 - 600) * 1.28));
    EXPECT_EQ(orange[0], 255);
    EXPECT_NEAR(orange[1], 128, 2);
    EXPECT_EQ(orange[2], 0);
}

TEST_F(PDFConverterTest, WhatIsNoPDFOrNoPictureGivesNothing)
{
    const std::string text = device.home() + "/Documents/notes.pdf";
    TemporaryDevice::writeFile(text, "no PDF at all");
    EXPECT_TRUE(PDFConverter::imageDataForPDFAtPath(text).empty());
    EXPECT_EQ(PDFConverter::getRasterisedPDFContent(text), nullptr);
    auto converter = makeRef<PDFConverter>();
    converter->setDestinationPath(device.home());
    EXPECT_TRUE(converter->pdfDataForPDFAtPath(text).empty());
    EXPECT_EQ(converter->getRasterizedPageData(nullptr), nullptr);
    std::vector<unsigned char> raw;
    std::size_t w = 0, h = 0, row = 0;
    const std::string bytes = "not a PNG";
    EXPECT_FALSE(PDFConverter::CGImageFromData(NSData::dataWithBytes(bytes.data(), bytes.size()).get(), raw, w, h, row));

    const std::string file = converter->createTempFileOfSize(4096);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::filesystem::file_size(file), 4097u);
}

}  // namespace
