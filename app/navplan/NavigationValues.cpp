#include "app/navplan/NavigationValues.h"

#include "app/aerodata/AirportsDatabase.h"
#include "app/sensors/SensorsManager.h"

NavigationValues* NavigationValues::sharedController()
{
    static NavigationValues* const shared = keptForever(new NavigationValues(nullptr, nullptr));
    return shared;
}

NavigationValues::NavigationValues(SensorsManager* sensors, AirportsDatabase* airports)
    : sensors_(sensors), airports_(airports)
{
}

NavigationValues::~NavigationValues()
{
    stopRefresh();
}

void NavigationValues::setNextWaypoint(Ref<NSDictionary> waypoint)
{
    nextWaypoint_ = std::move(waypoint);
    checkNearestAirField();
}

void NavigationValues::checkNearestAirField()
{
    SensorsManager* sensors = sensors_ ? sensors_ : SensorsManager::sharedManager();
    double latitude = 0, longitude = 0, accuracy = 0;
    if (!sensors->getLatitude(latitude, longitude, accuracy)) {
        nearestAirfield_ = nullptr;
        return;
    }
    AirportsDatabase* airports = airports_ ? airports_ : AirportsDatabase::sharedDatabase();
    nearestAirfield_ = airports->findNearestAirportAtCurrentPosition();
}

void NavigationValues::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    stopRefresh();
    refreshTimer_ = NSTimer::scheduledTimerWithTimeInterval(kNearestAirfieldInterval, true,
                                                            [this](NSTimer*) { checkNearestAirField(); });
}

void NavigationValues::viewWillDisappear(bool animated)
{
    stopRefresh();
    UIViewController::viewWillDisappear(animated);
}

void NavigationValues::viewDidUnload()
{
    stopRefresh();
    UIViewController::viewDidUnload();
}

void NavigationValues::stopRefresh()
{
    if (refreshTimer_)
        refreshTimer_->invalidate();
    refreshTimer_ = nullptr;
}
