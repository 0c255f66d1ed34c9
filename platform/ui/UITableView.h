#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UITableViewIndex.h"
#include "platform/ui/UIView.h"

enum UITableViewStyle : int {
    UITableViewStylePlain = 0,
    UITableViewStyleGrouped = 1,
};

// Rows in sections, asked of the data source. Only the rows inside the visible
// area (the bounds, scrolled by their origin) have cells; cells that leave it
// wait in a queue by reuse identifier.
class UITableView : public UIView {
public:
    UITableView(CGRect frame, UITableViewStyle style);

    UITableViewStyle style() const noexcept { return style_; }
    UITableViewDataSource* dataSource() const noexcept { return dataSource_; }
    void setDataSource(UITableViewDataSource* dataSource) noexcept { dataSource_ = dataSource; }
    UITableViewDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(UITableViewDelegate* delegate) noexcept { delegate_ = delegate; }
    double rowHeight() const noexcept { return rowHeight_; }
    void setRowHeight(double height) noexcept { rowHeight_ = height; }
    bool allowsSelection() const noexcept { return allowsSelection_; }
    void setAllowsSelection(bool allows) noexcept { allowsSelection_ = allows; }
    // A row is tapped while editing only when this is set (off by default).
    bool allowsSelectionDuringEditing() const noexcept { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) noexcept { allowsSelectionDuringEditing_ = allows; }

    void reloadData();
    long numberOfSections() const noexcept { return static_cast<long>(sections_.size()); }
    long numberOfRowsInSection(long section) const;
    std::string headerTitleForSection(long section) const;
    std::string footerTitleForSection(long section) const;
    // The titles of the index at the side, as the data source gave them at the last reload.
    const std::vector<std::string>& sectionIndexTitles() const;
    // The strip that shows them; none without titles.
    UITableViewIndex* sectionIndexView() const noexcept { return index_.get(); }
    CGRect rectForRowAtIndexPath(const NSIndexPath* indexPath) const;
    Ref<NSIndexPath> indexPathForRowAtPoint(CGPoint point) const;
    // The cell of a visible row, none for others.
    UITableViewCell* cellForRowAtIndexPath(const NSIndexPath* indexPath) const;
    Ref<NSIndexPath> indexPathForCell(const UITableViewCell* cell) const;
    std::vector<UITableViewCell*> visibleCells() const;
    Ref<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    CGSize contentSize() const;
    CGPoint contentOffset() const noexcept { return bounds().origin; }
    void setContentOffset(CGPoint offset);
    void scrollToRowAtIndexPath(const NSIndexPath* indexPath);
    // What a user's touch on the index title at `index` does: the section the
    // data source names for it comes to the top, as far as the rows allow.
    void scrollToSectionIndexTitle(long index);

    NSIndexPath* indexPathForSelectedRow() const noexcept { return selected_.get(); }
    void selectRowAtIndexPath(const NSIndexPath* indexPath, bool animated);
    void deselectRowAtIndexPath(const NSIndexPath* indexPath, bool animated);
    // What a user's tap on a row does: select it and tell the delegate.
    void userSelectRow(const NSIndexPath* indexPath);

    bool isEditing() const noexcept { return editing_; }
    void setEditing(bool editing, bool animated);
    // What a user's drag of a row's reorder control does; NO when the row cannot move.
    bool userMoveRow(const NSIndexPath* from, const NSIndexPath* to);
    // What a user's delete of a row does; NO when the row has no delete style.
    bool userDeleteRow(const NSIndexPath* indexPath);

    void layoutSubviews() override;
    // The section headers' and footers' titles; the cells draw the rows.
    void drawRect(CGRect rect) override;

private:
    struct Section {
        std::string header;
        long rows = 0;
        std::string footer;
    };

    double heightOfRow(long section, long row) const;
    double headerHeight(long section) const;
    double footerHeight(long section) const;
    double sectionTop(long section) const;
    // Every row's frame in order, in one walk, until `visit` answers false: a
    // long list is laid out in time linear in its rows.
    void forEachRowFrame(const std::function<bool(long section, long row, const CGRect& frame)>& visit) const;
    double rowWidth() const;
    bool validIndexPath(const NSIndexPath* indexPath) const;
    void enqueue(Ref<UITableViewCell> cell);

    const UITableViewStyle style_;
    UITableViewDataSource* dataSource_ = nullptr;
    UITableViewDelegate* delegate_ = nullptr;
    double rowHeight_ = 44;
    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;
    std::vector<Section> sections_;
    std::map<std::pair<long, long>, Ref<UITableViewCell>> visible_;
    std::map<std::string, std::vector<Ref<UITableViewCell>>> reusable_;
    Ref<NSIndexPath> selected_;
    Ref<UITableViewIndex> index_;
};
