#pragma once

#include <atomic>

#include "app/sensors/InputAdapterAbstract.h"
#include "app/sensors/InputAdapterClass.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"

// A recorded flight played back as if it were flown again: the samples of
// one flight (dictionaries with "timestamp", "latitude", "longitude",
// "altitude", "horizontalAccuracy" and "verticalAccuracy", numbers or their
// texts) are published one by one at their recorded pace divided by the
// speed factor. While it is connected the sensors manager takes its position
// ahead of every other source, so a replay is refused, and a running one
// ended, while a flight is in progress (a block-off date is set): it never
// replaces the real position in the air.
//
// Stepping runs on the main thread (delayed steps on the main run loop);
// updateManager runs on the sensors thread and reads the current sample
// under the adapter's lock.
class InputAdapterFlightReplay : public InputAdapterAbstract {
public:
    // Posted on the platform centre when the replay is ended through its
    // bar (ReplayToolbar); the map then takes the bar and the drawn flight
    // path off.
    static constexpr char kReplayDidCloseNotification[] = "ReplayDidClose";
    // Posted on the platform centre when a replay has started; the map then
    // switches its player button on.
    static constexpr char kReplayDidStartNotification[] = "ReplayDidStart";

    static const InputAdapterClass& adapterClassObject();
    static Ref<InputAdapterFlightReplay> sharedAdapter();

    InputAdapterFlightReplay();
    ~InputAdapterFlightReplay() override;

    // Main thread. False, changing nothing, without samples or while a
    // flight is in progress; otherwise takes the samples, plays them and
    // posts kReplayDidStartNotification.
    [[nodiscard]] bool startReplayWithFlight(Ref<NSArray> samples, Ref<NSString> flightID);
    // Plays from the next sample; nothing without samples or during a flight.
    void start();
    void pause();
    // Moves to the sample at `fraction` of the flight (above 1 is ignored)
    // and plays from there, course and speed primed by the samples before it.
    void seekToPosition(double fraction);
    // Back to stopped, without samples.
    void stopReplay();

    // Seconds from the first sample to the one played last.
    double elapsedTime() const;
    // The share of the samples played, 0 to 1.
    double progression() const;
    bool isPlaying() const noexcept { return isPlaying_; }
    unsigned currentSample() const noexcept { return currentSample_; }
    NSString* flightID() const noexcept { return flightID_.get(); }
    Ref<NSDictionary> currentSampleDictionary() const;
    float flightReplaySpeedFactor() const noexcept { return flightReplaySpeedFactor_; }
    void setFlightReplaySpeedFactor(float factor) noexcept { flightReplaySpeedFactor_ = factor; }

    // A sample's value as a number: NSNumber or text; NaN when missing.
    static double sampleValue(const NSDictionary* sample, const char* key);

    [[nodiscard]] bool updateManager(SensorsManager* manager) override;

    // A flight in progress (the current flight has a block-off date): no
    // replay may start.
    static bool flightInProgress();

private:
    void play(bool resetCourse);
    void step();
    // True, after ending the replay, while a flight is in progress.
    bool endDuringFlight();
    void cancelStep();
    std::size_t sampleCount() const;

    // Main thread.
    Ref<NSArray> samples_;
    Ref<NSString> flightID_;
    Ref<NSTimer> stepTimer_;
    std::atomic<unsigned> currentSample_ {0};
    std::atomic<double> currentTimestamp_ {0};
    double startOfFlightTimeStamp_ = 0;
    std::atomic<bool> isPlaying_ {false};
    std::atomic<float> flightReplaySpeedFactor_ {1.0f};
    // Under lock.
    Ref<NSDictionary> currentSampleDictionary_;
};
