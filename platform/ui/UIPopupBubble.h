#pragma once

#include "platform/foundation/Ref.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIPopupBubbleDelegate.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"

// A small rounded bubble pointing at a place of its parent view, holding a
// list of one section whose rows its owner supplies (the list's data source).
// The arrow side says where the place lies: 0 above the bubble, 1 below it,
// 2 to its left, 3 to its right; the arrow grows out of that edge's middle
// within the frame. Choosing a row hides the bubble, then tells the delegate.
// Main thread only.
class UIPopupBubble : public UIView, private UITableViewDelegate {
public:
    static constexpr double kRowHeight = 40;
    // Between the frame and the list on every side; the arrow lies within it.
    static constexpr double kMargin = 16;
    static constexpr double kArrowDepth = 10;

    explicit UIPopupBubble(CGRect frame);

    UIColor* fillColor() const noexcept { return fillColor_.get(); }
    void setFillColor(Ref<UIColor> color);
    UIPopupBubbleDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(UIPopupBubbleDelegate* delegate) noexcept { delegate_ = delegate; }
    int arrowSide() const noexcept { return arrowSide_; }
    // A side outside 0 to 3 leaves the arrow where it was.
    void setArrowSide(int side);
    // The list: its data source is the owner's.
    UITableView* list() const noexcept { return list_.get(); }

    // Added on top of the view (its subviews and its own layers), its list
    // loaded; fading in when animated.
    void showInView(UIView* view, bool animated);
    // Off its view (after fading out when animated).
    void hide(bool animated);
    bool isShown() const noexcept { return superview() != nullptr; }

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    // The rounded body: the frame less the arrow's depth on the arrow side.
    CGRect bodyRect() const;

    Ref<UITableView> list_;
    Ref<UIColor> fillColor_;
    UIPopupBubbleDelegate* delegate_ = nullptr;
    int arrowSide_ = 0;
};
