#pragma once

#include <string>

#include "platform/graphics/CGGeometry.h"

enum UIUserInterfaceIdiom : int {
    UIUserInterfaceIdiomPhone = 0,
    UIUserInterfaceIdiomPad = 1,
};

// What the simulated device is: the questions an application asks the system
// about its device, each with a fixed answer.
struct UIDeviceProfile {
    UIUserInterfaceIdiom idiom = UIUserInterfaceIdiomPhone;
    CGSize screenSize{320, 480};  // points, portrait
    double scale = 1;
    bool os7 = true;                // the system of version 7 and later (edges, bar translucency)
    bool brightnessControl = true;  // the screen answers setBrightness:
    bool screenScale = true;        // the screen answers scale (systems before version 4 do not)
    bool multitasking = true;
    bool canSendMail = true;
    std::string localeIdentifier = "en_US";  // the user's region: number formats

    static UIDeviceProfile phone() { return {}; }
    static UIDeviceProfile tallPhone()
    {
        UIDeviceProfile profile;
        profile.screenSize = {320, 568};
        return profile;
    }
    static UIDeviceProfile tablet()
    {
        UIDeviceProfile profile;
        profile.idiom = UIUserInterfaceIdiomPad;
        profile.screenSize = {768, 1024};
        return profile;
    }
};
