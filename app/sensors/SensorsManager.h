#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/sensors/FlightRecording.h"
#include "app/sensors/InputAdapterAbstract.h"
#include "app/sensors/SensorsState.h"
#include "qlx/core/BaseRef.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIImage.h"

class CourseSpeedComputer;
class SensorsBridgeServer;
class BaseDictionary;

// The sensor hub: three ordered lists of sources (location, attitude,
// pressure) that its own thread asks for their newest values, the one fused
// aircraft state every screen reads, and its announcement: every 1.25 s the
// published fix ("SYSTEM_GPS_DID_UPDATE" in the base library's centre, with
// the numbers the domain code reads; "locationDidUpdate" in the platform
// centre, on which the screens read the typed snapshot), every 0.04 s the
// smoothed course, speed, altitude and vertical speed. A playing replay takes
// precedence over every source.
//
// The state is written under one lock, a source's whole update at once, and
// read as a copy, so a reader never mixes two fixes. The source lists are
// replaced whole (copy on write), so a walk and a screen each hold a list
// that does not change under them.
class SensorsManager : public NSObject {
public:
    static constexpr char kSystemGPSDidUpdateNotification[] = "SYSTEM_GPS_DID_UPDATE";
    static constexpr char kLocationDidUpdateNotification[] = "locationDidUpdate";
    static constexpr char kInterpolatedCourseDidChangeNotification[] = "INTERPOLATED_COURSE_DID_CHANGE";
    static constexpr char kVerticalSpeedDidChangeNotification[] = "VERTICAL_SPEED_DID_CHANGE";
    static constexpr char kLocationSection[] = "Location";
    static constexpr char kAttitudeSection[] = "Attitude";
    static constexpr char kPressureSection[] = "Pressure";
    static constexpr char kReplayClassName[] = "InputAdapterFlightReplay";
    // Seconds without movement in the background before the application ends.
    static constexpr double kBackgroundTimeout = 600;

    using SourceList = std::vector<Ref<InputAdapterAbstract>>;

    // The process's manager, created on first use (on the main thread).
    static SensorsManager* sharedManager();

    // Main thread. Starts itself one second later (startSensorsManager).
    SensorsManager();
    // Stops its thread, its timers and the sources it started.
    ~SensorsManager() override;

    // Loads the layout (starting the sources that are on), then starts the
    // sensors thread and the two main-thread timers.
    void startSensorsManager();
    void setBackground();
    void setActive();
    bool timeoutEnabled() const noexcept { return timeoutEnabled_; }
    // Re-reads the units and the settings the manager follows.
    void updateUnits();
    // The background no-movement check; runs again by itself 60 s later.
    void checkTimeout();

    // Sources.
    static std::vector<std::string> sections();
    // Empty for an unknown name.
    SourceList modulesForSection(const std::string& name) const;
    SourceList locationSources() const { return modulesForSection(kLocationSection); }
    SourceList attitudeSources() const { return modulesForSection(kAttitudeSection); }
    SourceList pressureSources() const { return modulesForSection(kPressureSection); }
    // A source that starts asks for this: it hands over its values at once.
    void registerSource(InputAdapterAbstract* adapter);
    void unregisterSource(InputAdapterAbstract* adapter);
    void loadSourcesLayout();
    void storeSourcesLayout();
    // The default lists. The attitude module stands in all three, off, just
    // before the device GPS: the user switches it on from its screen, and
    // without a fix of its own it leaves the position to the device.
    static Ref<NSArray> defaultLocations();
    static Ref<NSArray> defaultAttitude();
    static Ref<NSArray> defaultPressure();
    // Appends the class's default entry when the class exists and has a
    // shared adapter; a simulator's entry is always off.
    static void addDefaultsForModule(const std::string& className, NSMutableArray* array);
    // The stored entries merged with the defaults: non-standard stored
    // entries first, then the defaults in their order, each taking the
    // stored entry of its class when there is one. A class stands once: a
    // default whose class came first as a non-standard entry is left out.
    static Ref<NSArray> matchSources(const NSArray* stored, const NSArray* defaults);

    Ref<InputAdapterAbstract> replaySource() const { return replaySource_; }
    bool isReplay() const;
    // The source whose values stand now: the playing replay, else the first
    // connected source of the list that delivers that kind; nil for none.
    Ref<InputAdapterAbstract> getLocationSource() const;
    Ref<InputAdapterAbstract> getAttitudeSource() const;
    Ref<InputAdapterAbstract> getPressureSource() const;

    // The fused state: a consistent copy, and one whole change under the lock.
    SensorsState state() const;
    // What the screens read on "locationDidUpdate" (main thread): the state
    // now, as one typed copy, with the source whose position stands.
    SensorsSnapshot snapshot() const;
    void updateState(const std::function<void(SensorsState&)>& change);

    // The state as the bridge sends it (SensorsStateExchange), and a
    // received one written into this manager: the decoded dictionary, or null
    // (nothing written) for a text that is refused.
    std::string sensorsToJSON() const;
    BaseRef<BaseDictionary> JSONToSensors(const void* bytes, std::size_t length);
    // The bridge server, present while the setting "enableGPSBridge" is on.
    SensorsBridgeServer* bridgeServer() const noexcept { return bridgeServer_.get(); }
    // This device's bridge server peer identifier; empty while it runs none.
    std::string getCurrentServerPeerID() const;

    // Derived setters.
    void setVerticalSpeed(double metresPerSecond);
    void setTrueHeading(double degrees);
    void setMagneticHeading(double degrees);
    void setRawPressureAltitude(double metres);
    double pressureOffsethPa() const;
    void setPressureOffsethPa(double hPa);
    double getAltimeterSettingHPA() const;

    // Readers (main thread).
    bool getLatitude(double& latitude, double& longitude, double& accuracy) const;
    bool getLatitude(double& latitude, double& longitude, double& timestamp, double& horizontalAccuracy,
                     double& verticalAccuracy) const;
    bool isLocationValid() const;
    bool isAttitudeValid() const;
    bool isPressureValid() const;
    bool isRateOfClimbValid() const;
    bool isHeadingValid() const;
    bool isMagneticVariationKnown() const;
    double horizontalAccuracy() const;
    double verticalAccuracy() const;
    double slip() const;
    double magneticVariation() const;
    double course() const;
    double magneticCourse() const;
    double visualCourse() const { return lastCourse(); }
    double lastCourse() const;
    double lastSpeed() const;
    double lastVertSpeed() const;
    double lastAltitude() const;
    double groundspeed() const;
    double speed() const;
    double getSpeed(bool& isAirspeed) const;
    double groundElevation() const;
    double altitude() const;
    bool getAltitude(double& accuracy, double& altitude, bool& isFromPressure);
    bool getAirpressure(double& altitude) const;
    double verticalSpeed() const;
    double getTrueHeading() const;
    double getMagneticHeading() const;
    bool getPitch(double& pitch, double& roll, double& yaw) const;
    bool accuracyValidForNav() const;
    bool accuracyValidForSpeedAndCourse() const;
    bool courseIsValid() const;
    Ref<UIImage> accuracySymbol();
    int accuracyValue() const;

    // Units.
    double speedFactor() const;
    double heightFactor() const;
    double distanceFactor() const;
    double pressureFactor() const;
    std::string speedUnit() const;
    std::string heightUnit() const;
    std::string distanceUnit() const;
    std::string pressureUnit() const;
    int coordinateMode() const;
    bool useAlternateCourseAndSpeed() const;

    // Alternate course and speed, from the track of positions.
    void computeAlternateCourseAndSpeed();
    // Dictionaries with "latitude", "longitude" and "timestamp" numbers.
    void loadSamplesInAlternateCourseAndSpeedFilter(const NSArray* samples);
    void clearAlternateCourseAndSpeedFilter();
    void resetSpeedAndCourse();

    Ref<FlightRecording> flightRecorder() const;
    void setFlightRecorder(Ref<FlightRecording> recorder);

    // Sensors thread: the three walks.
    void refreshLocationSources();
    void refreshAttitudeSources();
    void refreshPressureSources();
    // Main thread: publication (1.25 s) and the display tick (0.04 s).
    void refreshLocation();
    void interpolateCourse();

    // Geodesy and display texts in the user's units, from the published position.
    double distanceToLat(double latitude, double longitude) const;
    float angleToLat(double latitude, double longitude) const;
    float magneticAngleToLat(double latitude, double longitude) const;
    std::string formattedCoordinates(double value, bool isLongitude) const;
    std::string formattedDistance(double metres) const;
    std::string formattedAltitude(double metres) const;
    std::string formattedSpeed(double metresPerSecond) const;
    std::string formattedVerticalSpeed(double metresPerSecond) const;
    std::string formattedPressure(double hPa) const;

private:
    struct Units {
        double speedFactor = 1, heightFactor = 1, distanceFactor = 1, pressureFactor = 1;
        std::string speedUnit, heightUnit, distanceUnit, pressureUnit;
        int coordinateMode = 0;
        bool useAlternateCourseAndSpeed = false;
    };
    enum Section { location, attitude, pressure, sectionCount };

    using SharedList = std::shared_ptr<const SourceList>;
    SharedList list(Section section) const;
    void setList(Section section, SharedList list);
    static int sectionIndex(const std::string& name);
    // Drops the sources the device cannot run, once a walk is over.
    void removeIncompatible(Section section, const SharedList& walked);
    // Walks an attitude or pressure list; true when a source was connected.
    bool walkToFirstConnected(const SourceList& sources);
    // With stateMutex_ held.
    void computeAlternateLocked();
    bool replayConnected() const;
    Ref<InputAdapterAbstract> firstDelivering(Section section, bool (InputAdapterAbstract::*valid)() const) const;
    void runSensorsThread();
    // Units, the bridge session and the recorder from the settings.
    void readSettings();
    void refreshAccuracy();
    Units units() const;
    void postPlatformNotification(const char* name, Ref<NSObject> object, Ref<NSDictionary> userInfo);

    mutable std::mutex stateMutex_;
    SensorsState state_;
    Units units_;
    CourseSpeedComputer* courseSpeedComputer_;
    Ref<FlightRecording> flightRecorder_;

    mutable std::mutex listsMutex_;
    SharedList lists_[sectionCount];
    Ref<InputAdapterAbstract> replaySource_;

    // Main thread only.
    int accuracyValue_ = -1;
    Ref<UIImage> accSymbol_;
    Ref<SensorsBridgeServer> bridgeServer_;
    std::atomic<bool> timeoutEnabled_ {false};
    double lastSpeedTimeout_ = 0;
    Ref<NSTimer> startTimer_, interfaceLocationHeartBeatTimer_, interpolatedCourseHeartBeatTimer_, timeoutTimer_;

    Ref<NSOperationQueue> sensorsQueue_;
    std::mutex threadMutex_;
    Ref<NSRunLoop> sensorsRunLoop_;
    bool stopping_ = false;
};
