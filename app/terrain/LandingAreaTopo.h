#pragma once

#include "app/terrain/RGBAContext.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIImage.h"

// The floating label of an aerodrome in the 3D view: its symbol, its
// identifier and one line of information (the distance from the aircraft),
// drawn into a texture-sized bitmap. uWidth follows the drawn width, so the
// renderer shows only the columns in use. Main thread only.
class LandingAreaTopo : public RGBAContext {
public:
    // 16 pixels per identifier character and 32 for the symbol, at most 224,
    // by 32; the symbol from the waypoint symbols (setWaypoint).
    static Ref<LandingAreaTopo> topoWithWaypoint(const NSDictionary* waypoint);
    // The width topoWithWaypoint asks for an identifier of that many characters.
    static unsigned requestedWidth(std::size_t characters);

    // Keeps the record and takes its symbol.
    void setWaypoint(const NSDictionary* waypoint);
    // Draws again only for a text that differs from the last one (a nil one
    // never equals).
    void setInformationString(const NSString* information);
    // Clears the bitmap and draws symbol, identifier and information, then
    // measures the width in use.
    void render();
    // uWidth = the rightmost column any row draws on (0 for an empty label).
    void updateUsableArea();

    const NSDictionary* waypoint() const noexcept { return waypoint_.get(); }
    UIImage* image() const noexcept { return image_.get(); }
    void setImage(Ref<UIImage> image) { image_ = std::move(image); }
    const NSString* infoString() const noexcept { return infoString_.get(); }

private:
    LandingAreaTopo() = default;
    std::string identifier() const;

    Ref<NSDictionary> waypoint_;
    Ref<UIImage> image_;
    Ref<NSString> infoString_;
};
