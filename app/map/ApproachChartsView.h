#pragma once

#include <string>
#include <vector>

// What the approach charts tell the map view: the tags of the displayed
// chart's alternatives with the current one (the chart toggle), and when to
// redraw. Main thread only.
class ApproachChartsView {
public:
    virtual ~ApproachChartsView() = default;

    virtual void setAltApproachCharts(const std::vector<std::string>& tags, const std::string& current) = 0;
    virtual void updateDisplay() = 0;
};
