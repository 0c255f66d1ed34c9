#pragma once

#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

// A row of the weather list in its decoded form: the station on top, the
// report's time below it, then wind, QNH and temperature side by side, then
// the conditions on up to two lines. Its labels are reached by tag.
class WeatherCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "weatherCell";
    static constexpr double kRowHeight = 88;

    enum Tag : long {
        stationTag = 1,
        windTag = 2,
        qnhTag = 4,
        temperatureTag = 5,
        conditionsTag = 6,
        timeTag = 7,
    };

    WeatherCell();

    // The label of a tag above; none for another.
    UILabel* labelWithTag(long tag);
};
