/*
 * Describes where fixes come from and builds the matching feed. The factories fill in a
 * LocationSource, parse makes one from text, and current keeps one for the whole process, read
 * from the environment on first use unless setCurrent came earlier. makeFeed then turns the
 * description into a feed: streams and ready tracks are passed on directly, while files are read
 * whole, given to the reader for their kind and wrapped in a TrackLocationFeed. The shared source
 * is touched only under currentLock.
 */
#include "platform/location/LocationSource.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/location/CLError.h"
#include "platform/location/CSVTrackReader.h"
#include "platform/location/GPXTrackReader.h"
#include "platform/location/NMEASentenceReader.h"
#include "platform/location/NMEAStreamLocationFeed.h"
#include "platform/location/TrackLocationFeed.h"

namespace {

constexpr std::string_view kArea = "platform.location";
// Problems of one file listed one by one; the rest are only counted.
constexpr std::size_t kProblemsListed = 10;

std::mutex currentLock;
// Empty means the environment has not been consulted yet, which differs from holding a source of
// kind none.
std::optional<LocationSource> currentSource;

double timeFactorFromEnvironment()
{
    const char* text = std::getenv("PELINDOR_SENSOR_TIME_FACTOR");
    // Text that is not a number makes strtod return 0, so it ends up as factor 1, like zero and
    // negative values.
    const double factor = text ? std::strtod(text, nullptr) : 1;
    return factor > 0 ? factor : 1;
}

}  // namespace

// Expects nmeaLog, gpx or csv as kind; makeFeed uses path_ only for those and for a stream's host.
LocationSource LocationSource::file(Kind kind, std::string path, double timeFactor)
{
    LocationSource source;
    source.kind_ = kind;
    source.path_ = std::move(path);
    source.timeFactor_ = timeFactor > 0 ? timeFactor : 1;
    return source;
}

LocationSource LocationSource::nmeaStream(std::string host, int port)
{
    LocationSource source;
    source.kind_ = Kind::nmeaStream;
    source.path_ = std::move(host);
    source.port_ = port;
    return source;
}

LocationSource LocationSource::track(LocationTrack track, double timeFactor)
{
    LocationSource source;
    source.kind_ = Kind::track;
    // Held as shared and const, so copies of the source and the feeds made from it use one track
    // without copying its fixes.
    source.track_ = std::make_shared<const LocationTrack>(std::move(track));
    source.timeFactor_ = timeFactor > 0 ? timeFactor : 1;
    return source;
}

std::optional<LocationSource> LocationSource::parse(std::string_view text, double timeFactor)
{
    // Only the first colon separates the scheme, so "csv:/a:b.csv" keeps the path "/a:b.csv". An
    // empty remainder is refused.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon + 1 == text.size())
        return std::nullopt;
    const std::string_view scheme = text.substr(0, colon), rest = text.substr(colon + 1);
    if (scheme == "nmea")
        return file(Kind::nmeaLog, std::string(rest), timeFactor);
    if (scheme == "gpx")
        return file(Kind::gpx, std::string(rest), timeFactor);
    if (scheme == "csv")
        return file(Kind::csv, std::string(rest), timeFactor);
    if (scheme == "nmea-tcp") {
        // The last colon marks the port, which lets the host contain colons: "::1:10110" splits
        // into "::1" and 10110. The time factor is not used for a stream, which arrives at its own
        // pace.
        const std::size_t portColon = rest.rfind(':');
        if (portColon == std::string_view::npos || portColon == 0)
            return std::nullopt;
        const std::string port(rest.substr(portColon + 1));
        char* end = nullptr;
        const long number = std::strtol(port.c_str(), &end, 10);
        // The end check refuses trailing characters such as "80x". A number too large for long is
        // clamped by strtol and fails the upper bound.
        if (port.empty() || *end != '\0' || number < 1 || number > 65535)
            return std::nullopt;
        return nmeaStream(std::string(rest.substr(0, portColon)), static_cast<int>(number));
    }
    return std::nullopt;
}

LocationSource LocationSource::current()
{
    std::lock_guard<std::mutex> hold(currentLock);
    if (!currentSource) {
        const char* text = std::getenv("PELINDOR_LOCATION_SOURCE");
        // Set before parsing, so text that does not parse leaves a source of none and is reported
        // once, not on each call.
        currentSource = none();
        if (text && *text) {
            if (auto parsed = parse(text, timeFactorFromEnvironment()))
                currentSource = std::move(*parsed);
            else
                Diagnostics::report(Diagnostics::Level::error, kArea,
                                    std::string("PELINDOR_LOCATION_SOURCE does not name a source: ") + text);
        }
    }
    // Returns a copy made while the lock is still held, so a later setCurrent does not alter what
    // the caller has.
    return *currentSource;
}

void LocationSource::setCurrent(LocationSource source)
{
    std::lock_guard<std::mutex> hold(currentLock);
    currentSource = std::move(source);
}

Ref<LocationFeed> LocationSource::makeFeed() const
{
    switch (kind_) {
    case Kind::none: return nullptr;
    case Kind::nmeaStream: return makeRef<NMEAStreamLocationFeed>(path_, port_);
    case Kind::track: return makeRef<TrackLocationFeed>(track_, timeFactor_);
    default: break;
    }
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that did not open leaves in failed. An empty file marks only the output stream as
    // failed, so it goes on to its reader as empty text.
    if (!in) {
        const std::string message = "The track " + path_ + " cannot be read";
        Diagnostics::report(Diagnostics::Level::error, kArea, message);
        // The feed gets an empty track together with the error, so the failure reaches the client
        // through the feed and not as a null result.
        return makeRef<TrackLocationFeed>(std::make_shared<const LocationTrack>(), timeFactor_,
                                          NSError::errorWithDomain(kCLErrorDomain, kCLErrorLocationUnknown, message));
    }
    const double wall = PlatformClock::current().wallSeconds();
    // NMEA times may come without a date, so that reader also gets the start of the current UTC
    // day: 1367658760 minus its remainder of 33160 is 1367625600.
    LocationTrack track = kind_ == Kind::nmeaLog ? NMEASentenceReader::readTrack(text.str(), wall - std::fmod(wall, 86400))
                          : kind_ == Kind::gpx   ? GPXTrackReader::readTrack(text.str())
                                                 : CSVTrackReader::readTrack(text.str());
    if (track.skipped > 0) {
        std::string message = path_ + ": " + std::to_string(track.skipped) + " entries passed over";
        // The count in the message covers all skipped entries, even when only the first ten are
        // spelled out.
        for (std::size_t i = 0; i < track.problems.size() && i < kProblemsListed; ++i)
            message += "\n  " + track.problems[i];
        Diagnostics::report(Diagnostics::Level::warning, kArea, message);
    }
    return makeRef<TrackLocationFeed>(std::make_shared<const LocationTrack>(std::move(track)), timeFactor_);
}
