#include "app/navplan/FlightController.h"

#include "app/navplan/FlightLogValues.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformClock.h"

namespace {

using V = FlightLogValues;

constexpr const char* kArea = "app.navplan";

int fuelModeSetting()
{
    const Ref<NSObject> value = NSUserDefaults::standardUserDefaults()->objectForKey(nsString("fuelMode").get());
    const auto* number = dynamic_cast<const NSNumber*>(value.get());
    return number ? static_cast<int>(number->longLongValue()) : 0;
}

Ref<NSMutableDictionary> dictionaryIn(const NSDictionary* state, const char* key)
{
    const Ref<NSObject> value = V::objectIn(state, key);
    return Ref<NSMutableDictionary>(dynamic_cast<NSMutableDictionary*>(value.get()));
}

}  // namespace

Ref<FlightController> FlightController::createFlightController()
{
    return makeRef<FlightController>(TimeController::currentFlightSharedTimerController(),
                                     makeRef<GPSEventsController>(), nullptr);
}

Ref<NSString> FlightController::persistentStatePath()
{
    const Ref<NSArray> folders = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
    return dynamic_cast<const NSString*>(folders->objectAtIndex(0).get())->stringByAppendingPathComponent("State.plist");
}

Ref<NSMutableDictionary> FlightController::readPersistentState(const NSString* path)
{
    const Ref<NSData> data = NSData::dataWithContentsOfFile(path->text(), nullptr);
    if (!data)
        return nullptr;
    Ref<NSError> error;
    const Ref<NSObject> state = NSPropertyListSerialization::propertyListWithData(data.get(), &error);
    auto* dictionary = dynamic_cast<NSMutableDictionary*>(state.get());
    if (!dictionary)
        Diagnostics::reportFormat(Diagnostics::Level::warning, kArea,
                                  "The flight state %s is unreadable (%s); the flight starts fresh.", path->UTF8String(),
                                  error ? error->localizedDescription().c_str() : "not a dictionary");
    return Ref<NSMutableDictionary>(dictionary);
}

FlightController::FlightController(TimeController* timeController, Ref<GPSEventsController> eventsController,
                                   LogsController* logbook)
    : timeController_(timeController), eventsController_(std::move(eventsController)), logbook_(logbook),
      flightID_(newFlightID())
{
    eventsController_->setDelegate(this);
    eventsController_->setTimeController(timeController);
    timeController_->setFuelmode(fuelModeSetting());
    timeController_->setFlightController(this);
}

FlightController::~FlightController()
{
    cancelTrackWrite();
    eventsController_->setDelegate(nullptr);
    eventsController_->setTimeController(nullptr);
    if (timeController_->flightController() == this)
        timeController_->setFlightController(nullptr);
}

Ref<NSString> FlightController::newFlightID()
{
    return nsString(NSDate::dateWithTimeIntervalSinceNow(0)->description());
}

bool FlightController::flightInProgress() const
{
    const TimeController& times = *timeController_;
    if (!times.blockOffDate() || (times.landingDate() && times.blockOnDate()))
        return false;
    return times.takeOffDate() || (!times.landingDate() && !times.blockOnDate());
}

void FlightController::saveFlightIfNeeded()
{
    if (timeController_->blockOnDate() || timeController_->takeOffDate() || timeController_->landingDate())
        storeInLogbook();
}

void FlightController::storeInLogbook()
{
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(1);
    V::put(record.get(), "times", timeController_->persistentState());
    LogsController* logbook = this->logbook();
    if (!logbook->updateRecord(record.get()))
        Diagnostics::report(Diagnostics::Level::error, kArea, "The flight could not be stored in the logbook.");
}

void FlightController::resetTimeAndEvents()
{
    resetting_ = true;
    timeController_->setPersistentState(NSMutableDictionary::dictionaryWithCapacity(0).get());
    eventsController_->resetAll();
    timeController_->setFuelmode(fuelModeSetting());
    resetting_ = false;
    deletePersistentState();
    flightID_ = newFlightID();
}

Ref<NSMutableDictionary> FlightController::persistentState() const
{
    Ref<NSMutableDictionary> state = NSMutableDictionary::dictionaryWithCapacity(6);
    if (flightID_)
        V::put(state.get(), "flightID", flightID_);
    V::put(state.get(), "timesstate", timeController_->persistentState());
    V::put(state.get(), "eventsstate", eventsController_->persistentState());
    if (clps_)
        V::put(state.get(), "checklistState", clps_);
    if (emclps_)
        V::put(state.get(), "emergencychecklistState", emclps_);
    if (checklistPath_)
        V::put(state.get(), "checklistPath", checklistPath_);
    return state;
}

void FlightController::setPersistentState(const NSDictionary* state)
{
    clps_ = dictionaryIn(state, "checklistState");
    emclps_ = dictionaryIn(state, "emergencychecklistState");
    flightID_ = V::stringIn(state, "flightID");
    checklistPath_ = V::stringIn(state, "checklistPath");
    const Ref<NSObject> times = V::objectIn(state, "timesstate");
    const Ref<NSObject> events = V::objectIn(state, "eventsstate");
    timeController_->setPersistentState(dynamic_cast<const NSDictionary*>(times.get()));
    eventsController_->setPersistentState(dynamic_cast<const NSDictionary*>(events.get()));
}

std::string FlightController::persistentStateBytes() const
{
    Ref<NSError> error;
    const Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(persistentState().get(), &error);
    if (data)
        return std::string(static_cast<const char*>(data->bytes()), data->length());
    Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "The flight state cannot be written: %s",
                              error ? error->localizedDescription().c_str() : "unknown error");
    return {};
}

bool FlightController::writePersistentState()
{
    cancelTrackWrite();
    lastWrite_ = PlatformClock::current().monotonicSeconds();
    std::string bytes = persistentStateBytes();
    return !bytes.empty() && stateWriter_.write(persistentStatePath()->text(), std::move(bytes));
}

void FlightController::deletePersistentState()
{
    cancelTrackWrite();
    stateWriter_.remove(persistentStatePath()->text());
}

void FlightController::writeTrackSoon()
{
    if (trackWrite_)
        return;  // it will write the state as it is then
    const double wait = lastWrite_ + kTrackWriteInterval - PlatformClock::current().monotonicSeconds();
    if (wait <= 0) {
        writeTrackNow();
        return;
    }
    trackWrite_ = NSTimer::scheduledTimerWithTimeInterval(wait, false, [this](NSTimer*) {
        trackWrite_ = nullptr;
        if (writesNow() && flightInProgress())
            writeTrackNow();
    });
}

void FlightController::writeTrackNow()
{
    lastWrite_ = PlatformClock::current().monotonicSeconds();
    std::string bytes = persistentStateBytes();
    if (!bytes.empty())
        stateWriter_.writeLater(persistentStatePath()->text(), std::move(bytes));
}

void FlightController::cancelTrackWrite()
{
    if (trackWrite_)
        trackWrite_->invalidate();
    trackWrite_ = nullptr;
}

void FlightController::timeLogDidChange()
{
    if (writesNow())
        (void)writePersistentState();
}

void FlightController::eventsStateDidChange()
{
    if (writesNow() && flightInProgress())
        writeTrackSoon();
}
