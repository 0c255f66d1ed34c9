/*
 * Lists the saved plans by section and lets the pilot pick or delete one. Each time the list comes
 * on screen it loads the store and keeps the sections and titles it got; the table callbacks
 * answer from those through `sectionAt` and `planAt`, which give null for a place that does not
 * exist. In selection mode a tap stores the plan, hands it to the owner and closes the modal
 * screen. A deletion goes to the store first, and only if that succeeds are the shown rows and the
 * active route brought into line.
 */
#include "app/navplan/NavplansController.h"

#include "app/common/AppContext.h"
#include "app/navplan/ActiveRoute.h"
#include "app/navplan/NavPlanRecord.h"
#include "app/navplan/NavPlanTexts.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

constexpr char kPlanCell[] = "PlanCell";

Ref<NSString> localized(const char* key)
{
    return localizedNSString(nsString(key).get());
}

}  // namespace

NavplansController::NavplansController(const AppContext* context, Ref<NavPlanStore> store, bool selector)
    : context_(context), store_(std::move(store)), selector_(selector)
{
    setTitle(localized(selector ? "kRoutes" : "kNavigationPlanEditor"));
}

NavplansController* NavplansController::sharedController()
{
    // The local static is made once, on the first call, and is meant to live as long as the
    // process. It has no context, so a deletion in this list does not touch the active route.
    static NavplansController* const shared =
        keptForever(new NavplansController(nullptr, Ref<NavPlanStore>(NavPlanStore::sharedStore()), false));
    return shared;
}

Ref<UINavigationController> NavplansController::selectionController(const AppContext& context, Ref<NavPlanStore> store,
                                                                    NavplansController** list)
{
    // The list keeps the address of the context, which must therefore outlive it. The bare
    // `screen` pointer stays good after the move below because the navigation controller then
    // holds the list.
    Ref<NavplansController> made = makeRef<NavplansController>(&context, std::move(store), true);
    NavplansController* screen = made.get();
    screen->navigationItem()->setRightBarButtonItem(Ref<UIBarButtonItem>(screen->editButtonItem()));
    // Off the pad, a Done button closes the list without a choice. Its action captures a bare
    // pointer: the screen owns the button, and a counted reference would keep both alive for good.
    if (UIDevice::currentDevice()->userInterfaceIdiom() != UIUserInterfaceIdiomPad)
        screen->navigationItem()->setLeftBarButtonItem(
            UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, [screen](UIBarButtonItem*) { screen->cancel(); }));
    if (list)
        *list = screen;
    return makeRef<UINavigationController>(std::move(made));
}

Ref<NSData> NavplansController::gpxRepresentationOfFlightPlan(const NSDictionary* plan) const
{
    return NavPlanTexts::gpx(plan);
}

Ref<NSString> NavplansController::veZEDRepresentationOfFlightPlan(const NSDictionary* plan) const
{
    return NavPlanTexts::serviceXML(plan);
}

void NavplansController::viewWillAppear(bool animated)
{
    // The load comes before the sections and titles are taken, and the table reloads last, so that
    // headers, counts and rows are drawn from what was just read.
    store_->loadNavPlans();
    shownSections_ = store_->sections();
    shownTitles_ = store_->sectionsTitles();
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

void NavplansController::select()
{
    // The owner gets the plan before the list starts to close. With no owner or no chosen plan the
    // list just closes.
    if (owner_ && selected_)
        owner_(selected_);
    cancel();
}

void NavplansController::cancel()
{
    // Inside a navigation controller it is that controller which was presented, so its presenter
    // does the dismissing. If nothing presented the list, nothing happens.
    UIViewController* shown = navigationController() ? static_cast<UIViewController*>(navigationController()) : this;
    if (UIViewController* presenting = shown->presentingViewController())
        presenting->dismissViewControllerAnimated(true);
}

NSMutableArray* NavplansController::sectionAt(long section) const
{
    // Covers a list that has not yet been on screen. The sign is tested before the cast, since -1
    // as an unsigned index would be huge.
    if (!shownSections_ || section < 0 || static_cast<std::size_t>(section) >= shownTitles_.size())
        return nullptr;
    return dynamic_cast<NSMutableArray*>(
        shownSections_->objectForKey(shownTitles_[static_cast<std::size_t>(section)].get()).get());
}

Ref<NSMutableDictionary> NavplansController::planAt(const NSIndexPath* indexPath) const
{
    NSMutableArray* section = indexPath ? sectionAt(indexPath->section()) : nullptr;
    if (!section || indexPath->row() < 0 || static_cast<std::size_t>(indexPath->row()) >= section->count())
        return nullptr;
    return Ref<NSMutableDictionary>(
        dynamic_cast<NSMutableDictionary*>(section->objectAtIndex(static_cast<std::size_t>(indexPath->row())).get()));
}

long NavplansController::numberOfSectionsInTableView(UITableView*)
{
    // Counts the titles, not the dictionary's entries, because the titles give the sections their
    // order.
    return static_cast<long>(shownTitles_.size());
}

long NavplansController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    NSMutableArray* plans = sectionAt(section);
    return plans ? static_cast<long>(plans->count()) : 0;
}

Ref<UITableViewCell> NavplansController::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    // A reused cell may still carry another plan's texts, so both labels are set every time.
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(kPlanCell);
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleSubtitle, kPlanCell);
    Ref<NSMutableDictionary> plan = planAt(indexPath);
    std::string title = NavPlanRecord::text(plan.get(), NavPlanRecord::kTitleKey);
    cell->textLabel()->setText(title.empty() ? localized("kUntitled") : nsString(title));
    cell->detailTextLabel()->setText(nsString(NavPlanTexts::legsDescription(plan.get())));
    return cell;
}

Ref<NSString> NavplansController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return section >= 0 && static_cast<std::size_t>(section) < shownTitles_.size()
               ? shownTitles_[static_cast<std::size_t>(section)]
               : nullptr;
}

std::vector<std::string> NavplansController::sectionIndexTitlesForTableView(UITableView*)
{
    // One entry for each title in the same order, so an entry's position equals its section
    // number.
    std::vector<std::string> titles;
    for (const Ref<NSString>& title : shownTitles_)
        titles.push_back(title->text());
    return titles;
}

void NavplansController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    Ref<NSMutableDictionary> plan = planAt(indexPath);
    // Outside selection mode a tap does nothing more than take the highlight off.
    if (!selector_ || !plan)
        return;
    // Must be set before `select`, which hands over this member.
    selected_ = plan;
    select();
}

void NavplansController::tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                                      NSIndexPath* indexPath)
{
    // This reference keeps the plan alive after the store lets go of it, as it is still needed
    // below. The store is asked last, only for a real deletion of an existing plan; if it refuses,
    // rows and route stay as they are.
    Ref<NSMutableDictionary> plan = planAt(indexPath);
    if (style != UITableViewCellEditingStyleDelete || !plan || !store_->removePlan(plan.get()))
        return;
    // The store took it out of its sections; the rows shown may be an older reading.
    if (NSMutableArray* section = sectionAt(indexPath->section()))
        for (std::size_t i = 0; i < section->count(); ++i)
            if (section->objectAtIndex(i).get() == plan.get()) {
                // The plan is found by identity, so another plan with equal contents stays. If the
                // store already took it out of this same array, the loop finds nothing.
                section->removeObjectAtIndex(i);
                break;
            }
    if (context_) {
        // Compared by save name, so the active plan is recognised even if the route holds another
        // object for the same file. Both names must exist: two plans without one do not match.
        const Ref<NSString>& active = context_->route.saveName();
        Ref<NSString> saveName = NavPlanRecord::string(plan.get(), NavPlanRecord::kSaveNameKey);
        if (active && saveName && active->isEqual(saveName.get())) {
            context_->route.setNavigationPlan(nullptr);
            context_->route.setSaveName(nullptr);
        }
    }
    tableView->reloadData();
}
