/*
 * Thins the stream of position notifications into per-flight buffers and uploads them to the
 * online tracking service. handleRequest samples a position under lock_ and, when an upload is
 * due, queues an operation; the queue later enters handleMessage, which posts the points and
 * closes the remote flight. Points leave a buffer only after a successful post, so a failed one is
 * tried again by the next flush of that flight. lock_ covers the current flight, the sampling
 * state, the aircraft texts and the buffers, and is let go before queueing or calling the service.
 */
#include "pelindor/flights/FlightTracking.h"

#include <cmath>
#include <string>
#include <tuple>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/services/OnlineServicesDiscovery.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseException.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/operation/BaseOperation.h"
#include "qlx/remote/BaseInstance.h"

namespace {

std::atomic<FlightTracking*> shared {nullptr};

constexpr char kTracePoints[] = "TRACE_POINTS";
constexpr char kCloseFlight[] = "CLOSE_FLIGHT";

double number(const BaseDictionary* position, const char* key)
{
    return BaseDictionary::doubleForCStringKey(position, key, 0);
}

// The value scaled and truncated toward zero (NaN gives 0, out of range saturates).
BaseNumber* truncated32(double value)
{
    return new (0) BaseNumber(BaseNumber(value).intValue());
}

BaseArray* argumentsWith(BaseDictionary* parameters)
{
    auto* arguments = new (0) BaseArray();
    arguments->addObject(parameters);
    return arguments;
}

// Ends a failed remote call with a warning instead of passing the exception on. Exceptions are
// thrown by pointer, so the catching side must release them, and this does it for its callers.
void dismiss(BaseException* exception, const char* what)
{
    exception->handleCaught();
    Diagnostics::reportFormat(Diagnostics::Level::warning, "pelindor.flights", "%s failed", what);
    BaseObject::release(exception);
}

// The text, or the default when it is null or empty; retained.
BaseString* orDefault(BaseString* text, const char* fallback)
{
    return BaseObject::retain(text && text->length() > 0 ? text : BaseString::stringWithCString(fallback));
}

}  // namespace

FlightTracking* FlightTracking::sharedInstance()
{
    return createSingleton(shared, [] {
        return new FlightTracking(OnlineServicesDiscovery::sharedInstance(), BaseUserDefaults::standardUserDefaults(1));
    });
}

FlightTracking::FlightTracking(OnlineServicesDiscovery* client, BaseUserDefaults* store)
    : client_(retain(client)), pointBuffers_(new BaseDictionary()), remoteFlights_(new BaseDictionary())
{
    BaseAutoreleasePool pool;
    NotificationCenter::defaultCenter()->addObserver(this, BaseString::stringWithCString(kPositionNotification));
    // Four nulls select the fallback texts, so a flight can be described before anyone names an
    // aircraft.
    setAircraft(nullptr, nullptr, nullptr, nullptr);
    // The stored setting is read only here; later changes arrive through setTrackingEnabled, which
    // does not write them back.
    enabled_.store(store->boolForKey(BaseString::stringWithCString(kTrackingEnabledKey)), std::memory_order_release);
}

FlightTracking::~FlightTracking()
{
    // Deregistering comes first, since a position delivered after the releases below would reach
    // handleRequest with freed members.
    NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
    release(currentFlight_);
    release(identifier_);
    release(manufacturer_);
    release(model_);
    release(type_);
    release(pointBuffers_);
    release(remoteFlights_);
    release(client_);
}

const char* FlightTracking::className() const
{
    return "FlightTracking";
}

void FlightTracking::setTrackingEnabled(bool enabled)
{
    enabled_.store(enabled, std::memory_order_release);
}

void FlightTracking::setAircraft(BaseString* identifier, BaseString* manufacturer, BaseString* model,
                                 BaseString* type)
{
    BaseAutoreleasePool pool;
    std::lock_guard guard(lock_);
    for (auto [slot, value, fallback] : {std::tuple{&identifier_, identifier, "unknown"},
                                         std::tuple{&manufacturer_, manufacturer, "unknown"},
                                         std::tuple{&model_, model, "unknown"}, std::tuple{&type_, type, "ACFT"}}) {
        // The new text is retained before the old one is released, so passing in the very object a
        // field already holds does not free it.
        BaseString* kept = orDefault(value, fallback);
        release(*slot);
        *slot = kept;
    }
}

// The flight becomes current whether or not the client is logged in; the result only reports the
// login state.
bool FlightTracking::startFlight(BaseString* flightId)
{
    bool current = false;
    {
        std::lock_guard guard(lock_);
        current = currentFlight_ != nullptr;
    }
    // Another flight still current is ended, not dropped: its points would
    // otherwise never be sent and its remote flight never closed.
    if (current)
        closeFlight();
    {
        std::lock_guard guard(lock_);
        setRetained(currentFlight_, flightId);
    }
    return client_->isLoggedIn();
}

bool FlightTracking::closeFlight()
{
    BaseRef<BaseString> ended;
    {
        std::lock_guard guard(lock_);
        // The field's own reference moves into the local one without a retain, so the field must
        // be cleared at once or the text would be released twice.
        ended = adoptRef(currentFlight_);
        currentFlight_ = nullptr;
        // With both times at zero, the next flight's first position is measured from zero and not
        // from the flight that just ended.
        lastPointTime_ = 0;
        lastFlushTime_ = 0;
    }
    // Queued outside the lock, which the queue thread takes inside an operation's.
    if (ended) {
        // The points go first, because handleMessage forgets the remote flight once it has handled
        // the close.
        queueOperation(kTracePoints, ended.get());
        queueOperation(kCloseFlight, ended.get());
    }
    return true;
}

// The message holds a single entry, with the operation's kind as key and the flight id as value;
// handleMessage picks its work by looking up the same keys.
void FlightTracking::queueOperation(const char* key, BaseString* flightId)
{
    BaseAutoreleasePool pool;
    auto* message = new (0) BaseDictionary();
    message->setObjectForCStringKey(flightId, key);
    BaseRef<BaseOperation> operation = adoptRef(new BaseOperation());
    operation->setTarget(this, message);
    client_->addOperation(operation.get());
}

// Call with lock_ held. A missing buffer is created on demand, and after the release the
// dictionary's reference alone keeps it alive, so the returned pointer is borrowed.
BaseArray* FlightTracking::bufferOf(BaseString* flightId)
{
    auto* buffer = dynamic_cast<BaseArray*>(pointBuffers_->objectForKey(flightId));
    if (!buffer) {
        buffer = new BaseArray();
        pointBuffers_->setObjectForKey(buffer, flightId);
        release(buffer);
    }
    return buffer;
}

BaseObject* FlightTracking::handleRequest(BaseString* name, BaseObject* data, BaseObject*)
{
    auto* position = dynamic_cast<BaseDictionary*>(data);
    if (!isTrackingEnabled() || !name || name->view() != kPositionNotification)
        return nullptr;
    BaseRef<BaseString> upload;
    {
        std::lock_guard guard(lock_);
        if (!currentFlight_)
            return nullptr;
        upload = sample(position);
    }
    // Queued outside the lock, which the queue thread takes inside an operation's.
    if (upload)
        queueOperation(kTracePoints, upload.get());
    return nullptr;
}

// Call with lock_ held and a current flight set. Returns the flight id when an upload is due,
// otherwise null; this does not depend on whether the position was kept.
BaseRef<BaseString> FlightTracking::sample(BaseDictionary* position)
{
    const double course = number(position, "true_course");
    const double speed = number(position, "ground_speed");
    const double time = number(position, "timestamp");
    // At or below kTurningSpeed the course is ignored, so a turn on the spot does not produce
    // points.
    const double turn = speed > kTurningSpeed ? GeoUtilities::angleDifference(lastCourse_, course) : 0;
    const double elapsed = time - lastPointTime_;
    // After a recorded speed of 0 the ratio is infinite for any other speed
    // (a change) and undefined for 0 (no change): IEEE rules do both.
    const double speedChange = std::fabs(speed / lastGroundSpeed_ - 1);
    // No change counts before kMinimumInterval has passed, and from kMaximumInterval on a point is
    // kept even in steady flight. Speed is compared as a ratio: going from 100 to 110 or from 100
    // to 90 gives about 0.1 either way.
    if (position && elapsed >= kMinimumInterval &&
        (elapsed >= kMaximumInterval || turn >= kCourseChange || speedChange >= kSpeedChange)) {
        bufferOf(currentFlight_)->addObject(position);
        // These move only with a kept point, so slow changes add up: a turn of 2 degrees per
        // position is measured against the last kept course until it reaches kCourseChange.
        lastCourse_ = course;
        lastGroundSpeed_ = speed;
        lastPointTime_ = time;
    }
    if (time - lastFlushTime_ < kUploadInterval)
        return nullptr;
    lastFlushTime_ = time;
    // Retained because the caller uses the id after unlocking, when closeFlight may already have
    // given up the field's reference.
    return retainRef(currentFlight_);
}

BaseObject* FlightTracking::handleMessage(BaseObject*, BaseObject* message)
{
    auto* operations = dynamic_cast<BaseDictionary*>(message);
    if (auto* flightId = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(operations, kTracePoints)))
        flushPoints(flightId);
    if (auto* flightId = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(operations, kCloseFlight))) {
        (void)closeFlight(flightId);
        // Dropped even if closing failed, so the close is not repeated, and a later use of the
        // same id asks the service again.
        remoteFlights_->removeObjectForKey(flightId);
    }
    return nullptr;
}

// Posts from a copy so that lock_ is free during the remote call and positions can still be added.
// getRemoteFlightUsingID also takes lock_ itself on the way.
void FlightTracking::flushPoints(BaseString* flightId)
{
    BaseAutoreleasePool pool;
    auto* positions = new (0) BaseArray();
    {
        std::lock_guard guard(lock_);
        positions->addObjectsFromArray(bufferOf(flightId));
    }
    const uint32_t sent = positions->count();
    if (sent == 0 || !postLocations(positions, flightId))
        return;
    std::lock_guard guard(lock_);
    BaseArray* buffer = bufferOf(flightId);
    // Additions go to the end, so the posted points are still at the front. If 12 were sent and 3
    // arrived meanwhile, the first 12 go and the 3 wait for the next flush.
    for (uint32_t i = 0; i < sent; ++i)
        buffer->removeObjectAtIndex(0);
}

BaseDictionary* FlightTracking::pointOfPosition(BaseDictionary* position)
{
    auto* point = new (0) BaseDictionary();
    // Coordinates travel as whole ten-thousandths of a degree, cut and not rounded: 47.45678
    // becomes 474567. Speed is sent in hundredths, so 120.5 becomes 12050.
    point->setObjectForCStringKey(truncated32(number(position, "latitude") * 10000), "lat");
    point->setObjectForCStringKey(truncated32(number(position, "longitude") * 10000), "lon");
    // The timestamp skips truncated32 and keeps a long long, so it is not limited to the 32-bit
    // range.
    point->setObjectForCStringKey(new (0) BaseNumber(BaseNumber(number(position, "timestamp")).longLongValue()),
                                  "ts");
    point->setObjectForCStringKey(truncated32(number(position, "altitude")), "alt");
    point->setObjectForCStringKey(truncated32(number(position, "true_course")), "tc");
    point->setObjectForCStringKey(truncated32(number(position, "ground_speed") * 100), "gs");
    return point;
}

bool FlightTracking::postLocations(BaseArray* positions, BaseString* flightId)
{
    BaseAutoreleasePool pool;
    auto* points = new (0) BaseArray();
    for (BaseObject* position : BaseArray::Iterator(positions))
        points->addObject(pointOfPosition(dynamic_cast<BaseDictionary*>(position)));
    auto* parameters = new (0) BaseDictionary();
    parameters->setObjectForCStringKey(points, "points");
    // Without a remote flight nothing is sent, and the false result makes flushPoints keep the
    // buffer.
    BaseInstance* flight = getRemoteFlightUsingID(flightId);
    if (!flight)
        return false;
    try {
        (void)client_->callMethod(flight, "add_locations", argumentsWith(parameters));
        return true;
    } catch (BaseException* exception) {
        dismiss(exception, "add_locations");
        return false;
    }
}

// Call with lock_ held, since setAircraft may replace these texts from another thread.
BaseDictionary* FlightTracking::aircraftDescription()
{
    auto* aircraft = new (0) BaseDictionary();
    aircraft->setObjectForCStringKey(manufacturer_, "manufacturer");
    aircraft->setObjectForCStringKey(model_, "model");
    aircraft->setObjectForCStringKey(type_, "type");
    aircraft->setObjectForCStringKey(identifier_, "identifier");
    return aircraft;
}

// Returns the remembered remote flight or asks the service for it, sending the aircraft as set at
// that moment; later setAircraft calls do not alter a remembered one. Here remoteFlights_ is
// reached only on the path from handleMessage, and lock_ does not cover it.
BaseInstance* FlightTracking::getRemoteFlightUsingID(BaseString* flightId)
{
    if (auto* kept = dynamic_cast<BaseInstance*>(remoteFlights_->objectForKey(flightId)))
        return kept;
    BaseAutoreleasePool pool;
    try {
        auto* parameters = new (0) BaseDictionary();
        {
            std::lock_guard guard(lock_);
            parameters->setObjectForCStringKey(aircraftDescription(), "aircraft");
        }
        parameters->setObjectForCStringKey(flightId, "pelin_id");
        BaseInstance* flight =
            client_->callMethod(client_->trackingService(), "get_aircraft_flight", argumentsWith(parameters));
        // The dictionary's reference keeps the flight alive once the pool above is drained. A null
        // answer is not stored, so the next call asks again.
        if (flight)
            remoteFlights_->setObjectForKey(flight, flightId);
        return flight;
    } catch (BaseException* exception) {
        dismiss(exception, "get_aircraft_flight");
        return nullptr;
    }
}

bool FlightTracking::closeFlight(BaseString* flightId)
{
    // A flight that never posted a point is first looked up at the service here, then closed.
    BaseInstance* flight = getRemoteFlightUsingID(flightId);
    if (!flight)
        return false;
    BaseAutoreleasePool pool;
    try {
        (void)client_->callMethod(flight, "close_flight", nullptr);
        return true;
    } catch (BaseException* exception) {
        dismiss(exception, "close_flight");
        return false;
    }
}
