#pragma once

#include <array>
#include <atomic>

#include "app/aerodata/WaypointSymbolProvider.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

// The table cell of one waypoint (the user-waypoint list, the map's list under
// a touch, the route legs), and the per-type vocabulary of waypoints: a name,
// a symbol and a marker colour for each type code, and the types a user
// waypoint may take.
class WaypointCell : public UITableViewCell {
public:
    static constexpr int kTypeCount = 32;
    using SymbolTable = std::array<Ref<UIImage>, kTypeCount>;
    using ColorTable = std::array<Ref<UIColor>, kTypeCount>;

    // Fills the symbol and colour tables once (main thread, before any
    // drawing); until then both are empty.
    static void cacheSymbols();
    static const SymbolTable& symbolsLUT();
    static const ColorTable& colorsLUT();
    // nil for an empty entry or a code outside 0 to 31.
    static Ref<UIImage> imageForType(long long code);
    // Type code (a number) to its display name.
    static Ref<NSDictionary> types();
    // The codes a user waypoint may take, in the picker's order.
    static Ref<NSArray> typeValues();
    // The waypoint database owner's symbols (not owned); without one a
    // record shows the symbol of its type.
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
