/*
 * Turns a plan into three texts: a GPX document, the XML sent to the service and a short summary
 * of its legs. Both XML forms are put together as plain strings from the list that pointsOf draws
 * from the plan, with shared helpers that format coordinates and escape text; the summary reads
 * the legs directly. Nothing is kept between calls, and the plan is not changed. The points borrow
 * their records, so the plan must stay alive and unchanged while a text is being built.
 */
#include "app/navplan/NavPlanTexts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/navplan/NavPlanRecord.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSNumber.h"
#include "qlx/xml/XMLWriter.h"

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n";
constexpr char kGpxNamespace[] = "http://www.topografix.com/GPX/1/1";
constexpr char kGpxSchema[] = "http://www.topografix.com/GPX/1/1/gpx.xsd";
constexpr char kSchemaInstance[] = "http://www.w3.org/2001/XMLSchema-instance";
constexpr char kCreator[] = "Pelindor for iOS";
constexpr char kLinkText[] = "Pelindor - real time navigation software for iPhone/iPad";

// Text from a plan has to pass through here before it enters the XML, or a title such as "Field &
// farm" would break the document.
std::string escaped(std::string_view text)
{
    std::string out;
    XMLWriter::appendEscaped(out, text);
    return out;
}

// Six decimals, so 46.9141 becomes "46.914100"; for degrees the last digit is about 0.1 m.
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The value as text: a string as it is, a number as the property list writes it.
bool valueText(const NSDictionary* record, const char* key, std::string* text)
{
    // When the key is absent the output text stays untouched; serviceXML relies on this to keep
    // its default altitude unit.
    Ref<NSObject> value = NavPlanRecord::object(record, key);
    if (!value)
        return false;
    if (const auto* string = dynamic_cast<const NSString*>(value.get()))
        *text = string->text();
    else
        *text = value->description();
    return true;
}

// A number, or a text that starts with one (the service's plans keep both).
double numberOf(const NSDictionary* record, const char* key)
{
    // A missing value passes both casts as null and ends at 0. A text is read up to the first
    // character that fits no number, so "4500 ft" gives 4500 and a text without a leading number
    // gives 0.
    Ref<NSObject> value = NavPlanRecord::object(record, key);
    if (const auto* number = dynamic_cast<const NSNumber*>(value.get()))
        return number->doubleValue();
    if (const auto* string = dynamic_cast<const NSString*>(value.get()))
        return std::strtod(string->UTF8String(), nullptr);
    return 0;
}

// The record is held without a reference of its own, so a point is usable only as long as the plan
// keeps that record.
struct Point {
    double latitude;
    double longitude;
    const NSDictionary* record;
};

// Entries that yield no record are skipped, so there may be fewer points than legs entries; a
// missing coordinate counts as 0.
std::vector<Point> pointsOf(const NSDictionary* plan)
{
    std::vector<Point> points;
    Ref<NSArray> legs = NavPlanRecord::legs(plan);
    for (std::size_t i = 0; legs && i < legs->count(); ++i)
        if (Ref<NSDictionary> record = NavPlanRecord::recordAtIndex(legs.get(), i))
            points.push_back({NavPlanRecord::doubleValue(record.get(), NavPlanRecord::kLatitudeKey, 0),
                              NavPlanRecord::doubleValue(record.get(), NavPlanRecord::kLongitudeKey, 0), record.get()});
    return points;
}

// Opens the element and leaves it open; the caller writes the matching end tag.
std::string pointStart(const char* tag, const Point& point)
{
    return std::string("<") + tag + " lat=\"" + number(point.latitude) + "\" lon=\"" + number(point.longitude) + "\">\n";
}

// Only the text is escaped; the tag goes in as it is and must be a valid element name.
std::string element(const char* tag, std::string_view text)
{
    return std::string("<") + tag + ">" + escaped(text) + "</" + tag + ">\n";
}

std::string identifierOf(const Point& point)
{
    return NavPlanRecord::text(point.record, NavPlanRecord::kIdentifierKey);
}

// The service's number in a save name "VeZED_FP_<n>", or "" when there is none above 0.
std::string servicePlanNumber(const std::string& saveName)
{
    // "VeZED_FP_12" gives "12" and "VeZED_FP_007" gives "7", as the digits are parsed and printed
    // anew. The bare prefix, a name from the clock such as "791543107.0" and a number of 0 give
    // "".
    const std::string_view prefix = NavPlanTexts::kServicePlanPrefix;
    if (saveName.size() <= prefix.size() || !saveName.starts_with(prefix))
        return {};
    const long long value = std::strtoll(saveName.c_str() + prefix.size(), nullptr, 10);
    return value > 0 ? std::to_string(value) : std::string();
}

}  // namespace

// Each point is written twice, first as a waypoint that also carries its name as a comment, then
// in the route, which holds the order of flight and the plan's title.
Ref<NSData> NavPlanTexts::gpx(const NSDictionary* plan)
{
    const std::vector<Point> points = pointsOf(plan);
    std::string text = kDeclaration;
    text += std::string("<gpx xmlns=\"") + kGpxNamespace + "\" creator=\"" + kCreator + "\" version=\"1.1\"\n";
    text += std::string("xmlns:xsi=\"") + kSchemaInstance + "\"\n";
    text += std::string("xsi:schemaLocation=\"") + kGpxNamespace + " " + kGpxSchema + "\">\n";
    text += "\t<metadata>\n";
    text += std::string("\t<link href=\"") + kWebSiteAddress + "\">\n";
    text += std::string("\t<text>") + kLinkText + "</text></link>\n";
    // Without points the search would return the end iterators, which must not be read, so the
    // bounds are left out.
    if (!points.empty()) {
        const auto [minLat, maxLat] = std::minmax_element(
            points.begin(), points.end(), [](const Point& a, const Point& b) { return a.latitude < b.latitude; });
        const auto [minLon, maxLon] = std::minmax_element(
            points.begin(), points.end(), [](const Point& a, const Point& b) { return a.longitude < b.longitude; });
        text += "\t<bounds maxlat=\"" + number(maxLat->latitude) + "\" maxlon=\"" + number(maxLon->longitude) +
                "\" minlat=\"" + number(minLat->latitude) + "\" minlon=\"" + number(minLon->longitude) + "\"/>\n";
    }
    text += "</metadata>\n";
    for (const Point& point : points) {
        text += pointStart("wpt", point);
        text += element("name", identifierOf(point));
        text += element("cmt", NavPlanRecord::text(point.record, NavPlanRecord::kNameKey));
        text += element("sym", "Waypoint");
        text += "</wpt>";
    }
    // The route is written even when it has no points, so the title is still there for a reader of
    // the file.
    text += "<rte>\n";
    text += element("name", NavPlanRecord::text(plan, NavPlanRecord::kTitleKey));
    for (const Point& point : points) {
        text += pointStart("rtept", point);
        text += element("name", identifierOf(point));
        text += element("sym", "Waypoint");
        text += "</rtept>";
    }
    text += "</rte>\n</gpx>";
    // The length leaves out the terminator, so a reader must go by length().
    return NSData::dataWithBytes(text.data(), text.size());
}

// A plan whose save name holds no service number is sent with an empty "fpid".
Ref<NSString> NavPlanTexts::serviceXML(const NSDictionary* plan)
{
    std::string text = kDeclaration;
    text += "<gfpLoad>";
    text += "<gfpGpx fpid=\"" + servicePlanNumber(NavPlanRecord::text(plan, NavPlanRecord::kSaveNameKey)) +
            "\" acid=\"\" fplabel=\"" + escaped(NavPlanRecord::text(plan, NavPlanRecord::kTitleKey)) + "\">";
    for (const Point& point : pointsOf(plan)) {
        text += pointStart("rtept", point);
        text += element("name", identifierOf(point));
        text += element("sym", "Waypoint");
        std::string value;
        // The keys double as element names; a point without one of them simply lacks that element.
        for (const char* key : {"cmt", "fflow", "tas"})
            if (valueText(point.record, key, &value))
                text += element(key, value);
        if (NavPlanRecord::object(point.record, "alt")) {
            // "A" stands when the record names no unit, as valueText then leaves the string alone.
            std::string unit = "A";
            valueText(point.record, "altunit", &unit);
            const double altitude = numberOf(point.record, "alt");
            // With unit "F" the altitude is given in hundreds, and the cast drops the fraction:
            // 9550 becomes 95. With another unit 9550 stays 9550.
            const long long shown = static_cast<long long>(unit == "F" ? altitude / 100 : altitude);
            text += "<alt altunit=\"" + escaped(unit) + "\">" + std::to_string(shown) + "</alt>\n";
        }
        text += "</rtept>\n";
    }
    text += "</gfpGpx>\n</gfpLoad>";
    return NSString::stringWithUTF8String(text.c_str());
}

// Counts the stretches between points, one fewer than the points: three points from LSZB to LSZG
// read "2 legs (LSZB - LSZG).", two read "1 leg (LSZB - LSZG).".
std::string NavPlanTexts::legsDescription(const NSDictionary* plan)
{
    Ref<NSArray> legs = NavPlanRecord::legs(plan);
    const std::size_t count = legs ? legs->count() : 0;
    // The count is unsigned, so taking 1 from an empty list would wrap round to a huge number.
    const int n = count > 0 ? static_cast<int>(count - 1) : 0;
    std::string text = std::to_string(n) + " ";
    if (n < 1)
        return text + "leg.";
    // Reached only with two entries or more, so the first and the last index both exist and
    // differ.
    return text + (n < 2 ? "leg" : "legs") + " (" +
           NavPlanRecord::text(NavPlanRecord::recordAtIndex(legs.get(), 0).get(), NavPlanRecord::kIdentifierKey) + " - " +
           NavPlanRecord::text(NavPlanRecord::recordAtIndex(legs.get(), count - 1).get(), NavPlanRecord::kIdentifierKey) +
           ").";
}
