#include "tools/flight/FlightFileWriter.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "app/sensors/FlightRecorder.h"
#include "platform/foundation/CivilTime.h"

namespace {

constexpr double kGravity = 9.80665;
constexpr double kKnot = 1852.0 / 3600;

void appendFormat(std::string& text, const char* pattern, ...) __attribute__((format(printf, 2, 3)));
void appendFormat(std::string& text, const char* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    char line[256];
    std::vsnprintf(line, sizeof line, pattern, arguments);
    va_end(arguments);
    text += line;
}

// "$" + body + "*hh\r\n", hh the XOR of the body's bytes.
void appendSentence(std::string& text, const std::string& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    appendFormat(text, "$%s*%02X\r\n", body.c_str(), sum);
}

// Degrees as NMEA's ddmm.mmmmm (dddmm.mmmmm for a longitude) and hemisphere.
std::string angle(double degrees, bool longitude)
{
    const char hemisphere = longitude ? (degrees < 0 ? 'W' : 'E') : (degrees < 0 ? 'S' : 'N');
    const double magnitude = std::fabs(degrees);
    int whole = static_cast<int>(magnitude);
    double minutes = std::round((magnitude - whole) * 60 * 100000) / 100000;
    if (minutes >= 60) {
        minutes -= 60;
        ++whole;
    }
    std::string text;
    appendFormat(text, longitude ? "%03d%08.5f,%c" : "%02d%08.5f,%c", whole, minutes, hemisphere);
    return text;
}

}  // namespace

std::string FlightFileWriter::csv(const std::vector<FlightSample>& samples)
{
    std::string text = "time,latitude,longitude,altitude,speed,course,horizontalAccuracy,verticalAccuracy\n";
    for (const FlightSample& s : samples)
        appendFormat(text, "%.2f,%.8f,%.8f,%.2f,%.3f,%.2f,%.2f,%.2f\n", s.time, s.latitude, s.longitude, s.altitude,
                     s.speed, s.course, kHorizontalAccuracy, kVerticalAccuracy);
    return text;
}

std::string FlightFileWriter::nmea(const std::vector<FlightSample>& samples)
{
    std::string text;
    for (const FlightSample& s : samples) {
        const CivilTime t = CivilTime::at(s.time, 0);
        const double second = t.second + (s.time - std::floor(s.time));
        std::string clock;
        appendFormat(clock, "%02d%02d%05.2f", t.hour, t.minute, second);
        const std::string position = angle(s.latitude, false) + "," + angle(s.longitude, true);
        std::string gga = "GPGGA," + clock + "," + position;
        appendFormat(gga, ",1,10,%.1f,%.1f,M,0.0,M,,", kDilution, s.altitude);
        appendSentence(text, gga);
        std::string rmc = "GPRMC," + clock + ",A," + position;
        appendFormat(rmc, ",%.2f,%.1f,%02d%02d%02ld,,,A", s.speed / kKnot, s.course, t.day, t.month, t.year % 100);
        appendSentence(text, rmc);
    }
    return text;
}

std::string FlightFileWriter::motion(const std::vector<FlightSample>& samples)
{
    std::string text = "time,ax,ay,az,gx,gy,gz\n";
    if (samples.empty())
        return text;
    const double start = samples.front().time;
    for (const FlightSample& s : samples) {
        // Specific force in the device's axes: the turn's centripetal part
        // and gravity, seen through the bank and the pitch.
        const double cb = std::cos(s.bank), sb = std::sin(s.bank), cp = std::cos(s.pitch), sp = std::sin(s.pitch);
        const double lateral = s.speed * s.turnRate * cb - kGravity * cp * sb;
        const double forward = s.acceleration + kGravity * sp;
        const double up = s.speed * s.turnRate * sb + kGravity * cp * cb;
        const double gx = s.pitchRate + s.turnRate * sb * cp;
        const double gy = s.rollRate;
        const double gz = -s.turnRate * cb * cp;
        appendFormat(text, "%.2f,%.5f,%.5f,%.5f,%.6f,%.6f,%.6f\n", s.time - start, -lateral / kGravity,
                     -forward / kGravity, -up / kGravity, gx, gy, gz);
    }
    return text;
}

bool FlightFileWriter::recording(const std::vector<FlightSample>& samples, const std::string& path)
{
    if (samples.empty())
        return false;
    FlightRecorderTimes times = FlightRecorderTimes::withoutFlight();
    const Ref<NSDate> start = NSDate::dateWithTimeIntervalSince1970(std::floor(samples.front().time));
    times.blockOffDate = [start] { return start; };
    const auto recorder = makeRef<FlightRecorder>(NSString::stringWithUTF8String(path.c_str()), times);
    for (const FlightSample& s : samples)
        recorder->registerLocationLat(s.latitude, s.longitude, s.time, s.altitude, kHorizontalAccuracy,
                                      kVerticalAccuracy);
    const Ref<NSString> flight = NSString::stringWithUTF8String(start->description().c_str());
    return recorder->flightSamples(flight.get())->count() == samples.size();
}
