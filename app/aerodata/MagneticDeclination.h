// The platform layer's door to the magnetic model: the sensors manager and
// the waypoint screens ask it for the variation at a position, now.
#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

class MagneticDeclination : public NSObject {
public:
    // Created on first use, together with the model (the coefficients are
    // read at that moment).
    static Ref<MagneticDeclination> sharedDeclination();
    // Degrees east positive for the current date and time; not-a-number
    // where no variation is known.
    double declinationAtLon(double longitude, double lat);
};
