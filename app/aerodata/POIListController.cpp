#include "app/aerodata/POIListController.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/aerodata/POIDetailsController.h"
#include "app/aerodata/WaypointRecord.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

Ref<NSString> nsText(const std::string& text) { return NSString::stringWithUTF8String(text.c_str()); }

Ref<UILabel> taggedLabel(UIView* into, long tag, CGRect frame, Ref<UIFont> font)
{
    Ref<UILabel> label = makeRef<UILabel>(frame);
    label->setTag(tag);
    label->setFont(std::move(font));
    label->setBackgroundColor(UIColor::clearColor());
    into->addSubview(label);
    return label;
}

void setTagText(UITableViewCell* cell, long tag, const std::string& text)
{
    if (auto* label = dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(tag)))
        label->setText(nsText(text));
}

// A record's place in the sections, and the copy the loader completes.
struct Completion {
    std::string section;
    std::size_t row;
    Ref<NSMutableDictionary> copy;
};

} // namespace

POIListController::POIListController(POISelectorPaneController& owner, const ActiveCountriesController& countries)
    : POISearchController(owner, countries)
{
}

POIListController::~POIListController() { stopLoader(); }

Ref<POIListController> POIListController::tempController(POISelectorPaneController& owner,
                                                         const ActiveCountriesController& countries)
{
    return makeRef<POIListController>(owner, countries);
}

void POIListController::stopLoader()
{
    cancel_ = true;
    if (loader_.joinable())
        loader_.join();
}

void POIListController::viewWillAppear(bool animated)
{
    cancel_ = false;
    POISearchController::viewWillAppear(animated);
}

void POIListController::viewDidDisappear(bool animated)
{
    POISearchController::viewDidDisappear(animated);
    cancel_ = true;
}

void POIListController::sortContentInSections()
{
    // The records of the last grouping are not wanted any more.
    const bool wasCancelled = cancel_.load();
    stopLoader();
    cancel_ = wasCancelled;
    std::lock_guard<std::mutex> idle(detailsLock_);
    content_.clear();
    sections_.clear();
    for (std::size_t i = 0; inputContent_ && i < inputContent_->count(); ++i) {
        Ref<NSObject> item = inputContent_->objectAtIndex(i);
        auto* record = dynamic_cast<NSDictionary*>(item.get());
        const std::string key = sectionKey(record ? WaypointRecord::text(record, "waypoint_id") : "");
        if (key.empty())
            continue;
        auto [entry, isNew] = content_.try_emplace(key);
        if (isNew)
            sections_.push_back(key);
        entry->second.push_back(item);
    }
    std::sort(sections_.begin(), sections_.end());

    // The loader works on copies made here; the main thread puts them in place.
    std::vector<Completion> work;
    for (const std::string& section : sections_) {
        const auto& records = content_.at(section);
        for (std::size_t row = 0; row < records.size(); ++row)
            work.push_back({section, row,
                            NSMutableDictionary::dictionaryWithDictionary(
                                static_cast<const NSDictionary*>(records[row].get()))});
    }
    const unsigned generation = ++generation_;
    loaderDone_ = false;
    loader_ = std::thread([this, keep = Ref<POIListController>(this), work = std::move(work), generation]() mutable {
        BaseAutoreleasePool pool;
        {
            std::lock_guard<std::mutex> loading(detailsLock_);
            for (Completion& item : work) {
                if (cancel_)
                    break;
                owner_._loadWaypointDetails(item.copy.get());
            }
        }
        const bool completed = !cancel_;
        loaderDone_ = true;
        // The screen goes on the main thread, never here: its end joins this thread.
        NSRunLoop::performOnMainThread(
            [self = std::move(keep), work = std::move(work), generation, completed]() {
                if (!completed || generation != self->generation_)
                    return;
                for (const Completion& item : work) {
                    auto found = self->content_.find(item.section);
                    if (found != self->content_.end() && item.row < found->second.size())
                        found->second[item.row] = item.copy;
                }
                if (UITableView* table = self->listTableView())
                    table->reloadData();
            },
            false);
    });
    if (listTableView())
        listTableView()->reloadData();
}

NSMutableDictionary* POIListController::recordAt(const NSIndexPath* indexPath) const
{
    return dynamic_cast<NSMutableDictionary*>(itemAt(indexPath));
}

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
        UITableViewCell* held = cell.get();
        detail->addTarget(
            this,
            [this, held](UIControl*) {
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
    owner_.setSelectedWaypoint(Ref<NSMutableDictionary>(record));
    owner_.select(this);
}

void POIListController::showDetails(const NSIndexPath* indexPath)
{
    NSMutableDictionary* record = recordAt(indexPath);
    if (!record)
        return;
    Ref<POIDetailsController> details = POIDetailsController::tempController(owner_);
    details->setTitle(nsText(WaypointRecord::text(record, "waypoint_id")));
    owner_.loadWaypointDetails(record);
    details->setWaypoint(Ref<NSMutableDictionary>(record));
    push(details);
    listTableView()->deselectRowAtIndexPath(indexPath, true);
}
