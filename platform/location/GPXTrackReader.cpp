/*
 * Turns GPX text into a LocationTrack with tinyxml2. readTrack parses the text, tries one repair
 * if that fails, checks the root element and hands it to readPoints, which walks trk, trkseg and
 * trkpt and offers the track a fix for each point with a position and a time. Missing speed and
 * course are derived only after the points are in, because that step compares neighbouring fixes.
 * Elements are matched by local name, so gpx:trkpt counts as trkpt. Refused points and unreadable
 * documents are noted in the track's skip list; the caller gets a track in either case.
 */
#include "platform/location/GPXTrackReader.h"

#include <tinyxml2.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/foundation/CivilTime.h"

namespace {

// Gives no value for a missing element, an empty one, or text that is not wholly one finite
// number: "12.5" reads, while "12 m", "nan" and "inf" do not.
std::optional<double> numberIn(const tinyxml2::XMLElement* element)
{
    if (!element || !element->GetText())
        return std::nullopt;
    const std::string text = element->GetText();
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Drops a namespace prefix, so "gpx:ele" gives "ele". The result points into the element's own
// name and must not outlive the document.
const char* localName(const tinyxml2::XMLElement* element)
{
    const char* name = element->Name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Searches direct children only and returns the first match, so a speed nested inside another
// element of the point is not found.
const tinyxml2::XMLElement* child(const tinyxml2::XMLElement* parent, const char* name)
{
    for (const auto* e = parent->FirstChildElement(); e; e = e->NextSiblingElement())
        if (std::strcmp(localName(e), name) == 0)
            return e;
    return nullptr;
}

void readPoints(const tinyxml2::XMLElement* gpx, LocationTrack& track)
{
    for (const auto* trk = gpx->FirstChildElement(); trk; trk = trk->NextSiblingElement()) {
        if (std::strcmp(localName(trk), "trk") != 0)
            continue;
        for (const auto* seg = trk->FirstChildElement(); seg; seg = seg->NextSiblingElement()) {
            if (std::strcmp(localName(seg), "trkseg") != 0)
                continue;
            for (const auto* point = seg->FirstChildElement(); point; point = point->NextSiblingElement()) {
                if (std::strcmp(localName(point), "trkpt") != 0)
                    continue;
                const int line = point->GetLineNum();
                double latitude = NAN, longitude = NAN;
                // The range tests are negated so that NaN fails them too: NaN <= 90 is false, and
                // the point is skipped.
                if (point->QueryDoubleAttribute("lat", &latitude) != tinyxml2::XML_SUCCESS ||
                    point->QueryDoubleAttribute("lon", &longitude) != tinyxml2::XML_SUCCESS ||
                    !(std::fabs(latitude) <= 90) || !(std::fabs(longitude) <= 180)) {
                    track.skip(line, "track point without a position");
                    continue;
                }
                const auto* timeElement = child(point, "time");
                const auto time =
                    timeElement && timeElement->GetText() ? GPXTrackReader::timeFromText(timeElement->GetText())
                                                          : std::nullopt;
                if (!time) {
                    track.skip(line, "track point without a time");
                    continue;
                }
                const auto elevation = numberIn(child(point, "ele"));
                const auto hdop = numberIn(child(point, "hdop"));
                const auto vdop = numberIn(child(point, "vdop"));
                const auto speed = numberIn(child(point, "speed"));
                const auto course = numberIn(child(point, "course"));
                // Dilution times 5 gives metres: an hdop of 2 gives 10, the same figure as is used
                // without an hdop.
                const double horizontal = hdop ? *hdop * 5 : 10;
                // Without an elevation the accuracy is -1, which marks the altitude of 0 passed
                // below as invalid. With an elevation but no vdop, a horizontal 10 gives 15.
                const double vertical = !elevation ? -1 : vdop ? *vdop * 5 : horizontal * 1.5;
                // A speed or course of -1 means unknown and is what deriveMissingMotion later
                // looks for. add can still refuse the fix if its time is before the last one kept.
                track.add(CLLocation::locationWithCoordinate({latitude, longitude}, elevation.value_or(0),
                                                             horizontal, vertical, course.value_or(-1),
                                                             speed.value_or(-1), *time),
                          line);
            }
        }
    }
}

}  // namespace

std::optional<double> GPXTrackReader::timeFromText(std::string_view text)
{
    const auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
        if (at + count > text.size())
            return std::nullopt;
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i])))
                return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    // The separators are indexed only once all six numbers have read, which proves the text has at
    // least 19 characters, so they must stay behind those tests. A second of 60 is let through for
    // leap seconds.
    if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':' || *month < 1 || *month > 12 ||
        *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    std::size_t at = 19;
    double fraction = 0;
    if (at < text.size() && text[at] == '.') {
        double scale = 0.1;
        // Each digit weighs a tenth of the one before: ".250" gives 0.2 + 0.05 + 0 = 0.25.
        for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, scale /= 10)
            fraction += (text[at] - '0') * scale;
    }
    long offset = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const auto hours = digits(at + 1, 2), minutes = digits(at + 4, 2);
        // Reading the minutes at at + 4 has already shown that at + 3 lies inside the text.
        // "+02:00" gives an offset of 7200, "-02:00" one of -7200.
        if (!hours || !minutes || text[at + 3] != ':')
            return std::nullopt;
        offset = (*hours * 3600L + *minutes * 60L) * (text[at] == '-' ? -1 : 1);
        at += 6;
    } else if (at < text.size() && text[at] == 'Z') {
        ++at;
    }
    // Anything left over refuses the whole time. A text that ends without a zone keeps offset 0
    // and is read as UTC.
    if (at != text.size())
        return std::nullopt;
    CivilTime time;
    time.year = *year;
    time.month = *month;
    time.day = *day;
    time.hour = *hour;
    time.minute = *minute;
    time.second = *second;
    time.fraction = fraction;
    return time.secondsSince1970(offset);
}

LocationTrack GPXTrackReader::readTrack(std::string_view text)
{
    LocationTrack track;
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        // A log cut while it was written: keep the points up to the last one closed.
        const std::size_t last = text.rfind("</trkpt>");
        // The 8 is the length of "</trkpt>"; the added tags close the segment, track and root
        // still open around the last whole point.
        const std::string salvaged =
            last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 8)) + "</trkseg></trk></gpx>";
        // Line and reason are taken before the second Parse, which resets the document's error
        // state.
        const int line = document.ErrorLineNum();
        const std::string reason = document.ErrorStr() ? document.ErrorStr() : "not XML";
        if (salvaged.empty() || document.Parse(salvaged.data(), salvaged.size()) != tinyxml2::XML_SUCCESS) {
            track.skip(line, "the document does not read: " + reason);
            return track;
        }
        track.skip(line, "the document is cut short: " + reason);
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root || std::strcmp(localName(root), "gpx") != 0) {
        track.skip(root ? root->GetLineNum() : 1, "no gpx document");
        return track;
    }
    readPoints(root, track);
    track.deriveMissingMotion();
    return track;
}
