#include "pelindor/aerodata/TNPParser.h"

#include <array>
#include <cctype>

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The class code of a TYPE value, 0 for one the table does not know.
int classForType(std::string_view value)
{
    static constexpr std::array<std::pair<std::string_view, int>, 9> kTypes {{
        {"CTR", 20}, {"RESTRICTED", 17}, {"BOUNDARY", 28}, {"PROHIBITED", 18}, {"DANGER", 16},
        {"MATZ", 25}, {"TMZ", 21}, {"TRANSPONDER", 21}, {"GSEC", 22},
    }};
    if (value.find("CTA/CTR") != std::string_view::npos)
        return 20;
    for (const auto& [prefix, code] : kTypes)
        if (startsWith(value, prefix))
            return code;
    return 0;
}

}  // namespace

void TNPParser::parseGrammarLine(std::string_view line)
{
    std::string_view value;
    if (valueAfter(line, "TITLE", value)) {
        startZone(line.substr(std::min<std::size_t>(6, line.size())));
        return;
    }
    const bool typeLine = valueAfter(line, "TYPE", value);
    if (typeLine || valueAfter(line, "CLASS", value)) {
        ClassLine classLine {typeLine, latin1ToUTF8(value)};
        // After a zone's outline (or before the first zone) the line is the next zone's.
        if (!currentItem_ || !currentItem_->polygon.empty())
            pendingClassLines_.push_back(std::move(classLine));
        else
            applyClassLine(classLine);
        return;
    }
    if (!currentItem_)
        return;
    if (valueAfter(line, "TOPS", value))
        currentItem_->upper = trimmedText(latin1ToUTF8(value));
    else if (valueAfter(line, "BASE", value))
        currentItem_->lower = trimmedText(latin1ToUTF8(value));
    else if (valueAfter(line, "POINT", value)) {
        OutlineElement point;
        getLatLon(value, point.lat, point.lon);
        currentItem_->polygon.push_back(point);
    } else if (valueAfter(line, "CIRCLE", value))
        readCircle(value);
    else if (valueAfter(line, "CLOCKWISE", value))
        readArc(value, true);
    else if (valueAfter(line, "ANTI-CLOCKWISE", value))
        readArc(value, false);
}

void TNPParser::startZone(std::string_view title)
{
    if (currentItem_) {
        if (!currentItem_->airspaceClass && lastType_ > 0)
            currentItem_->airspaceClass = lastType_;
        if (!currentItem_->airspaceClass)
            currentItem_.reset();
    }
    std::string name = latin1ToUTF8(title);
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n'))
        name.pop_back();
    std::size_t start = 0;
    while (start < name.size() && (name[start] == '\r' || name[start] == '\n'))
        ++start;
    startItem().name = name.substr(start);
    for (const ClassLine& pending : pendingClassLines_)
        applyClassLine(pending);
    pendingClassLines_.clear();
}

void TNPParser::applyClassLine(const ClassLine& line)
{
    AirspaceItem& item = *currentItem_;
    if (line.isType) {
        lastType_ = classForType(line.value);
        if (lastType_ > 0)
            item.airspaceClass = lastType_;
        return;
    }
    // CLASS A to G; a recognised TYPE wins whatever the order.
    if (!line.value.empty() && line.value[0] >= 'A' && line.value[0] <= 'G' && !item.airspaceClass) {
        item.airspaceClass = line.value[0] - 'A' + 1;
        lastType_ = *item.airspaceClass;
    }
}

void TNPParser::readCircle(std::string_view value)
{
    const std::size_t centre = value.find("CENTRE="), radius = value.find("RADIUS=");
    if (centre == std::string_view::npos || radius == std::string_view::npos)
        return;
    OutlineElement circle;
    circle.kind = OutlineElement::Kind::circle;
    getLatLon(value.substr(centre + 7), circle.lat, circle.lon);
    circle.radius = leadingNumber(value.substr(radius + 7));
    currentItem_->polygon.push_back(circle);
}

void TNPParser::readArc(std::string_view value, bool clockwise)
{
    if (value.find("RADIUS=") == std::string_view::npos)
        failAtLine();
    OutlineElement arc;
    arc.kind = OutlineElement::Kind::arcByEndPoints;
    arc.clockwise = clockwise;
    readKeyedCoordinates(value, "CENTRE=", arc.lat, arc.lon);
    readKeyedCoordinates(value, "TO=", arc.elat, arc.elon);
    const std::vector<OutlineElement>& polygon = currentItem_->polygon;
    if (polygon.empty())
        failAtLine();
    // The arc starts where the outline is: a point, or the end of an arc.
    const OutlineElement& last = polygon.back();
    if (last.kind == OutlineElement::Kind::point) {
        arc.slat = last.lat;
        arc.slon = last.lon;
    } else if (last.kind == OutlineElement::Kind::arcByEndPoints) {
        arc.slat = last.elat;
        arc.slon = last.elon;
    } else {
        failAtLine();
    }
    currentItem_->polygon.push_back(arc);
}

void TNPParser::readKeyedCoordinates(std::string_view value, std::string_view key, double& lat, double& lon) const
{
    const std::size_t at = value.find(key);
    if (at == std::string_view::npos)
        failAtLine();
    // Hemisphere letter, 6 digits, blank, hemisphere letter, 7 digits.
    getLatLon(value.substr(at + key.size(), 16), lat, lon);
}

void TNPParser::getLatLon(std::string_view text, double& lat, double& lon) const
{
    std::string compact;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            compact += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (compact.size() < 15 || (compact[0] != 'N' && compact[0] != 'S') || (compact[7] != 'E' && compact[7] != 'W'))
        failAtLine();
    const std::string_view all(compact);
    lat = readField(all.substr(1, 6));
    lon = readField(all.substr(8, 7));
    if (lat > 90 || lon > 180)
        failAtLine();
    if (compact[0] == 'S')
        lat = -lat;
    if (compact[7] == 'W')
        lon = -lon;
}

double TNPParser::readField(std::string_view digits) const
{
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            failAtLine();
    const std::size_t degreeDigits = digits.size() - 4;
    auto number = [&](std::size_t start, std::size_t length) {
        int value = 0;
        for (char c : digits.substr(start, length))
            value = value * 10 + (c - '0');
        return value;
    };
    const int minutes = number(degreeDigits, 2), seconds = number(degreeDigits + 2, 2);
    if (minutes >= 60 || seconds >= 60)
        failAtLine();
    return number(0, degreeDigits) + minutes / 60.0 + seconds / 3600.0;
}
