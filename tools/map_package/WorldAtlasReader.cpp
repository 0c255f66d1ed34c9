#include "tools/map_package/WorldAtlasReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

using nlohmann::json;

namespace {

GeoBox bounds(const GeoLine& line)
{
    GeoBox box{1e9, 1e9, -1e9, -1e9};
    for (const GeoPoint& p : line)
        box = {std::min(box.west, p.lon), std::min(box.south, p.lat), std::max(box.east, p.lon), std::max(box.north, p.lat)};
    return box;
}

// The arcs, decoded from their quantized deltas.
std::vector<GeoLine> decodeArcs(const json& topology)
{
    const json& transform = topology.at("transform");
    const double sx = transform.at("scale").at(0).get<double>(), sy = transform.at("scale").at(1).get<double>();
    const double tx = transform.at("translate").at(0).get<double>(), ty = transform.at("translate").at(1).get<double>();
    std::vector<GeoLine> arcs;
    for (const json& arc : topology.at("arcs")) {
        GeoLine line;
        long x = 0, y = 0;
        for (const json& delta : arc) {
            x += delta.at(0).get<long>();
            y += delta.at(1).get<long>();
            line.push_back({x * sx + tx, y * sy + ty});
        }
        arcs.push_back(std::move(line));
    }
    return arcs;
}

// A ring's arc indices as one closed line; ~i is arc i reversed.
GeoLine joinRing(const json& ring, const std::vector<GeoLine>& arcs)
{
    GeoLine line;
    for (const json& item : ring) {
        const long index = item.get<long>();
        const size_t at = static_cast<size_t>(index < 0 ? ~index : index);
        if (at >= arcs.size())
            throw std::out_of_range("arc index " + std::to_string(index) + " past the arcs");
        GeoLine piece = arcs[at];
        if (index < 0)
            std::reverse(piece.begin(), piece.end());
        line.insert(line.end(), piece.begin() + (line.empty() ? 0 : 1), piece.end());
    }
    return line;
}

}  // namespace

bool WorldAtlasReader::read(const std::string& path, const GeoBox& extent, MapFeatures& features, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path + " (run scripts/setup to fetch the map data, or use --synthetic)";
        return false;
    }
    try {
        const json topology = json::parse(in);
        const std::vector<GeoLine> arcs = decodeArcs(topology);
        // How many countries use each arc.
        std::map<size_t, std::set<size_t>> users;
        const json& countries = topology.at("objects").at("countries").at("geometries");
        for (size_t country = 0; country < countries.size(); ++country) {
            const json& geometry = countries[country];
            const std::string type = geometry.value("type", "");
            std::vector<json> polygons;
            if (type == "Polygon")
                polygons.push_back(geometry.at("arcs"));
            else if (type == "MultiPolygon")
                polygons = geometry.at("arcs").get<std::vector<json>>();
            for (const json& polygon : polygons) {
                for (const json& ring : polygon) {
                    GeoLine line = joinRing(ring, arcs);
                    if (!bounds(line).intersects(extent))
                        continue;
                    features.land.push_back(std::move(line));
                    for (const json& item : ring) {
                        const long index = item.get<long>();
                        users[static_cast<size_t>(index < 0 ? ~index : index)].insert(country);
                    }
                }
            }
        }
        for (const auto& [arc, countriesUsing] : users) {
            if (!bounds(arcs[arc]).intersects(extent))
                continue;
            (countriesUsing.size() > 1 ? features.borders : features.coastlines).push_back(arcs[arc]);
        }
    } catch (const json::exception& failure) {
        error = path + ": not a country topology: " + failure.what();
        return false;
    } catch (const std::out_of_range& failure) {
        error = path + ": " + failure.what();
        return false;
    }
    return true;
}
