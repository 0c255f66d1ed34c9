// AirspacesLabelsRasterFactory: the airspace label cards that float over the
// map: class, upper and lower limit and name of an airspace in a framed card
// of the airspace's colour, rendered once per airspace id as a ToponymImage
// that carries the point it labels. Cards are drawn bottom-up, as the label
// layers show them mirrored.
//
// Labels are on while bit 30 of the setting "zonesFilteredMask" is set;
// switching them off empties the cache, and every switch posts
// "AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION" so the grid redraws. The
// settings store holds the factory while it observes:
// stopObservingSettings lets it go.
#pragma once

#include <atomic>

#include "pelindor/maprender/RasterCacheFactory.h"
#include "qlx/draw/BaseGeometry.h"

class BaseDrawPath;
class BaseStyle;

// "A" to "FIR" for the class codes that have a text, "-" for the others;
// a shared constant.
BaseString* airspaceClassText(int zoneClass);

class AirspacesLabelsRasterFactory : public RasterCacheFactory {
public:
    static constexpr float kCardWidth = 104.0f, kCardHeight = 78.0f;

    explicit AirspacesLabelsRasterFactory(double rasterScale);
    ~AirspacesLabelsRasterFactory() override;

    bool labelsEnabled() const { return labelsFlag_.load(); }
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;
    void stopObservingSettings();
    // The card of an airspace item; the style dictionary's "airspaceColor"
    // colours it.
    BaseImage* renderRaster(BaseString* key, BaseObject* item, BaseDictionary* style) override;

    // Where the class text goes: the short box for texts of one character.
    static constexpr BaseRect kShortClassBox {0, 7, 25, 25};
    static constexpr BaseRect kLongClassBox {0, 10, 32, 17};
    static constexpr BaseRect kFrame {5, 2, 97, 74};

private:
    BaseDrawPath* framePath_;
    BaseDrawPath* shortBoxPath_;
    BaseDrawPath* longBoxPath_;
    BaseDrawPath* separatorPath_;
    BaseDrawString* classTextShort_;
    BaseDrawString* classTextLong_;
    BaseDrawString* limitsText_;
    BaseDrawString* nameText_;
    BaseStyle* backgroundStyle_;
    BaseStyle* lineStyle_;
    std::atomic<bool> labelsFlag_ {false};
    std::atomic<bool> observing_ {false};
};
