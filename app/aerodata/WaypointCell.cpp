/*
 * Lays out a waypoint's table cell and fills it from a record. Construction makes the icon, name
 * and distance, and the public constructor adds a line with type, frequency and channel; a
 * subclass using the protected constructor may leave those labels null. updateWithWaypoint then
 * rewrites the name, the symbol and whichever of channel and frequency exist, so one cell can
 * serve many records. The static methods pass straight on to WaypointVocabulary and keep no state
 * here.
 */
#include "app/aerodata/WaypointCell.h"

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIFont.h"

namespace {

Ref<UIColor> valueColor() { return UIColor::colorWithRed(0, 0.25, 0.5, 1); }
Ref<UIColor> darkGray() { return UIColor::colorWithWhite(1.0 / 3.0, 1); }

// The record's value as text; "-" when it is absent or empty.
Ref<NSString> textOrDash(const NSDictionary* record, const char* key)
{
    // A null record is treated like a missing key, and a value that is neither string nor number
    // also ends as "-".
    Ref<NSObject> value = record ? record->objectForKey(nsString(key).get()) : Ref<NSObject>();
    if (auto* text = dynamic_cast<NSString*>(value.get()))
        return text->text().empty() ? nsString("-") : Ref<NSString>(text);
    if (auto* number = dynamic_cast<NSNumber*>(value.get()))
        return nsString(number->description());
    return nsString("-");
}

}  // namespace

void WaypointCell::cacheSymbols() { WaypointVocabulary::cacheSymbols(); }

const WaypointCell::SymbolTable& WaypointCell::symbolsLUT() { return WaypointVocabulary::symbolsLUT(); }

const WaypointCell::ColorTable& WaypointCell::colorsLUT() { return WaypointVocabulary::colorsLUT(); }

Ref<UIImage> WaypointCell::imageForType(long long code) { return WaypointVocabulary::imageForType(code); }

Ref<NSDictionary> WaypointCell::types() { return WaypointVocabulary::types(); }

Ref<NSArray> WaypointCell::typeValues() { return WaypointVocabulary::typeValues(); }

// The provider is held by the vocabulary and not by a cell, so setting it affects all who use the
// vocabulary.
void WaypointCell::setSymbolProvider(WaypointSymbolProvider* provider) noexcept
{
    WaypointVocabulary::setSymbolProvider(provider);
}

WaypointSymbolProvider* WaypointCell::symbolProvider() noexcept { return WaypointVocabulary::symbolProvider(); }

WaypointCell::WaypointCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(UIColor::blackColor());
    contentView()->setBackgroundColor(UIColor::blackColor());
    makeStandartControls();
    makeCustomControl();
}

// Leaves the type, frequency and channel labels null until the subclass supplies its own, which is
// why the methods below test them before use.
WaypointCell::WaypointCell(UITableViewCellStyle style, std::string reuseIdentifier, StandardControlsOnly)
    : UITableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(UIColor::blackColor());
    contentView()->setBackgroundColor(UIColor::blackColor());
    makeStandartControls();
}

void WaypointCell::setTypeLine(Ref<UILabel> caption, Ref<UILabel> value)
{
    // Only the pointers are stored: the labels must already be in the content view, as those from
    // addLabel are. Once stored here, makeLightStyle recolours them too.
    typeLabel_ = std::move(caption);
    type_ = std::move(value);
}

Ref<UILabel> WaypointCell::addLabel(CGRect frame, double fontSize, Ref<UIColor> color, const char* text)
{
    Ref<UILabel> label = makeRef<UILabel>(frame);
    label->setFont(UIFont::boldSystemFontOfSize(fontSize));
    label->setTextColor(std::move(color));
    label->setBackgroundColor(UIColor::clearColor());
    // A null text leaves the label without any text, whereas "" sets an empty one, as for the
    // distance.
    if (text)
        label->setText(nsString(text));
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
    // These labels share one line at y 26, just where the name's frame ends (2 + 24).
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
    // Name and icon need no null test, since both constructors make them.
    name_->setFont(UIFont::boldSystemFontOfSize(22));
    // The next updateWithWaypoint puts the record's own symbol in place of this picture, so a
    // light cell needs this method called after the update.
    icon_->setImage(UIImage::imageNamed("logs.png"));
}

void WaypointCell::updateWithWaypoint(const NSDictionary* waypoint, const NSDictionary*)
{
    // Missing parts still leave the comma: a record with only the identifier "WIL" reads "WIL, -".
    const std::string text = textOrDash(waypoint, "waypoint_id")->text() + ", " + textOrDash(waypoint, "waypoint_name")->text();
    name_->setText(nsString(text));
    // Set even when the type has no symbol, so a reused cell does not keep the previous waypoint's
    // picture.
    icon_->setImage(WaypointVocabulary::symbolForWaypoint(waypoint));
    if (channel_)
        channel_->setText(textOrDash(waypoint, "waypoint_channel"));
    if (frequency_)
        frequency_->setText(textOrDash(waypoint, "waypoint_frequency"));
}
