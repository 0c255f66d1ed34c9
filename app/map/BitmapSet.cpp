#include "app/map/BitmapSet.h"

#include <algorithm>

namespace {

Ref<BitmapSet>& shared()
{
    static Ref<BitmapSet> set;
    return set;
}

BitmapSet::SymbolSource& symbolSource()
{
    static BitmapSet::SymbolSource source;
    return source;
}

bool listed(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

BitmapSet::BitmapSet(std::string name, std::string color) : name_(std::move(name)), color_(std::move(color)) {}

Ref<BitmapSet> BitmapSet::sharedSet()
{
    if (!shared()) {
        Symbol symbol = symbolSource() ? symbolSource()() : Symbol {};
        if (!listed(availableSets(), symbol.set))
            symbol.set = fallbackName();
        if (!listed(availableColors(), symbol.color))
            symbol.color = fallbackColor();
        shared() = Ref<BitmapSet>(new BitmapSet(symbol.set, symbol.color));
    }
    return shared();
}

void BitmapSet::clearSharedSet() { shared().reset(); }

void BitmapSet::setDefaultSymbolSource(SymbolSource source) { symbolSource() = std::move(source); }

const std::vector<std::string>& BitmapSet::availableSets()
{
    static const std::vector<std::string> sets = {"ACFT", "HELO", "GLD", "HAB", "JET"};
    return sets;
}

const std::vector<std::string>& BitmapSet::availableColors()
{
    static const std::vector<std::string> colors = {"Black", "Blue", "Red", "Green", "Purple", "Orange"};
    return colors;
}
