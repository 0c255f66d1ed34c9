// TopoRasterFactory: the label pictures of the map view's own drawing (the
// waypoint identifiers and the target leg's label), rendered once at the
// screen's scale and kept until the waypoint cache flushes the names that
// left its area. Main thread only: the map draws and the cache flushes there.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "app/map/MapLabelRasters.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CTFont.h"

class UIColor;

class TopoRasterFactory : public MapLabelRasters {
public:
    TopoRasterFactory();

    // The scale the pictures are rendered at (the screen's).
    float imageScale() const noexcept { return imageScale_; }
    // Whether a picture of the text is kept.
    bool containsToponym(const std::string& text) const;

    // The text in the style's font and size, filled with "fillColor" and
    // outlined with "strokeColor", each line centred; it stands upright in a
    // y-down drawing unless "flipped". Nil for an empty text or a font that
    // is not installed.
    Ref<UIImage> rasterForString(const std::string& text, NSDictionary* style) override;
    // The leg's label card (12 points at the screen's scale, white card);
    // kept apart per direction, so a text asked both ways is never drawn the
    // wrong way round. Nil for an empty text.
    Ref<UIImage> vectorLabelForString(const std::string& text, bool rightToLeft) override;
    // Keeps only the pictures of the names (strings); nil keeps none. A leg
    // label goes with any flush and is drawn again when asked.
    void flushRastersNotInArray(const NSArray* names) override;

    // The picture of the aerodrome's runways (a 256-pixel square at two
    // pixels a point), made each time; nil when it has no runway to draw.
    static Ref<UIImage> runwayLabelForWaypoint(NSDictionary* waypoint);

    // Width of the widest line and line height of the tallest; the height is
    // the line height times the number of lines.
    static CGSize sizeForLines(const std::vector<std::string>& lines, CTFontRef font, CGFloat& lineHeight);

private:
    Ref<UIImage> rasterForString(const std::string& text, CTFontRef font, UIColor* fillColor, UIColor* strokeColor,
                                 bool flip) const;

    const float imageScale_;
    std::unordered_map<std::string, Ref<UIImage>> cachedRasters_;
};
