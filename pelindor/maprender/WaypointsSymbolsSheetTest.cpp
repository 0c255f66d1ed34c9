// Draws every waypoint symbol with its label, and the nineteen aerodrome
// symbols, on one sheet in the build folder's "snapshots"
// (waypoint_symbols.png), for a person to look at, and checks on it that
// the aerodrome symbols turn their runway bar to the runway's direction.
#include "pelindor/maprender/WaypointsSymbols.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "pelindor/maprender/MapRenderTestSupport.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/TestBitmap.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseImage.h"

namespace {

constexpr int kCell = 112;
constexpr int kColumns = 8;
// The map draws every symbol into a square of this side, whatever its size.
constexpr double kSymbolSide = 32;
constexpr int kWidth = kCell * kColumns;
// Four rows of types, three of aerodromes.
constexpr int kHeight = kCell * 7;

class Sheet {
public:
    Sheet() : bitmap_(kWidth, kHeight)
    {
        CGContextSetRGBFillColor(bitmap_.context(), 0.78, 0.84, 0.72, 1);
        CGContextFillRect(bitmap_.context(), CGRectMake(0, 0, kWidth, kHeight));
    }

    // The picture centred in cell `index` (top-down, row by row), as the map
    // draws it; its centre in pixels from the top left.
    CGPoint draw(BaseImage* image, int index)
    {
        const CGPoint centre = centreOf(index);
        if (image)
            image->drawInRect(centre.x - kSymbolSide / 2, kHeight - centre.y - kSymbolSide / 2, kSymbolSide,
                              kSymbolSide, bitmap_.context());
        return centre;
    }
    // The label's top left at its offset from the symbol's centre (y down).
    void label(BaseDrawString* text, int index, WaypointsSymbols::LabelOffset offset)
    {
        const CGPoint centre = centreOf(index);
        const double x = centre.x + offset.dx, top = centre.y + offset.dy;
        text->drawInContext(bitmap_.context(), x, kHeight - top - 20, 96, 20, kHeight);
    }

    PixelProbe pixels() const { return bitmap_.pixels(); }
    void write(const std::string& name)
    {
        CGImageRef image = CGBitmapContextCreateImage(bitmap_.context());
        EXPECT_TRUE(CGImageWritePNG(image, BuildFolders::snapshots() + "/" + name));
        CGImageRelease(image);
    }

private:
    static CGPoint centreOf(int index)
    {
        return {(index % kColumns) * kCell + kCell / 2.0, (index / kColumns) * kCell + kCell / 2.0};
    }

    TestBitmap bitmap_;
};

BaseDictionary* aerodrome(int runwayAngle)
{
    auto* dictionary = new (0) BaseDictionary();
    dictionary->setIntForCStringKey(1, "waypoint_type", 1);
    dictionary->setIntForCStringKey(runwayAngle, "runwayAngle", 1);
    return dictionary;
}

// The symbol's own ink, neither the halo nor the sheet behind it.
bool isInk(Rgba p) { return p.a == 255 && p.r < 160 && p.g < 160; }

Rgba at(const PixelProbe& p, CGPoint centre, double bearingDegrees, double distance)
{
    const double a = bearingDegrees * M_PI / 180;
    return p.at(static_cast<int>(std::lround(centre.x + distance * std::sin(a))),
                static_cast<int>(std::lround(centre.y - distance * std::cos(a))));
}

TEST(WaypointsSymbolsSheetTest, SymbolsAndRunwayDirectionsOnOneSheet)
{
    BaseAutoreleasePool pool;
    BundledImages images;
    auto symbols = adoptRef(new WaypointsSymbols());
    Sheet sheet;

    for (int type = 0; type < WaypointsSymbols::kTypeCount; ++type) {
        auto* waypoint = new (0) BaseDictionary();
        waypoint->setIntForCStringKey(type, "waypoint_type", 1);
        sheet.draw(symbols->imageForWaypoint(waypoint), type);
        // Types without a colour have no label to show.
        if (!symbols->colorForWaypoint(waypoint))
            continue;
        WaypointsSymbols::LabelOffset offset {};
        BaseDrawString* label = symbols->labelForType(type, &offset);
        label->setText(WaypointsSymbols::waypointTypeName(type));
        sheet.label(label, type, offset);
    }
    CGPoint runwayCentres[WaypointsSymbols::kRunwaySymbolCount];
    for (int k = 0; k < WaypointsSymbols::kRunwaySymbolCount; ++k)
        runwayCentres[k] = sheet.draw(symbols->imageForWaypoint(aerodrome(k * 10)), 4 * kColumns + k);
    sheet.write("waypoint_symbols.png");

    const PixelProbe p = sheet.pixels();
    // The bar runs along the runway, both ways, and never across it; the
    // symbol without runway has none.
    constexpr double reach = 12;
    for (int k = 1; k < WaypointsSymbols::kRunwaySymbolCount; ++k) {
        const double runway = k * 10;
        for (const double along : {runway, runway + 180})
            EXPECT_TRUE(isInk(at(p, runwayCentres[k], along, reach))) << "runway " << runway << " at " << along;
        for (const double across : {runway + 90, runway + 270})
            EXPECT_FALSE(isInk(at(p, runwayCentres[k], across, reach))) << "runway " << runway << " at " << across;
    }
    for (const double bearing : {0, 90, 180, 270})
        EXPECT_FALSE(isInk(at(p, runwayCentres[0], bearing, reach))) << bearing;
}

} // namespace
