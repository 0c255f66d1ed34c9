#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/CALayer.h"

// The plain layer of the instruments' pictures: it draws at the screen's real
// scale and keeps the platform's implicit actions unless its owner gives it
// the shared null actions.
class PLDLayer : public CALayer {
public:
    static Ref<PLDLayer> layer();
    // One dictionary for the process, made on first use: each key whose change
    // would animate ("onOrderIn", "onOrderOut", "sublayers", "contents",
    // "bounds", "position", "transform.rotation.z", "transform.rotation",
    // "transform") mapped to the null object.
    static NSDictionary* nullActions();

protected:
    PLDLayer();
};
