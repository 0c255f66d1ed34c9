#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/map/ApproachChartsView.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIButton.h"

class ApproachChartsManager;
class UIView;

// The map's approach-chart toggle: the alternatives of the chart on the map
// and a button over the map (5, 220, 60 x 40 in the map's parent) titled with
// the one shown; a tap shows the next. The chart manager tells it what it
// found near the aircraft and when the map should draw again. Main thread only.
class ApproachChartToggle : public ApproachChartsView {
public:
    // `redraw` draws the map again now, `updateSoon` half a second later.
    ApproachChartToggle(UIView& map, std::function<void()> redraw, std::function<void()> updateSoon);

    // A list shows the button titled `current`; none hides it.
    void setAltApproachCharts(const std::vector<std::string>& tags, const std::string& current) override;
    void updateDisplay() override { updateSoon_(); }
    // The next alternative, on the button and on the map (through `charts`, when there is one).
    void toggleApproachChart(ApproachChartsManager* charts);

    const std::vector<std::string>& alternatives() const noexcept { return alternatives_; }
    long chartIndex() const noexcept { return chartIndex_; }
    UIButton* button() const noexcept { return button_.get(); }

private:
    void showTitle(const std::string& name);

    UIView& map_;
    std::function<void()> redraw_, updateSoon_;
    std::vector<std::string> alternatives_;
    long chartIndex_ = 0;
    Ref<UIButton> button_;
};
