#include "pelindor/briefing/BriefingReruduzi.h"

#include <cmath>
#include <string>
#include <string_view>

#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/WaypointsCache.h"
#include "pelindor/aerodata/WaypointsLoader.h"
#include "pelindor/briefing/BriefingAirspaces.h"
#include "pelindor/briefing/LoaderBriefingAirspaces.h"
#include "pelindor/briefing/NotamsDatabase.h"
#include "pelindor/flights/Route.h"
#include "pelindor/maprender/WaypointsSymbols.h"
#include "pelindor/services/OnlineServicesDiscovery.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/alert/BaseUserAlert.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseException.h"
#include "qlx/core/BaseLockableCollection.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/remote/BaseInstance.h"
#include "qlx/remote/ReportMessage.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr std::string_view kSpeaker = "pelindor.briefing";
constexpr double kMetresPerNauticalMile = 1852;

bool isValid(const BaseObject* indicator)
{
    return WaypointsSymbols::isIcaoLocationIndicator(dynamic_cast<const BaseString*>(indicator));
}

// Null, empty or a valid indicator.
bool isEmptyOrValid(const BaseObject* indicator)
{
    const auto* string = dynamic_cast<const BaseString*>(indicator);
    return !indicator || (string && string->length() == 0) || isValid(indicator);
}

// Every non-empty entry is a valid indicator.
bool allEmptyOrValid(const BaseArray* indicators)
{
    for (uint32_t i = 0; i < indicators->count(); ++i) {
        if (!isEmptyOrValid(indicators->objectAtIndex(i)))
            return false;
    }
    return true;
}

void appendUnique(BaseArray* array, BaseObject* value)
{
    if (value && !array->containsObject(value))
        array->addObject(value);
}

bool contains(const BaseArray* array, const BaseObject* value)
{
    return value && array->containsObject(const_cast<BaseObject*>(value));
}

bool sameText(const BaseString* a, const BaseObject* b)
{
    return a && b && a->isEqual(b);
}

double now()
{
    return std::floor(BaseDate::currentTime());
}

// The reason a service call failed, from its report.
void reportFailure(BaseException* exception)
{
    exception->handleCaught();
    std::string descriptions;
    auto* log = dynamic_cast<BaseArray*>(exception->objectForCStringKey("log"));
    for (uint32_t i = 0; log && i < log->count(); ++i) {
        if (auto* message = dynamic_cast<ReportMessage*>(log->objectAtIndex(i)); message && message->description())
            descriptions += std::string(descriptions.empty() ? "" : "; ") + message->description()->cString();
    }
    Diagnostics::reportFormat(Diagnostics::Level::warning, kSpeaker, "%s failed: %s", BriefingReruduzi::kMethodName,
                              descriptions.c_str());
    BaseObject::release(exception);
}

}  // namespace

BriefingReruduzi::BriefingReruduzi()
    : start_(new BaseDate(now())),
      end_(new BaseDate(now() + 86400)),
      alternates_(new BaseArray()),
      firs_(new BaseArray()),
      foundAerodromes_(new BaseArray()),
      names_(new BaseDictionary())
{
}

BriefingReruduzi::~BriefingReruduzi()
{
    release(start_);
    release(end_);
    release(requestDate_);
    release(departure_);
    release(destination_);
    release(alternates_);
    release(firs_);
    release(foundAerodromes_);
    release(area_);
    release(route_);
    release(corridor_);
    release(names_);
    release(answer_);
}

const char* BriefingReruduzi::className() const
{
    return "BriefingReruduzi";
}

// ---- the request ------------------------------------------------------------------------

void BriefingReruduzi::setPeriod(BaseDate* start, BaseDate* end)
{
    setRetained(start_, start);
    setRetained(end_, end);
}

void BriefingReruduzi::setDeparture(BaseString* indicator)
{
    setRetained(departure_, indicator);
}

void BriefingReruduzi::setDestination(BaseString* indicator)
{
    setRetained(destination_, indicator);
}

void BriefingReruduzi::setArea(BasePolygon* area)
{
    setRetained(area_, area);
}

void BriefingReruduzi::setMessageTypes(bool notam, bool ashtam, bool snowtam)
{
    requestNotam_ = notam;
    requestAshtam_ = ashtam;
    requestSnowtam_ = snowtam;
}

BasePolygon* BriefingReruduzi::legCorridor(double latitudeA, double longitudeA, double latitudeB, double longitudeB,
                                           double halfWidth)
{
    const double distance = halfWidth * kMetresPerNauticalMile;
    const double x = GeoUtilities::bearingBetween(latitudeA, longitudeA, latitudeB, longitudeB);
    const auto bearing = [](double value) { return std::fmod(value, 360.0); };
    const BasePoint a = GeoUtilities::destinationPoint(distance, bearing(x + 180), longitudeA, latitudeA);
    const BasePoint b = GeoUtilities::destinationPoint(distance, x, longitudeB, latitudeB);
    auto* polygon = new (0) BasePolygon();
    for (const auto& [end, side] : {std::pair {a, 270.0}, std::pair {a, 90.0}, std::pair {b, 90.0}, std::pair {b, 270.0}}) {
        const BasePoint corner = GeoUtilities::destinationPoint(distance, bearing(x + side), end.x, end.y);
        polygon->addPoint(corner.x, corner.y);
    }
    polygon->close();
    return polygon;
}

void BriefingReruduzi::setRoute(Route* route, double halfWidth)
{
    BaseAutoreleasePool pool;
    setRetained(route_, route);
    halfWidth_ = halfWidth;
    // A corridor belongs to its route.
    setRetained(corridor_, static_cast<BasePolygon*>(nullptr));
    if (!route)
        return;
    BaseArray* waypoints = route->waypoints();
    auto* legs = new (0) BaseArray();
    BaseString* departure = nullptr;
    BaseString* destination = nullptr;
    for (uint32_t i = 0; i < waypoints->count(); ++i) {
        auto* waypoint = dynamic_cast<BaseDictionary*>(waypoints->objectAtIndex(i));
        if (i > 0) {
            auto* previous = dynamic_cast<BaseDictionary*>(waypoints->objectAtIndex(i - 1));
            legs->addObject(legCorridor(BaseDictionary::doubleForCStringKey(previous, "waypoint_latitude", 0),
                                        BaseDictionary::doubleForCStringKey(previous, "waypoint_longitude", 0),
                                        BaseDictionary::doubleForCStringKey(waypoint, "waypoint_latitude", 0),
                                        BaseDictionary::doubleForCStringKey(waypoint, "waypoint_longitude", 0),
                                        halfWidth));
        }
        BaseString* identifier = BaseDictionary::stringForCStringKey(waypoint, "waypoint_id", nullptr);
        if (!WaypointsSymbols::isAirfieldType(BaseDictionary::intForCStringKey(waypoint, "waypoint_type", 0)) ||
            !WaypointsSymbols::isIcaoLocationIndicator(identifier))
            continue;
        (departure ? destination : departure) = identifier;
    }
    setRetained(corridor_, BasePolygon::unionOfPolygons(legs));
    setDeparture(departure);
    setDestination(destination);
}

void BriefingReruduzi::setMode(int mode)
{
    BaseAutoreleasePool pool;
    mode_ = mode;
    firs_->removeAllObjects();
    foundAerodromes_->removeAllObjects();
    BasePolygon* polygon = mode == kRoute ? corridor_ : mode == kArea ? area_ : nullptr;
    if (polygon)
        findLocations(polygon);
    Diagnostics::reportFormat(Diagnostics::Level::info, kSpeaker, "Found FIRS (%u) : %s", firs_->count(),
                              firs_->toString(BaseFormatQuotedPropertyList)->cString());
    Diagnostics::reportFormat(Diagnostics::Level::info, kSpeaker, "Found Aerodromes (%u) : %s",
                              foundAerodromes_->count(),
                              foundAerodromes_->toString(BaseFormatQuotedPropertyList)->cString());
    if (locationIndicators()->count() <= kMaximumIndicators)
        return;
    if (mode == kArea)
        BaseUserAlert::show(baseString("Reduce area"),
                            baseString("The selected area is too big and too many results would be returned. Please reduce "
                                 "the briefing area (zoom in the map) and try again."),
                            nullptr);
    else
        BaseUserAlert::show(baseString("Route too long"),
                            baseString("The selected route is too long and/or crosses too many firs. Too many results "
                                 "would be returned. Please reduce the route size and try again."),
                            nullptr);
}

void BriefingReruduzi::findLocations(BasePolygon* polygon)
{
    BaseArray* zones = airspaces()->zonesIntersectingPolygon(polygon, "zone_class=28");
    for (uint32_t i = 0; zones && i < zones->count(); ++i) {
        auto* zone = dynamic_cast<BaseDictionary*>(zones->objectAtIndex(i));
        BaseString* identifier = BaseDictionary::stringForCStringKey(zone, "zone_identifier", nullptr);
        BaseString* name = BaseDictionary::stringForCStringKey(zone, "zone_name", nullptr);
        if (!identifier || !name || firs_->containsObject(identifier))
            continue;
        firs_->addObject(identifier);
        names_->setObjectForKey(name, identifier);
    }
    WaypointsLoader* loader = waypointsLoader();
    BaseArray* airports = loader ? loader->waypointsInsidePolygon(polygon, "waypoint_type=1") : nullptr;
    for (uint32_t i = 0; airports && i < airports->count(); ++i) {
        auto* airport = dynamic_cast<BaseDictionary*>(airports->objectAtIndex(i));
        BaseString* identifier = BaseDictionary::stringForCStringKey(airport, "waypoint_id", nullptr);
        BaseString* name = BaseDictionary::stringForCStringKey(airport, "waypoint_name", nullptr);
        if (!isValid(identifier) || !name || foundAerodromes_->containsObject(identifier))
            continue;
        foundAerodromes_->addObject(identifier);
        names_->setObjectForKey(name, identifier);
    }
}

BriefingAirspaces* BriefingReruduzi::airspaces()
{
    if (airspaces_)
        return airspaces_;
    if (!databaseAirspaces_)
        databaseAirspaces_ = std::make_unique<LoaderBriefingAirspaces>();
    return databaseAirspaces_.get();
}

WaypointsLoader* BriefingReruduzi::waypointsLoader()
{
    return waypoints_ ? waypoints_ : WaypointsCache::sharedCache()->loader();
}

BaseArray* BriefingReruduzi::locationIndicators() const
{
    auto* indicators = new (0) BaseArray();
    if (departure_)
        indicators->addObject(departure_);
    appendUnique(indicators, destination_);
    for (const BaseArray* list : {alternates_, firs_, foundAerodromes_}) {
        for (uint32_t i = 0; i < list->count(); ++i)
            appendUnique(indicators, list->objectAtIndex(i));
    }
    return indicators;
}

BaseString* BriefingReruduzi::nameForIdentifier(BaseString* indicator, bool fir)
{
    if (!indicator)
        return nullptr;
    if (auto* cached = dynamic_cast<BaseString*>(names_->objectForKey(indicator)))
        return cached;
    if (indicator->length() != 4)
        return nullptr;
    BaseString* name = nullptr;
    if (fir) {
        name = airspaces()->zoneNameForIdentifier(indicator);
    } else if (WaypointsLoader* loader = waypointsLoader()) {
        name = BaseDictionary::stringForCStringKey(loader->waypointsWithIdentifier(indicator), "waypoint_name",
                                                   nullptr);
    }
    if (name)
        names_->setObjectForKey(name, indicator);
    return name;
}

const char* BriefingReruduzi::refusalReason() const
{
    if (!start_)
        return "the start date is missing";
    if (!end_)
        return "the end date is missing";
    if (end_->seconds() - start_->seconds() < 0)
        return "the stat date is after the end date";
    if (start_->seconds() - BaseDate::currentTime() < -kStartTolerance)
        return "the requested start date is in the past";
    if (!isEmptyOrValid(departure_))
        return "the departure aerodrome identifier is invalid";
    if (!isEmptyOrValid(destination_))
        return "the destination aerodrome identifier is invalid";
    if (!allEmptyOrValid(alternates_))
        return "some alternate aerodrome identifiers are invalid";
    if (!allEmptyOrValid(firs_))
        return "some FIRs identifiers are invalid";
    const unsigned count = locationIndicators()->count();
    if (mode_ == kRoute) {
        if (!route_)
            return "no route or area was selected";
        if (route_->waypointCount() == 0)
            return "the selected route contains no leg";
        if (count > kMaximumIndicators)
            return "the route is too long and/or crosses too many FIRs";
    } else if (mode_ == kArea) {
        if (!area_)
            return "no route or area was selected";
        if (count > kMaximumIndicators)
            return "the requested briefing area is too big";
    } else if (count == 0) {
        return "at least one aerodrome or FIR indicator must be specified";
    }
    if (!requestNotam_ && !requestAshtam_ && !requestSnowtam_)
        return "at least one message type must be selected";
    return nullptr;
}

bool BriefingReruduzi::checkParameters()
{
    BaseAutoreleasePool pool;
    const char* reason = refusalReason();
    if (!reason)
        return true;
    BaseUserAlert::show(baseString("Check parameters"),
                        BaseString::stringWithFormat("The briefing could not be requested because %s. Please check "
                                                     "your input parameters and try again.",
                                                     reason),
                        baseString("OK"));
    return false;
}

BaseArray* BriefingReruduzi::requestArguments() const
{
    auto* records = new (0) BaseArray();
    BaseArray* remaining = locationIndicators();
    for (uint32_t i = 0; i < firs_->count(); ++i) {
        BaseObject* fir = firs_->objectAtIndex(i);
        if (!isValid(fir) || !remaining->containsObject(fir))
            continue;
        auto* record = new (0) BaseDictionary();
        record->setObjectForCStringKey(baseString("FIR"), "Type");
        record->setObjectForCStringKey(fir, "ICAOCode");
        records->addObject(record);
        remaining->removeObject(fir);
    }
    int sequence = 0;
    for (uint32_t i = 0; i < remaining->count(); ++i) {
        BaseObject* indicator = remaining->objectAtIndex(i);
        if (!isValid(indicator))
            continue;
        auto* record = new (0) BaseDictionary();
        record->setObjectForCStringKey(baseString("Aerodrome"), "Type");
        record->setObjectForCStringKey(indicator, "ICAOCode");
        record->setObjectForCStringKey(BaseString::stringWithFormat("%i", sequence++), "SequenceNr");
        const char* subtype = sameText(departure_, indicator)     ? "Departure"
                              : sameText(destination_, indicator) ? "Destination"
                              : contains(alternates_, indicator)  ? "Alternate"
                                                                  : nullptr;
        if (subtype)
            record->setObjectForCStringKey(baseString(subtype), "Subtype");
        records->addObject(record);
    }
    auto* types = new (0) BaseDictionary();
    types->setObjectForCStringKey(new (0) BaseNumber(requestNotam_), "RequestNotam");
    types->setObjectForCStringKey(new (0) BaseNumber(requestAshtam_), "RequestAshtam");
    types->setObjectForCStringKey(new (0) BaseNumber(requestSnowtam_), "RequestSnowtam");

    auto* request = new (0) BaseDictionary();
    request->setObjectForCStringKey(new (0) BaseNumber(start_ ? start_->seconds() : 0.0), "PeriodBegin");
    request->setObjectForCStringKey(new (0) BaseNumber(end_ ? end_->seconds() : 0.0), "PeriodEnd");
    request->setObjectForCStringKey(records, "LocationIndicators");
    request->setObjectForCStringKey(types, "MessageType");
    auto* arguments = new (0) BaseArray();
    arguments->addObject(request);
    return arguments;
}

bool BriefingReruduzi::requestSmartBriefing()
{
    BaseAutoreleasePool pool;
    BaseDate* requested = new BaseDate(now());
    setRetained(requestDate_, requested);
    release(requested);
    OnlineServicesDiscovery* services = services_ ? services_ : OnlineServicesDiscovery::sharedInstance();
    BaseInstance* service = services->getService(baseString(kServiceName));
    if (!service)
        return false;
    BaseArray* arguments = requestArguments();
    Diagnostics::reportFormat(Diagnostics::Level::info, kSpeaker, "Requesting briefing with parameters %s",
                              arguments->toString(BaseFormatQuotedPropertyList)->cString());
    try {
        BaseInstance* result = services->callMethod(service, kMethodName, arguments);
        auto* answer = dynamic_cast<BaseDictionary*>(result ? result->content() : nullptr);
        if (!answer)
            return false;
        Diagnostics::reportFormat(Diagnostics::Level::info, kSpeaker, "Received briefing %s",
                                  answer->toString(BaseFormatQuotedPropertyList)->cString());
        setRetained(answer_, answer);
        return true;
    } catch (BaseException* exception) {
        reportFailure(exception);
        return false;
    }
}

// ---- the document -----------------------------------------------------------------------

BaseString* BriefingReruduzi::fileNameForDate(const BaseDate* date)
{
    return BaseString::stringWithFormat("%04i-%02u-%02u_%02u-%02u-%02u.%s", date->year(),
                                        static_cast<unsigned>(date->month()), static_cast<unsigned>(date->day()),
                                        static_cast<unsigned>(date->hour()), static_cast<unsigned>(date->minute()),
                                        static_cast<unsigned>(date->second()), kExtension);
}

bool BriefingReruduzi::saveBriefing()
{
    BaseAutoreleasePool pool;
    BaseString* folder = StoragePaths::briefingsPath();
    if (!requestDate_ || !answer_ || !folder)
        return false;
    BaseString* name = fileNameForDate(requestDate_);
    setPath(folder->stringByAppendingPathComponent(name));
    if (!save())
        return false;
    // Its result is informative only: the document is saved.
    (notams_ ? notams_ : NotamsDatabase::sharedInstance())->storeBriefing(name, answer_);
    return true;
}

void BriefingReruduzi::willSave()
{
    BaseCollectionLocker locker(this);
    BaseDictionary* saved = content();
    saved->removeAllObjects();
    if (answer_)
        saved->setObjectForCStringKey(answer_, "content");
    if (requestDate_)
        saved->setDoubleForCStringKey(requestDate_->seconds(), "request_date", 0);
    if (start_)
        saved->setDoubleForCStringKey(start_->seconds(), "briefing_validity_from", 0);
    if (end_)
        saved->setDoubleForCStringKey(end_->seconds(), "briefing_validity_to", 0);
    // A copy: the live list goes on changing with the screen's edits.
    BaseArray* aerodromes = foundAerodromes_->copy(1);
    saved->setObjectForCStringKey(aerodromes, "aerodromes");
    release(aerodromes);
    if (route_)
        saved->setObjectForCStringKey(baseString("1"), "has_route");
}

void BriefingReruduzi::didSave()
{
    BaseEventLoop::mainLoop()->postMessage(baseString(kListDidChangeNotification), nullptr, this, 0);
}

void BriefingReruduzi::didLoad()
{
    BaseDictionary* loaded = content();
    setRetained(answer_, dynamic_cast<BaseDictionary*>(loaded->objectForCStringKey("content")));
    for (auto [slot, key] : {std::pair {&requestDate_, "request_date"}, std::pair {&start_, "briefing_validity_from"},
                             std::pair {&end_, "briefing_validity_to"}}) {
        auto* date = new BaseDate(loaded->doubleForCStringKey(key, 0));
        setRetained(*slot, date);
        release(date);
    }
    auto* aerodromes = dynamic_cast<BaseArray*>(loaded->objectForCStringKey("aerodromes"));
    for (uint32_t i = 0; aerodromes && i < aerodromes->count(); ++i) {
        if (auto* aerodrome = dynamic_cast<BaseString*>(aerodromes->objectAtIndex(i)))
            foundAerodromes_->addObject(aerodrome);
    }
}

BaseString* BriefingReruduzi::title()
{
    BaseDictionary* saved = content();
    if (saved->intForCStringKey("has_route", 0) > 0)
        return baseString("Route briefing");
    if (saved->intForCStringKey("has_area", 0) > 0)
        return baseString("Area briefing");
    if (foundAerodromes_->count() > 0)
        return baseString("Aerodrome briefing");
    return baseString("Briefing");
}

BaseString* BriefingReruduzi::descriptionText()
{
    return BaseString::stringWithFormat("%S\nValid from %S\nto %S", title(), formatNotamDate(start_),
                                        formatNotamDate(end_));
}

BaseString* BriefingReruduzi::requestDateText()
{
    if (!requestDate_)
        return baseString("Unknown request date");
    return BaseString::stringWithFormat("Requested on %S", formatNotamDate(requestDate_));
}
