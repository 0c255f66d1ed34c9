#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the attitude and air-data module sends, decoded: text sentences
// ("$RPYL" attitude, "$APENV1" air data) and GDL 90 frames (heartbeat,
// ownship report, ownship geometric altitude, the module's AHRS message).
// Plain data and no locking: the adapter that owns it parses and reads it
// under its own lock.
//
// Each GDL 90 message is checked against its own length before any field is
// read; a frame with a bad CRC, an unknown identifier or too few bytes
// changes nothing.
class AttitudeModuleParser {
public:
    // Bytes of a message (identifier to last field, CRC excluded) each reader needs.
    static constexpr std::size_t kHeartbeatLength = 7;
    static constexpr std::size_t kOwnshipLength = 28;
    static constexpr std::size_t kGeoAltitudeLength = 5;
    static constexpr std::size_t kAHRSLength = 22;
    static constexpr double kKnotsPerMPS = 1.9438445;

    struct Readings {
        double rollValue = 0, pitchValue = 0, yawValue = 0, slipValue = 0;
        double GValue = 0;
        // -1 until air data arrives.
        double speedInMPS = -1;
        double pressureAltitudeFeet = 0;
        double rateOfClimbMPS = 0;
        int errorValue = 0;
        bool Fix = false;
        int HPL = 0, NACp = 0;
        float GPS_Lat = 0, GPS_Long = 0;
        float Ground_speed = 0, GPS_VSI = 0, GPS_heading = 0, Geo_Altitude = 0;
        double UTC_seconds = 0;
        // Whether the last attitude and air data were whole.
        bool attitudeValid = false, pressureValid = false;
        // Something new since the adapter last published.
        bool dirty = false;
    };

    const Readings& readings() const noexcept { return readings_; }
    void setDirty(bool dirty) noexcept { readings_.dirty = dirty; }

    // A sentence, terminator or not. False for text that is no module
    // sentence (the adapter's base parser gets it); a module sentence with
    // too few fields is ignored and still answers true.
    bool parseMessage(std::string_view sentence);
    // A frame as the transport cut it, flags and stuffing included.
    void parseData(std::string_view frame);
    // An unstuffed message with its two CRC bytes.
    void processGDL90InputData(const uint8_t* bytes, std::size_t length);

    // Attitude and air data back to none; the GPS fields and Fix stay.
    void resetValues();

    // The CRC-CCITT of GDL 90 (polynomial 0x1021, initial value 0).
    static uint16_t crc(const uint8_t* bytes, std::size_t length);
    // Flags removed, each 0x7D escape undone.
    static std::string unstuff(std::string_view frame);
    // The heartbeat's seconds since midnight UTC as seconds since 1970, on
    // the UTC day that puts them nearest to `now` (so a heartbeat of 23:59:59
    // read just after midnight belongs to the day before).
    static double combineWithUtcDate(double secondsSinceMidnight, double now);
    // Horizontal and vertical 95 % bounds in metres for NACp 1 to 11; false otherwise.
    static bool accuracyForNACp(int NACp, double& horizontal, double& vertical);

private:
    void parseGDL90Heartbeat(const uint8_t* bytes, std::size_t length);
    void parseGDL90Ownship(const uint8_t* bytes, std::size_t length);
    void parseGDL90GeoAltitude(const uint8_t* bytes, std::size_t length);
    void parseGDL90LevilAHRS(const uint8_t* bytes, std::size_t length);

    Readings readings_;
};
