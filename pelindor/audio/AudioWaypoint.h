#pragma once

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "qlx/core/BaseObject.h"
#include "qlx/thread/BaseThread.h"

class PeripheralArea;

// Guides the pilot by ear towards the map's target waypoint: every m seconds
// at m minutes to go, a sample tells the target's side (nine sectors) and
// whether it lies ahead ("Approach") or behind ("Recede"); silent within
// 500 m and in the last minute. The user's "OVH_<metres>" samples of the
// documents folder announce the distance bands entered while approaching.
// Positions and targets come as notifications of the base library's centre;
// the cues come from the object's own thread, every 0.1 s of the platform
// clock.
class AudioWaypoint : public BaseObject, public BaseThread {
public:
    static constexpr const char* kChannel = "AUDIO_WAYPOINT_CHANNEL";
    static constexpr const char* kPreviewSample = "ApproachC0.wav";
    static constexpr double kTickSeconds = 0.1;

    // Reads the custom band samples of the documents folder.
    AudioWaypoint();
    ~AudioWaypoint() override;

    const char* className() const override;
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;

    void setWaypointEnabled(bool on);
    // With `preview`, "ApproachC0.wav" when the channel is idle.
    void setWaypointGain(float gain, bool preview);

    // The sector sample for a bearing relative to the track (degrees).
    static std::string sectorSampleForBearing(double relativeBearing);
    // The custom band values, ascending.
    std::vector<int> customAreaValues();

protected:
    void run() override;
    void willStop() override;

private:
    static std::vector<std::string> sectorSamples();
    void initCustomSounds();
    void updateTarget(BaseObject* data);
    void updatePosition(BaseObject* data);
    // One step of the cue thread.
    void cueTick();

    std::recursive_mutex enableMutex_;
    bool enabled_ = false;

    // Target, bands and distances: written on the posting thread.
    std::mutex stateMutex_;
    double targetLatitude_ = 0;
    double targetLongitude_ = 0;
    bool hasTarget_ = false;
    double distance_ = 0;
    double previousDistance_ = std::numeric_limits<double>::infinity();
    std::vector<PeripheralArea*> customAreas_;
    PeripheralArea* currentArea_ = nullptr;

    // Read by the cue thread.
    std::atomic<double> relativeBearing_ {0};
    std::atomic<double> timeToGo_ {0};
    std::atomic<bool> near_ {false};
    std::atomic<bool> imminent_ {false};
    std::atomic<double> sinceLastSound_ {0};
    const double nearDistance_ = 500;
    const double imminentMinutes_ = 1.0;

    std::mutex waitMutex_;
    std::condition_variable wake_;
};
