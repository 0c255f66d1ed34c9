#pragma once

#include <string>
#include <vector>

#include "platform/ui/UIControl.h"

// Segments side by side, one selected; a tap on another sends value-changed.
class UISegmentedControl : public UIControl {
public:
    static constexpr long noSegment = -1;

    explicit UISegmentedControl(std::vector<std::string> titles);

    long numberOfSegments() const noexcept { return static_cast<long>(titles_.size()); }
    std::string titleForSegmentAtIndex(long index) const;
    long selectedSegmentIndex() const noexcept { return selected_; }
    void setSelectedSegmentIndex(long index);

    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

protected:
    void tapped(CGPoint point) override;

private:
    std::vector<std::string> titles_;
    long selected_ = noSegment;
};
