/*
 * Renders text labels into images and keeps them in one map keyed by text. A styled request looks
 * in the map, resolves its font and colours, and hands over to the private overload, which
 * measures the lines and draws them filled, then outlined. Leg labels come from another renderer
 * but share the map under prefixed keys, so the same flush clears them. Failed renderings are not
 * kept and are tried again on the next request. Runway labels bypass the map.
 */
#include "app/map/TopoRasterFactory.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "kit/ui/UIScreenCompatibility.h"
#include "pelindor/maprender/RunwayIdentifierLabel.h"
#include "pelindor/maprender/VectorLabel.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextDrawing.h"
#include "platform/ui/UIColor.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

// Leg labels are kept under keys no identifier can have: a control
// character, then the direction.
std::string legLabelKey(const std::string& text, bool rightToLeft)
{
    return std::string("\x01") + (rightToLeft ? "R" : "L") + text;
}

template <class T>
T* styleValue(NSDictionary* style, const char* key)
{
    // Null for a missing style, a missing key or a value of another type, so callers test one
    // thing only. The style still owns the result.
    return style ? dynamic_cast<T*>(style->objectForKey(NSString::stringWithUTF8String(key).get()).get()) : nullptr;
}

}  // namespace

TopoRasterFactory::TopoRasterFactory() : imageScale_(UIScreenCompatibility::realScale())
{
    cachedRasters_.reserve(1000);
}

bool TopoRasterFactory::containsToponym(const std::string& text) const { return cachedRasters_.count(text) != 0; }

Ref<UIImage> TopoRasterFactory::rasterForString(const std::string& text, NSDictionary* style)
{
    if (text.empty())
        return {};
    // The style is not part of the key: the first picture made for a text is returned for every
    // later style until a flush drops it.
    if (auto found = cachedRasters_.find(text); found != cachedRasters_.end())
        return found->second;
    NSString* fontName = styleValue<NSString>(style, "font");
    NSNumber* fontSize = styleValue<NSNumber>(style, "fontSize");
    NSNumber* flipped = styleValue<NSNumber>(style, "flipped");
    // A font that is not installed draws nothing, rather than a stand-in face.
    CTFontRef font = fontName ? CTFontCreateWithName(fontName->text(), fontSize ? fontSize->doubleValue() : 0) : nullptr;
    // A style without a font name ends here too.
    if (!font)
        return {};
    Ref<UIImage> raster = rasterForString(text, font, styleValue<UIColor>(style, "fillColor"),
                                          styleValue<UIColor>(style, "strokeColor"), flipped && flipped->boolValue());
    // Released only now, since the overload measures and draws with it.
    CTFontRelease(font);
    if (raster)
        cachedRasters_.emplace(text, raster);
    return raster;
}

Ref<UIImage> TopoRasterFactory::vectorLabelForString(const std::string& text, bool rightToLeft)
{
    if (text.empty())
        return {};
    const std::string key = legLabelKey(text, rightToLeft);
    if (auto found = cachedRasters_.find(key); found != cachedRasters_.end())
        return found->second;
    // The label below is autoreleased into this pool and goes when the method returns; the image
    // is taken from it before that.
    BaseAutoreleasePool pool;
    // The text size grows with the screen: 24 at a scale of 2.
    auto* label = BaseObject::autorelease(new VectorLabel(BaseString::stringWithCString(text.c_str()),
                                                          rightToLeft ? 1 : 0, 12 * UIScreenCompatibility::realScale(),
                                                          nullptr));
    Ref<UIImage> raster = UIImage::imageWithCGImage(label->cgImage());
    if (raster)
        cachedRasters_.emplace(key, raster);
    return raster;
}

void TopoRasterFactory::flushRastersNotInArray(const NSArray* names)
{
    // Stays empty when names is null, which makes the erase below drop everything. Entries that
    // are not strings are passed over.
    std::unordered_set<std::string> kept;
    for (std::size_t i = 0; names && i < names->count(); ++i)
        if (auto* name = dynamic_cast<NSString*>(names->objectAtIndex(i).get()))
            kept.insert(name->text());
    std::erase_if(cachedRasters_, [&kept](const auto& entry) { return !kept.count(entry.first); });
}

CGSize TopoRasterFactory::sizeForLines(const std::vector<std::string>& lines, CTFontRef font, CGFloat& lineHeight)
{
    CGFloat width = 0;
    lineHeight = 0;
    for (const std::string& line : lines) {
        const CGSize size = textLineSize(line, font);
        width = std::max(width, size.width);
        lineHeight = std::max(lineHeight, size.height);
    }
    return CGSizeMake(width, lineHeight * static_cast<CGFloat>(lines.size()));
}

Ref<UIImage> TopoRasterFactory::rasterForString(const std::string& text, CTFontRef font, UIColor* fillColor,
                                                UIColor* strokeColor, bool flip) const
{
    const std::vector<std::string> lines = splitLines(text);
    CGFloat lineHeight = 0;
    const CGSize size = sizeForLines(lines, font, lineHeight);
    const double s = imageScale_;
    // Rounded down to whole pixels: 33.4 points at scale 2 are 66 pixels.
    const double pixelWidth = std::floor(size.width * s), pixelHeight = std::floor(size.height * s);
    // Written as a negated test so that a NaN size is refused as well, along with empty and huge
    // ones.
    if (!(pixelWidth >= 1 && pixelHeight >= 1 && pixelWidth < 1e5 && pixelHeight < 1e5))
        return {};
    // With no buffer given, the context allocates its own memory and picks the row length.
    CGContextRef c = CGBitmapContextCreate(nullptr, static_cast<std::size_t>(pixelWidth),
                                           static_cast<std::size_t>(pixelHeight), 8, 0, nullptr,
                                           kCGImageAlphaPremultipliedLast);
    if (!c)
        return {};
    // From here on coordinates are in points, which is why the flip below uses size.height and not
    // the pixel height.
    CGContextScaleCTM(c, s, s);
    // The bitmap is y-up and text stands upright in y-down space.
    if (!flip)
        CGContextConcatCTM(c, CGAffineTransformMake(1, 0, 0, -1, 0, size.height));
    CGContextSetInterpolationQuality(c, kCGInterpolationMedium);
    CGContextSetAllowsAntialiasing(c, true);
    CGContextSetShouldAntialias(c, true);
    CGContextSetLineWidth(c, 1.0);
    // A null colour leaves the context's colours as they are. As each pass sets both fill and
    // stroke, a missing stroke colour outlines the text in the fill colour.
    const auto drawLines = [&](UIColor* colour, CGTextDrawingMode mode) {
        CGContextSetTextDrawingMode(c, mode);
        if (colour) {
            colour->setFillInContext(c);
            colour->setStrokeInContext(c);
        }
        // The width is the bitmap's own, turned back into points, so that lines are centred in the
        // rounded picture: 66 pixels at scale 2 give 33, not the measured 33.4.
        for (std::size_t i = 0; i < lines.size(); ++i)
            drawTextInRect(c, lines[i], font, CGRectMake(0, lineHeight * static_cast<CGFloat>(i), pixelWidth / s, lineHeight),
                           kTextLineBreakClip, kTextAlignmentCenter);
    };
    drawLines(fillColor, kCGTextFill);
    // The same lines again, outlined: the halo that keeps names readable
    // over any background.
    drawLines(strokeColor, kCGTextStroke);
    CGImageRef image = CGBitmapContextCreateImage(c);
    CGContextRelease(c);
    // The scale goes with the image, so its size reads in points again: 66 pixels at scale 2 are
    // 33 points.
    Ref<UIImage> raster = UIImage::imageWithCGImage(image, s);
    CGImageRelease(image);
    return raster;
}

Ref<UIImage> TopoRasterFactory::runwayLabelForWaypoint(NSDictionary* waypoint)
{
    if (!waypoint)
        return nullptr;
    // Takes up the autoreleased objects made on the way. The returned image is built before the
    // pool is emptied.
    BaseAutoreleasePool pool;
    RunwayIdentifierLabel* label = RunwayIdentifierLabel::labelForWaypoint(baseDictionaryFromNSDictionary(waypoint));
    // At two pixels a point, a 256-pixel label measures 128 points, whatever the screen's scale.
    return label ? UIImage::imageWithCGImage(label->cgImage(), 2.0) : nullptr;
}
