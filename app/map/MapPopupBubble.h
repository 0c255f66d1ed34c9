#pragma once

#include <cstddef>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIPopupBubble.h"

// The map's bubble listing what a tap found: placed next to the finger on the
// side where it shows most inside the map, one row per result (a weather
// station, a waypoint or the NOTAMs) with its name and symbol.
class MapPopupBubble : public UIPopupBubble, private UITableViewDataSource {
public:
    static constexpr double kWidth = 200;
    // Between the finger and the bubble.
    static constexpr double kGap = 4;

    // The bubble's frame for a side (0 below the point, 1 above, 2 to its
    // right, 3 to its left) and a number of rows; empty for other sides.
    static CGRect defaultRect(CGPoint click, int side, std::size_t rows);
    // The side whose frame overlaps the parent's bounds most (the earlier
    // side on a tie).
    static int sideForClick(CGPoint click, CGRect parentBounds, std::size_t rows);

    // For the results (dictionaries as the hit test gives them) of a tap at
    // `click` in a parent of those bounds.
    MapPopupBubble(CGPoint click, CGRect parentBounds, Ref<NSArray> model);

    NSArray* model() const noexcept { return model_.get(); }

private:
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

    Ref<NSArray> model_;
};
