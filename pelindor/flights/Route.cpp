#include "pelindor/flights/Route.h"

#include <algorithm>
#include <unistd.h>

#include <cfloat>
#include <cstring>

#include "pelindor/flights/GPXDocument.h"
#include "pelindor/maprender/WaypointsSymbols.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

constexpr char kArea[] = "pelindor.flights";
constexpr double kFeetPerMetre = 3.2808399;
constexpr char kCreator[] = "Pelindor Pro for iOS and Android";
constexpr char kMakerLinkText[] = "Quorvik LLC - Home of Pelindor Pro";

BaseDictionary* newDictionary() { return new (0) BaseDictionary; }

BaseDictionary* zeroWind()
{
    BaseDictionary* wind = newDictionary();
    wind->setDoubleForCStringKey(0, "wind_direction", 0);
    wind->setDoubleForCStringKey(0, "wind_speed", 0);
    return wind;
}

BaseObject* entry(const BaseDictionary* dictionary, const char* key)
{
    return BaseDictionary::objectForCStringKey(dictionary, key);
}

BaseDictionary* dictionaryAt(BaseObject* root, const char* keyPath)
{
    return root ? dynamic_cast<BaseDictionary*>(root->valueForKeyPath(baseString(keyPath))) : nullptr;
}

// The text of a value that is a string, or the text of a number.
BaseString* textOf(const BaseDictionary* dictionary, const char* key)
{
    return entry(dictionary, key) ? BaseDictionary::stringForCStringKey(dictionary, key, nullptr) : nullptr;
}

// A dictionary at the key of `parent`, made when missing.
BaseDictionary* childDictionary(BaseDictionary* parent, const char* key)
{
    auto* child = dynamic_cast<BaseDictionary*>(parent->objectForCStringKey(key));
    if (!child) {
        child = newDictionary();
        parent->setObjectForCStringKey(child, key);
    }
    return child;
}

}  // namespace

// Hears "trkMagnetic" for its route. The settings store retains its
// observers, so the route registers this small object rather than itself and
// cuts it loose when it goes.
class Route::SettingsObserver : public BaseObject {
public:
    explicit SettingsObserver(Route* route) : route_(route) {}
    const char* className() const override { return "RouteSettingsObserver"; }
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override
    {
        if (route_)
            route_->didChangeValueForKey(key, value, result, origin);
    }
    void detach() { route_ = nullptr; }

private:
    Route* route_;
};

Route::Route(BaseUserDefaults* store)
    : store_(retain(store ? store : BaseUserDefaults::standardUserDefaults(1)))
    , observer_(new SettingsObserver(this))
    , waypoints_(new BaseArray)
    , globalWind_(retain(zeroWind()))
    , legWinds_(new BaseArray)
    , frequencies_(new BaseArray)
{
    magneticTracks_ = store_->boolForKey(baseString(kTrackMagneticKey));
    store_->addObserver(observer_, baseString(kTrackMagneticKey));
    setDirty(true);
}

Route::~Route()
{
    BaseAutoreleasePool pool;
    store_->removeObserver(observer_, baseString(kTrackMagneticKey));
    observer_->detach();
    release(observer_);
    release(store_);
    release(waypoints_);
    release(globalWind_);
    release(legWinds_);
    release(frequencies_);
    release(typeTable_);
}

const char* Route::className() const { return "Route"; }

void Route::didChangeValueForKey(BaseString* key, BaseObject*, int, BaseObject*)
{
    if (!key || std::strcmp(key->cString(), kTrackMagneticKey) != 0)
        return;
    BaseAutoreleasePool pool;
    magneticTracks_ = store_->boolForKey(baseString(kTrackMagneticKey));
    fitLegWinds();
    setDirty(true);
    NotificationCenter::defaultCenter()->postNotification(baseString(kRouteDidChangeNotification), nullptr, nullptr,
                                                          nullptr);
}

uint32_t Route::waypointCount() const { return waypoints_->count(); }

BaseString* Route::aerodrome(bool strict, bool fromEnd) const
{
    const uint32_t count = waypoints_->count();
    for (uint32_t k = 0; k < count; ++k) {
        auto* waypoint = dynamic_cast<BaseDictionary*>(waypoints_->objectAtIndex(fromEnd ? count - 1 - k : k));
        BaseString* identifier = textOf(waypoint, "waypoint_id");
        const bool airfield = WaypointsSymbols::isAirfieldType(BaseDictionary::intForCStringKey(waypoint, "waypoint_type", 0));
        if (airfield && WaypointsSymbols::isIcaoLocationIndicator(identifier))
            return identifier;
        if (strict)
            return nullptr;
    }
    return nullptr;
}

BaseString* Route::departureAerodrome(bool strict) const { return aerodrome(strict, false); }

BaseString* Route::destinationAerodrome(bool strict) const { return aerodrome(strict, true); }

BaseString* Route::waypointIdentifiersString() const
{
    auto* joined = new (0) BaseString;
    for (uint32_t i = 0; i < waypoints_->count(); ++i) {
        if (i > 0)
            joined->appendString(baseString(" "));
        if (BaseString* identifier = textOf(dynamic_cast<BaseDictionary*>(waypoints_->objectAtIndex(i)), "waypoint_id"))
            joined->appendString(identifier);
    }
    return joined;
}

bool Route::setUserDefinedCruiseSpeed(BaseObject* value, bool saveNow)
{
    {
        BaseCollectionLocker locker(this);
        content()->setValueForKeyPath(value, baseString("extensions.user_defined_cruise_speed"), nullptr, 1);
    }
    if (!saveNow)
        return true;
    setDirty(true);
    return save();
}

BaseString* Route::companionPath(const char* extension) const
{
    return path()->stringByDeletingPathExtension()->stringByAppendingString(baseString(extension));
}

bool Route::saveWind()
{
    if (windMode_ < 0 || !path())
        return windMode_ < 0;
    BaseAutoreleasePool pool;
    BaseDictionary* wind = newDictionary();
    wind->setIntForCStringKey(windMode_, "wind_mode", 0);
    wind->setDoubleForCStringKey(windTimestamp_, "wind_timestamp", 0);
    wind->setObjectForCStringKey(globalWind_, "wind_route_global");
    wind->setObjectForCStringKey(legWinds_, "wind_route_legs");
    return wind->writeToFile(companionPath(".wind"), BaseFormatJSON);
}

void Route::fitLegWinds()
{
    while (legWinds_->count() < waypoints_->count())
        legWinds_->addObject(zeroWind());
    while (legWinds_->count() > waypoints_->count())
        legWinds_->removeLastObject();
}

BaseDictionary* Route::typeTable()
{
    if (!typeTable_) {
        typeTable_ = new BaseDictionary;
        for (int code = 31; code >= 0; --code)
            typeTable_->setIntForKey(code, WaypointsSymbols::waypointTypeName(code), 0);
    }
    return typeTable_;
}

BaseDictionary* Route::waypointFromGpxPoint(const BaseDictionary* point)
{
    BaseDictionary* waypoint = newDictionary();
    const std::pair<const char*, const char*> copied[] = {
        {"name", "waypoint_id"}, {"desc", "waypoint_name"}, {"lat", "waypoint_latitude"}, {"lon", "waypoint_longitude"}};
    for (auto [from, to] : copied)
        if (BaseObject* value = entry(point, from))
            waypoint->setObjectForCStringKey(value, to);
    for (const char* source : {"geoidheight", "ele"}) {
        if (BaseString* elevation = textOf(point, source)) {
            waypoint->setObjectForCStringKey(elevation, "waypoint_elevation_meters");
            waypoint->setDoubleForCStringKey(BaseDictionary::doubleForCStringKey(point, source, 0) * kFeetPerMetre,
                                             "waypoint_elevation", 0);
        }
    }
    if (BaseString* type = textOf(point, "type")) {
        BaseObject* code = typeTable()->objectForKey(type);
        waypoint->setObjectForCStringKey(code ? code : typeTable()->objectForCStringKey("Waypoint"), "waypoint_type");
    }
    const auto* extensions = dynamic_cast<const BaseDictionary*>(entry(point, "extensions"));
    if (BaseObject* remark = entry(extensions, "remark"))
        waypoint->setObjectForCStringKey(remark, "remark");
    if (BaseObject* orientation = entry(extensions, "main_runway_orientation")) {
        waypoint->setObjectForCStringKey(orientation, "main_runway_orientation");
        waypoint->setObjectForCStringKey(orientation, "runwayAngle");
    }
    if (BaseObject* altitude = entry(extensions, "planned_altitude"))
        waypoint->setObjectForCStringKey(altitude, "planned_altitude");
    return waypoint;
}

BaseDictionary* Route::gpxPointFromWaypoint(const BaseDictionary* waypoint)
{
    BaseDictionary* point = newDictionary();
    BaseString* identifier = textOf(waypoint, "waypoint_id");
    point->setObjectForCStringKey(identifier ? identifier : baseString("WP"), "name");
    const int type = BaseDictionary::intForCStringKey(waypoint, "waypoint_type", 0);
    point->setObjectForCStringKey(WaypointsSymbols::waypointTypeName(type), "type");
    if (BaseString* name = textOf(waypoint, "waypoint_name"))
        point->setObjectForCStringKey(name, "desc");
    point->setDoubleForCStringKey(BaseDictionary::doubleForCStringKey(waypoint, "waypoint_latitude", 0), "lat", 0);
    point->setDoubleForCStringKey(BaseDictionary::doubleForCStringKey(waypoint, "waypoint_longitude", 0), "lon", 0);
    point->setDoubleForCStringKey(BaseDictionary::doubleForCStringKey(waypoint, "waypoint_elevation_meters", 0), "ele",
                                  0);
    BaseDictionary* extensions = newDictionary();
    BaseString* remark = textOf(waypoint, "remark");
    if (remark && remark->length() > 0)
        extensions->setObjectForCStringKey(remark, "remark");
    BaseString* orientation = textOf(waypoint, "main_runway_orientation");
    if (orientation && WaypointsSymbols::isRunwayAirfieldType(type))
        extensions->setObjectForCStringKey(orientation, "main_runway_orientation");
    const double altitude = BaseDictionary::doubleForCStringKey(waypoint, "planned_altitude", 0);
    if (altitude > 0)
        extensions->setDoubleForCStringKey(altitude, "planned_altitude", 0);
    if (extensions->count() > 0)
        point->setObjectForCStringKey(extensions, "extensions");
    return point;
}

void Route::importNavigationPlan(const BaseDictionary* plan)
{
    BaseDictionary* content = this->content();
    BaseDictionary* metadata = childDictionary(content, "metadata");
    if (BaseObject* title = entry(plan, "waypoint_name"))
        metadata->setObjectForCStringKey(title, "name");
    BaseDictionary* author = childDictionary(metadata, "author");
    author->setObjectForCStringKey(baseString(kCreator), "name");
    BaseDictionary* link = childDictionary(author, "link");
    link->setObjectForCStringKey(baseString(kMakerAddress), "url");
    link->setObjectForCStringKey(baseString(kMakerLinkText), "text");
    if (BaseObject* saveName = entry(plan, "saveName"))
        childDictionary(content, "extensions")->setObjectForCStringKey(saveName, "unique_id");

    BaseDictionary* route = newDictionary();
    if (BaseObject* title = entry(plan, "waypoint_name"))
        route->setObjectForCStringKey(title, "name");
    route->setCStringForCStringKey("0", "number");
    BaseDictionary* routeExtensions = childDictionary(route, "extensions");
    routeExtensions->setDoubleForCStringKey(BaseDictionary::doubleForCStringKey(plan, "wind_speed", 0),
                                            "global_wind_speed", 0);
    routeExtensions->setIntForCStringKey(BaseDictionary::intForCStringKey(plan, "wind_from", 0), "global_wind_dir", 0);
    auto* points = new (0) BaseArray;
    route->setObjectForCStringKey(points, "waypoints");
    auto* routes = new (0) BaseArray;
    routes->addObject(route);
    content->setObjectForCStringKey(routes, "routes");

    double minLat = DBL_MAX, maxLat = -DBL_MAX, minLon = DBL_MAX, maxLon = -DBL_MAX;
    const auto* legs = dynamic_cast<const BaseArray*>(entry(plan, "Legs"));
    for (uint32_t i = 0; legs && i < legs->count(); ++i) {
        auto* record = dynamic_cast<BaseDictionary*>(legs->objectAtIndex(i));
        if (!record)
            continue;
        BaseDictionary* point = gpxPointFromWaypoint(record);
        // A plan's elevations are in feet.
        point->setDoubleForCStringKey(BaseDictionary::doubleForCStringKey(record, "waypoint_elevation", 0) /
                                          kFeetPerMetre,
                                      "ele", 0);
        // Of the extensions, only the runway of an airfield comes from a plan.
        if (auto* extensions = dynamic_cast<BaseDictionary*>(point->objectForCStringKey("extensions"))) {
            extensions->removeObjectForCStringKey("remark");
            extensions->removeObjectForCStringKey("planned_altitude");
            if (extensions->count() == 0)
                point->removeObjectForCStringKey("extensions");
        }
        points->addObject(point);
        const double lat = BaseDictionary::doubleForCStringKey(record, "waypoint_latitude", 0);
        const double lon = BaseDictionary::doubleForCStringKey(record, "waypoint_longitude", 0);
        minLat = std::min(minLat, lat), maxLat = std::max(maxLat, lat);
        minLon = std::min(minLon, lon), maxLon = std::max(maxLon, lon);
    }
    if (points->count() == 0)
        minLat = maxLat = minLon = maxLon = 0;
    BaseDictionary* bounds = childDictionary(metadata, "bounds");
    bounds->setDoubleForCStringKey(minLon, "minlon", 0);
    bounds->setDoubleForCStringKey(maxLon, "maxlon", 0);
    bounds->setDoubleForCStringKey(minLat, "minlat", 0);
    bounds->setDoubleForCStringKey(maxLat, "maxlat", 0);
}

const BaseDictionary* Route::routeAt(uint32_t index) const
{
    auto* routes = dynamic_cast<BaseArray*>(content()->objectForCStringKey("routes"));
    return routes && index < routes->count() ? dynamic_cast<BaseDictionary*>(routes->objectAtIndex(index)) : nullptr;
}

void Route::readWindFile(BaseObject* file)
{
    auto* wind = dynamic_cast<BaseDictionary*>(file);
    if (!wind)
        return;
    const int mode = wind->intForCStringKey("wind_mode", 0);
    auto* global = dynamic_cast<BaseDictionary*>(wind->objectForCStringKey("wind_route_global"));
    auto* legs = dynamic_cast<BaseArray*>(wind->objectForCStringKey("wind_route_legs"));
    if (mode < 0 || mode > 1 || !global || !legs) {
        windMode_ = -1;
        return;
    }
    windMode_ = mode;
    setRetained(globalWind_, global);
    legWinds_->removeAllObjects();
    legWinds_->addObjectsFromArray(legs);
    windTimestamp_ = wind->doubleForCStringKey("wind_timestamp", 0);
    fitLegWinds();
}

bool Route::loadContent()
{
    if (!path())
        return false;
    BaseAutoreleasePool pool;
    BaseCollectionLocker locker(this);
    waypoints_->removeAllObjects();
    legWinds_->removeAllObjects();
    BaseString* extension = path()->pathExtension()->lowercaseString();
    BaseString* windPath = companionPath(".wind");
    BaseObject* wind = BaseObject::objectWithContentsOfFile(windPath, nullptr);
    if (!dynamic_cast<BaseDictionary*>(wind) && access(windPath->cString(), F_OK) == 0)
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea,
                                  "Wind file %s is no dictionary in a known form: left as it is, no wind read",
                                  windPath->cString());
    BaseObject* frequencies = BaseObject::objectWithContentsOfFile(companionPath(".freq"), nullptr);

    bool loaded = false;
    if (std::strcmp(extension->cString(), "nav") == 0) {
        if (auto* plan = dynamic_cast<BaseDictionary*>(BaseObject::objectWithContentsOfFile(path(), nullptr))) {
            importNavigationPlan(plan);
            loaded = true;
        }
    } else if (std::strcmp(extension->cString(), "gpx") == 0) {
        if (BaseDictionary* tree = GPXDocument::load(path())) {
            content()->addEntriesFromDictionary(tree);
            loaded = true;
        }
    }

    if (auto* route = const_cast<BaseDictionary*>(routeAt(0))) {
        auto* points = dynamic_cast<BaseArray*>(route->objectForCStringKey("waypoints"));
        for (uint32_t i = 0; points && i < points->count(); ++i) {
            auto* point = dynamic_cast<BaseDictionary*>(points->objectAtIndex(i));
            if (!point)
                continue;
            waypoints_->addObject(waypointFromGpxPoint(point));
            legWinds_->addObject(zeroWind());
        }
        route->setObjectForCStringKey(waypoints_, "waypoints");
    } else {
        BaseDictionary* empty = newDictionary();
        empty->setObjectForCStringKey(waypoints_, "waypoints");
        auto* routes = new (0) BaseArray;
        routes->addObject(empty);
        content()->setObjectForCStringKey(routes, "routes");
    }
    if (BaseObject* speed = content()->valueForKeyPath(baseString("metadata.extensions.extensions.userDefinedSpeed")))
        setUserDefinedCruiseSpeed(speed, false);
    if (auto* list = dynamic_cast<BaseArray*>(frequencies))
        frequencies_->addObjectsFromArray(list);
    readWindFile(wind);
    if (windMode_ == -1) {
        setRetained(globalWind_, zeroWind());
        windMode_ = 0;
        fitLegWinds();
        (void)saveWind();  // a failure leaves the invalid file, read as invalid again next time
    }
    if (!loaded)
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Route %s cannot be read: an empty route instead",
                                  path()->cString());
    setDirty(false);
    return loaded;
}

bool Route::saveContent(uint32_t)
{
    if (!path())
        return false;
    BaseAutoreleasePool pool;
    BaseCollectionLocker locker(this);
    if (!isDirty())
        return saveWind();
    BaseString* originalPath = retain(path());
    if (path()->hasSuffixString(baseString("nav")))
        setPath(path()->stringByDeletingPathExtension()->stringByAppendingString(baseString(".gpx")));

    auto* route = const_cast<BaseDictionary*>(routeAt(0));
    if (!route) {
        route = newDictionary();
        auto* routes = new (0) BaseArray;
        routes->addObject(route);
        content()->setObjectForCStringKey(routes, "routes");
    }
    auto* points = new (0) BaseArray;
    for (uint32_t i = 0; i < waypoints_->count(); ++i)
        if (auto* waypoint = dynamic_cast<BaseDictionary*>(waypoints_->objectAtIndex(i)))
            points->addObject(gpxPointFromWaypoint(waypoint));
    route->setObjectForCStringKey(points, "waypoints");
    // As text: the GPX writer takes only texts.
    if (BaseString* speed = textOf(dictionaryAt(content(), "extensions"), "user_defined_cruise_speed")) {
        BaseDictionary* extensions = childDictionary(childDictionary(childDictionary(content(), "metadata"), "extensions"),
                                                     "extensions");
        extensions->setObjectForCStringKey(speed, "userDefinedSpeed");
    }
    const bool written = GPXDocument::save(content(), path());
    if (!written)
        setPath(originalPath);
    release(originalPath);
    return written && saveWind();
}
