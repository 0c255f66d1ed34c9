/*
 * Merges the readings of many sensor sources into one state and publishes it. A one-shot timer on
 * the main run loop loads the ordered source lists and then starts a sensors thread, whose timers
 * walk the location, attitude and pressure lists and pull new data into the state. Timers on the
 * main loop publish the position and smooth the displayed values. stateMutex_ covers the state,
 * units, course computer and recorder; listsMutex_ covers the lists, which are replaced whole and
 * never edited in place. A connected replay takes precedence over the listed sources.
 */
#include "app/sensors/SensorsManager.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "app/aerodata/AircraftPosition.h"
#include "app/aerodata/MagneticDeclination.h"
#include "app/sensors/InputAdapterClass.h"
#include "app/sensors/InputAdapterRegistry.h"
#include "app/sensors/SensorsBridgeServer.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/sensors/SensorsStateExchange.h"
#include "app/common/SettingKeys.h"
#include "app/common/Units.h"
#include "app/terrain/ElevationManager.h"
#include "pelindor/sensors/CourseSpeedComputer.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/ui/UIApplication.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

constexpr std::string_view kLogArea = "app.sensors";
constexpr double kStartDelay = 1.0;
// Intervals are in seconds. The three walks run on the sensors thread; publication, display tick
// and timeout check run on the main run loop.
constexpr double kLocationWalkInterval = 0.5;
constexpr double kAttitudeWalkInterval = 0.04;
constexpr double kPressureWalkInterval = 0.1;
constexpr double kPublicationInterval = 1.25;
constexpr double kDisplayTickInterval = 0.04;
constexpr double kTimeoutCheckInterval = 60;
constexpr double kSecondsFrom1970To2001 = 978307200;
constexpr double kMovingSpeed = 1.5;
constexpr double kSmallestPublishedSpeed = 1.0;
// Answers of the elevation manager below this mean "no data here".
constexpr double kNoElevation = -99999;

// Both tables are indexed by Section, and sectionDefaults in loadSourcesLayout follows the same
// order: location, attitude, pressure. A change in one needs the same change in the others, or a
// stored layout lands in the wrong section.
const char* const kSectionKeys[] = {"locationSources", "attitudeSources", "pressureSources"};
const char* const kSectionNames[] = {SensorsManager::kLocationSection, SensorsManager::kAttitudeSection,
                                     SensorsManager::kPressureSection};

// Gives null for a null entry or one that is not a dictionary, so malformed stored settings read
// as if the key were absent.
Ref<NSObject> entryValue(const NSObject* entry, const char* key)
{
    auto* dictionary = dynamic_cast<const NSDictionary*>(entry);
    return dictionary ? dictionary->objectForKey(nsString(key).get()) : nullptr;
}

std::string entryClass(const NSObject* entry)
{
    auto* name = dynamic_cast<NSString*>(entryValue(entry, "class").get());
    return name ? name->text() : std::string();
}

// A missing key or a value that is not a number counts as off.
bool entryFlag(const NSObject* entry, const char* key)
{
    auto* number = dynamic_cast<NSNumber*>(entryValue(entry, key).get());
    return number && number->boolValue();
}

// Null unless the entry names a registered class that this device supports. matchSources admits
// entries by this test, and loadSourcesLayout relies on that when it uses the result without
// checking it.
const InputAdapterClass* compatibleClass(const NSObject* entry)
{
    const InputAdapterClass* adapterClass = InputAdapterRegistry::sharedRegistry().classNamed(entryClass(entry));
    return adapterClass && adapterClass->deviceCompatible() ? adapterClass : nullptr;
}

Ref<NSArray> defaultsOf(std::initializer_list<const char*> classNames)
{
    Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(classNames.size());
    for (const char* name : classNames)
        SensorsManager::addDefaultsForModule(name, array.get());
    return array;
}

}  // namespace

// Created once, on the first call; the language makes concurrent first callers wait. The position
// callback keeps a bare pointer, which holds because the instance is never released.
SensorsManager* SensorsManager::sharedManager()
{
    // Never released: its thread and timers run until the process ends.
    static SensorsManager* const shared = [] {
        auto* manager = new SensorsManager();
        manager->retain();
        // The waypoint lookups measure from the aircraft the hub publishes.
        AircraftPosition::setSource([manager](double& latitude, double& longitude, double& accuracy) {
            return manager->getLatitude(latitude, longitude, accuracy);
        });
        return manager;
    }();
    return shared;
}

SensorsManager::SensorsManager()
    : courseSpeedComputer_(new CourseSpeedComputer()), sensorsQueue_(makeRef<NSOperationQueue>())
{
    sensorsQueue_->setMaxConcurrentOperationCount(1);
    // Empty lists and not null pointers: the walks and modulesForSection dereference list()
    // unchecked, and may be asked before the layout is loaded.
    for (auto& list : lists_)
        list = std::make_shared<const SourceList>();
    // The replay stands outside the three section lists and is held on its own, so it is consulted
    // whatever layout the user has stored. It stays null when its class is not registered.
    if (const InputAdapterClass* replay = InputAdapterRegistry::sharedRegistry().classNamed(kReplayClassName))
        replaySource_ = replay->sharedAdapter();
    refreshAccuracy();
    // Not updateUnits: its announcement would hand out the manager before it is made.
    readSettings();
    for (const char* name : {SettingKeys::kUnitsChangedNotification,
                             SettingKeys::kUnitsChangedGPSNotification})
        NSNotificationCenter::defaultCenter()->addObserver(
            this, [this](NSNotification*) { updateUnits(); }, nsString(name).get(), nullptr);
    // No source list is loaded and no sensors thread started until this timer fires, which takes a
    // running main run loop.
    startTimer_ = NSTimer::timerWithTimeInterval(kStartDelay, false, [this](NSTimer*) { startSensorsManager(); });
    NSRunLoop::mainRunLoop()->addTimer(startTimer_);
}

// Takes things down in the reverse of their use: main-loop callbacks first, then the sensors
// thread, then the adapters it was walking, and the course computer last.
SensorsManager::~SensorsManager()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    for (const Ref<NSTimer>& timer :
         {startTimer_, interfaceLocationHeartBeatTimer_, interpolatedCourseHeartBeatTimer_, timeoutTimer_})
        if (timer)
            timer->invalidate();
    {
        // Meets the lock in runSensorsThread. Either the thread has already stored its loop, which
        // then receives the stop block, or it finds stopping_ set and returns before running the
        // loop. Without both halves the wait below could last forever.
        std::lock_guard lock(threadMutex_);
        stopping_ = true;
        if (sensorsRunLoop_) {
            NSRunLoop* loop = sensorsRunLoop_.get();
            // Queued onto the loop's own thread, so a walk in progress finishes before the loop
            // stops.
            loop->performBlock([loop] { loop->stop(); });
        }
    }
    // The walks use the lists, the state and the computer through this object, so nothing below
    // may run while the thread is still alive.
    sensorsQueue_->waitUntilAllOperationsAreFinished();
    for (int section = 0; section < sectionCount; ++section)
        for (const Ref<InputAdapterAbstract>& adapter : *list(static_cast<Section>(section)))
            if (adapter->assignedManager() == this) {
                adapter->stopAdapter();
                adapter->setManager(nullptr);
            }
    if (bridgeServer_)
        bridgeServer_->destroy();
    BaseObject::release(courseSpeedComputer_);
}

// The layout is loaded before the thread is started, so the first walk already finds the sources
// in place. Both repeating timers belong to the run loop this is called on, the main one when
// startTimer_ fires.
void SensorsManager::startSensorsManager()
{
    loadSourcesLayout();
    sensorsQueue_->addOperationWithBlock([this] { runSensorsThread(); });
    interfaceLocationHeartBeatTimer_ =
        NSTimer::scheduledTimerWithTimeInterval(kPublicationInterval, true, [this](NSTimer*) { refreshLocation(); });
    interpolatedCourseHeartBeatTimer_ =
        NSTimer::scheduledTimerWithTimeInterval(kDisplayTickInterval, true, [this](NSTimer*) { interpolateCourse(); });
}

void SensorsManager::runSensorsThread()
{
    NSRunLoop* loop = NSRunLoop::currentRunLoop();
    {
        // Storing the loop and testing stopping_ happen under one lock, so the destructor cannot
        // slip in between and miss the loop.
        std::lock_guard lock(threadMutex_);
        sensorsRunLoop_ = loop;
        if (stopping_)
            return;
    }
    // Scheduled on this thread's own run loop, so the three walks take turns and never overlap one
    // another.
    Ref<NSTimer> timers[] = {
        NSTimer::scheduledTimerWithTimeInterval(kLocationWalkInterval, true,
                                                [this](NSTimer*) { refreshLocationSources(); }),
        NSTimer::scheduledTimerWithTimeInterval(kAttitudeWalkInterval, true,
                                                [this](NSTimer*) { refreshAttitudeSources(); }),
        NSTimer::scheduledTimerWithTimeInterval(kPressureWalkInterval, true,
                                                [this](NSTimer*) { refreshPressureSources(); }),
    };
    // Blocks until the destructor's stop block runs, holding the queue's single slot all that
    // time.
    loop->run();
    for (const Ref<NSTimer>& timer : timers)
        timer->invalidate();
}

// Only arms the check. The quiet time is counted from the last checkTimeout that saw movement or
// an unarmed flag, so time at rest in the foreground does not count.
void SensorsManager::setBackground()
{
    timeoutEnabled_ = true;
}

void SensorsManager::setActive()
{
    timeoutEnabled_ = false;
}

void SensorsManager::updateUnits()
{
    readSettings();
    // Uses the notification of an ordinary position publication, so screens listening to it redraw
    // with the new units without waiting for the next one.
    postPlatformNotification(kLocationDidUpdateNotification, Ref<NSObject>(this), nullptr);
}

void SensorsManager::readSettings()
{
    // The application's unit service, not the readings' units below.
    const ::Units& settings = ::Units::sharedUnits();
    Units units;
    units.useAlternateCourseAndSpeed = settings.boolForKey(SettingKeys::kUseAlternateCourseAndSpeedKey);
    units.speedFactor = settings.speedFactor();
    units.speedUnit = settings.speedUnit();
    units.heightFactor = settings.heightFactor();
    units.heightUnit = settings.heightUnit();
    units.distanceFactor = settings.distanceFactor();
    units.distanceUnit = settings.distanceUnit();
    units.pressureFactor = settings.pressureFactor();
    units.pressureUnit = settings.pressureUnit();
    units.coordinateMode = static_cast<int>(settings.integerForKey(SettingKeys::kCoordinateModeKey));
    {
        // The set is built aside and swapped in whole, so a reader of units() cannot get a new
        // factor with an old unit name.
        std::lock_guard lock(stateMutex_);
        units_ = std::move(units);
    }

    bool bridgeOn = settings.boolForKey(SettingKeys::kEnableGPSBridgeKey);
    // The server is made or destroyed only when the setting has changed; a units notification with
    // the setting still on leaves a running server and its connections alone.
    if (bridgeOn && !bridgeServer_) {
        bridgeServer_ = makeRef<SensorsBridgeServer>(this);
        bridgeServer_->setup();
    } else if (!bridgeOn && bridgeServer_) {
        bridgeServer_->destroy();
        bridgeServer_.reset();
    }

    // The recorder follows its setting: attached while it is on.
    bool recorderOn = settings.boolForKey(SettingKeys::kEnableFlightRecorderKey);
    setFlightRecorder(recorderOn ? FlightRecording::sharedRecording() : nullptr);
}

// Called after every publication as well as by its own timer. Each call replaces the pending
// timer, so the 60 second one fires only when publications have stopped coming.
void SensorsManager::checkTimeout()
{
    if (timeoutTimer_)
        timeoutTimer_->invalidate();
    timeoutTimer_ = NSTimer::timerWithTimeInterval(kTimeoutCheckInterval, false, [this](NSTimer*) { checkTimeout(); });
    NSRunLoop::mainRunLoop()->addTimer(timeoutTimer_);

    const double now = PlatformClock::current().wallSeconds() - kSecondsFrom1970To2001;
    // Being in the foreground or moving faster than 1.5 restarts the count. Exactly 1.5 still
    // counts as standing.
    if (!timeoutEnabled_ || speed() > kMovingSpeed) {
        lastSpeedTimeout_ = now;
        return;
    }
    if (now - lastSpeedTimeout_ > kBackgroundTimeout) {
        Diagnostics::report(Diagnostics::Level::info, kLogArea,
                            "No movement detected and timeout value elapsed, quitting application");
        // Once: the application is on its way out.
        timeoutEnabled_ = false;
        UIApplication::sharedApplication()->terminate();
    }
}

// Sources.

std::vector<std::string> SensorsManager::sections()
{
    return {kLocationSection, kAttitudeSection, kPressureSection};
}

// Answers -1 for an unknown name, which modulesForSection turns into an empty list.
int SensorsManager::sectionIndex(const std::string& name)
{
    for (int section = 0; section < sectionCount; ++section)
        if (name == kSectionNames[section])
            return section;
    return -1;
}

// Hands out a shared pointer to a list that is not changed afterwards, so a walk can go on over
// its copy without the lock while another thread puts a new list in place.
SensorsManager::SharedList SensorsManager::list(Section section) const
{
    std::lock_guard lock(listsMutex_);
    return lists_[section];
}

void SensorsManager::setList(Section section, SharedList list)
{
    std::lock_guard lock(listsMutex_);
    lists_[section] = std::move(list);
}

SensorsManager::SourceList SensorsManager::modulesForSection(const std::string& name) const
{
    int section = sectionIndex(name);
    return section < 0 ? SourceList() : *list(static_cast<Section>(section));
}

// Takes in what the adapter has pending; the section lists are not touched.
void SensorsManager::registerSource(InputAdapterAbstract* adapter)
{
    (void)adapter->updateManager(this);  // nothing pending is no fault
}

// Stops the adapter but leaves it in its lists and assigned to this manager.
void SensorsManager::unregisterSource(InputAdapterAbstract* adapter)
{
    adapter->stopAdapter();
}

void SensorsManager::addDefaultsForModule(const std::string& className, NSMutableArray* array)
{
    const InputAdapterClass* adapterClass = InputAdapterRegistry::sharedRegistry().classNamed(className);
    if (!adapterClass || !adapterClass->sharedAdapter())
        return;
    // Simulators enter the default layout switched off; other classes bring their own default
    // settings. Unknown classes and those without a shared adapter were skipped above.
    array->addObject(adapterClass->isSimulator() ? adapterClass->entryWithOn(false) : adapterClass->getDefaults());
}

// The order is the priority: a walk ends at the first source that delivers, so the device GPS,
// being last, is reached when none before it has a location.
Ref<NSArray> SensorsManager::defaultLocations()
{
    return defaultsOf({"InputAdapterSensorsBridge", "InputAdapterXPlanePlugin", "InputAdapterFSXPlugin",
                       "InputAdapterAHRS_G_MINI", "InputAdapterSystemGPS"});
}

Ref<NSArray> SensorsManager::defaultAttitude()
{
    return defaultsOf({"InputAdapterSensorsBridge", "InputAdapterXPlanePlugin", "InputAdapterFSXPlugin",
                       "InputAdapterAHRS_G_MINI"});
}

Ref<NSArray> SensorsManager::defaultPressure()
{
    return defaultAttitude();
}

// Puts the user's own additions first, in their stored order, then the standard sources in the
// order of the defaults but with their stored settings. With X (not standard) and A stored and B
// and A as defaults, the result is X, default B, stored A. Entries for classes this device cannot
// run are left out.
Ref<NSArray> SensorsManager::matchSources(const NSArray* stored, const NSArray* defaults)
{
    Ref<NSMutableArray> merged = NSMutableArray::arrayWithCapacity(defaults->count());
    // Nothing stored yet, as on a first start: the defaults are taken, filtered for the device.
    if (!stored) {
        for (std::size_t i = 0; i < defaults->count(); ++i)
            if (compatibleClass(defaults->objectAtIndex(i).get()))
                merged->addObject(defaults->objectAtIndex(i));
        return merged;
    }
    // Holds the classes already placed. It drops a second stored entry of the same class and keeps
    // the loop over the defaults from adding that class again.
    std::set<std::string> taken;
    for (std::size_t i = 0; i < stored->count(); ++i) {
        Ref<NSObject> entry = stored->objectAtIndex(i);
        if (compatibleClass(entry.get()) && !entryFlag(entry.get(), "standard") &&
            taken.insert(entryClass(entry.get())).second)
            merged->addObject(entry);
    }
    for (std::size_t i = 0; i < defaults->count(); ++i) {
        Ref<NSObject> fallback = defaults->objectAtIndex(i);
        if (!compatibleClass(fallback.get()) || taken.count(entryClass(fallback.get())))
            continue;
        Ref<NSObject> chosen = fallback;
        // The first stored entry of the class wins; later duplicates are ignored.
        for (std::size_t j = 0; j < stored->count(); ++j)
            if (entryClass(stored->objectAtIndex(j).get()) == entryClass(fallback.get())) {
                chosen = stored->objectAtIndex(j);
                break;
            }
        merged->addObject(chosen);
    }
    return merged;
}

void SensorsManager::loadSourcesLayout()
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    Ref<NSArray> sectionDefaults[] = {defaultLocations(), defaultAttitude(), defaultPressure()};
    for (int section = 0; section < sectionCount; ++section) {
        Ref<NSObject> storedValue = defaults->objectForKey(nsString(kSectionKeys[section]).get());
        // A stored value that is not an array becomes null in the cast and is treated like no
        // layout at all.
        Ref<NSArray> merged =
            matchSources(dynamic_cast<NSArray*>(storedValue.get()), sectionDefaults[section].get());
        auto sources = std::make_shared<SourceList>();
        for (std::size_t i = 0; i < merged->count(); ++i) {
            Ref<NSObject> entry = merged->objectAtIndex(i);
            Ref<InputAdapterAbstract> adapter = compatibleClass(entry.get())->sharedAdapter();
            if (!adapter)
                continue;
            // The manager is set before the start, so an adapter that delivers at once already
            // knows where to send its data. The same shared adapter may stand in several sections,
            // in which case both calls can reach it more than once.
            adapter->setManager(this);
            if (entryFlag(entry.get(), "on"))
                adapter->startAdapter();
            sources->push_back(adapter);
        }
        // The list is published only when complete, so a walk never sees one half filled.
        setList(static_cast<Section>(section), std::move(sources));
    }
}

// Writes each section in its present order with the adapters' current settings, under the keys
// loadSourcesLayout reads. A failed save is reported and otherwise ignored; the running layout
// stays as it is.
void SensorsManager::storeSourcesLayout()
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    for (int section = 0; section < sectionCount; ++section) {
        SharedList sources = list(static_cast<Section>(section));
        Ref<NSMutableArray> entries = NSMutableArray::arrayWithCapacity(sources->size());
        for (const Ref<InputAdapterAbstract>& adapter : *sources)
            entries->addObject(adapter->currentSettings());
        defaults->setObject(entries, nsString(kSectionKeys[section]));
    }
    if (!defaults->synchronize())
        Diagnostics::report(Diagnostics::Level::error, kLogArea, "The source layout could not be saved");
}

// Takes no lock, so it may be called with stateMutex_ held, as computeAlternateLocked does.
// replaySource_ is set in the constructor and not reassigned afterwards.
bool SensorsManager::replayConnected() const
{
    return replaySource_ && replaySource_->status() == InputAdapterAbstract::kStatusConnected;
}

bool SensorsManager::isReplay() const
{
    return replayConnected();
}

Ref<InputAdapterAbstract> SensorsManager::firstDelivering(Section section,
                                                         bool (InputAdapterAbstract::*valid)() const) const
{
    // A connected replay wins whatever its validity, for all three kinds of data. Otherwise the
    // first source in list order that is connected and passes the given validity test is returned,
    // or null when none does.
    if (replayConnected())
        return replaySource_;
    for (const Ref<InputAdapterAbstract>& adapter : *list(section))
        if (adapter->status() == InputAdapterAbstract::kStatusConnected && (adapter.get()->*valid)())
            return adapter;
    return nullptr;
}

Ref<InputAdapterAbstract> SensorsManager::getLocationSource() const
{
    return firstDelivering(location, &InputAdapterAbstract::locationValid);
}

Ref<InputAdapterAbstract> SensorsManager::getAttitudeSource() const
{
    return firstDelivering(attitude, &InputAdapterAbstract::attitudeValid);
}

Ref<InputAdapterAbstract> SensorsManager::getPressureSource() const
{
    return firstDelivering(pressure, &InputAdapterAbstract::pressureValid);
}

// The walks.

void SensorsManager::refreshLocationSources()
{
    // While a replay is connected the listed sources are neither polled nor filtered for
    // compatibility.
    if (replayConnected()) {
        // The replay's own speeds stand: they are not clamped.
        if (replaySource_->dirty() && replaySource_->updateManager(this))
            computeAlternateCourseAndSpeed();
        return;
    }
    SharedList sources = list(location);
    // Sources ahead of the delivering one are still polled, so one that comes back takes over at
    // the next walk. Those behind it are not reached and keep their pending data.
    for (const Ref<InputAdapterAbstract>& source : *sources) {
        if (source->dirty() && source->updateManager(this)) {
            // Locked only after updateManager has returned: the setters an adapter can call, such
            // as setTrueHeading, take this same mutex.
            std::lock_guard lock(stateMutex_);
            // Fixes with an accuracy of 100 m or worse stay out of the course and speed computer,
            // where they would bend the computed track.
            if (state_.horizontalAccuracy < 100)
                computeAlternateLocked();
        }
        if (source->status() == InputAdapterAbstract::kStatusConnected && source->hasLocation())
            break;
    }
    // Applied on every walk, new data or not: 0.9 becomes 0, while 1.0 stays.
    updateState([](SensorsState& s) {
        if (s.speed < kSmallestPublishedSpeed)
            s.speed = 0;
    });
    removeIncompatible(location, sources);
}

bool SensorsManager::walkToFirstConnected(const SourceList& sources)
{
    // Stops at the first connected source even if it had nothing new, since that source still owns
    // the section. False means that none is connected, and the callers then clear their part of
    // the state.
    for (const Ref<InputAdapterAbstract>& source : sources) {
        if (source->dirty())
            (void)source->updateManager(this);  // a source with nothing new keeps the walk going the same way
        if (source->status() == InputAdapterAbstract::kStatusConnected)
            return true;
    }
    return false;
}

void SensorsManager::refreshAttitudeSources()
{
    if (replayConnected()) {
        // Levels the attitude while a replay is connected, as is also done below when no attitude
        // source is connected.
        updateState([](SensorsState& s) { s.pitch = s.roll = 0; });
        return;
    }
    SharedList sources = list(attitude);
    if (!walkToFirstConnected(*sources))
        updateState([](SensorsState& s) { s.pitch = s.roll = 0; });
    removeIncompatible(attitude, sources);
}

void SensorsManager::refreshPressureSources()
{
    // A replay leaves the pressure values and flags as they are. Without one, losing every source
    // clears only the validity flags below; the last readings stay in the state.
    if (replayConnected())
        return;
    SharedList sources = list(pressure);
    if (!walkToFirstConnected(*sources))
        updateState([](SensorsState& s) { s.isPressureValid = s.isAirspeedValid = s.isHeadingValid = false; });
    removeIncompatible(pressure, sources);
}

void SensorsManager::removeIncompatible(Section section, const SharedList& walked)
{
    auto compatible = [](const Ref<InputAdapterAbstract>& a) { return a->adapterClass().deviceCompatible(); };
    // Looks at the walked copy first, so the usual case, with nothing to remove, takes no lock.
    if (std::all_of(walked->begin(), walked->end(), compatible))
        return;
    std::lock_guard lock(listsMutex_);
    auto kept = std::make_shared<SourceList>();
    // Filters the list in force now and not the walked copy, so a layout set during the walk is
    // not overwritten with an older one. A new list is built because others may still be iterating
    // over the old.
    std::copy_if(lists_[section]->begin(), lists_[section]->end(), std::back_inserter(*kept), compatible);
    lists_[section] = std::move(kept);
}

// Publication and display smoothing.

void SensorsManager::refreshLocation()
{
    // The declination and elevation lookups work on this copy, so stateMutex_ is not held while
    // they run and the sensors thread can go on.
    SensorsState fix = state();
    const double variation = MagneticDeclination::sharedDeclination()->declinationAtLon(fix.longitude, fix.latitude);
    const double elevation = ElevationManager::sharedManager()->getElevationAtLon(fix.longitude, fix.latitude);
    updateState([&](SensorsState& s) {
        s.setMagneticVariation(variation);
        s.updateSmoothCourse();
        // An elevation below -99999 is stored as ground level 0, so height calculations do not
        // pick up the marker value.
        s.groundAltitude = elevation < kNoElevation ? 0 : elevation;
        // Copied again under the lock, so the published position, course and speed belong to one
        // moment and include the values just set.
        fix = s;
    });

    // An invalid fix or a replay does not reach the base library's listeners or the recorder, so a
    // replayed flight is not recorded again. The platform notification below goes out in either
    // case.
    if (fix.isLocationValid && !replayConnected()) {
        const double publishedAltitude = fix.bestAltitude();
        BaseAutoreleasePool pool;
        auto* payload = new (0) BaseDictionary();
        const std::pair<const char*, double> values[] = {
            {"latitude", fix.latitude},       {"longitude", fix.longitude}, {"altitude", publishedAltitude},
            {"true_course", fix.course}, {"ground_speed", fix.speed}, {"timestamp", fix.GPSTimestamp},
        };
        for (const auto& [key, value] : values)
            payload->setObjectForCStringKey(new (0) BaseNumber(value), key);
        NotificationCenter::defaultCenter()->postNotification(
            BaseString::stringWithCString(kSystemGPSDidUpdateNotification), payload, nullptr, nullptr);
        // The returned reference keeps the recorder alive during the call even if a settings
        // change detaches it meanwhile.
        if (Ref<FlightRecording> recorder = flightRecorder())
            recorder->registerLocationLat(fix.latitude, fix.longitude, fix.GPSTimestamp, publishedAltitude,
                                          fix.horizontalAccuracy, fix.verticalAccuracy);
    }
    postPlatformNotification(kLocationDidUpdateNotification, Ref<NSObject>(this), nullptr);
    checkTimeout();
}

void SensorsManager::interpolateCourse()
{
    SensorsState::Tick tick;
    double verticalSpeed = 0;
    // The outcome is carried out of the lock and posted afterwards. Observers run inside the post
    // and may call getters of this manager, which take the same mutex.
    updateState([&](SensorsState& s) {
        tick = s.interpolateCourse();
        verticalSpeed = s.lastVertSpeed;
    });
    if (tick.verticalSpeedChanged) {
        Ref<NSMutableDictionary> info = NSMutableDictionary::dictionaryWithCapacity(1);
        info->setObject(NSNumber::numberWithDouble(static_cast<float>(verticalSpeed)), nsString("verticalSpeed"));
        postPlatformNotification(kVerticalSpeedDidChangeNotification, Ref<NSObject>(this), info);
    }
    if (tick.anyChanged)
        postPlatformNotification(kInterpolatedCourseDidChangeNotification, nullptr, nullptr);
}

void SensorsManager::postPlatformNotification(const char* name, Ref<NSObject> object, Ref<NSDictionary> userInfo)
{
    NSNotificationCenter::defaultCenter()->postNotificationName(nsString(name), std::move(object), std::move(userInfo));
}

// The image is looked up again only when the level changes; level 3, for instance, loads
// acc_3.png. The constructor calls this once so that a symbol is requested before anyone asks.
void SensorsManager::refreshAccuracy()
{
    const int level = state().accuracyLevel();
    if (level == accuracyValue_)
        return;
    const std::string name = "acc_" + std::to_string(level) + ".png";
    Diagnostics::reportFormat(Diagnostics::Level::debug, kLogArea, "Accuracy is now %s", name.c_str());
    accSymbol_ = UIImage::imageNamed(name);
    accuracyValue_ = level;
}

Ref<UIImage> SensorsManager::accuracySymbol()
{
    refreshAccuracy();
    return accSymbol_;
}

// The level found by the last refreshAccuracy, which may lag behind the state until accuracySymbol
// is called.
int SensorsManager::accuracyValue() const
{
    return accuracyValue_;
}

// State.

SensorsState SensorsManager::state() const
{
    // A full copy, so fields read from it belong to the same moment. Separate getter calls may
    // fall on either side of an update.
    std::lock_guard lock(stateMutex_);
    return state_;
}

// The change runs with stateMutex_ held. It should be short, work on the state it is given, and
// not call this manager's getters or setters, which lock again.
void SensorsManager::updateState(const std::function<void(SensorsState&)>& change)
{
    std::lock_guard lock(stateMutex_);
    change(state_);
}

std::string SensorsManager::sensorsToJSON() const
{
    return SensorsStateExchange::encode(state());
}

BaseRef<BaseDictionary> SensorsManager::JSONToSensors(const void* bytes, std::size_t length)
{
    // Parsed before the lock is taken. Input that cannot be read gives null and leaves the state
    // untouched; otherwise the values are applied in one step and also returned to the caller.
    BaseRef<BaseDictionary> values = SensorsStateExchange::read(bytes, length);
    if (values)
        updateState([&](SensorsState& s) { SensorsStateExchange::apply(values.get(), s); });
    return values;
}

std::string SensorsManager::getCurrentServerPeerID() const
{
    return bridgeServer_ ? bridgeServer_->getCurrentServerPeerID() : std::string();
}

void SensorsManager::setVerticalSpeed(double metresPerSecond)
{
    updateState([&](SensorsState& s) { s.setVerticalSpeed(metresPerSecond); });
}

void SensorsManager::setTrueHeading(double degrees)
{
    updateState([&](SensorsState& s) { s.setTrueHeading(degrees); });
}

void SensorsManager::setMagneticHeading(double degrees)
{
    updateState([&](SensorsState& s) { s.setMagneticHeading(degrees); });
}

void SensorsManager::setRawPressureAltitude(double metres)
{
    updateState([&](SensorsState& s) { s.setRawPressureAltitude(metres); });
}

double SensorsManager::pressureOffsethPa() const
{
    return state().pressureOffsethPa;
}

void SensorsManager::setPressureOffsethPa(double hPa)
{
    updateState([&](SensorsState& s) { s.pressureOffsethPa = hPa; });
}

double SensorsManager::getAltimeterSettingHPA() const
{
    // The offset is relative to the standard 1013.25 hPa: an offset of 5 gives 1018.25.
    return 1013.25 + pressureOffsethPa();
}

SensorsSnapshot SensorsManager::snapshot() const
{
    SensorsSnapshot published = state().snapshot();
    // The source is looked up after the state was copied, so right after a switch the two may
    // differ by a moment. With no delivering source the source fields keep their defaults.
    if (Ref<InputAdapterAbstract> source = getLocationSource()) {
        published.source.name = source->adapterClass().name();
        published.source.title = source->title();
        published.source.isSimulator = source->adapterClass().isSimulator();
        published.source.isReplay = source == replaySource_;
    }
    return published;
}

// The outputs are filled even when the answer is false, so callers must check the result before
// using them.
bool SensorsManager::getLatitude(double& latitude, double& longitude, double& accuracy) const
{
    SensorsState s = state();
    latitude = s.latitude;
    longitude = s.longitude;
    accuracy = s.horizontalAccuracy;
    return s.isLocationValid;
}

bool SensorsManager::getLatitude(double& latitude, double& longitude, double& timestamp, double& horizontalAccuracy,
                                 double& verticalAccuracy) const
{
    SensorsState s = state();
    latitude = s.latitude;
    longitude = s.longitude;
    timestamp = s.GPSTimestamp;
    horizontalAccuracy = s.horizontalAccuracy;
    verticalAccuracy = s.verticalAccuracy;
    return s.isLocationValid;
}

// These getters each lock and copy the whole state. Code that needs several matching values should
// take state() once.
bool SensorsManager::isLocationValid() const { return state().isLocationValid; }
bool SensorsManager::isAttitudeValid() const { return state().isAttitudeValid; }
bool SensorsManager::isPressureValid() const { return state().isPressureValid; }
bool SensorsManager::isRateOfClimbValid() const { return state().isRateOfClimbValid; }
bool SensorsManager::isHeadingValid() const { return state().isHeadingValid; }
bool SensorsManager::isMagneticVariationKnown() const { return state().isMagneticVariationKnown; }
double SensorsManager::horizontalAccuracy() const { return state().horizontalAccuracy; }
double SensorsManager::verticalAccuracy() const { return state().verticalAccuracy; }
double SensorsManager::slip() const { return state().slip; }
double SensorsManager::magneticVariation() const { return state().magneticVariation; }
double SensorsManager::course() const { return state().course; }
double SensorsManager::magneticCourse() const { return state().magneticCourse(); }
double SensorsManager::lastCourse() const { return state().lastCourse; }
double SensorsManager::lastSpeed() const { return state().lastSpeed; }
double SensorsManager::lastVertSpeed() const { return state().lastVertSpeed; }
double SensorsManager::lastAltitude() const { return state().lastAltitude; }
// The speed field as it stands; speed() below returns what the state picks as best, and getSpeed
// also tells whether airspeed is valid.
double SensorsManager::groundspeed() const { return state().speed; }
double SensorsManager::speed() const { return state().bestSpeed(); }
double SensorsManager::groundElevation() const { return state().groundAltitude; }
double SensorsManager::altitude() const { return state().bestAltitude(); }
double SensorsManager::verticalSpeed() const { return state().displayedVerticalSpeed(); }
double SensorsManager::getTrueHeading() const { return state().bestTrueHeading(); }
double SensorsManager::getMagneticHeading() const { return state().bestMagneticHeading(); }
bool SensorsManager::accuracyValidForNav() const { return state().accuracyValidForNav(); }
bool SensorsManager::accuracyValidForSpeedAndCourse() const { return state().accuracyValidForSpeedAndCourse(); }
bool SensorsManager::courseIsValid() const { return state().courseIsValid(); }

double SensorsManager::getSpeed(bool& isAirspeed) const
{
    SensorsState s = state();
    isAirspeed = s.isAirspeedValid;
    return s.bestSpeed();
}

bool SensorsManager::getAltitude(double& accuracy, double& altitude, bool& isFromPressure)
{
    bool valid = false;
    // Runs on the live state and not on a copy, so whatever the call changes there is kept; hence
    // the method is not const.
    updateState([&](SensorsState& s) { valid = s.getAltitude(accuracy, altitude, isFromPressure); });
    return valid;
}

bool SensorsManager::getAirpressure(double& altitude) const
{
    SensorsState s = state();
    altitude = s.calibratedAirPressureAltitude;
    return s.isPressureValid;
}

bool SensorsManager::getPitch(double& pitch, double& roll, double& yaw) const
{
    SensorsState s = state();
    pitch = s.pitch;
    roll = s.roll;
    // Yaw is the best true heading. The returned flag speaks for the attitude alone; the heading
    // has its own isHeadingValid.
    yaw = s.bestTrueHeading();
    return s.isAttitudeValid;
}

// Units.

SensorsManager::Units SensorsManager::units() const
{
    std::lock_guard lock(stateMutex_);
    return units_;
}

double SensorsManager::speedFactor() const { return units().speedFactor; }
double SensorsManager::heightFactor() const { return units().heightFactor; }
double SensorsManager::distanceFactor() const { return units().distanceFactor; }
double SensorsManager::pressureFactor() const { return units().pressureFactor; }
std::string SensorsManager::speedUnit() const { return units().speedUnit; }
std::string SensorsManager::heightUnit() const { return units().heightUnit; }
std::string SensorsManager::distanceUnit() const { return units().distanceUnit; }
std::string SensorsManager::pressureUnit() const { return units().pressureUnit; }
int SensorsManager::coordinateMode() const { return units().coordinateMode; }
bool SensorsManager::useAlternateCourseAndSpeed() const { return units().useAlternateCourseAndSpeed; }

// Alternate course and speed.

void SensorsManager::computeAlternateLocked()
{
    // The caller must hold stateMutex_. The computer is fed even when its result is not used, so
    // it already has a history when the user switches the option on or a replay connects.
    courseSpeedComputer_->add(state_.latitude, state_.longitude, state_.GPSTimestamp);
    if (units_.useAlternateCourseAndSpeed || replayConnected()) {
        state_.speed = courseSpeedComputer_->speed();
        state_.course = courseSpeedComputer_->course();
    }
}

void SensorsManager::computeAlternateCourseAndSpeed()
{
    std::lock_guard lock(stateMutex_);
    computeAlternateLocked();
}

void SensorsManager::loadSamplesInAlternateCourseAndSpeedFilter(const NSArray* samples)
{
    // Called before the lock is taken, because it locks stateMutex_ itself.
    clearAlternateCourseAndSpeedFilter();
    std::lock_guard lock(stateMutex_);
    for (std::size_t i = 0; i < samples->count(); ++i) {
        Ref<NSObject> sample = samples->objectAtIndex(i);
        auto number = [&](const char* key) {
            auto* value = dynamic_cast<NSNumber*>(entryValue(sample.get(), key).get());
            return value ? value->doubleValue() : 0.0;
        };
        // A missing or non-numeric value reads as 0. The state is left at the position and time of
        // the last sample; its speed and course are not assigned here.
        state_.latitude = number("latitude");
        state_.longitude = number("longitude");
        state_.GPSTimestamp = number("timestamp");
        courseSpeedComputer_->add(state_.latitude, state_.longitude, state_.GPSTimestamp);
    }
}

// Empties the computer and the display smoothing, while resetSpeedAndCourse empties the computer
// and sets the speeds and course to 0.
void SensorsManager::clearAlternateCourseAndSpeedFilter()
{
    std::lock_guard lock(stateMutex_);
    courseSpeedComputer_->reset();
    state_.clearSmoothing();
}

void SensorsManager::resetSpeedAndCourse()
{
    std::lock_guard lock(stateMutex_);
    courseSpeedComputer_->reset();
    state_.speed = state_.airspeed = state_.course = 0;
}

Ref<FlightRecording> SensorsManager::flightRecorder() const
{
    std::lock_guard lock(stateMutex_);
    return flightRecorder_;
}

void SensorsManager::setFlightRecorder(Ref<FlightRecording> recorder)
{
    std::lock_guard lock(stateMutex_);
    flightRecorder_ = std::move(recorder);
}

// Geodesy and texts.

double SensorsManager::distanceToLat(double latitude, double longitude) const
{
    SensorsState s = state();
    return SensorsGeodesy::calcDistanceInMetersFromLon(s.longitude, s.latitude, longitude, latitude);
}

float SensorsManager::angleToLat(double latitude, double longitude) const
{
    SensorsState s = state();
    // Point holds floats, so both positions are narrowed; near 180° neighbouring floats lie about
    // 0.000015° apart, which matters only for targets a few metres away.
    return static_cast<float>(SensorsGeodesy::calcAngleFrom(
        {static_cast<float>(s.longitude), static_cast<float>(s.latitude)},
        {static_cast<float>(longitude), static_cast<float>(latitude)}));
}

float SensorsManager::magneticAngleToLat(double latitude, double longitude) const
{
    double variation = MagneticDeclination::sharedDeclination()->declinationAtLon(longitude, latitude);
    // Where the model knows none at the target, the variation at the aircraft stands.
    if (std::isnan(variation))
        variation = magneticVariation();
    // Both angles are cut to whole degrees, which is why an unknown variation had to be replaced
    // first: NaN has no integer value. Adding 360 keeps the remainder positive: 2 true with 5 of
    // variation is -3, shown as 357.
    const int angle = static_cast<int>(angleToLat(latitude, longitude));
    return static_cast<float>((angle - static_cast<int>(variation) + 360) % 360);
}

std::string SensorsManager::formattedCoordinates(double value, bool isLongitude) const
{
    return SensorsGeodesy::formattedCoordinates(value, isLongitude, coordinateMode());
}

std::string SensorsManager::formattedDistance(double metres) const
{
    // A single copy supplies both factor and unit, so they match even if the settings change in
    // between. The altitude, speed and pressure texts do the same.
    Units u = units();
    return SensorsGeodesy::formattedDistance(metres, u.distanceFactor, u.distanceUnit);
}

std::string SensorsManager::formattedAltitude(double metres) const
{
    Units u = units();
    return SensorsGeodesy::formattedAltitude(metres, u.heightFactor, u.heightUnit);
}

std::string SensorsManager::formattedSpeed(double metresPerSecond) const
{
    Units u = units();
    return SensorsGeodesy::formattedSpeed(metresPerSecond, u.speedFactor, u.speedUnit);
}

std::string SensorsManager::formattedVerticalSpeed(double metresPerSecond) const
{
    // Takes no unit name: the height factor alone decides between m/s and ft/min.
    return SensorsGeodesy::formattedVerticalSpeed(metresPerSecond, heightFactor());
}

std::string SensorsManager::formattedPressure(double hPa) const
{
    Units u = units();
    return SensorsGeodesy::formattedPressure(hPa, u.pressureFactor, u.pressureUnit);
}
