/*
 * Creates layers at the screen's real scale and supplies one shared dictionary that switches off
 * implicit animations, because Core Animation takes a null object as "no action" and stops
 * looking.
 */
#include "kit/ui/PLDLayer.h"

#include "kit/ui/UIScreenCompatibility.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIImage.h"

PLDLayer::PLDLayer() { setContentsScale(UIScreenCompatibility::realScale()); }

Ref<PLDLayer> PLDLayer::layer() { return Ref<PLDLayer>(new PLDLayer); }

NSDictionary* PLDLayer::nullActions()
{
    // Built once and held by the static reference, so the returned pointer stays valid without the
    // caller owning it.
    static const Ref<NSDictionary> actions = [] {
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionaryWithCapacity(9);
        for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "bounds", "position",
                                "transform.rotation.z", "transform.rotation", "transform"})
            d->setObject(Ref<NSObject>(NSNull::null()), NSString::stringWithUTF8String(key));
        return Ref<NSDictionary>(d);
    }();
    return actions.get();
}
