#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Ref.h"
#include "platform/location/LocationFeed.h"
#include "platform/location/LocationTrack.h"

// Where the location service takes its fixes from. Tests set it with
// setCurrent; otherwise it comes from the environment, once:
//     PELINDOR_LOCATION_SOURCE   nmea:<file>, nmea-tcp:<host>:<port>, gpx:<file> or csv:<file>
//     PELINDOR_SENSOR_TIME_FACTOR how many times faster than recorded a file plays (1)
// Without either the service has no source and gives no fix, as a device
// indoors.
class LocationSource {
public:
    enum class Kind { none, nmeaLog, nmeaStream, gpx, csv, track };

    static LocationSource none() { return {}; }
    static LocationSource file(Kind kind, std::string path, double timeFactor = 1);
    static LocationSource nmeaStream(std::string host, int port);
    static LocationSource track(LocationTrack track, double timeFactor = 1);
    // The text form of PELINDOR_LOCATION_SOURCE; none when it does not read.
    static std::optional<LocationSource> parse(std::string_view text, double timeFactor = 1);

    static LocationSource current();
    static void setCurrent(LocationSource source);

    Kind kind() const noexcept { return kind_; }
    const std::string& path() const noexcept { return path_; }
    double timeFactor() const noexcept { return timeFactor_; }

    // A feed of this source (nil for none). A file is read now; what it
    // passes over is reported, and one that cannot be read gives a feed that
    // fails at once.
    Ref<LocationFeed> makeFeed() const;

private:
    Kind kind_ = Kind::none;
    std::string path_;  // the file, or the stream's host
    int port_ = 0;
    double timeFactor_ = 1;
    std::shared_ptr<const LocationTrack> track_;
};
