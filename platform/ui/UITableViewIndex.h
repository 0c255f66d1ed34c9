#pragma once

#include <string>
#include <vector>

#include "platform/ui/UIView.h"

class UITableView;

// The strip of section index titles at a table's right edge. A touch on a
// title asks the table to show that title's section.
class UITableViewIndex : public UIView {
public:
    static constexpr double stripWidth = 16;

    // The table owns the strip as its subview, so the strip keeps it weakly.
    explicit UITableViewIndex(UITableView* table);

    const std::vector<std::string>& titles() const noexcept { return titles_; }
    void setTitles(std::vector<std::string> titles);
    // Where a title is drawn, in the strip's coordinates; zero when out of range.
    CGRect rectForTitleAtIndex(long index) const;
    // The title under a point of the strip; -1 above or below the titles.
    long indexOfTitleAtPoint(CGPoint point) const;

    void drawRect(CGRect rect) override;
    void touchEnded(CGPoint point) override;
    std::string describeContents() const override;

private:
    double lineHeight() const;
    double top() const;

    UITableView* table_;
    std::vector<std::string> titles_;
};
