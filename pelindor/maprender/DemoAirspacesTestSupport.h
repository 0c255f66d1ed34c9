// The demo region's airspaces for the drawing tests and benchmark (header
// only, not part of the library): airspace items with stored outlines, as
// the airspace cache hands them out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pelindor/aerodata/AirspaceOutline.h"
#include "pelindor/aerodata/OpenAirParser.h"
#include "pelindor/aerodata/ZoneDrawingRecords.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "tools/airspaces/SyntheticAirspaces.h"

// An airspace item as the cache hands it out, pool-owned.
inline BaseDictionary* airspaceItem(const std::string& id, int zoneClass, const std::vector<ZoneDrawingRecord>& records,
                                    int lowerLimit = 0, const std::string& name = "")
{
    auto* item = new (0) BaseDictionary();
    item->setCStringForCStringKey(id.c_str(), "id");
    item->setIntForCStringKey(zoneClass, "zone_class", 1);
    item->setIntForCStringKey(lowerLimit, "zone_min_alt", 1);
    item->setObjectForCStringKey(ZoneDrawingRecords::outlineText(records, 0x5eed1234), "zone_polygon");
    const AirspaceOutline::Box box = AirspaceOutline::findBoundingBox(records);
    item->setDoubleForCStringKey(box.minLon, "zone_min_lon", 1);
    item->setDoubleForCStringKey(box.minLat, "zone_min_lat", 1);
    item->setDoubleForCStringKey(box.maxLon, "zone_max_lon", 1);
    item->setDoubleForCStringKey(box.maxLat, "zone_max_lat", 1);
    item->setCStringForCStringKey(name.empty() ? id.c_str() : name.c_str(), "zone_name");
    item->setCStringForCStringKey("FL 95", "zone_upper");
    item->setCStringForCStringKey(lowerLimit ? (std::to_string(lowerLimit) + " ft").c_str() : "GND", "zone_lower");
    return item;
}

// The demo region's airspaces, read from the invented OpenAir file; a new
// pool-owned array.
inline BaseArray* demoRegionAirspaces()
{
    OpenAirParser parser;
    const std::string text = SyntheticAirspaces::make(0).openAir;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (!parser.parseLine(std::string_view(text).substr(start, end - start)))
            break;
        start = end == std::string::npos ? text.size() : end + 1;
    }
    parser.finishFile();
    auto* items = new (0) BaseArray();
    int index = 0;
    for (const AirspaceItem& zone : parser.allItems()) {
        const std::vector<ZoneDrawingRecord> records = AirspaceOutline::coalescePolygon(zone.polygon);
        if (records.empty() || zone.airspaceClass.value_or(0) < 1)
            continue;
        ++index;
        items->addObject(airspaceItem(std::to_string(index), *zone.airspaceClass, records,
                                      *zone.airspaceClass == 5 ? 700 * (index % 3) : 0, zone.name.value_or("")));
    }
    return items;
}

