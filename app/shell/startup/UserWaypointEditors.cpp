/*
 * Supplies the user waypoint editor's surroundings and opens it in two ways: through a maker
 * registered with the waypoint store's controller, and as a modal navigation controller for the
 * map. Both build the editor over the same services, made afresh for each editor.
 */
#include "app/shell/startup/UserWaypointEditors.h"

#include "app/aerodata/ActiveCountriesController.h"
#include "app/aerodata/CustomWaypointsController.h"
#include "app/map/GPSView.h"
#include "app/sensors/SensorsManager.h"
#include "platform/foundation/NSMutableDictionary.h"

CustomWaypoint::Services UserWaypointEditors::services(const AppContext& context)
{
    SensorsManager& sensors = context.sensors;
    // The lambda refers to the sensor hub itself and takes a new snapshot at each call, so the hub
    // must outlive the editor. Without a valid location it returns false and leaves the three
    // outputs untouched.
    auto position = [&sensors](double& latitude, double& longitude, double& groundMetres) {
        const SensorsSnapshot now = sensors.snapshot();
        if (!now.isLocationValid)
            return false;
        latitude = now.latitude;
        longitude = now.longitude;
        groundMetres = now.groundElevation;
        return true;
    };
    return {*CustomWaypointsController::sharedController(), context.units,
            *ActiveCountriesController::sharedController(), position};
}

void UserWaypointEditors::install(const AppContext& context)
{
    // The context is captured by reference and read whenever an editor is made, so it must live as
    // long as the maker stays registered.
    CustomWaypointsController::setEditorMaker([&context](Ref<NSMutableDictionary> waypoint) {
        Ref<CustomWaypoint> editor = CustomWaypoint::tempController(services(context));
        editor->setWaypoint(std::move(waypoint));
        return Ref<UIViewController>(editor);
    });
}

Ref<UIViewController> UserWaypointEditors::mapEditor(const AppContext& context, const NSDictionary* waypoint)
{
    if (!waypoint)
        return nullptr;
    Ref<CustomWaypoint> editor;
    // This call fills `editor` as well as returning the navigation controller, so the waypoint and
    // the handler can only be set after it.
    Ref<UINavigationController> navigation = CustomWaypoint::tempNavigationController(editor, services(context));
    // Cancel leaves the map's point as it was.
    editor->setWaypoint(NSMutableDictionary::dictionaryWithDictionary(waypoint));
    editor->setSavedHandler([](const std::string& rowId) {
        if (GPSView* map = GPSView::sharedViewIfMade())
            map->didAddWaypointToDB(&rowId);
    });
    return navigation;
}
