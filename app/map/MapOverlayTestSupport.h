// What the map overlay tests share (header only, not part of the library):
// label pictures drawn with the font stand-in in place of the label factory,
// an aircraft symbol set whose nose is plain to see, and a drawn layer read
// back as pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/map/BitmapSet.h"
#include "app/map/GPSView.h"
#include "app/map/MapLabelRasters.h"
#include "pelindor/maprender/MapPackageTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/TextDrawing.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIGraphics.h"

// Identifiers in their style's colours with a white outline, and leg labels
// as white text on a dark blue card, both with real glyphs. Remembers what
// it was asked.
class FontLabelRasters : public MapLabelRasters {
public:
    struct LegLabel {
        std::string text;
        bool rightToLeft;
    };
    static constexpr Rgba kCard {20, 30, 110, 255};

    Ref<UIImage> rasterForString(const std::string& text, NSDictionary* style) override
    {
        names.push_back(text);
        auto* size = dynamic_cast<NSNumber*>(style->objectForKey(NSString::stringWithUTF8String("fontSize").get()).get());
        auto* fill = dynamic_cast<UIColor*>(style->objectForKey(NSString::stringWithUTF8String("fillColor").get()).get());
        CTFontRef font = CTFontCreateWithName("Futura-CondensedExtraBold", size ? size->doubleValue() : 15.5);
        const CGSize box = textLineSize(text, font);
        CGContextRef c = UIGraphicsCreateTopDownContext(CGSizeMake(box.width + 4, box.height + 4), 1);
        CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
        CGContextSetLineWidth(c, 3);
        CGContextSetTextDrawingMode(c, kCGTextFillStroke);
        CGContextSetRGBFillColor(c, fill ? fill->red() : 0, fill ? fill->green() : 0, fill ? fill->blue() : 0, 1);
        drawTextInRect(c, text, font, CGRectMake(2, 2, box.width, box.height), kTextLineBreakClip, kTextAlignmentLeft);
        // The fill again over the outline, so the letters keep their colour.
        CGContextSetTextDrawingMode(c, kCGTextFill);
        drawTextInRect(c, text, font, CGRectMake(2, 2, box.width, box.height), kTextLineBreakClip, kTextAlignmentLeft);
        CTFontRelease(font);
        return finish(c);
    }
    Ref<UIImage> vectorLabelForString(const std::string& text, bool rightToLeft) override
    {
        legLabels.push_back({text, rightToLeft});
        CTFontRef font = CTFontCreateWithName("Helvetica-Bold", 13);
        const CGSize box = textLineSize(text, font);
        CGContextRef c = UIGraphicsCreateTopDownContext(CGSizeMake(box.width + 8, box.height + 4), 1);
        CGContextSetRGBFillColor(c, kCard.r / 255.0, kCard.g / 255.0, kCard.b / 255.0, 1);
        CGContextFillRect(c, CGRectMake(0, 0, box.width + 8, box.height + 4));
        CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        // Read from the right end, the text is turned half round, so that
        // it stands upright once the card is turned along a westward leg.
        if (rightToLeft) {
            CGContextTranslateCTM(c, box.width + 8, box.height + 4);
            CGContextRotateCTM(c, M_PI);
        }
        drawTextInRect(c, text, font, CGRectMake(4, 2, box.width, box.height), kTextLineBreakClip, kTextAlignmentLeft);
        CTFontRelease(font);
        return finish(c);
    }

    // Draws afresh on every call, so there is nothing to flush.
    void flushRastersNotInArray(const NSArray*) override {}

    std::vector<std::string> names;
    std::vector<LegLabel> legLabels;

private:
    static Ref<UIImage> finish(CGContextRef c)
    {
        CGImageRef image = CGBitmapContextCreateImage(c);
        CGContextRelease(c);
        Ref<UIImage> picture = UIImage::imageWithCGImage(image);
        CGImageRelease(image);
        return picture;
    }
};

// An aircraft set of the name: a mask of a long arrow pointing up (north),
// nose at the top, and a shape a little inside it, 120 pixels square.
inline void writeArrowAircraftSet(const std::string& resources, const std::string& set)
{
    const auto arrow = [](double inset) {
        return [inset](int x, int y) {
            // Apex at (60, 4 + inset), base along y = 116 − inset, half width 40 − inset at the base.
            const double top = 4 + inset, bottom = 116 - inset, half = (40 - inset) * (y - top) / (bottom - top);
            const bool inside = y >= top && y <= bottom && std::abs(x - 60) <= half;
            return inside ? Rgba {255, 255, 255, 255} : Rgba {0, 0, 0, 255};
        };
    };
    TemporaryDevice::writeFile(resources + "/" + set + "_MASK@2x.png", pngOf(120, 120, arrow(0), true));
    TemporaryDevice::writeFile(resources + "/" + set + "@2x.png", pngOf(120, 120, arrow(6), true));
}

// The shared aircraft symbol set made of the arrow pictures, in a colour, for
// as long as it lives; the pictures are read at once from a resources folder
// of its own, which the bundle then gives up again.
class ArrowAircraft {
public:
    explicit ArrowAircraft(const std::string& colour)
    {
        writeArrowAircraftSet(folder_.path(), "ACFT");
        NSBundle::setResourcePath(folder_.path());
        BitmapSet::setDefaultSymbolSource([colour] { return BitmapSet::Symbol {"ACFT", colour}; });
        BitmapSet::clearSharedSet();
        BitmapSet::sharedSet()->getTopViewImage();
        NSBundle::setResourcePath("");
    }
    ~ArrowAircraft()
    {
        BitmapSet::setDefaultSymbolSource(nullptr);
        BitmapSet::clearSharedSet();
    }
    ArrowAircraft(const ArrowAircraft&) = delete;
    ArrowAircraft& operator=(const ArrowAircraft&) = delete;

private:
    TemporaryFolder folder_ {"arrow-aircraft"};
};

// The layer of the map drawn alone into a clear bitmap of its size, y down.
inline std::unique_ptr<TestBitmap> drawnLayer(GPSView& map, CALayer* layer)
{
    const CGRect b = layer->bounds();
    auto bitmap = std::make_unique<TestBitmap>(static_cast<int>(b.size.width), static_cast<int>(b.size.height));
    CGContextTranslateCTM(bitmap->context(), 0, b.size.height);
    CGContextScaleCTM(bitmap->context(), 1, -1);
    map.myDrawLayer(layer, bitmap->context());
    return bitmap;
}

// The centre of the pixels that pass the test, relative to (x, y); {0, 0} for none.
template <class Test>
CGPoint centroidAround(const PixelProbe& p, int x, int y, int radius, Test test)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int j = std::max(0, y - radius); j < std::min(p.height(), y + radius); ++j)
        for (int i = std::max(0, x - radius); i < std::min(p.width(), x + radius); ++i)
            if (test(p.at(i, j))) {
                sx += i - x;
                sy += j - y;
                ++n;
            }
    return n ? CGPointMake(sx / n, sy / n) : CGPointMake(0, 0);
}
