#include "tools/waypoints_db/IsoCodesReader.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"

using nlohmann::json;

namespace {

json load(const std::string& path)
{
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

} // namespace

std::map<std::string, std::string> IsoCodesReader::countryNames(const std::string& folder)
{
    std::map<std::string, std::string> names;
    const json codes = load(folder + "/iso_3166-1.json");
    if (codes.is_discarded() || !codes.contains("3166-1"))
        return names;
    for (const json& country : codes["3166-1"]) {
        if (country.contains("alpha_2") && country.contains("name"))
            names[country["alpha_2"].get<std::string>()] = country.value("common_name", country["name"].get<std::string>());
    }
    return names;
}

std::vector<std::string> IsoCodesReader::unitedStates(const std::string& folder)
{
    std::vector<std::string> states;
    const json codes = load(folder + "/iso_3166-2.json");
    if (codes.is_discarded() || !codes.contains("3166-2"))
        return states;
    for (const json& subdivision : codes["3166-2"]) {
        if (subdivision.value("code", "").rfind("US-", 0) == 0 && subdivision.value("type", "") == "State")
            states.push_back(subdivision.value("name", ""));
    }
    return states;
}

bool IsoCodesReader::writeNames(const std::string& path, const std::vector<std::string>& names)
{
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(names.size());
    for (const std::string& name : names)
        list->addObject(NSString::stringWithUTF8String(name.c_str()));
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(list.get(), nullptr);
    return data && data->writeToFile(path, 0644, nullptr);
}
