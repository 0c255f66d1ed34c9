#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Ref.h"
#include "platform/location/CLLocation.h"
#include "platform/location/LocationTrack.h"

// Reads NMEA 0183 sentences, one line at a time, into position fixes. It
// takes GGA (position, altitude, dilution), RMC (position, speed, course,
// date) and VTG (speed, course) from any talker (GP, GN, GL, GA, BD...),
// and merges the sentences of one moment (the UTC time GGA, RMC and GLL
// carry; a VTG joins the moment of the sentence before it) into one fix,
// which it gives out when a later moment starts or the input ends. A GLL
// counts for its time alone; a VTG before any moment is dropped. Moments that
// a receiver marks as without a fix (GGA quality 0, RMC status V) give none.
//
// A sentence without its "*hh" checksum, with a wrong one, cut short (fewer
// fields than those read: the empty ones after them may be left off) or with
// a field that does not read is passed over and counted with its line and
// reason; other sentence types are left alone.
//
// The horizontal accuracy is 5 m per unit of horizontal dilution (10 m
// without one), the vertical one 1.5 times that when GGA gives an altitude
// (−1 otherwise). A moment without a date (GGA alone) takes the date of the
// last RMC, or else `defaultDate` (seconds since 1970 of a UTC midnight),
// moved to the next day when its time is more than 12 h before the last
// fix's (midnight passed); a smaller step back is a jump back in the same
// day. Once a log has dates, a moment more than 12 h after the last fix is a
// jump back over midnight and takes the day before.
class NMEASentenceReader {
public:
    explicit NMEASentenceReader(double defaultDate = 0) : date_(defaultDate) {}

    using Take = std::function<void(Ref<CLLocation> fix, std::size_t line)>;

    // The fix of the moment that `line` ended, if any.
    std::optional<Ref<CLLocation>> readLine(std::string_view line);
    // The next bytes of a log or a stream: each line they end (at LF, CR LF
    // or CR alone) goes through readLine, and `take` gets the fixes with the
    // number of the line that gave each. A line not yet ended waits for the
    // next bytes; one that grows past 4096 bytes is noise and dropped.
    void readBytes(std::string_view bytes, const Take& take);
    // The fix of the moment read last, if any (at the end of the input).
    std::optional<Ref<CLLocation>> finish();

    std::size_t skipped() const noexcept { return track_.skipped; }
    const std::vector<std::string>& problems() const noexcept { return track_.problems; }

    // A whole log: every line read and the end flushed.
    static LocationTrack readTrack(std::string_view text, double defaultDate = 0);

private:
    struct Moment {
        std::optional<double> timeOfDay;
        std::optional<double> date;
        std::optional<double> latitude, longitude, altitude, dilution;
        double speed = -1, course = -1;
        bool noFix = false;
    };
    struct Sentence;

    std::optional<Ref<CLLocation>> take(const Sentence& sentence);
    // Makes the moment of `timeOfDay` the current one; the fix of the one it
    // ends, if any.
    std::optional<Ref<CLLocation>> enterMoment(double timeOfDay);
    std::optional<Ref<CLLocation>> flush();

    std::size_t line_ = 0;
    std::string pending_;  // the bytes of a line not yet ended
    bool afterCR_ = false;  // the last line ended at a CR: an LF now ends nothing
    double date_;
    bool dated_ = false;  // an RMC gave a date
    double lastTimeOfDay_ = -1;
    Moment moment_;
    LocationTrack track_;  // only its count and problems
};
