#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// The map's aircraft symbol set: the symbol and colour the current aircraft
// flies under. The shared set is built on first use from the default
// aircraft's symbol and colour, which the aircraft side hands in through
// setDefaultSymbolSource (the map may not ask it directly); unknown names
// fall back to "ACFT" in "Black". Main thread only.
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

    static const std::vector<std::string>& availableSets();
    static const std::vector<std::string>& availableColors();
    static const char* fallbackName() { return "ACFT"; }
    static const char* fallbackColor() { return "Black"; }

    const std::string& name() const noexcept { return name_; }
    const std::string& color() const noexcept { return color_; }

private:
    BitmapSet(std::string name, std::string color);

    std::string name_;
    std::string color_;
};
