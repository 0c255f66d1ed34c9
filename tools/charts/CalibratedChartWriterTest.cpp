#include "platform/testing/ShellCommand.h"
#include "tools/charts/CalibratedChartWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/CGPDFDocument.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/TestBitmap.h"

namespace {

double number(const NSDictionary* dictionary, const char* key)
{
    auto* value = dynamic_cast<NSNumber*>(dictionary->objectForKey(NSString::stringWithUTF8String(key).get()).get());
    return value ? value->doubleValue() : NAN;
}

std::string run(const std::string& folder)
{
    const ShellCommand tool = ShellCommand::run(std::string(CHARTS_TOOL) + " '" + folder + "' 2>&1");
    EXPECT_EQ(tool.status, 0) << tool.output;
    return tool.output;
}

TEST(CalibratedChartWriterTest, TheToolWritesTheCalibratedChartAndThePdf)
{
    TemporaryFolder folder("pelindor-demo-charts");
    const std::string output = run(folder.path());
    const CalibratedChartWriter writer;
    const std::string code = writer.aerodrome().identifier;
    const std::string picture = folder.path() + "/app_charts/" + code + "/" + code + "_VAC.png";
    const std::string description = folder.path() + "/app_charts/" + code + "/" + code + "_VAC.cac";
    const std::string pdf = folder.path() + "/lfmn_vac.pdf";
    for (const std::string& path : {picture, description, pdf})
        EXPECT_NE(output.find(path + "\n"), std::string::npos) << path;

    // The description names the picture beside it and the box it covers:
    // twice the radius each way, as far east-west as north-south.
    Ref<NSData> data = NSData::dataWithContentsOfFile(description, nullptr);
    ASSERT_TRUE(data);
    Ref<NSObject> list = NSPropertyListSerialization::propertyListWithData(data.get(), nullptr);
    auto* chart = dynamic_cast<NSDictionary*>(list.get());
    ASSERT_NE(chart, nullptr);
    auto* name = dynamic_cast<NSString*>(chart->objectForKey(NSString::stringWithUTF8String("calibrated_app_chart").get()).get());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), code + "_VAC.png");
    const CalibratedChartWriter::Box box = writer.box();
    EXPECT_EQ(number(chart, "start_longitude"), box.startLongitude);
    EXPECT_EQ(number(chart, "end_latitude"), box.endLatitude);
    EXPECT_EQ(number(chart, "max_radius"), 5);
    EXPECT_EQ(number(chart, "chart_scale"), 250000);
    const double metresPerDegree = 6371000 * M_PI / 180;
    const double latitude = writer.aerodrome().latitude;
    EXPECT_NEAR((box.endLatitude - box.startLatitude) * metresPerDegree, 4 * 5 * 1852, 1);
    EXPECT_NEAR((box.endLongitude - box.startLongitude) * metresPerDegree * std::cos(latitude * M_PI / 180),
                4 * 5 * 1852, 1);

    // The picture: paper, the runway from the threshold along its heading,
    // the grid lines where their coordinates lie.
    auto bitmap = TestBitmap::readPNG(picture);
    ASSERT_TRUE(bitmap);
    const PixelProbe pixels = bitmap->pixels();
    ASSERT_EQ(pixels.width(), CalibratedChartWriter::kPictureSize);
    const Rgba paper {246, 232, 176, 255}, runway {51, 51, 51, 255};
    const auto [tx, ty] = writer.pixelOf(latitude, writer.aerodrome().longitude);
    EXPECT_TRUE(nearly(pixels.at(int(tx + 8), int(ty - 8)), runway, 3)); // heading 44: up and right
    EXPECT_TRUE(nearly(pixels.at(int(tx - 30), int(ty + 30)), paper, 1));
    const double gridLongitude = std::ceil(box.startLongitude / 0.05) * 0.05 + 0.05;
    const int gridX = int(writer.pixelOf(latitude, gridLongitude).first);
    const int y = int(ty) + 60;
    const Rgba line = pixels.at(gridX, y).b > pixels.at(gridX + 1, y).b ? pixels.at(gridX, y) : pixels.at(gridX + 1, y);
    EXPECT_GT(line.b, line.r) << "a grid line at " << gridLongitude << " E";
    EXPECT_TRUE(nearly(pixels.at(gridX + 5, y), paper, 1));

    CGPDFDocumentRef document = CGPDFDocumentCreateWithPath(pdf);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(CGPDFDocumentGetNumberOfPages(document), 1u);
    CGPDFDocumentRelease(document);
}

TEST(CalibratedChartWriterTest, AnUnwritableFolderWritesNothing)
{
    TemporaryFolder folder("pelindor-demo-charts");
    const std::string file = folder.path() + "/file";
    std::fclose(std::fopen(file.c_str(), "w"));
    const CalibratedChartWriter writer;
    EXPECT_TRUE(writer.writeCalibrated(file + "/charts").empty());
    EXPECT_TRUE(writer.writePdf(file).empty());
}

} // namespace
