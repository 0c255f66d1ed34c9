#pragma once

#include "app/aerodata/WaypointVocabulary.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

// The table cell of one waypoint (the user-waypoint list, the map's list under
// a touch, the route legs). Its class operations name the per-type
// vocabulary of waypoints, which WaypointVocabulary keeps for those who show
// no cell.
class WaypointCell : public UITableViewCell {
public:
    static constexpr int kTypeCount = WaypointVocabulary::kTypeCount;
    using SymbolTable = WaypointVocabulary::SymbolTable;
    using ColorTable = WaypointVocabulary::ColorTable;

    // The vocabulary's, as WaypointVocabulary gives them.
    static void cacheSymbols();
    static const SymbolTable& symbolsLUT();
    static const ColorTable& colorsLUT();
    static Ref<UIImage> imageForType(long long code);
    static Ref<NSDictionary> types();
    static Ref<NSArray> typeValues();
    static void setSymbolProvider(WaypointSymbolProvider* provider) noexcept;
    static WaypointSymbolProvider* symbolProvider() noexcept;

    WaypointCell(UITableViewCellStyle style, std::string reuseIdentifier);

    // The look of white lists: a white background, dark blue values, dark
    // grey captions, a larger name and the logbook symbol.
    void makeLightStyle();
    // "identifier, name", the symbol, the channel and the frequency of the
    // record; `typeNames` is for subclasses, which also fill `type` and
    // `distance`.
    virtual void updateWithWaypoint(const NSDictionary* waypoint, const NSDictionary* typeNames);

    UIImageView* icon() const noexcept { return icon_.get(); }
    UILabel* name() const noexcept { return name_.get(); }
    UILabel* distance() const noexcept { return distance_.get(); }
    UILabel* typeLabel() const noexcept { return typeLabel_.get(); }
    UILabel* type() const noexcept { return type_.get(); }
    UILabel* frequencyLabel() const noexcept { return frequencyLabel_.get(); }
    UILabel* frequency() const noexcept { return frequency_.get(); }
    UILabel* channelLabel() const noexcept { return channelLabel_.get(); }
    UILabel* channel() const noexcept { return channel_.get(); }

protected:
    // For cells whose type line is their own: the icon, name and distance
    // only; the subclass's constructor makes the rest of its labels.
    struct StandardControlsOnly {};
    WaypointCell(UITableViewCellStyle style, std::string reuseIdentifier, StandardControlsOnly);

    void makeStandartControls();
    void makeCustomControl();
    // A label in the content view: bold system font, clear background.
    Ref<UILabel> addLabel(CGRect frame, double fontSize, Ref<UIColor> color, const char* text);
    void setTypeLine(Ref<UILabel> caption, Ref<UILabel> value);

private:
    Ref<UIImageView> icon_;
    Ref<UILabel> name_, distance_, typeLabel_, type_, frequencyLabel_, frequency_, channelLabel_, channel_;
};
