// IsoCodesReader: country and state names from Debian's iso-codes
// (ISO 3166-1 and 3166-2 as JSON), and the property-list arrays the
// application reads them from ("Countries.plist", "states.plist").
#pragma once

#include <map>
#include <string>
#include <vector>

class IsoCodesReader {
public:
    static constexpr char kDefaultFolder[] = "/usr/share/iso-codes/json";

    // Alpha-2 code → country name; empty when the file cannot be read.
    static std::map<std::string, std::string> countryNames(const std::string& folder);
    // The names of the states of the United States, in code order.
    static std::vector<std::string> unitedStates(const std::string& folder);
    // An XML property-list array of the texts; false when it cannot be written.
    static bool writeNames(const std::string& path, const std::vector<std::string>& names);
};
