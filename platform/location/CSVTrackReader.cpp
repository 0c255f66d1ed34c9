#include "platform/location/CSVTrackReader.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kFields = 8;

}  // namespace

LocationTrack CSVTrackReader::readTrack(std::string_view text)
{
    LocationTrack track;
    std::size_t line = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string row(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++line;
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (row.empty() || row[0] == '#' || (line == 1 && row.rfind("time,", 0) == 0))
            continue;
        std::vector<double> values;
        std::size_t at = 0;
        bool readable = true;
        for (;;) {
            const std::size_t comma = row.find(',', at);
            const std::string field = row.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            char* stop = nullptr;
            const double value = std::strtod(field.c_str(), &stop);
            readable = readable && !field.empty() && *stop == '\0' && std::isfinite(value);
            values.push_back(value);
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        if (values.size() != kFields) {
            track.skip(line, std::to_string(values.size()) + " fields instead of 8");
            continue;
        }
        if (!readable) {
            track.skip(line, "a field is not a number");
            continue;
        }
        if (std::fabs(values[1]) > 90 || std::fabs(values[2]) > 180) {
            track.skip(line, "position off the globe");
            continue;
        }
        track.add(CLLocation::locationWithCoordinate({values[1], values[2]}, values[3], values[6], values[7],
                                                     values[5], values[4], values[0]),
                  line);
    }
    return track;
}
