#include "app/map/BitmapSet.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/map/TileCanvas.h"
#include "kit/ui/UIScreenCompatibility.h"
#include "pelindor/aircraft/AircraftInfo.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImage.h"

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

// A bundle picture "<name>.png"; nil when missing.
Ref<UIImage> bundleImage(const std::string& name)
{
    const std::string path = NSBundle::mainBundle()->pathForResource(name + ".png");
    return path.empty() ? Ref<UIImage>() : UIImage::imageWithContentsOfFile(path);
}

// A picture of one colour, drawn over a whole canvas.
Ref<UIImage> solid(const UIColor* color)
{
    TileCanvas canvas(1, 1);
    canvas.fill(color);
    return canvas.image();
}

// From the first shared set on, a new default aircraft drops it. It goes
// before any map redraws on the same news: the centre calls its observers in
// the order they registered, and a map takes its set after this is in place.
void followDefaultAircraft()
{
    static const bool following = [] {
        static const char observer = 0;
        NSNotificationCenter::defaultCenter()->addObserver(
            &observer, [](NSNotification*) { BitmapSet::clearSharedSet(); },
            NSString::stringWithUTF8String(AircraftInfo::kDefaultAircraftDidChangeNotification).get(), nullptr);
        return true;
    }();
    static_cast<void>(following);
}

} // namespace

BitmapSet::BitmapSet(std::string name, std::string color) : name_(std::move(name)), color_(std::move(color)) {}

Ref<BitmapSet> BitmapSet::sharedSet()
{
    followDefaultAircraft();
    if (!shared()) {
        Symbol symbol = symbolSource() ? symbolSource()() : Symbol {};
        if (!listed(availableSets(), symbol.set))
            symbol.set = fallbackName();
        if (!listed(availableColors(), symbol.color))
            symbol.color = fallbackColor();
        shared() = setNamed(symbol.set, symbol.color);
    }
    return shared();
}

void BitmapSet::clearSharedSet() { shared().reset(); }

void BitmapSet::setDefaultSymbolSource(SymbolSource source) { symbolSource() = std::move(source); }

Ref<BitmapSet> BitmapSet::setNamed(const std::string& set, const std::string& color)
{
    return Ref<BitmapSet>(new BitmapSet(set, color));
}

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

Ref<UIColor> BitmapSet::colorNamed(const std::string& name)
{
    struct Rgb {
        double red, green, blue;
    };
    static const std::map<std::string, Rgb> colors = {
        {"Black", {0, 0, 0}},        {"Blue", {0, 0.25, 0.5}},     {"Red", {0.75, 0, 0}},
        {"Green", {0, 0.5, 0}},      {"Purple", {0.5, 0, 0.5}},    {"Orange", {1, 0.45, 0}},
    };
    auto found = colors.find(name);
    const Rgb rgb = found == colors.end() ? colors.at(fallbackColor()) : found->second;
    return UIColor::colorWithRed(rgb.red, rgb.green, rgb.blue, 1);
}

Ref<UIImage> BitmapSet::getTopViewImageForSet(const std::string& set, const std::string& color)
{
    Ref<UIImage> mask = bundleImage(set + "_MASK@2x");
    Ref<UIImage> shape = bundleImage(set + "@2x");
    return makeImageFromMask(mask.get(), shape.get(), colorNamed(color).get());
}

Ref<UIImage> BitmapSet::makeImageFromMask(const UIImage* mask, const UIImage* shape, const UIColor* color)
{
    if (!mask || !shape || !mask->CGImage() || !shape->CGImage())
        return {};
    const bool tablet = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
    const double factor = UIScreenCompatibility::realScale() * (tablet ? 0.75 : 0.5);
    const auto width = std::size_t(factor * double(CGImageGetWidth(mask->CGImage())));
    const auto height = std::size_t(factor * double(CGImageGetHeight(mask->CGImage())));
    TileCanvas canvas(width, height);
    TileCanvas tint(width, height);
    if (!canvas.isValid() || !tint.isValid())
        return {};
    canvas.draw(solid(UIColor::whiteColor().get())->CGImage(), mask->CGImage());
    // The colour inside both the mask and the shape.
    tint.draw(solid(color)->CGImage(), mask->CGImage());
    canvas.draw(tint.image()->CGImage(), shape->CGImage());
    return canvas.image();
}

Ref<UIImage> BitmapSet::getTopViewImage()
{
    if (!topView_)
        topView_ = getTopViewImageForSet(name_, color_);
    return topView_;
}

std::string BitmapSet::getSideViewImageName() const
{
    return name_ + "_SIDE" + (UIScreenCompatibility::realScale() > 1 ? "@2x" : "");
}

Ref<UIImage> BitmapSet::getSideViewImage()
{
    if (!sideView_)
        sideView_ = bundleImage(getSideViewImageName());
    return sideView_;
}
