#include "app/terrain/LandingAreaTopo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/graphics/CGImage.h"
#include "platform/testing/BuildFolders.h"

namespace {

Ref<NSDictionary> aerodrome(const std::string& identifier)
{
    Ref<NSMutableDictionary> waypoint = NSMutableDictionary::dictionaryWithCapacity(1);
    waypoint->setObject(NSString::stringWithUTF8String(identifier.c_str()), NSString::stringWithUTF8String("waypoint_id"));
    return waypoint;
}

// Counts the labels drawn: each drawing ends with its usable-width line.
class TopoDrawings {
public:
    TopoDrawings()
    {
        previous_ = Diagnostics::setSink([this](Diagnostics::Level, std::string_view, std::string_view message) {
            if (message.find("usable width") != std::string_view::npos)
                lines.emplace_back(message);
        });
    }
    ~TopoDrawings() { Diagnostics::setSink(previous_); }
    std::vector<std::string> lines;

private:
    Diagnostics::Sink previous_;
};

TEST(RGBAContextTest, RoundsTheBitmapUpToTextureMultiples)
{
    struct Case {
        unsigned width, height, bitmapWidth, bitmapHeight;
    } cases[] = {{1, 1, 128, 32}, {128, 32, 128, 32}, {129, 33, 256, 64}, {96, 32, 128, 32}, {224, 40, 256, 64}};
    for (const Case& c : cases) {
        Ref<RGBAContext> bitmap = RGBAContext::createWithWidth(c.width, c.height);
        EXPECT_EQ(bitmap->width(), c.bitmapWidth) << c.width;
        EXPECT_EQ(bitmap->height(), c.bitmapHeight) << c.height;
        EXPECT_EQ(bitmap->uWidth(), c.width);
        EXPECT_EQ(bitmap->uHeight(), c.height);
        EXPECT_EQ(bitmap->bitmapBytesPerRow(), static_cast<int>(c.bitmapWidth * 4));
        EXPECT_EQ(bitmap->bitmapByteCount(), static_cast<int>(c.bitmapWidth * 4 * c.bitmapHeight));
        ASSERT_NE(bitmap->context(), nullptr);
        ASSERT_NE(bitmap->bitmapData(), nullptr);
    }
}

TEST(LandingAreaTopoTest, SizesFollowTheIdentifierLength)
{
    struct Case {
        std::string identifier;
        unsigned requested, bitmapWidth;
    } cases[] = {{"LFMN", 96, 128},       {"ABCDEFGHIJ", 192, 256}, {"ABCDEFGHIJK", 208, 256},
                 {"ABCDEFGHIJKL", 224, 256}, {"ABCDEFGHIJKLMNOPQ", 224, 256}, {"", 32, 128}};
    for (const Case& c : cases) {
        Ref<LandingAreaTopo> topo = LandingAreaTopo::topoWithWaypoint(aerodrome(c.identifier).get());
        EXPECT_EQ(topo->uWidth(), c.requested) << c.identifier;
        EXPECT_EQ(topo->uHeight(), 32u);
        EXPECT_EQ(topo->width(), c.bitmapWidth) << c.identifier;
        EXPECT_EQ(topo->height(), 32u);
    }
}

TEST(LandingAreaTopoTest, DrawsOnlyWhenTheInformationChanges)
{
    TopoDrawings drawings;
    Ref<LandingAreaTopo> topo = LandingAreaTopo::topoWithWaypoint(aerodrome("LFMN").get());
    topo->setInformationString(NSString::stringWithUTF8String("12 NM").get());
    topo->setInformationString(NSString::stringWithUTF8String("12 NM").get());
    ASSERT_EQ(drawings.lines.size(), 1u);
    EXPECT_NE(drawings.lines[0].find("Topo LFMN"), std::string::npos) << drawings.lines[0];
    topo->setInformationString(NSString::stringWithUTF8String("11 NM").get());
    EXPECT_EQ(drawings.lines.size(), 2u);
    // A nil text never counts as the same.
    topo->setInformationString(nullptr);
    topo->setInformationString(nullptr);
    EXPECT_EQ(drawings.lines.size(), 4u);
}

TEST(LandingAreaTopoTest, UsableWidthIsTheRightmostDrawnColumn)
{
    Ref<LandingAreaTopo> empty = LandingAreaTopo::topoWithWaypoint(aerodrome("").get());
    empty->setInformationString(NSString::stringWithUTF8String("").get());
    EXPECT_EQ(empty->uWidth(), 0u);

    Ref<LandingAreaTopo> wide = LandingAreaTopo::topoWithWaypoint(aerodrome("LFMN").get());
    wide->setInformationString(NSString::stringWithUTF8String("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW").get());
    EXPECT_EQ(wide->uWidth(), wide->width() - 1);

    // A short label ends well inside the bitmap, after the text's start.
    Ref<LandingAreaTopo> shortLabel = LandingAreaTopo::topoWithWaypoint(aerodrome("LFMN").get());
    shortLabel->setInformationString(NSString::stringWithUTF8String("3").get());
    EXPECT_GT(shortLabel->uWidth(), 40u);
    EXPECT_LT(shortLabel->uWidth(), shortLabel->width() - 1);
    // The labels as the renderer gets them, for a person to look at.
    for (auto [topo, name] : {std::pair {shortLabel.get(), "short"}, std::pair {wide.get(), "wide"}}) {
        CGImageRef picture = CGBitmapContextCreateImage(topo->context());
        EXPECT_TRUE(CGImageWritePNG(picture, BuildFolders::snapshots() + "/landing-area-topo-" + name + ".png"));
        CGImageRelease(picture);
    }
    // A redrawing with a shorter text shrinks it again.
    const unsigned before = wide->uWidth();
    wide->setInformationString(NSString::stringWithUTF8String("1").get());
    EXPECT_LT(wide->uWidth(), before);
}

}  // namespace
