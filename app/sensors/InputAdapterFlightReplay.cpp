#include "app/sensors/InputAdapterFlightReplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/sensors/FlightRecorderTimes.h"
#include "app/sensors/SensorsManager.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

constexpr std::string_view kLogArea = "app.sensors";
// The wait before the second sample: the first has no time to measure from.
constexpr double kFirstStepDelay = 1.0;
// Added to every wait, whatever the speed.
constexpr double kStepMargin = 0.1;
constexpr double kLongDelta = 3.0;
// At or above this horizontal accuracy a sample is no position.
constexpr double kInvalidAccuracy = 6000;
// Samples before a seek position that prime the course and speed filter.
constexpr std::size_t kPrimingSamples = 5;

class FlightReplayClass : public InputAdapterClass {
public:
    std::string name() const override { return SensorsManager::kReplayClassName; }
    std::string make() const override { return "Internal"; }
    std::string model() const override { return "Flight replay"; }
    std::string description() const override { return "Replay recorded flights."; }
    std::string shortID() const override { return "Replay"; }
    bool defaultOn() const override { return false; }
    Ref<InputAdapterAbstract> sharedAdapter() const override { return InputAdapterFlightReplay::sharedAdapter(); }
};

NSDictionary* sampleAt(const NSArray* samples, std::size_t index)
{
    return dynamic_cast<NSDictionary*>(samples->objectAtIndex(index).get());
}

}  // namespace

const InputAdapterClass& InputAdapterFlightReplay::adapterClassObject()
{
    // Never destroyed: the sensors thread may ask it until the process ends.
    static const FlightReplayClass* const adapterClass = new FlightReplayClass();
    return *adapterClass;
}

Ref<InputAdapterFlightReplay> InputAdapterFlightReplay::sharedAdapter()
{
    static InputAdapterFlightReplay* const shared = [] {
        auto* adapter = new InputAdapterFlightReplay();
        adapter->retain();
        return adapter;
    }();
    return shared;
}

InputAdapterFlightReplay::InputAdapterFlightReplay() : InputAdapterAbstract(adapterClassObject()) {}

InputAdapterFlightReplay::~InputAdapterFlightReplay()
{
    cancelStep();
}

double InputAdapterFlightReplay::sampleValue(const NSDictionary* sample, const char* key)
{
    if (!sample)
        return NAN;
    Ref<NSObject> value = sample->objectForKey(NSString::stringWithUTF8String(key).get());
    if (auto* number = dynamic_cast<NSNumber*>(value.get()))
        return number->doubleValue();
    if (auto* text = dynamic_cast<NSString*>(value.get())) {
        const std::string digits = text->text();
        char* end = nullptr;
        const double parsed = std::strtod(digits.c_str(), &end);
        return end != digits.c_str() ? parsed : NAN;
    }
    return NAN;
}

bool InputAdapterFlightReplay::flightInProgress()
{
    return static_cast<bool>(FlightRecorderTimes::currentFlight().blockOffDate());
}

std::size_t InputAdapterFlightReplay::sampleCount() const
{
    return samples_ ? samples_->count() : 0;
}

bool InputAdapterFlightReplay::startReplayWithFlight(Ref<NSArray> samples, Ref<NSString> flightID)
{
    if (!samples || samples->count() == 0)
        return false;
    if (flightInProgress()) {
        Diagnostics::report(Diagnostics::Level::warning, kLogArea,
                            "A recorded flight cannot be replayed while a flight is in progress");
        return false;
    }
    startOfFlightTimeStamp_ = sampleValue(sampleAt(samples.get(), 0), "timestamp");
    manager()->clearAlternateCourseAndSpeedFilter();
    samples_ = std::move(samples);
    flightID_ = std::move(flightID);
    currentSample_ = 0;
    currentTimestamp_ = 0;
    setStatus(kStatusConnected);
    start();
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(kReplayDidStartNotification), nullptr, nullptr);
    return true;
}

bool InputAdapterFlightReplay::endDuringFlight()
{
    if (!flightInProgress())
        return false;
    Diagnostics::report(Diagnostics::Level::warning, kLogArea,
                        "A flight is in progress: the replay ends so the real position stands");
    stopReplay();
    return true;
}

void InputAdapterFlightReplay::start()
{
    play(true);
}

void InputAdapterFlightReplay::play(bool resetCourse)
{
    if (sampleCount() == 0 || endDuringFlight())
        return;
    if (resetCourse)
        manager()->resetSpeedAndCourse();
    isPlaying_ = true;
    cancelStep();
    step();
}

void InputAdapterFlightReplay::pause()
{
    isPlaying_ = false;
    cancelStep();
}

void InputAdapterFlightReplay::cancelStep()
{
    if (stepTimer_) {
        stepTimer_->invalidate();
        stepTimer_.reset();
    }
}

void InputAdapterFlightReplay::step()
{
    stepTimer_.reset();
    if (endDuringFlight())
        return;
    const std::size_t count = sampleCount();
    if (currentSample_ >= count) {
        Diagnostics::report(Diagnostics::Level::debug, kLogArea, "Seems we reached the end of our flight");
        isPlaying_ = false;
        return;
    }
    const unsigned index = currentSample_;
    Ref<NSDictionary> sample(sampleAt(samples_.get(), index));
    {
        std::lock_guard guard(lock);
        currentSampleDictionary_ = sample;
    }
    currentSample_ = index + 1;
    const double t = sampleValue(sample.get(), "timestamp");
    Diagnostics::reportFormat(Diagnostics::Level::debug, kLogArea, "Stepped to sample %i (%f)", index, t);

    const double previous = currentTimestamp_;
    const double delta = previous == 0 ? kFirstStepDelay : t - previous;
    if (delta < 0 || std::isnan(delta)) {
        // Time runs backwards here: the replay halts on this sample until played again.
        setDirty(true);
        return;
    }
    if (delta > kLongDelta)
        Diagnostics::reportFormat(Diagnostics::Level::debug, kLogArea, "Delta to sample %i (%f)", index, delta);
    const double wait = delta / flightReplaySpeedFactor_ + kStepMargin;
    stepTimer_ = NSTimer::timerWithTimeInterval(wait, false, [this](NSTimer*) { step(); });
    NSRunLoop::mainRunLoop()->addTimer(stepTimer_);
    currentTimestamp_ = t;
    setDirty(true);
}

void InputAdapterFlightReplay::seekToPosition(double fraction)
{
    const std::size_t count = sampleCount();
    if (fraction > 1 || count == 0)
        return;
    cancelStep();
    const double position = std::floor(std::max(0.0, fraction) * static_cast<double>(count - 1));
    const std::size_t index = std::min(static_cast<std::size_t>(position), count - 1);
    currentSample_ = static_cast<unsigned>(index);
    currentTimestamp_ = sampleValue(sampleAt(samples_.get(), index), "timestamp");
    const std::size_t first = index > kPrimingSamples ? index - kPrimingSamples : 0;
    // As numbers: recorded samples may hold their values as texts.
    Ref<NSMutableArray> priming = NSMutableArray::arrayWithCapacity(index - first);
    for (std::size_t i = first; i < index; ++i) {
        const NSDictionary* sample = sampleAt(samples_.get(), i);
        Ref<NSMutableDictionary> numbers = NSMutableDictionary::dictionaryWithCapacity(3);
        for (const char* key : {"latitude", "longitude", "timestamp"})
            numbers->setObject(NSNumber::numberWithDouble(sampleValue(sample, key)),
                               NSString::stringWithUTF8String(key));
        priming->addObject(numbers);
    }
    manager()->loadSamplesInAlternateCourseAndSpeedFilter(priming.get());
    // Not start: resetting course and speed would empty the filter just primed.
    play(false);
}

void InputAdapterFlightReplay::stopReplay()
{
    cancelStep();
    isPlaying_ = false;
    currentSample_ = 0;
    currentTimestamp_ = 0;
    samples_.reset();
    flightID_.reset();
    {
        std::lock_guard guard(lock);
        currentSampleDictionary_.reset();
    }
    SensorsManager* sensors = manager();
    sensors->clearAlternateCourseAndSpeedFilter();
    sensors->resetSpeedAndCourse();
    stopAdapter();
}

double InputAdapterFlightReplay::elapsedTime() const
{
    return currentTimestamp_ == 0 ? 0 : currentTimestamp_ - startOfFlightTimeStamp_;
}

double InputAdapterFlightReplay::progression() const
{
    const std::size_t count = sampleCount();
    return count == 0 ? 0 : static_cast<double>(currentSample_) / static_cast<double>(count);
}

Ref<NSDictionary> InputAdapterFlightReplay::currentSampleDictionary() const
{
    std::lock_guard guard(const_cast<std::mutex&>(lock));
    return currentSampleDictionary_;
}

bool InputAdapterFlightReplay::updateManager(SensorsManager* manager)
{
    if (!dirty())
        return false;
    Ref<NSDictionary> sample = currentSampleDictionary();
    if (sample) {
        const double horizontalAccuracy = sampleValue(sample.get(), "horizontalAccuracy");
        manager->updateState([&](SensorsState& s) {
            s.altitude = sampleValue(sample.get(), "altitude");
            s.longitude = sampleValue(sample.get(), "longitude");
            s.latitude = sampleValue(sample.get(), "latitude");
            s.verticalAccuracy = sampleValue(sample.get(), "verticalAccuracy");
            s.horizontalAccuracy = horizontalAccuracy;
            s.GPSTimestamp = sampleValue(sample.get(), "timestamp");
            s.isLocationValid = horizontalAccuracy < kInvalidAccuracy;
        });
        setLocationValid(true);
    }
    setDirty(false);
    return true;
}
