#include "tools/waypoints_db/AviationDataReader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

int typeOf(const std::string& kind)
{
    if (kind == "large_airport" || kind == "medium_airport" || kind == "small_airport")
        return 1;
    if (kind == "heliport")
        return 4;
    if (kind == "seaplane_base")
        return 5;
    return 0;
}

int weightOf(const std::string& kind)
{
    return kind == "large_airport" ? 100 : kind == "medium_airport" ? 50 : kind == "small_airport" ? 10 : 1;
}

std::string textOf(const json& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

double numberOf(const json& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

} // namespace

int AviationDataReader::surfaceCode(const std::string& surface)
{
    const std::string s = lower(surface);
    const auto has = [&s](const char* part) { return s.find(part) != std::string::npos; };
    if (s.rfind("asp", 0) == 0 || has("asphalt") || has("bitum") || has("tarmac"))
        return 1;
    if (s.rfind("con", 0) == 0 || has("concrete"))
        return 2;
    if (has("grav") || has("grvl") || s == "gre")
        return 4;
    if (s == "g" || s == "grs" || has("grass") || has("turf") || has("erba"))
        return 3;
    if (has("water"))
        return 5;
    return 0;
}

int AviationDataReader::orientationOf(const std::string& end)
{
    int number = 0;
    if (std::sscanf(end.c_str(), "%d", &number) != 1 || number < 1 || number > 36)
        return 0;
    return number * 10;
}

bool AviationDataReader::read(const std::string& path, const ToolBox& box,
                              const std::map<std::string, std::string>& countryNames,
                              std::vector<ToolWaypoint>& waypoints, std::string& error)
{
    std::ifstream in(path);
    const json fields = json::parse(in, nullptr, false);
    if (!in || fields.is_discarded() || !fields.is_array()) {
        error = path + " is not an airfield list";
        return false;
    }
    for (const json& field : fields) {
        if (!field.is_object())
            continue;
        const std::string kind = textOf(field, "type");
        const double latitude = numberOf(field, "latitude"), longitude = numberOf(field, "longitude");
        if (!typeOf(kind) || !box.contains(latitude, longitude))
            continue;
        ToolWaypoint waypoint;
        waypoint.identifier = textOf(field, "identifier");
        waypoint.name = textOf(field, "name");
        waypoint.type = typeOf(kind);
        waypoint.weight = weightOf(kind);
        waypoint.latitude = latitude;
        waypoint.longitude = longitude;
        waypoint.elevationFeet = numberOf(field, "elevation");
        auto country = countryNames.find(textOf(field, "country"));
        waypoint.country = country != countryNames.end() ? country->second : textOf(field, "country");
        for (const json& runway : field.value("runways", json::array())) {
            if (!runway.is_object() || runway.value("closed", false))
                continue;
            const std::string low = textOf(runway, "leIdent"), high = textOf(runway, "heIdent");
            ToolRunway r;
            r.designator = high.empty() ? low : low + "/" + high;
            r.lengthFeet = static_cast<int>(numberOf(runway, "length"));
            r.widthFeet = static_cast<int>(numberOf(runway, "width"));
            r.surface = surfaceCode(textOf(runway, "surface"));
            r.orientation = orientationOf(low);
            waypoint.runways.push_back(r);
        }
        for (const json& frequency : field.value("frequencies", json::array())) {
            if (frequency.is_object())
                waypoint.frequencies.push_back(
                    {textOf(frequency, "type"), textOf(frequency, "description"), textOf(frequency, "frequency")});
        }
        waypoints.push_back(std::move(waypoint));
    }
    return true;
}
