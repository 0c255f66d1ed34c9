#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIDeviceProfile.h"

enum UIDeviceOrientation : int {
    UIDeviceOrientationUnknown = 0,
    UIDeviceOrientationPortrait = 1,
    UIDeviceOrientationPortraitUpsideDown = 2,
    UIDeviceOrientationLandscapeLeft = 3,
    UIDeviceOrientationLandscapeRight = 4,
};

inline constexpr char UIDeviceOrientationDidChangeNotification[] = "UIDeviceOrientationDidChangeNotification";

// The device the application runs on, as its profile describes it. Main thread only,
// except name().
class UIDevice : public NSObject {
public:
    static UIDevice* currentDevice();

    // The name its owner gave it: the machine's host name.
    Ref<NSString> name() const;

    const UIDeviceProfile& profile() const noexcept { return profile_; }
    // Tests and the executable's options choose the device; the orientation goes back to portrait.
    void setProfile(const UIDeviceProfile& profile);

    UIUserInterfaceIdiom userInterfaceIdiom() const noexcept { return profile_.idiom; }
    bool isMultitaskingSupported() const noexcept { return profile_.multitasking; }
    Ref<NSString> systemVersion() const;
    UIDeviceOrientation orientation() const noexcept { return orientation_; }
    // The device turned: posts UIDeviceOrientationDidChangeNotification.
    void setOrientation(UIDeviceOrientation orientation);

private:
    UIDevice() = default;

    UIDeviceProfile profile_;
    UIDeviceOrientation orientation_ = UIDeviceOrientationPortrait;
};
