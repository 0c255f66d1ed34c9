#include "app/aerodata/WaypointCell.h"

#include <mutex>

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIFont.h"

namespace {

struct TypeSymbol {
    int code;
    const char* image;
    // Red, green, blue; a negative red for no marker colour.
    double red, green, blue;
};

constexpr double kNoColor = -1;
constexpr TypeSymbol kTypeSymbols[] = {
    {1, "airport.png", 0.5, 0, 0.5},         {2, "fix_b.png", 0, 0, 1},
    {3, "waypoint_r.png", 0, 0, 0},          {4, "heliport.png", 0.5, 0, 0.5},
    {5, "seaplane_base.png", 0.5, 0, 0.5},   {8, "waypoint_p.png", 1, 0, 0.8},
    {10, "dme_o.png", 1, 0.5, 0},            {11, "ndb_o.png", 1, 0.5, 0},
    {12, "vor_o.png", 1, 0.5, 0},            {13, "ndbdme_o.png", 1, 0.5, 0},
    {14, "vordme_o.png", 1, 0.5, 0},         {15, "tacan_o.png", 1, 0.5, 0},
    {16, "vortac_o.png", 1, 0.5, 0},         {30, "mount.png", kNoColor, 0, 0},
    {31, "populated_place.png", kNoColor, 0, 0},
};

struct TypeName {
    int code;
    const char* name;
};

constexpr TypeName kTypeNames[] = {
    {0, "Unknown"}, {1, "Aerodrome"}, {2, "Reporting point"}, {3, "User Waypoint"}, {4, "Heliport"},
    {5, "Seaplane base"}, {8, "IFR Waypoint"}, {10, "DME"}, {11, "NDB"}, {12, "VOR"}, {13, "NDB/DME"},
    {14, "VOR/DME"}, {15, "TACAN"}, {16, "VORTAC"},
};

// NDB/DME (13) is not offered to user waypoints.
constexpr int kUserTypeValues[] = {3, 2, 1, 4, 5, 8, 10, 11, 12, 14, 15, 16};

WaypointCell::SymbolTable symbols;
WaypointCell::ColorTable colors;
std::once_flag symbolsCached;
std::atomic<WaypointSymbolProvider*> installedSymbolProvider{nullptr};

Ref<UIColor> valueColor() { return UIColor::colorWithRed(0, 0.25, 0.5, 1); }
Ref<UIColor> darkGray() { return UIColor::colorWithWhite(1.0 / 3.0, 1); }

Ref<NSString> string(const char* text) { return NSString::stringWithUTF8String(text); }

// The record's value as text; "-" when it is absent or empty.
Ref<NSString> textOrDash(const NSDictionary* record, const char* key)
{
    Ref<NSObject> value = record ? record->objectForKey(string(key).get()) : Ref<NSObject>();
    if (auto* text = dynamic_cast<NSString*>(value.get()))
        return text->text().empty() ? string("-") : Ref<NSString>(text);
    if (auto* number = dynamic_cast<NSNumber*>(value.get()))
        return string(number->description().c_str());
    return string("-");
}

}  // namespace

void WaypointCell::cacheSymbols()
{
    std::call_once(symbolsCached, [] {
        for (const TypeSymbol& entry : kTypeSymbols) {
            symbols[entry.code] = UIImage::imageNamed(entry.image);
            if (entry.red != kNoColor)
                colors[entry.code] = UIColor::colorWithRed(entry.red, entry.green, entry.blue, 1);
        }
    });
}

const WaypointCell::SymbolTable& WaypointCell::symbolsLUT()
{
    return symbols;
}

const WaypointCell::ColorTable& WaypointCell::colorsLUT()
{
    return colors;
}

Ref<UIImage> WaypointCell::imageForType(long long code)
{
    return code >= 0 && code < kTypeCount ? symbols[static_cast<std::size_t>(code)] : Ref<UIImage>();
}

Ref<NSDictionary> WaypointCell::types()
{
    static NSDictionary* const shared = [] {
        Ref<NSMutableDictionary> names = NSMutableDictionary::dictionaryWithCapacity(std::size(kTypeNames));
        for (const TypeName& entry : kTypeNames)
            names->setObject(string(entry.name), NSNumber::numberWithLongLong(entry.code));
        return keptForever<NSDictionary>(names.get());
    }();
    return Ref<NSDictionary>(shared);
}

Ref<NSArray> WaypointCell::typeValues()
{
    static NSArray* const shared = [] {
        Ref<NSMutableArray> values = NSMutableArray::arrayWithCapacity(std::size(kUserTypeValues));
        for (int code : kUserTypeValues)
            values->addObject(NSNumber::numberWithLongLong(code));
        return keptForever<NSArray>(values.get());
    }();
    return Ref<NSArray>(shared);
}

void WaypointCell::setSymbolProvider(WaypointSymbolProvider* provider) noexcept
{
    installedSymbolProvider.store(provider);
}

WaypointSymbolProvider* WaypointCell::symbolProvider() noexcept
{
    return installedSymbolProvider.load();
}

WaypointCell::WaypointCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(UIColor::blackColor());
    contentView()->setBackgroundColor(UIColor::blackColor());
    makeStandartControls();
    makeCustomControl();
}

WaypointCell::WaypointCell(UITableViewCellStyle style, std::string reuseIdentifier, StandardControlsOnly)
    : UITableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(UIColor::blackColor());
    contentView()->setBackgroundColor(UIColor::blackColor());
    makeStandartControls();
}

void WaypointCell::setTypeLine(Ref<UILabel> caption, Ref<UILabel> value)
{
    typeLabel_ = std::move(caption);
    type_ = std::move(value);
}

Ref<UILabel> WaypointCell::addLabel(CGRect frame, double fontSize, Ref<UIColor> color, const char* text)
{
    Ref<UILabel> label = makeRef<UILabel>(frame);
    label->setFont(UIFont::boldSystemFontOfSize(fontSize));
    label->setTextColor(std::move(color));
    label->setBackgroundColor(UIColor::clearColor());
    if (text)
        label->setText(string(text));
    contentView()->addSubview(label);
    return label;
}

void WaypointCell::makeStandartControls()
{
    icon_ = makeRef<UIImageView>(CGRectMake(4, 6, 32, 32));
    icon_->setContentMode(UIViewContentModeScaleAspectFit);
    icon_->setBackgroundColor(UIColor::clearColor());
    contentView()->addSubview(icon_);
    name_ = addLabel(CGRectMake(45, 2, 260, 24), 17, UIColor::whiteColor(), nullptr);
    distance_ = addLabel(CGRectMake(1, 36, 45, 16), 12, UIColor::whiteColor(), "");
}

void WaypointCell::makeCustomControl()
{
    typeLabel_ = addLabel(CGRectMake(45, 26, 40, 18), 12, UIColor::lightGrayColor(), "Type");
    type_ = addLabel(CGRectMake(80, 26, 68, 18), 12, UIColor::whiteColor(), nullptr);
    // Captions as wide as their bold text, values wide enough for "123.450" and "112X".
    frequencyLabel_ = addLabel(CGRectMake(150, 26, 40, 18), 12, UIColor::lightGrayColor(), "Freq.");
    frequency_ = addLabel(CGRectMake(190, 26, 55, 18), 12, UIColor::whiteColor(), nullptr);
    channelLabel_ = addLabel(CGRectMake(245, 26, 25, 18), 12, UIColor::lightGrayColor(), "Ch.");
    channel_ = addLabel(CGRectMake(270, 26, 35, 18), 12, UIColor::whiteColor(), nullptr);
}

void WaypointCell::makeLightStyle()
{
    setBackgroundColor(UIColor::whiteColor());
    contentView()->setBackgroundColor(UIColor::whiteColor());
    // A subclass may go without some of the labels.
    for (UILabel* value : {name_.get(), channel_.get(), frequency_.get(), type_.get(), distance_.get()})
        if (value)
            value->setTextColor(valueColor());
    for (UILabel* caption : {typeLabel_.get(), frequencyLabel_.get(), channelLabel_.get()})
        if (caption)
            caption->setTextColor(darkGray());
    name_->setFont(UIFont::boldSystemFontOfSize(22));
    icon_->setImage(UIImage::imageNamed("logs.png"));
}

void WaypointCell::updateWithWaypoint(const NSDictionary* waypoint, const NSDictionary*)
{
    const std::string text = textOrDash(waypoint, "waypoint_id")->text() + ", " + textOrDash(waypoint, "waypoint_name")->text();
    name_->setText(string(text.c_str()));
    Ref<UIImage> symbol;
    if (WaypointSymbolProvider* provider = installedSymbolProvider.load())
        symbol = provider->symbolForWaypoint(waypoint);
    else if (Ref<NSObject> code = waypoint ? waypoint->objectForKey(string("waypoint_type").get()) : Ref<NSObject>())
        if (auto* number = dynamic_cast<NSNumber*>(code.get()))
            symbol = imageForType(number->longLongValue());
    icon_->setImage(symbol);
    if (channel_)
        channel_->setText(textOrDash(waypoint, "waypoint_channel"));
    if (frequency_)
        frequency_->setText(textOrDash(waypoint, "waypoint_frequency"));
}
