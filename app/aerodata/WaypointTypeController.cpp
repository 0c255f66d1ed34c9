/*
 * Lists the type codes a user waypoint may take and asks WaypointVocabulary for the name and
 * picture of each. The list is set when the view loads and dropped when it unloads; names and
 * pictures are looked up row by row.
 */
#include "app/aerodata/WaypointTypeController.h"

#include "app/aerodata/WaypointVocabulary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/NSIndexPath.h"

WaypointTypeController::WaypointTypeController()
{
    setTitle(NSString::stringWithUTF8String("Waypoint type"));
}

void WaypointTypeController::viewDidLoad()
{
    AbstractListController::viewDidLoad();
    setContent(WaypointVocabulary::typeValues());
}

void WaypointTypeController::viewDidUnload()
{
    setContent(nullptr);
    AbstractListController::viewDidUnload();
}

Ref<NSString> WaypointTypeController::textForItem(const NSObject* item)
{
    Ref<NSObject> name = WaypointVocabulary::types()->objectForKey(item);
    auto* text = dynamic_cast<NSString*>(name.get());
    // A code without a name shows its own description instead of an empty row.
    return text ? Ref<NSString>(text) : NSString::stringWithUTF8String(item->description().c_str());
}

Ref<UIImage> WaypointTypeController::imageAtIndexPath(NSIndexPath* indexPath)
{
    const long row = indexPath->row();
    // Without content, before loading or after unloading, no row has a picture.
    if (!content() || row < 0 || row >= static_cast<long>(content()->count()))
        return nullptr;
    auto* code = dynamic_cast<NSNumber*>(content()->peekObjectAtIndex(static_cast<std::size_t>(row)));
    return code ? WaypointVocabulary::imageForType(code->longLongValue()) : nullptr;
}
