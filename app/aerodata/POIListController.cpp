/*
 * Shows waypoint records in lettered sections and fills in their details in the background.
 * Grouping puts the light records on screen at once, then gives the loader copies that carry their
 * section and row; finished copies come back to the main thread and replace the records at those
 * places. Since the places are plain indexes into sections_ and content_, the loader must be
 * stopped before either changes. Tapping a row hands its record to the selector, while the row's
 * detail button opens the details screen.
 */
#include "app/aerodata/POIListController.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/aerodata/POIDetailsController.h"
#include "app/aerodata/TaggedLabels.h"
#include "app/aerodata/WaypointRecord.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

// The selector must already have its databases here, because the pointer is dereferenced for the
// loader.
POIListController::POIListController(POISelectorPaneController& owner, const ActiveCountriesController& countries)
    : POISearchController(owner, countries), loader_(*owner.databases())
{
}

Ref<POIListController> POIListController::tempController(POISelectorPaneController& owner,
                                                         const ActiveCountriesController& countries)
{
    return makeRef<POIListController>(owner, countries);
}

void POIListController::viewWillAppear(bool animated)
{
    POISearchController::viewWillAppear(animated);
}

// Rows whose copies had not been handed over keep their light records until the next grouping.
void POIListController::viewDidDisappear(bool animated)
{
    POISearchController::viewDidDisappear(animated);
    loader_.cancel();
}

void POIListController::sortContentInSections()
{
    // The records of the last grouping are not wanted any more.
    loader_.stop();
    content_.clear();
    sections_.clear();
    // Without input the loop is skipped and the table ends up empty.
    for (std::size_t i = 0; inputContent_ && i < inputContent_->count(); ++i) {
        Ref<NSObject> item = inputContent_->objectAtIndex(i);
        auto* record = dynamic_cast<NSDictionary*>(item.get());
        // An item that is no dictionary is treated like a record without identifier. Such items
        // are left out when sectionKey() gives an empty key.
        const std::string key = sectionKey(record ? WaypointRecord::text(record, "waypoint_id") : "");
        if (key.empty())
            continue;
        // The key is inserted only if it is new, so it enters sections_ once. With first letters
        // as keys, LSGG, EDDF and LFPG give L, E; after sorting, section 0 holds EDDF and section
        // 1 holds LSGG and LFPG in input order.
        auto [entry, isNew] = content_.try_emplace(key);
        if (isNew)
            sections_.push_back(key);
        entry->second.push_back(item);
    }
    // Sorting has to come before the work list is built, as each item stores its section's
    // position in this order.
    std::sort(sections_.begin(), sections_.end());

    // The loader works on copies made here; the main thread puts them in place.
    std::vector<DetailsLoader::Item> work;
    for (std::size_t section = 0; section < sections_.size(); ++section) {
        const auto& records = content_.at(sections_[section]);
        for (std::size_t row = 0; row < records.size(); ++row)
            work.push_back({section, row,
                            NSMutableDictionary::dictionaryWithDictionary(
                                static_cast<const NSDictionary*>(records[row].get()))});
    }
    // The callback captures a bare this, so a counted reference to the controller is handed to the
    // loader along with it.
    loader_.start(std::move(work), Ref<NSObject>(this), [this](const std::vector<DetailsLoader::Item>& completed) {
        for (const DetailsLoader::Item& item : completed) {
            auto& records = content_[sections_[item.section]];
            // Guards the replacement against a row beyond the end of its section.
            if (item.row < records.size())
                records[item.row] = item.copy;
        }
        if (listTableView())
            listTableView()->reloadData();
    });
    // Shows the light records right away instead of waiting for the loader. There is no table yet
    // if the grouping runs before the view is loaded.
    if (listTableView())
        listTableView()->reloadData();
}

// Null when the path has no item or the item is not a mutable dictionary; callers that act on a
// row check for this.
NSMutableDictionary* POIListController::recordAt(const NSIndexPath* indexPath) const
{
    return dynamic_cast<NSMutableDictionary*>(itemAt(indexPath));
}

// The subviews are built once per cell and found again by tag. A reused cell still shows its
// former row, so every text and the symbol are set on each call.
Ref<UITableViewCell> POIListController::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("wpcell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "wpcell");
        cell->setBackgroundColor(UIColor::clearColor());
        UIView* content = cell->contentView();
        Ref<UIImageView> symbol = makeRef<UIImageView>(CGRectMake(4, 7, 40, 40));
        symbol->setTag(POIDetailsController::kSymbolTag);
        symbol->setContentMode(UIViewContentModeCenter);
        content->addSubview(symbol);
        taggedLabel(content, POIDetailsController::kIdentifierTag, CGRectMake(50, 4, 130, 24),
                    UIFont::boldSystemFontOfSize(18));
        taggedLabel(content, POIDetailsController::kElevationTag, CGRectMake(180, 4, 90, 24),
                    UIFont::systemFontOfSize(14))
            ->setTextAlignment(NSTextAlignmentRight);
        taggedLabel(content, POIDetailsController::kNameTag, CGRectMake(50, 28, 220, 22), UIFont::systemFontOfSize(14));
        // The detail button opens the record's details.
        Ref<UIButton> detail = UIButton::buttonWithType(UIButtonTypeDetailDisclosure);
        // A bare pointer, because the cell owns the button and the button its handler: a counted
        // reference would close a cycle and keep the cell alive.
        UITableViewCell* held = cell.get();
        detail->addTarget(
            this,
            [this, held](UIControl*) {
                // The row is looked up at the moment of the tap, since a reused cell may by then
                // stand for another record than when the handler was made.
                if (Ref<NSIndexPath> path = listTableView()->indexPathForCell(held))
                    showDetails(path.get());
            },
            UIControlEventTouchUpInside);
        cell->setAccessoryView(detail);
    }
    NSMutableDictionary* record = recordAt(indexPath);
    setTagText(cell.get(), POIDetailsController::kIdentifierTag, WaypointRecord::text(record, "waypoint_id"));
    setTagText(cell.get(), POIDetailsController::kNameTag, WaypointRecord::text(record, "waypoint_name"));
    if (auto* symbol = dynamic_cast<UIImageView*>(cell->contentView()->viewWithTag(POIDetailsController::kSymbolTag)))
        symbol->setImage(owner_.symbolForWaypoint(record));
    setTagText(cell.get(), POIDetailsController::kElevationTag, POIDetailsController::elevationText(record));
    return cell;
}

void POIListController::tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    NSMutableDictionary* record = recordAt(indexPath);
    if (!record)
        return;
    owner_.chooseWaypoint(record, this);
}

void POIListController::showDetails(const NSIndexPath* indexPath)
{
    NSMutableDictionary* record = recordAt(indexPath);
    if (!record)
        return;
    push(POIDetailsController::detailsOf(owner_, record));
    listTableView()->deselectRowAtIndexPath(indexPath, true);
}
