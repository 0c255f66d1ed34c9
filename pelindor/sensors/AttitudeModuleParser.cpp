#include "pelindor/sensors/AttitudeModuleParser.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint8_t kFlag = 0x7E;
constexpr uint8_t kEscape = 0x7D;
constexpr uint8_t kEscapeXor = 0x20;
constexpr std::size_t kCrcLength = 2;
constexpr double kFeetToMetres = 0.3048;
constexpr double kFeetPerMinuteToMPS = 0.00508;
constexpr double kSecondsPerDay = 86400;
constexpr int16_t kNotAvailable = 0x7FFF;

constexpr std::array<uint16_t, 256> makeCrcTable()
{
    std::array<uint16_t, 256> table {};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = makeCrcTable();

std::vector<std::string_view> fields(std::string_view sentence)
{
    while (!sentence.empty() && (sentence.back() == '\r' || sentence.back() == '\n'))
        sentence.remove_suffix(1);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = sentence.find(',', start);
        parts.push_back(sentence.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return parts;
        start = comma + 1;
    }
}

// Decimal text as a number; what does not read is 0.
double number(std::string_view text)
{
    const std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
}

long integer(std::string_view text)
{
    const std::string copy(text);
    return std::strtol(copy.c_str(), nullptr, 10);
}

int16_t signed16(const uint8_t* bytes)
{
    return static_cast<int16_t>((bytes[0] << 8) | bytes[1]);
}

double degrees24(const uint8_t* bytes)
{
    int32_t value = (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
    if (value & 0x800000)
        value -= 0x1000000;
    return value * 180.0 / 8388608.0;
}

}  // namespace

uint16_t AttitudeModuleParser::crc(const uint8_t* bytes, std::size_t length)
{
    uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>(kCrcTable[crc >> 8] ^ (crc << 8) ^ bytes[i]);
    return crc;
}

std::string AttitudeModuleParser::unstuff(std::string_view frame)
{
    std::string message;
    message.reserve(frame.size());
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const auto byte = static_cast<uint8_t>(frame[i]);
        if (byte == kFlag)
            continue;
        if (byte == kEscape && i + 1 < frame.size() && static_cast<uint8_t>(frame[i + 1]) != kFlag) {
            message.push_back(static_cast<char>(static_cast<uint8_t>(frame[++i]) ^ kEscapeXor));
            continue;
        }
        message.push_back(static_cast<char>(byte));
    }
    return message;
}

double AttitudeModuleParser::combineWithUtcDate(double secondsSinceMidnight, double now)
{
    double combined = std::floor(now / kSecondsPerDay) * kSecondsPerDay + secondsSinceMidnight;
    if (combined - now > kSecondsPerDay / 2)
        combined -= kSecondsPerDay;
    else if (now - combined > kSecondsPerDay / 2)
        combined += kSecondsPerDay;
    return combined;
}

bool AttitudeModuleParser::accuracyForNACp(int NACp, double& horizontal, double& vertical)
{
    static constexpr double kBounds[][2] = {{18520, -1}, {7408, -1}, {3704, -1}, {1852, -1}, {926, -1}, {555.6, -1},
                                            {185.2, -1}, {92.6, -1},  {30, 45},   {10, 15},   {3, 4}};
    if (NACp < 1 || NACp > 11)
        return false;
    horizontal = kBounds[NACp - 1][0];
    vertical = kBounds[NACp - 1][1];
    return true;
}

bool AttitudeModuleParser::parseMessage(std::string_view sentence)
{
    const std::vector<std::string_view> parts = fields(sentence);
    if (parts[0] == "$RPYL") {
        if (parts.size() < 8)
            return true;
        readings_.rollValue = number(parts[1]) * 0.1;
        readings_.pitchValue = number(parts[2]) * 0.1;
        readings_.yawValue = number(parts[3]) * 0.1;
        readings_.slipValue = number(parts[4]) * 0.1;
        readings_.GValue = number(parts[6]) * 0.1;
        readings_.errorValue = static_cast<int>(integer(parts[7]));
        readings_.attitudeValid = true;
        readings_.dirty = true;
        return true;
    }
    if (parts[0] == "$APENV1") {
        if (parts.size() < 7)
            return true;
        readings_.speedInMPS = number(parts[1]) / kKnotsPerMPS;
        readings_.pressureAltitudeFeet = number(parts[2]);
        readings_.rateOfClimbMPS = static_cast<double>(integer(parts[6])) / 196.850394;
        readings_.pressureValid = true;
        readings_.dirty = true;
        return true;
    }
    return false;
}

void AttitudeModuleParser::parseData(std::string_view frame)
{
    if (frame.empty())
        return;
    const std::string message = unstuff(frame);
    processGDL90InputData(reinterpret_cast<const uint8_t*>(message.data()), message.size());
}

void AttitudeModuleParser::processGDL90InputData(const uint8_t* bytes, std::size_t length)
{
    if (length < 4)
        return;
    const std::size_t body = length - kCrcLength;
    if (crc(bytes, body) != (bytes[body] | (bytes[body + 1] << 8)))
        return;
    switch (bytes[0]) {
    case 0x00:
        parseGDL90Heartbeat(bytes, body);
        break;
    case 0x0A:
        parseGDL90Ownship(bytes, body);
        break;
    case 0x0B:
        parseGDL90GeoAltitude(bytes, body);
        break;
    case 0x4C:
        if (body >= 3 && bytes[1] == 0x45 && bytes[2] == 0x01)
            parseGDL90LevilAHRS(bytes, body);
        break;
    default:
        break;
    }
}

void AttitudeModuleParser::parseGDL90Heartbeat(const uint8_t* bytes, std::size_t length)
{
    if (length < kHeartbeatLength)
        return;
    readings_.Fix = (bytes[1] & 0x80) != 0;
    readings_.UTC_seconds = ((bytes[2] & 0x80) ? 65536 : 0) + (bytes[3] | (bytes[4] << 8));
}

void AttitudeModuleParser::parseGDL90Ownship(const uint8_t* bytes, std::size_t length)
{
    if (length < kOwnshipLength)
        return;
    readings_.HPL = bytes[13] >> 4;
    readings_.NACp = bytes[13] & 0x0F;
    if (readings_.Fix && readings_.HPL != 0 && readings_.NACp != 0) {
        readings_.GPS_Lat = static_cast<float>(degrees24(bytes + 5));
        readings_.GPS_Long = static_cast<float>(degrees24(bytes + 8));
    }
    const int horizontal = (bytes[14] << 4) | (bytes[15] >> 4);
    if (horizontal != 0xFFF)
        readings_.Ground_speed = static_cast<float>(horizontal / kKnotsPerMPS);
    int vertical = ((bytes[15] & 0x0F) << 8) | bytes[16];
    if (vertical != 0x800) {
        if (vertical & 0x800)
            vertical -= 0x1000;
        readings_.GPS_VSI = static_cast<float>(vertical * 64 * kFeetPerMinuteToMPS);
    }
    readings_.GPS_heading = static_cast<float>(bytes[17] * 360.0 / 256.0);
    readings_.dirty = true;
}

void AttitudeModuleParser::parseGDL90GeoAltitude(const uint8_t* bytes, std::size_t length)
{
    if (length < kGeoAltitudeLength)
        return;
    readings_.Geo_Altitude = static_cast<float>(signed16(bytes + 1) * 5 * kFeetToMetres);
    readings_.dirty = true;
}

void AttitudeModuleParser::parseGDL90LevilAHRS(const uint8_t* bytes, std::size_t length)
{
    if (length < kAHRSLength)
        return;
    Readings& r = readings_;
    // Each field when it is there; a missing one leaves its value and clears its group's flag.
    auto read = [&](std::size_t offset, double& field, double scale, bool& valid) {
        const int16_t value = signed16(bytes + offset);
        if (value == kNotAvailable)
            valid = false;
        else
            field = value * scale;
    };
    bool attitude = true;
    read(4, r.rollValue, 0.1, attitude);
    read(6, r.pitchValue, 0.1, attitude);
    read(8, r.yawValue, 0.1, attitude);
    read(10, r.slipValue, 0.1, attitude);
    read(14, r.GValue, 0.1, attitude);
    r.attitudeValid = attitude;

    bool pressure = true;
    read(16, r.speedInMPS, 0.1 / kKnotsPerMPS, pressure);
    const unsigned altitude = (bytes[18] << 8) | bytes[19];
    if (altitude == 0xFFFF)
        pressure = false;
    else
        r.pressureAltitudeFeet = static_cast<double>(altitude) - 5000;
    read(20, r.rateOfClimbMPS, kFeetPerMinuteToMPS, pressure);
    r.pressureValid = pressure;
    r.dirty = true;
}

void AttitudeModuleParser::resetValues()
{
    Readings& r = readings_;
    r.rollValue = r.pitchValue = r.yawValue = r.slipValue = r.GValue = 0;
    r.pressureAltitudeFeet = r.rateOfClimbMPS = 0;
    r.speedInMPS = -1;
    r.errorValue = 0;
    r.attitudeValid = r.pressureValid = false;
}
