#include "platform/location/CSVTrackReader.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/codec/NumberRows.h"

namespace {

constexpr std::size_t kFields = 8;

}  // namespace

LocationTrack CSVTrackReader::readTrack(std::string_view text)
{
    LocationTrack track;
    NumberRows::forEach(text, [&](const NumberRows::Row& row) {
        const std::vector<double>& values = row.values;
        if (values.size() != kFields)
            track.skip(row.line, std::to_string(values.size()) + " fields instead of 8");
        else if (!row.readable)
            track.skip(row.line, "a field is not a number");
        else if (std::fabs(values[1]) > 90 || std::fabs(values[2]) > 180)
            track.skip(row.line, "position off the globe");
        else
            track.add(CLLocation::locationWithCoordinate({values[1], values[2]}, values[3], values[6], values[7],
                                                         values[5], values[4], values[0]),
                      row.line);
    });
    return track;
}
