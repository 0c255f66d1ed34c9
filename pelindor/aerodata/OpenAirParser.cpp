#include "pelindor/aerodata/OpenAirParser.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <strings.h>

#include "pelindor/aerodata/AirspaceDatabaseSchema.h"
#include "pelindor/aerodata/AirspaceLimits.h"
#include "pelindor/aerodata/AirspaceOutline.h"
#include "pelindor/aerodata/ZoneDrawingRecords.h"
#include "platform/codec/UTF8Validity.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

constexpr std::string_view kArea = "pelindor.aerodata";

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Digits with at most one decimal point, and at least one digit.
bool isNumber(std::string_view text, bool fractionAllowed)
{
    bool digit = false, point = false;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            digit = true;
        else if (c == '.' && fractionAllowed && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// The file name without folder and extension.
std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The stored box keeps four decimals, rounded outward so that it never cuts
// off an edge of the outline.
double roundedDown(double degrees)
{
    return std::floor(degrees * 1e4) / 1e4;
}

double roundedUp(double degrees)
{
    return std::ceil(degrees * 1e4) / 1e4;
}

ZoneRow zoneRow(const AirspaceItem& item, const std::string& country, const std::string& userTag)
{
    ZoneRow row;
    row.name = *item.name;
    row.zoneClass = item.airspaceClass.value_or(0);
    const AirspaceLimits limits(item.lower, item.upper);
    row.lower = limits.lower;
    row.upper = limits.upper;
    row.minAltitude = limits.minAlt;
    row.maxAltitude = limits.maxAlt;
    if (item.labelLat && item.labelLon) {
        row.labelLatitude = item.labelLat;
        row.labelLongitude = item.labelLon;
    }
    const std::vector<ZoneDrawingRecord> records = AirspaceOutline::coalescePolygon(item.polygon);
    row.polygon = ZoneDrawingRecords::outlineText(records, arc4random())->cString();
    const AirspaceOutline::Box box = AirspaceOutline::findBoundingBox(records);
    row.minLongitude = roundedDown(box.minLon);
    row.minLatitude = roundedDown(box.minLat);
    row.maxLongitude = roundedUp(box.maxLon);
    row.maxLatitude = roundedUp(box.maxLat);
    row.country = country;
    row.custom = 1;
    row.userTag = userTag;
    return row;
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

OpenAirParser::OpenAirParser()
{
    allItems_.reserve(1000);
}

OpenAirParser::~OpenAirParser() = default;

bool OpenAirParser::parseLine(std::string_view line)
{
    if (line.size() <= 2 || startsWith(line, emptyLine()) || line.front() == commentStartOfLine())
        return true;
    try {
        parseGrammarLine(line);
        return true;
    } catch (const ParseError& error) {
        failureReason_ = error.what();
        return false;
    }
}

void OpenAirParser::finishFile()
{
    appendCurrentItem();
}

bool OpenAirParser::parseFile(const std::string& path, SQLWrapper* database, const std::string& userTag)
{
    failureReason_.clear();
    const std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file || !database)
        return false;
    currentFile_ = path;
    currentLine_ = 0;
    allItems_.clear();
    currentItem_.reset();
    // A longer line arrives in pieces, each counted as a line.
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, file.get())) {
        ++currentLine_;
        if (!parseLine(buffer))
            return false;
    }
    if (std::ferror(file.get()))
        return false;
    finishFile();

    // Every zone of the file or none.
    if (!database->exec("BEGIN", nullptr))
        return false;
    const std::string country = baseName(path);
    for (const AirspaceItem& item : allItems_) {
        if (!item.name || (!item.upper && !item.lower))
            continue;
        BaseAutoreleasePool pool;
        if (!AirspaceDatabaseSchema::insertZone(database, zoneRow(item, country, userTag))) {
            static_cast<void>(database->exec("ROLLBACK", nullptr));
            return false;
        }
    }
    if (database->exec("COMMIT", nullptr))
        return true;
    static_cast<void>(database->exec("ROLLBACK", nullptr));
    return false;
}

AirspaceItem& OpenAirParser::startItem()
{
    appendCurrentItem();
    hasCentre_ = false;
    clockwise_ = true;
    currentItem_.emplace();
    return *currentItem_;
}

void OpenAirParser::appendCurrentItem()
{
    if (currentItem_)
        allItems_.push_back(std::move(*currentItem_));
    currentItem_.reset();
}

void OpenAirParser::parseGrammarLine(std::string_view line)
{
    const bool classLine = startsWith(line, "AC"), nameLine = startsWith(line, "AN");
    std::string_view value;
    // A class or a name the current zone already has begins the next zone.
    if ((classLine && (!currentItem_ || currentItem_->airspaceClass))
        || (nameLine && (!currentItem_ || currentItem_->name)))
        startItem();
    if (!currentItem_)
        return;
    AirspaceItem& item = *currentItem_;
    if (valueAfter(line, "SB", value) || valueAfter(line, "SP", value))
        return;
    if (valueAfter(line, "AC", value))
        item.airspaceClass = classForToken(value);
    else if (valueAfter(line, "AN", value))
        item.name = trimmedText(nameText(value));
    else if (valueAfter(line, "AH", value))
        item.upper = trimmedText(latin1ToUTF8(value));
    else if (valueAfter(line, "AL", value))
        item.lower = trimmedText(latin1ToUTF8(value));
    else if (valueAfter(line, "AT", value)) {
        double lat = 0, lon = 0;
        getLatLon(value, lat, lon);
        item.labelLat = lat;
        item.labelLon = lon;
    } else if (valueAfter(line, "DP", value)) {
        OutlineElement point;
        getLatLon(value, point.lat, point.lon);
        item.polygon.push_back(point);
    } else if (valueAfter(line, "DA", value))
        readArcByAngles(value);
    else if (valueAfter(line, "DB", value))
        readArcByEndPoints(value);
    else if (valueAfter(line, "V", value))
        readVariable(value);
    else if (valueAfter(line, "DC", value))
        readCircle(value);
}

int OpenAirParser::classForToken(std::string_view value)
{
    static constexpr std::array<std::pair<const char*, int>, 21> kClasses {{
        {"FIR", 28}, {"NR", 27}, {"RCT", 26}, {"MIL", 25}, {"TRA", 24}, {"TSA", 23}, {"GP", 19},
        {"CTR", 20}, {"TMZ", 21}, {"R", 17}, {"Q", 16}, {"P", 18}, {"A", 1}, {"B", 2}, {"C", 3},
        {"D", 4}, {"E", 5}, {"F", 6}, {"G", 7}, {"W", 22}, {"Z", 8},
    }};
    // The whole first word counts: "RMZ" is no restricted area.
    std::size_t start = 0;
    while (start < value.size() && std::isspace(static_cast<unsigned char>(value[start])))
        ++start;
    std::size_t end = start;
    while (end < value.size() && !std::isspace(static_cast<unsigned char>(value[end])))
        ++end;
    const std::string_view token = value.substr(start, end - start);
    for (const auto& [name, code] : kClasses)
        if (token.size() == std::char_traits<char>::length(name) && strncasecmp(token.data(), name, token.size()) == 0)
            return code;
    return 0;
}

void OpenAirParser::readArcByAngles(std::string_view value)
{
    const std::vector<std::string_view> parts = split(value, ',');
    if (parts.size() != 3)
        failAtLine();
    requireCentre();
    OutlineElement arc;
    arc.kind = OutlineElement::Kind::arcByAngles;
    arc.lat = centreLat_;
    arc.lon = centreLon_;
    arc.radius = leadingNumber(parts[0]) * 1852;
    arc.sAngle = leadingNumber(parts[1]);
    arc.eAngle = leadingNumber(parts[2]);
    arc.clockwise = clockwise_;
    currentItem_->polygon.push_back(arc);
}

void OpenAirParser::readArcByEndPoints(std::string_view value)
{
    const std::vector<std::string_view> parts = split(value, ',');
    if (parts.size() != 2)
        failAtLine();
    requireCentre();
    OutlineElement arc;
    arc.kind = OutlineElement::Kind::arcByEndPoints;
    getLatLon(parts[0], arc.slat, arc.slon);
    getLatLon(parts[1], arc.elat, arc.elon);
    arc.lat = centreLat_;
    arc.lon = centreLon_;
    arc.clockwise = clockwise_;
    currentItem_->polygon.push_back(arc);
}

void OpenAirParser::readVariable(std::string_view value)
{
    std::string text;
    for (char c : value)
        if (!isBlank(c))
            text += c;
    if (startsWith(text, "X=")) {
        getLatLon(std::string_view(text).substr(2), centreLat_, centreLon_);
        hasCentre_ = true;
    } else if (startsWith(text, "D=-")) {
        clockwise_ = false;
    } else if (startsWith(text, "D=+")) {
        clockwise_ = true;
    }
}

void OpenAirParser::readCircle(std::string_view value)
{
    if (value.find(':') != std::string_view::npos)
        Diagnostics::reportFormat(Diagnostics::Level::warning, kArea, "Warning : wrong DC value detected at line %i, file %s",
                                  currentLine_, currentFile_.c_str());
    requireCentre();
    OutlineElement circle;
    circle.kind = OutlineElement::Kind::circle;
    circle.lat = centreLat_;
    circle.lon = centreLon_;
    circle.radius = leadingNumber(value);
    currentItem_->polygon.push_back(circle);
}

void OpenAirParser::requireCentre() const
{
    if (!hasCentre_)
        failAtLine();
}

void OpenAirParser::getLatLon(std::string_view text, double& lat, double& lon) const
{
    std::string compact;
    for (char c : text) {
        if (c == '*')
            break;
        if (!std::isspace(static_cast<unsigned char>(c)))
            compact += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::size_t letter = compact.find('N');
    if (letter == std::string::npos)
        letter = compact.find('S');
    if (letter == std::string::npos)
        failAtLine();
    const std::string_view all(compact);
    const std::string_view rest = all.substr(letter + 1);
    if (rest.empty() || (rest.back() != 'E' && rest.back() != 'W'))
        failAtLine();
    lat = readHalf(all.substr(0, letter), true);
    lon = readHalf(rest.substr(0, rest.size() - 1), false);
    if (compact[letter] == 'S')
        lat = -lat;
    if (rest.back() == 'W')
        lon = -lon;
}

double OpenAirParser::readHalf(std::string_view text, bool latitude) const
{
    if (text.find(':') == std::string_view::npos)
        failMissingColon(latitude);
    const std::vector<std::string_view> parts = split(text, ':');
    if (parts.size() > 3 || !isNumber(parts[0], false))
        failAtLine();
    // The last part may have a fraction: decimal minutes, or seconds.
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (!isNumber(parts[i], i + 1 == parts.size()))
            failAtLine();
    const double degrees = leadingNumber(parts[0]), minutes = leadingNumber(parts[1]);
    const double seconds = parts.size() == 3 ? leadingNumber(parts[2]) : 0;
    // Files write 60 seconds or minutes where they mean the next minute or
    // degree ("48:54:60" for 48:55:00): the sum carries it.
    const double value = degrees + minutes / 60 + seconds / 3600;
    if (minutes > 60 || seconds > 60 || value > (latitude ? 90 : 180))
        failAtLine();
    return value;
}

void OpenAirParser::failMissingColon(bool latitude) const
{
    char reason[96];
    std::snprintf(reason, sizeof reason,
                  latitude ? "Parse error at line %i, missing : in latitude coordinates"
                           : "Parse error at line %i missing : in longitude coordinates",
                  currentLine_);
    throw ParseError(reason);
}

void OpenAirParser::failAtLine() const
{
    char reason[48];
    std::snprintf(reason, sizeof reason, "Parse error at line %i", currentLine_);
    throw ParseError(reason);
}

double OpenAirParser::leadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    double sign = 1;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        sign = text[i++] == '-' ? -1 : 1;
    double value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.')
        for (double scale = 0.1; ++i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); scale /= 10)
            value += (text[i] - '0') * scale;
    return sign * value;
}

bool OpenAirParser::valueAfter(std::string_view line, std::string_view token, std::string_view& value)
{
    if (!startsWith(line, token))
        return false;
    // The separator after the token is skipped without being looked at.
    value = line.size() > token.size() ? line.substr(token.size() + 1) : std::string_view();
    return true;
}

std::string OpenAirParser::trimmedText(std::string_view value)
{
    auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    while (!value.empty() && isBreak(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && isBreak(value.back()))
        value.remove_suffix(1);
    while (!value.empty() && isBlank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && isBlank(value.back()))
        value.remove_suffix(1);
    return std::string(value);
}

std::string OpenAirParser::nameText(std::string_view text)
{
    return isValidUTF8(text) ? std::string(text) : latin1ToUTF8(text);
}

std::string OpenAirParser::latin1ToUTF8(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            result += c;
        } else {
            result += static_cast<char>(0xC0 | (byte >> 6));
            result += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return result;
}
