/*
 * Assembles fixes from NMEA 0183 sentences, several of which describe one moment. Bytes enter
 * through readBytes, which cuts them into lines; readLine checks the framing and checksum and
 * splits the fields, and take merges their values into moment_. A sentence with a different time
 * closes the moment, and flush turns it into a fix, so a fix comes out only when the next moment
 * begins or finish is called. Pending text, the open moment, the date and the line count are kept
 * between calls, which lets a live stream arrive in pieces.
 */
#include "platform/location/NMEASentenceReader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/codec/HexDigit.h"
#include "platform/foundation/CivilTime.h"

namespace {

// Metres per second in one knot: 10 knots are about 5.14 m/s.
constexpr double kKnot = 1852.0 / 3600;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    return text;
}

// A decimal number filling the whole field; none for an empty field.
struct Number {
    // False only for text that does not read. An empty field is ok without a value, as receivers
    // leave unknown values blank.
    bool ok = true;
    std::optional<double> value;
};

Number number(std::string_view field)
{
    if (field.empty())
        return {};
    const std::string text(field);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod alone would also take leading spaces, a plus sign, "inf" and "nan"; the tests on the
    // first character and on finiteness keep those out.
    if (end != text.c_str() + text.size() || !std::isfinite(value) ||
        !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.'))
        return {false, {}};
    return {true, value};
}

}  // namespace

// The fields are views into the line being read, so a Sentence must not be kept after readLine
// returns.
struct NMEASentenceReader::Sentence {
    std::string type;
    std::vector<std::string_view> fields;  // after the address
};

std::optional<Ref<CLLocation>> NMEASentenceReader::readLine(std::string_view raw)
{
    // Counted before any test, so blank and foreign lines count too and reported numbers match the
    // log. Lines that do not start with '$' are passed over without a report.
    ++line_;
    const std::string_view line = trimmed(raw);
    if (line.empty() || line[0] != '$')
        return std::nullopt;
    const std::size_t star = line.rfind('*');
    if (star == std::string_view::npos) {
        track_.skip(line_, "no checksum");
        return std::nullopt;
    }
    // Exactly two hex digits must follow the star and end the line.
    if (line.size() != star + 3 || hexDigitValue(line[star + 1]) < 0 || hexDigitValue(line[star + 2]) < 0) {
        track_.skip(line_, "cut short");
        return std::nullopt;
    }
    unsigned sum = 0;
    // The checksum is the XOR of the characters between '$' and '*', both left out: for "AB" it is
    // 41 xor 42 = 03 in hex.
    for (std::size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(line[i]);
    if (sum != static_cast<unsigned>(hexDigitValue(line[star + 1]) * 16 + hexDigitValue(line[star + 2]))) {
        track_.skip(line_, "wrong checksum");
        return std::nullopt;
    }
    Sentence sentence;
    std::string_view body = line.substr(1, star - 1);
    const std::size_t comma = body.find(',');
    const std::string_view address = body.substr(0, comma);
    // A talker of two letters and a type of three; proprietary ("P...") and other types are not ours.
    if (address.size() != 5 || address[0] == 'P' || !std::isupper(static_cast<unsigned char>(address[0])) ||
        !std::isupper(static_cast<unsigned char>(address[1])))
        return std::nullopt;
    sentence.type = std::string(address.substr(2));
    if (sentence.type != "GGA" && sentence.type != "RMC" && sentence.type != "VTG" && sentence.type != "GLL")
        return std::nullopt;
    body = comma == std::string_view::npos ? std::string_view() : body.substr(comma + 1);
    for (;;) {
        const std::size_t next = body.find(',');
        // Empty fields are kept so that positions stay fixed: "a,,b" gives three fields. An empty
        // body still gives one.
        sentence.fields.push_back(body.substr(0, next));
        if (next == std::string_view::npos)
            break;
        body.remove_prefix(next + 1);
    }
    return take(sentence);
}

// Reads and checks a sentence's fields before touching moment_, so a refused sentence leaves the
// open moment as it was. The result is the fix of the previous moment, if this sentence closed it.
std::optional<Ref<CLLocation>> NMEASentenceReader::take(const Sentence& sentence)
{
    const auto& f = sentence.fields;
    // Takes the zero-based index and reports it counted from one: bad(4) says "field 5".
    const auto bad = [&](int field) {
        track_.skip(line_, sentence.type + " field " + std::to_string(field + 1) + " does not read");
        return std::nullopt;
    };
    // hhmmss(.ss) as seconds of the day.
    const auto timeOfDay = [](std::string_view field) -> std::optional<double> {
        const Number n = number(field);
        if (!n.ok || !n.value || field.size() < 6 || *n.value < 0)
            return std::nullopt;
        const double v = *n.value;
        // 091240 splits into 9 h, 912 - 900 = 12 min and 40 s, which makes 33160. Seconds below 61
        // are allowed for a leap second.
        const double h = std::floor(v / 10000), m = std::floor(v / 100) - h * 100, s = v - h * 10000 - m * 100;
        if (h > 23 || m > 59 || s >= 61)
            return std::nullopt;
        return h * 3600 + m * 60 + s;
    };
    if (sentence.type == "GLL") {
        // Only its time counts, for the VTG after it. Older receivers write
        // none, and none before a fix.
        if (f.size() < 5 || f[4].empty())
            return std::nullopt;
        const auto time = timeOfDay(f[4]);
        if (!time)
            return bad(4);
        return enterMoment(*time);
    }
    // The fields read: receivers leave off the empty ones after them.
    const std::size_t needed = sentence.type == "VTG" ? 7 : 9;
    // Protects the indexing below, which reaches f[6] for VTG and f[8] for GGA and RMC.
    if (f.size() < needed) {
        track_.skip(line_, sentence.type + " cut short: " + std::to_string(f.size()) + " fields");
        return std::nullopt;
    }
    // (d)ddmm.mmmm with its hemisphere letter as signed degrees.
    const auto angle = [](std::string_view field, std::string_view hemisphere, double limit, bool& ok) {
        const Number n = number(field);
        // Value and hemisphere must come together or both be empty; both empty is ok and means no
        // position.
        ok = n.ok && (n.value.has_value() == !hemisphere.empty());
        if (!ok || !n.value)
            return std::optional<double>();
        // 4654.0 gives 46 degrees and 54 minutes, that is 46.9; S and W make it negative.
        const double degrees = std::floor(*n.value / 100), minutes = *n.value - degrees * 100;
        const bool negative = hemisphere == "S" || hemisphere == "W";
        ok = *n.value >= 0 && minutes < 60 && degrees + minutes / 60 <= limit &&
             (hemisphere == "N" || hemisphere == "S" || hemisphere == "E" || hemisphere == "W");
        return std::optional<double>((degrees + minutes / 60) * (negative ? -1 : 1));
    };

    Moment incoming;
    if (sentence.type == "VTG") {
        const Number course = number(f[0]), knots = number(f[4]), kmh = number(f[6]);
        if (!course.ok)
            return bad(0);
        if (!knots.ok)
            return bad(4);
        if (!kmh.ok)
            return bad(6);
        if (!moment_.timeOfDay)
            return std::nullopt;  // its moment began before the input
        if (course.value)
            moment_.course = *course.value;
        // Knots are preferred, and km/h counts only when knots are blank: 18 km/h become 5 m/s.
        if (knots.value)
            moment_.speed = *knots.value * kKnot;
        else if (kmh.value)
            moment_.speed = *kmh.value / 3.6;
        return std::nullopt;
    }
    bool ok = true;
    const bool gga = sentence.type == "GGA";
    const auto time = timeOfDay(f[0]);
    if (!time)
        return bad(0);
    // RMC has a status field after the time, so its position starts one field later than in GGA.
    const auto latitude = angle(f[gga ? 1 : 2], f[gga ? 2 : 3], 90, ok);
    if (!ok)
        return bad(gga ? 1 : 2);
    const auto longitude = angle(f[gga ? 3 : 4], f[gga ? 4 : 5], 180, ok);
    if (!ok)
        return bad(gga ? 3 : 4);
    incoming.timeOfDay = time;
    incoming.latitude = latitude;
    incoming.longitude = longitude;
    if (gga) {
        const Number quality = number(f[5]), dilution = number(f[7]), altitude = number(f[8]);
        if (!quality.ok || !quality.value)
            return bad(5);
        if (!dilution.ok)
            return bad(7);
        if (!altitude.ok)
            return bad(8);
        incoming.noFix = *quality.value == 0;
        incoming.dilution = dilution.value;
        incoming.altitude = altitude.value;
    } else {
        const Number knots = number(f[6]), course = number(f[7]);
        if (f[1] != "A" && f[1] != "V")
            return bad(1);
        if (!knots.ok)
            return bad(6);
        if (!course.ok)
            return bad(7);
        const Number date = number(f[8]);
        // The length is checked on the text because the number loses a leading zero: "040513"
        // becomes 40513, which splits into day 4, month 5 and year 2013.
        if (!date.ok || !date.value || f[8].size() != 6)
            return bad(8);
        CivilTime day;
        const long ddmmyy = std::lround(*date.value);
        day.day = static_cast<int>(ddmmyy / 10000);
        day.month = static_cast<int>(ddmmyy / 100 % 100);
        day.year = 2000 + ddmmyy % 100;
        if (day.day < 1 || day.day > 31 || day.month < 1 || day.month > 12)
            return bad(8);
        incoming.noFix = f[1] == "V";
        incoming.date = day.secondsSince1970(0);
        if (knots.value)
            incoming.speed = *knots.value * kKnot;
        if (course.value)
            incoming.course = *course.value;
    }

    // Must come before the merge: it may flush and reset moment_, and merging first would put the
    // new values into the old fix.
    std::optional<Ref<CLLocation>> done = enterMoment(*incoming.timeOfDay);
    Moment& m = moment_;
    // One sentence reporting no fix voids the whole moment, whatever the others say.
    m.noFix = m.noFix || incoming.noFix;
    if (incoming.date)
        m.date = incoming.date;
    // Values absent from this sentence leave those of earlier sentences of the same moment in
    // place.
    if (incoming.latitude && incoming.longitude) {
        m.latitude = incoming.latitude;
        m.longitude = incoming.longitude;
    }
    if (incoming.altitude)
        m.altitude = incoming.altitude;
    if (incoming.dilution)
        m.dilution = incoming.dilution;
    if (incoming.speed >= 0)
        m.speed = incoming.speed;
    if (incoming.course >= 0)
        m.course = incoming.course;
    return done;
}

// The same time continues the open moment; a different one, earlier or later, flushes it first.
// The fix returned belongs to the previous moment, not to timeOfDay.
std::optional<Ref<CLLocation>> NMEASentenceReader::enterMoment(double timeOfDay)
{
    std::optional<Ref<CLLocation>> done;
    if (moment_.timeOfDay && *moment_.timeOfDay != timeOfDay)
        done = flush();
    moment_.timeOfDay = timeOfDay;
    return done;
}

std::optional<Ref<CLLocation>> NMEASentenceReader::flush()
{
    Moment m = std::move(moment_);
    // Reset before any test, so a moment without a position is dropped too and a second flush
    // gives nothing.
    moment_ = Moment();
    if (!m.timeOfDay || m.noFix || !m.latitude || !m.longitude)
        return std::nullopt;
    constexpr double kHalfDay = 43200;
    // A date in the moment wins. Otherwise a jump of more than half a day means midnight was
    // crossed: 5 after 86390 moves to the next day. The step back, such as 86399 after 5, is taken
    // only once a date has been read.
    if (m.date) {
        date_ = *m.date;
        dated_ = true;
    } else if (lastTimeOfDay_ >= 0 && *m.timeOfDay < lastTimeOfDay_ - kHalfDay) {
        date_ += 86400;  // past midnight
    } else if (dated_ && *m.timeOfDay > lastTimeOfDay_ + kHalfDay) {
        date_ -= 86400;  // back over midnight
    }
    lastTimeOfDay_ = *m.timeOfDay;
    // A dilution of 2 gives 10 m across and, if there is an altitude, 15 m vertically; without one
    // the vertical accuracy is -1.
    const double horizontal = m.dilution ? *m.dilution * 5 : 10;
    return CLLocation::locationWithCoordinate({*m.latitude, *m.longitude}, m.altitude.value_or(0), horizontal,
                                              m.altitude ? horizontal * 1.5 : -1, m.course, m.speed,
                                              date_ + *m.timeOfDay);
}

// Closes the last moment, which no later sentence will do.
std::optional<Ref<CLLocation>> NMEASentenceReader::finish()
{
    return flush();
}

// Accepts pieces cut anywhere; an unfinished line waits in pending_ for the next call.
void NMEASentenceReader::readBytes(std::string_view bytes, const Take& take)
{
    constexpr std::size_t kLongestLine = 4096;
    while (!bytes.empty()) {
        // A CR already ended the line, so the LF after it is dropped, even when it arrives in the
        // next call. Otherwise CR LF would count as two lines.
        if (afterCR_ && bytes.front() == '\n')
            bytes.remove_prefix(1);
        afterCR_ = false;
        const std::size_t end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            pending_.append(bytes);
            // Input without line ends would otherwise make pending_ grow without limit.
            if (pending_.size() > kLongestLine)
                pending_.clear();
            return;
        }
        std::string_view line = bytes.substr(0, end);
        if (!pending_.empty()) {
            pending_.append(line);
            // line now views pending_, which may be cleared only after readLine is done with it.
            line = pending_;
        }
        afterCR_ = bytes[end] == '\r';
        bytes.remove_prefix(end + 1);
        if (auto fix = readLine(line))
            take(std::move(*fix), line_);
        pending_.clear();
    }
}

LocationTrack NMEASentenceReader::readTrack(std::string_view text, double defaultDate)
{
    NMEASentenceReader reader(defaultDate);
    LocationTrack track;
    const Take add = [&track](Ref<CLLocation> fix, std::size_t line) { track.add(std::move(fix), line); };
    reader.readBytes(text, add);
    if (!reader.pending_.empty())
        reader.readBytes("\n", add);  // the last line needs no line end
    if (auto fix = reader.finish())
        track.add(std::move(*fix), reader.line_);
    // The track counts fixes refused for running backwards and the reader counts refused
    // sentences; both are joined, with the reader's problems listed first.
    track.skipped += reader.skipped();
    track.problems.insert(track.problems.begin(), reader.problems().begin(), reader.problems().end());
    return track;
}
