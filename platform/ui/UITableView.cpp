#include "platform/ui/UITableView.h"

#include <algorithm>

#include "platform/ui/UIFlatStyle.h"

namespace {

constexpr double plainHeaderHeight = 22;
constexpr double groupedGap = 10;
constexpr double groupedHeaderHeight = 36;
constexpr double groupedInset = 10;
constexpr double footerHeightTitled = 36;
constexpr UIFlatColor plainHeaderFill{0.93, 0.93, 0.95};
constexpr UIFlatColor plainHeaderInk{0.25, 0.25, 0.27};

}  // namespace

UITableView::UITableView(CGRect frame, UITableViewStyle style) : UIView(frame), style_(style)
{
    setBackgroundColor(style == UITableViewStyleGrouped ? UIColor::colorWithRed(0.94, 0.94, 0.96, 1)
                                                        : UIColor::whiteColor());
    setClipsToBounds(true);
}

void UITableView::reloadData()
{
    for (auto& [key, cell] : visible_) {
        cell->removeFromSuperview();
        enqueue(std::move(cell));
    }
    visible_.clear();
    sections_.clear();
    if (dataSource_) {
        long count = dataSource_->numberOfSectionsInTableView(this);
        for (long s = 0; s < count; ++s) {
            Ref<NSString> title = dataSource_->tableView_titleForHeaderInSection(this, s);
            Ref<NSString> footer = dataSource_->tableView_titleForFooterInSection(this, s);
            sections_.push_back({title ? title->text() : std::string(),
                                 std::max(0L, dataSource_->tableView_numberOfRowsInSection(this, s)),
                                 footer ? footer->text() : std::string()});
        }
    }
    std::vector<std::string> titles;
    if (dataSource_)
        titles = dataSource_->sectionIndexTitlesForTableView(this);
    if (titles.empty() && index_) {
        index_->removeFromSuperview();
        index_.reset();
    } else if (!titles.empty()) {
        if (!index_)
            index_ = makeRef<UITableViewIndex>(this);
        index_->setTitles(std::move(titles));
    }
    if (selected_ && !validIndexPath(selected_.get()))
        selected_.reset();
    setNeedsDisplay();
    setNeedsLayout();
    layoutIfNeeded();
}

long UITableView::numberOfRowsInSection(long section) const
{
    return section >= 0 && section < numberOfSections() ? sections_[static_cast<std::size_t>(section)].rows : 0;
}

std::string UITableView::headerTitleForSection(long section) const
{
    return section >= 0 && section < numberOfSections() ? sections_[static_cast<std::size_t>(section)].header
                                                        : std::string();
}

std::string UITableView::footerTitleForSection(long section) const
{
    return section >= 0 && section < numberOfSections() ? sections_[static_cast<std::size_t>(section)].footer
                                                        : std::string();
}

const std::vector<std::string>& UITableView::sectionIndexTitles() const
{
    static const std::vector<std::string> none;
    return index_ ? index_->titles() : none;
}

double UITableView::heightOfRow(long section, long row) const
{
    if (delegate_) {
        Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(row, section);
        double height = delegate_->tableView_heightForRowAtIndexPath(const_cast<UITableView*>(this), path.get());
        if (height >= 0)
            return height;
    }
    return rowHeight_;
}

double UITableView::headerHeight(long section) const
{
    bool titled = !sections_[static_cast<std::size_t>(section)].header.empty();
    if (style_ == UITableViewStyleGrouped)
        return titled ? groupedHeaderHeight : groupedGap;
    return titled ? plainHeaderHeight : 0;
}

double UITableView::footerHeight(long section) const
{
    return sections_[static_cast<std::size_t>(section)].footer.empty() ? 0 : footerHeightTitled;
}

bool UITableView::validIndexPath(const NSIndexPath* indexPath) const
{
    return indexPath && indexPath->row() >= 0 && indexPath->row() < numberOfRowsInSection(indexPath->section());
}

// Where a section's header begins.
double UITableView::sectionTop(long section) const
{
    double y = 0;
    for (long s = 0; s < section; ++s) {
        y += headerHeight(s);
        for (long r = 0; r < sections_[static_cast<std::size_t>(s)].rows; ++r)
            y += heightOfRow(s, r);
        y += footerHeight(s);
    }
    return y;
}

// Rows end where the section index begins, so their text never runs under it.
double UITableView::rowWidth() const
{
    double inset = style_ == UITableViewStyleGrouped ? groupedInset : 0;
    return bounds().size.width - 2 * inset - (index_ ? UITableViewIndex::stripWidth : 0);
}

void UITableView::forEachRowFrame(const std::function<bool(long, long, const CGRect&)>& visit) const
{
    const double inset = style_ == UITableViewStyleGrouped ? groupedInset : 0;
    const double width = rowWidth();
    double y = 0;
    for (long s = 0; s < numberOfSections(); ++s) {
        y += headerHeight(s);
        for (long r = 0; r < numberOfRowsInSection(s); ++r) {
            const double height = heightOfRow(s, r);
            if (!visit(s, r, {{inset, y}, {width, height}}))
                return;
            y += height;
        }
        y += footerHeight(s);
    }
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath* indexPath) const
{
    if (!validIndexPath(indexPath))
        return CGRectZero;
    double y = sectionTop(indexPath->section()) + headerHeight(indexPath->section());
    for (long r = 0; r < indexPath->row(); ++r)
        y += heightOfRow(indexPath->section(), r);
    double inset = style_ == UITableViewStyleGrouped ? groupedInset : 0;
    return {{inset, y}, {rowWidth(), heightOfRow(indexPath->section(), indexPath->row())}};
}

void UITableView::drawRect(CGRect)
{
    const double width = bounds().size.width;
    double y = 0;
    for (long s = 0; s < numberOfSections(); ++s) {
        const std::string& title = sections_[static_cast<std::size_t>(s)].header;
        const double height = headerHeight(s);
        if (!title.empty()) {
            if (style_ == UITableViewStyleGrouped) {
                // Dim text just above the section's rounded group, in line with its cells' text.
                UIFlatStyle::text(title, {{groupedInset + 10, y + height - 26}, {width - 2 * groupedInset - 20, 22}},
                                  UIFont::systemFontOfSize(14).get(), UIFlatStyle::dimText, NSTextAlignmentLeft);
            } else {
                UIFlatStyle::fill({{0, y}, {width, height}}, plainHeaderFill);
                UIFlatStyle::text(title, {{10, y}, {width - 20, height}}, UIFont::boldSystemFontOfSize(15).get(),
                                  plainHeaderInk, NSTextAlignmentLeft);
            }
        }
        y += height;
        for (long r = 0; r < sections_[static_cast<std::size_t>(s)].rows; ++r)
            y += heightOfRow(s, r);
        const std::string& footer = sections_[static_cast<std::size_t>(s)].footer;
        if (!footer.empty()) {
            // Dim text centred under the rows.
            UIFlatStyle::text(footer, {{groupedInset, y + 4}, {width - 2 * groupedInset, 22}},
                              UIFont::systemFontOfSize(14).get(), UIFlatStyle::dimText, NSTextAlignmentCenter);
            y += footerHeight(s);
        }
    }
}

Ref<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) const
{
    Ref<NSIndexPath> found;
    forEachRowFrame([&](long section, long row, const CGRect& frame) {
        if (CGRectContainsPoint(frame, point))
            found = NSIndexPath::indexPathForRow(row, section);
        return !found;
    });
    return found;
}

CGSize UITableView::contentSize() const
{
    double height = style_ == UITableViewStyleGrouped ? groupedGap : 0;
    for (long s = 0; s < numberOfSections(); ++s) {
        height += headerHeight(s);
        for (long r = 0; r < numberOfRowsInSection(s); ++r)
            height += heightOfRow(s, r);
        height += footerHeight(s);
    }
    return {bounds().size.width, height};
}

UITableViewCell* UITableView::cellForRowAtIndexPath(const NSIndexPath* indexPath) const
{
    if (!indexPath)
        return nullptr;
    auto it = visible_.find({indexPath->section(), indexPath->row()});
    return it == visible_.end() ? nullptr : it->second.get();
}

Ref<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const
{
    for (const auto& [key, visible] : visible_)
        if (visible.get() == cell)
            return NSIndexPath::indexPathForRow(key.second, key.first);
    return nullptr;
}

std::vector<UITableViewCell*> UITableView::visibleCells() const
{
    std::vector<UITableViewCell*> cells;
    for (const auto& [key, cell] : visible_)
        cells.push_back(cell.get());
    return cells;
}

Ref<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto it = reusable_.find(identifier);
    if (it == reusable_.end() || it->second.empty())
        return nullptr;
    Ref<UITableViewCell> cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void UITableView::enqueue(Ref<UITableViewCell> cell)
{
    if (!cell->reuseIdentifier().empty())
        reusable_[cell->reuseIdentifier()].push_back(std::move(cell));
}

void UITableView::setContentOffset(CGPoint offset)
{
    CGRect b = bounds();
    b.origin = offset;
    setBounds(b);
    setNeedsLayout();
    layoutIfNeeded();
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath* indexPath)
{
    CGRect row = rectForRowAtIndexPath(indexPath);
    CGRect visible = bounds();
    if (row.origin.y < visible.origin.y)
        setContentOffset({0, row.origin.y});
    else if (CGRectGetMaxY(row) > CGRectGetMaxY(visible))
        setContentOffset({0, CGRectGetMaxY(row) - visible.size.height});
}

void UITableView::scrollToSectionIndexTitle(long index)
{
    const auto& titles = sectionIndexTitles();
    if (!dataSource_ || index < 0 || index >= static_cast<long>(titles.size()) || numberOfSections() == 0)
        return;
    Ref<UITableView> keep(this);
    long section = dataSource_->tableView_sectionForSectionIndexTitle(this, titles[static_cast<std::size_t>(index)],
                                                                       index);
    section = std::clamp(section, 0L, numberOfSections() - 1);
    const double lowest = std::max(0.0, contentSize().height - bounds().size.height);
    setContentOffset({0, std::min(sectionTop(section), lowest)});
}

void UITableView::layoutSubviews()
{
    if (!dataSource_)
        return;
    CGRect visibleArea = bounds();
    std::map<std::pair<long, long>, Ref<UITableViewCell>> kept;
    // The rows on screen with their frames; the walk ends below the visible area.
    std::map<std::pair<long, long>, CGRect> wanted;
    forEachRowFrame([&](long section, long row, const CGRect& frame) {
        if (frame.origin.y >= CGRectGetMaxY(visibleArea))
            return false;
        if (CGRectGetMaxY(frame) > CGRectGetMinY(visibleArea))
            wanted.emplace(std::make_pair(section, row), frame);
        return true;
    });
    for (auto& [key, cell] : visible_) {
        if (wanted.count(key)) {
            kept[key] = std::move(cell);
        } else {
            cell->removeFromSuperview();
            enqueue(std::move(cell));
        }
    }
    visible_ = std::move(kept);
    for (const auto& [key, frame] : wanted) {
        Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(key.second, key.first);
        Ref<UITableViewCell> cell = visible_[key];
        if (!cell) {
            cell = dataSource_->tableView_cellForRowAtIndexPath(this, path.get());
            if (!cell)
                cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "");
            visible_[key] = cell;
            cell->setSelected(selected_ && selected_->isEqual(path.get()));
            cell->setEditing(editing_, false);
            cell->setShowsReorderControl(editing_ && dataSource_->tableView_canMoveRowAtIndexPath(this, path.get()));
            if (delegate_)
                delegate_->tableView_willDisplayCell(this, cell.get(), path.get());
            addSubview(cell);
        }
        cell->setFrame(frame);
        cell->layoutIfNeeded();
    }
    if (index_) {
        // The strip stays at the visible area's edge, over the rows.
        index_->setFrame({{visibleArea.origin.x + visibleArea.size.width - UITableViewIndex::stripWidth,
                           visibleArea.origin.y},
                          {UITableViewIndex::stripWidth, visibleArea.size.height}});
        if (index_->superview() == this)
            bringSubviewToFront(index_.get());
        else
            addSubview(index_);
    }
}

void UITableView::selectRowAtIndexPath(const NSIndexPath* indexPath, bool animated)
{
    if (selected_)
        deselectRowAtIndexPath(selected_.get(), animated);
    if (!validIndexPath(indexPath))
        return;
    selected_ = NSIndexPath::indexPathForRow(indexPath->row(), indexPath->section());
    if (UITableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(true, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath* indexPath, bool animated)
{
    if (UITableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, animated);
    if (selected_ && indexPath && selected_->isEqual(indexPath))
        selected_.reset();
}

void UITableView::userSelectRow(const NSIndexPath* indexPath)
{
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_) || !validIndexPath(indexPath))
        return;
    Ref<UITableView> keep(this);
    Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(indexPath->row(), indexPath->section());
    scrollToRowAtIndexPath(path.get());
    selectRowAtIndexPath(path.get(), false);
    if (delegate_)
        delegate_->tableView_didSelectRowAtIndexPath(this, path.get());
}

void UITableView::setEditing(bool editing, bool animated)
{
    editing_ = editing;
    for (const auto& [key, cell] : visible_) {
        Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(key.second, key.first);
        cell->setShowsReorderControl(editing && dataSource_ &&
                                     dataSource_->tableView_canMoveRowAtIndexPath(this, path.get()));
        cell->setEditing(editing, animated);
    }
}

bool UITableView::userMoveRow(const NSIndexPath* from, const NSIndexPath* to)
{
    if (!editing_ || !dataSource_ || !validIndexPath(from) || !to || to->section() < 0 ||
        to->section() >= numberOfSections() || !dataSource_->tableView_canMoveRowAtIndexPath(this, const_cast<NSIndexPath*>(from)))
        return false;
    long limit = numberOfRowsInSection(to->section()) - (from->section() == to->section() ? 1 : 0);
    if (to->row() < 0 || to->row() > limit)
        return false;
    Ref<UITableView> keep(this);
    dataSource_->tableView_moveRowAtIndexPath(this, const_cast<NSIndexPath*>(from), const_cast<NSIndexPath*>(to));
    reloadData();
    return true;
}

bool UITableView::userDeleteRow(const NSIndexPath* indexPath)
{
    if (!editing_ || !dataSource_ || !validIndexPath(indexPath))
        return false;
    auto* path = const_cast<NSIndexPath*>(indexPath);
    if (delegate_ && delegate_->tableView_editingStyleForRowAtIndexPath(this, path) != UITableViewCellEditingStyleDelete)
        return false;
    Ref<UITableView> keep(this);
    dataSource_->tableView_commitEditingStyle(this, UITableViewCellEditingStyleDelete, path);
    reloadData();
    return true;
}
