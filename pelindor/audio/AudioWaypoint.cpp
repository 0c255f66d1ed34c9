#include "pelindor/audio/AudioWaypoint.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/audio/BaseAudioPlayer.h"
#include "pelindor/audio/PeripheralArea.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/storage/StoragePaths.h"

namespace {

BaseString kPositionNotification("SYSTEM_GPS_DID_UPDATE"_lit);
BaseString kTargetNotification("TARGET_WAYPOINT_SET"_lit);
const char* const kSectorNames[] = {"L4", "L3", "L2", "L1", "C0", "R1", "R2", "R3", "R4"};

}  // namespace

AudioWaypoint::AudioWaypoint() : BaseThread(false) { initCustomSounds(); }

AudioWaypoint::~AudioWaypoint()
{
    setWaypointEnabled(false);
    for (PeripheralArea* area : customAreas_)
        BaseObject::release(area);
    BaseObject::release(currentArea_);
}

const char* AudioWaypoint::className() const { return "AudioWaypoint"; }

std::vector<std::string> AudioWaypoint::sectorSamples()
{
    std::vector<std::string> names;
    for (const char* side : {"Approach", "Recede"})
        for (const char* sector : kSectorNames)
            names.push_back(std::string(side) + sector + ".wav");
    return names;
}

void AudioWaypoint::initCustomSounds()
{
    BaseAutoreleasePool pool;
    BaseString* documents = StoragePaths::userDocumentsPath();
    if (!documents)
        return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(documents->cString(), error)) {
        if (!entry.is_regular_file(error))
            continue;
        if (PeripheralArea* area = PeripheralArea::areaForFileName(entry.path().filename().string()))
            customAreas_.push_back(area);
    }
    std::stable_sort(customAreas_.begin(), customAreas_.end(),
                     [](const PeripheralArea* a, const PeripheralArea* b) { return a->value() < b->value(); });
}

std::vector<int> AudioWaypoint::customAreaValues()
{
    std::lock_guard hold(stateMutex_);
    std::vector<int> values;
    for (const PeripheralArea* area : customAreas_)
        values.push_back(area->value());
    return values;
}

void AudioWaypoint::setWaypointEnabled(bool on)
{
    std::lock_guard hold(enableMutex_);
    if (on == enabled_)
        return;
    BaseAutoreleasePool pool;
    BaseAudioPlayer* player = BaseAudioPlayer::sharedPlayer();
    NotificationCenter* centre = NotificationCenter::defaultCenter();
    std::vector<std::string> custom;
    {
        std::lock_guard state(stateMutex_);
        for (const PeripheralArea* area : customAreas_)
            custom.push_back(area->fileName());
    }
    if (on) {
        for (const std::string& sample : sectorSamples())
            player->loadSoundFromResources(sample);
        for (const std::string& sample : custom)
            player->loadSoundFromDocuments(sample);
        // The first cue comes at the first opportunity.
        sinceLastSound_ = 1000000;
        centre->addObserver(this, &kPositionNotification);
        centre->addObserver(this, &kTargetNotification);
        enabled_ = true;
        start();
        return;
    }
    centre->removeObserver(this, &kPositionNotification);
    centre->removeObserver(this, &kTargetNotification);
    enabled_ = false;
    stop();
    player->stopChannel(kChannel);
    for (const std::string& sample : sectorSamples())
        player->unloadSound(sample);
    for (const std::string& sample : custom)
        player->unloadSound(sample);
}

void AudioWaypoint::setWaypointGain(float gain, bool preview)
{
    BaseAudioPlayer* player = BaseAudioPlayer::sharedPlayer();
    player->setGain(gain, kChannel);
    if (preview)
        player->playSoundIfIdle(kPreviewSample, kChannel);
}

BaseObject* AudioWaypoint::handleRequest(BaseString* name, BaseObject* data, BaseObject*)
{
    BaseAutoreleasePool pool;
    if (BaseObject::areEqual(name, &kTargetNotification))
        updateTarget(data);
    else if (BaseObject::areEqual(name, &kPositionNotification))
        updatePosition(data);
    return nullptr;
}

void AudioWaypoint::updateTarget(BaseObject* data)
{
    auto* record = dynamic_cast<BaseDictionary*>(data);
    std::lock_guard hold(stateMutex_);
    hasTarget_ = record != nullptr;
    if (!record)
        return;
    targetLatitude_ = record->doubleForCStringKey("waypoint_latitude", 0);
    targetLongitude_ = record->doubleForCStringKey("waypoint_longitude", 0);
}

void AudioWaypoint::updatePosition(BaseObject* data)
{
    auto* fix = dynamic_cast<BaseDictionary*>(data);
    const double latitude = BaseDictionary::doubleForCStringKey(fix, "latitude", 0);
    const double longitude = BaseDictionary::doubleForCStringKey(fix, "longitude", 0);
    const double groundSpeed = BaseDictionary::doubleForCStringKey(fix, "ground_speed", 0);
    const double trueCourse = BaseDictionary::doubleForCStringKey(fix, "true_course", 0);
    std::string bandSample;
    {
        std::lock_guard hold(stateMutex_);
        if (!hasTarget_)
            return;
        distance_ = GeoUtilities::distanceBetween(latitude, longitude, targetLatitude_, targetLongitude_);
        const double bearing = GeoUtilities::bearingBetween(latitude, longitude, targetLatitude_, targetLongitude_);
        relativeBearing_ = std::fmod(bearing + 360 - trueCourse, 360);
        timeToGo_ = distance_ / std::max(groundSpeed, 1.0);
        const auto metres = static_cast<long long>(distance_);
        PeripheralArea* band = nullptr;
        for (PeripheralArea* area : customAreas_) {
            if (area->value() >= metres) {
                band = area;
                break;
            }
        }
        if (band != currentArea_) {
            BaseObject::setRetained(currentArea_, band);
            if (band && distance_ <= previousDistance_)
                bandSample = band->fileName();
        }
        near_ = distance_ < nearDistance_;
        previousDistance_ = distance_;
    }
    if (!bandSample.empty())
        BaseAudioPlayer::sharedPlayer()->playSound(bandSample, kChannel, false);
}

std::string AudioWaypoint::sectorSampleForBearing(double relativeBearing)
{
    const bool ahead = relativeBearing < 90 || relativeBearing > 270;
    const float sine = std::sin(static_cast<float>(relativeBearing * M_PI / 180));
    int sector = sine > 0 ? static_cast<int>(std::ceil(5 * sine)) : static_cast<int>(std::floor(5 * sine));
    sector = std::clamp(sector, -4, 4) + 4;
    return std::string(ahead ? "Approach" : "Recede") + kSectorNames[sector] + ".wav";
}

void AudioWaypoint::cueTick()
{
    sinceLastSound_ = sinceLastSound_ + kTickSeconds;
    const double minutes = timeToGo_ / 60;
    imminent_ = minutes < imminentMinutes_;
    if (sinceLastSound_ <= minutes)
        return;
    sinceLastSound_ = 0;
    if (imminent_ || near_)
        return;
    BaseAudioPlayer::sharedPlayer()->playSound(sectorSampleForBearing(relativeBearing_), kChannel, false);
}

void AudioWaypoint::run()
{
    PlatformClock& clock = PlatformClock::current();
    std::unique_lock lock(waitMutex_);
    while (isRunning()) {
        const double deadline = clock.monotonicSeconds() + kTickSeconds;
        while (isRunning() && clock.monotonicSeconds() < deadline)
            clock.waitUntil(wake_, lock, deadline);
        if (!isRunning())
            break;
        lock.unlock();
        {
            BaseAutoreleasePool pool;
            cueTick();
        }
        lock.lock();
    }
}

void AudioWaypoint::willStop()
{
    std::lock_guard hold(waitMutex_);
    wake_.notify_all();
}
