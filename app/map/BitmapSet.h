#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

class UIColor;
class UIImage;

// The map's aircraft symbol set: the symbol ("ACFT", "HELO", "GLD", "HAB",
// "JET") and colour the current aircraft flies under, and its two pictures:
// the top view in the colour with a white rim for the map, and the side view
// for the vertical profile. The pictures are made from the bundle's images
// on first request and kept, also when a name changes afterwards.
//
// The shared set is built on first use from the default aircraft's symbol
// and colour, which the aircraft side hands in through
// setDefaultSymbolSource (the map may not ask it directly); unknown names
// fall back to "ACFT" in "Black". A new default aircraft
// (AircraftInfo::kDefaultAircraftDidChangeNotification) drops the shared
// set. Main thread only.
class BitmapSet : public NSObject {
public:
    struct Symbol {
        std::string set;
        std::string color;
    };
    using SymbolSource = std::function<Symbol()>;

    static Ref<BitmapSet> sharedSet();
    // Drops the shared set; the next sharedSet rebuilds it.
    static void clearSharedSet();
    // Where the default aircraft's symbol comes from (an empty source gives
    // the fallbacks).
    static void setDefaultSymbolSource(SymbolSource source);
    // A new set of those names.
    static Ref<BitmapSet> setNamed(const std::string& set, const std::string& color);

    static const std::vector<std::string>& availableSets();
    static const std::vector<std::string>& availableColors();
    static const char* fallbackName() { return "ACFT"; }
    static const char* fallbackColor() { return "Black"; }
    // The colour of a name of availableColors; black for any other name.
    static Ref<UIColor> colorNamed(const std::string& name);

    // The top view of the set's shape in the colour inside the white outline
    // of its mask; nil when the bundle lacks either image.
    static Ref<UIImage> getTopViewImageForSet(const std::string& set, const std::string& color);
    // The mask filled white, the shape within it filled with the colour, at
    // the mask's size times half the screen scale (three quarters on a
    // tablet); nil without a mask.
    static Ref<UIImage> makeImageFromMask(const UIImage* mask, const UIImage* shape, const UIColor* color);

    const std::string& name() const noexcept { return name_; }
    const std::string& color() const noexcept { return color_; }
    void setSetName(std::string name) { name_ = std::move(name); }
    void setSetColor(std::string color) { color_ = std::move(color); }

    Ref<UIImage> getTopViewImage();
    // The bundle name of the side view: "<set>_SIDE@2x" on screens of scale
    // above 1, "<set>_SIDE" otherwise.
    std::string getSideViewImageName() const;
    Ref<UIImage> getSideViewImage();

private:
    BitmapSet(std::string name, std::string color);

    Ref<UIImage> topView_;
    Ref<UIImage> sideView_;
    std::string name_;
    std::string color_;
};
