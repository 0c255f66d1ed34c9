/*
 * Shows one navigation plan in a three-part grouped table and writes the edited title and wind
 * back into the plan's dictionary, which is held by reference. Data runs in a circle:
 * displayValues fills the fields from the plan and the default aircraft and remembers a hash of
 * what is shown, and storeValues reads the fields back, compares that hash to decide whether the
 * route is dirty, and displays again. Speeds lie in the plan in m/s and are multiplied by the
 * user's speed factor for display and divided by it for storing. loadView must have built the
 * cells before viewDidLoad captions them, and the plan must be set before displaying, storing,
 * saving, duplicating or mailing does anything.
 */
#include "app/navplan/NavigationPlanSummaryController.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/aircraft/Aircraft.h"
#include "app/documents/MailBackup.h"
#include "app/navplan/ActiveRoute.h"
#include "app/navplan/NavPlanEditor.h"
#include "app/navplan/NavPlanRecord.h"
#include "app/navplan/NavplansController.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/mail/MFMailComposeViewController.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIWindow.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

// The values are the table's section indexes, so they must stay in step with the section count,
// the row counts and the header titles below.
enum Section : long { kInfoSection = 0, kAircraftSection = 1, kWindSection = 2 };

Ref<NSString> localizedText(const char* key) { return localizedNSString(nsString(key).get()); }

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

Ref<UIColor> valueColor() { return UIColor::colorWithRed(0, 0.25, 0.5, 1); }

// A missing field or a field without text reads as "", which leadingNumber then turns into 0.
std::string fieldText(const UITextField* field) { return field && field->text() ? field->text()->text() : ""; }

// The number a text begins with, as the fields read it; 0 for none.
double leadingNumber(const std::string& text)
{
    // strtod skips leading spaces and stops at the first character that doesn't fit: "12 kt" gives
    // 12, "abc" gives 0.
    const double value = std::strtod(text.c_str(), nullptr);
    // strtod also accepts "inf" and "nan" and returns infinity for a number too large; these
    // become 0 here.
    return std::isfinite(value) ? value : 0;
}

std::string format(const char* pattern, long long value)
{
    // An int takes at most 11 characters, so 32 bytes hold it with its terminator. The cast makes
    // the argument match "%i"; callers pass wholeNumber results, which fit an int.
    char text[32];
    std::snprintf(text, sizeof text, pattern, static_cast<int>(value));
    return text;
}

// A value held within the integers, as the fields show it.
long long wholeNumber(double value)
{
    // NaN and infinity have no integer value, and converting them would be undefined behaviour.
    if (!std::isfinite(value))
        return 0;
    // Rounds halves away from zero, so 12.5 gives 13, and clamps to the 32-bit range before the
    // cast: 3e9 gives 2147483647.
    return static_cast<long long>(std::fmax(std::fmin(std::round(value), 2147483647.0), -2147483648.0));
}

// The localised format with its one "%@" replaced by the text.
std::string withArgument(const std::string& pattern, const std::string& argument)
{
    std::string text = pattern;
    // A pattern without "%@" comes back unchanged, and the argument is then dropped.
    if (const std::size_t at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

}  // namespace

NavigationPlanSummaryController::NavigationPlanSummaryController(const AppContext& context) : context_(context) {}

Ref<NavigationPlanSummaryController> NavigationPlanSummaryController::tempController(const AppContext& context)
{
    Ref<NavigationPlanSummaryController> summary = makeRef<NavigationPlanSummaryController>(context);
    summary->setTitle(localizedText("kSummary"));
    summary->tabBarItem()->setImage(UIImage::imageNamed(kTabImage));
    return summary;
}

// Hands the new field, and the unit label if one is asked for, back through the caller's
// references, so the screen can fill them later without searching the cell. The caption stays
// empty here; viewDidLoad finds it by its tag and sets its text.
Ref<UITableViewCell> NavigationPlanSummaryController::makeFieldCell(Ref<UITextField>& field, Ref<UILabel>* unit,
                                                                   bool editable)
{
    Ref<UITableViewCell> cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "fieldCell");
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    Ref<UILabel> caption = makeRef<UILabel>(CGRectMake(10, 11, 110, 21));
    caption->setTag(1);
    caption->setFont(UIFont::boldSystemFontOfSize(14));
    caption->setTextColor(UIColor::colorWithWhite(1.0 / 3.0, 1));
    caption->setBackgroundColor(UIColor::clearColor());
    cell->contentView()->addSubview(caption);
    // With a unit the field ends at 120 + 110 = 230, just before the unit label at 235; without
    // one it may run on to 290.
    field = makeRef<UITextField>(CGRectMake(120, 9, unit ? 110 : 170, 26));
    field->setFont(UIFont::boldSystemFontOfSize(17));
    field->setTextColor(valueColor());
    // Being the delegate is what brings the end of editing and the Return key to
    // textFieldDidEndEditing and textFieldShouldReturn, which store the values.
    field->setDelegate(this);
    field->setEnabled(editable);
    cell->contentView()->addSubview(field);
    if (unit) {
        *unit = makeRef<UILabel>(CGRectMake(235, 11, 60, 21));
        (*unit)->setFont(UIFont::boldSystemFontOfSize(14));
        (*unit)->setTextColor(UIColor::colorWithWhite(1.0 / 3.0, 1));
        (*unit)->setBackgroundColor(UIColor::clearColor());
        cell->contentView()->addSubview(*unit);
    }
    return cell;
}

void NavigationPlanSummaryController::loadView()
{
    // The base class comes first, since the view's bounds are read on the next line.
    UIViewController::loadView();
    table_ = makeRef<UITableView>(view()->bounds(), UITableViewStyleGrouped);
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setDataSource(this);
    table_->setDelegate(this);
    view()->addSubview(table_);
    // These five cells are built once and handed out as they are, not through the table's reuse
    // queue, so a field keeps its text while its row is scrolled away or reloaded.
    nameCell_ = makeFieldCell(nameField_, nullptr, true);
    aircraftSpeedCell_ = makeFieldCell(aircraftSpeedField_, &aircraftSpeedUnitLabel_, false);
    aircraftFuelFlowCell_ = makeFieldCell(aircraftFuelFlowField_, &aircraftFuelFlowUnitLabel_, false);
    windDirectionCell_ = makeFieldCell(windDirectionField_, nullptr, true);
    windSpeedCell_ = makeFieldCell(windSpeedField_, &windSpeedUnitLabel_, true);
    windDirectionField_->setKeyboardType(UIKeyboardTypeNumberPad);
    windSpeedField_->setKeyboardType(UIKeyboardTypeNumbersAndPunctuation);
}

void NavigationPlanSummaryController::viewDidLoad()
{
    const std::pair<UITableViewCell*, const char*> captions[] = {
        {nameCell_.get(), "name"},           {aircraftSpeedCell_.get(), "kCruiseSpeed"},
        {aircraftFuelFlowCell_.get(), "kFuelFlow"}, {windSpeedCell_.get(), "Speed"},
        {windDirectionCell_.get(), "kDirection"},
    };
    // viewWithTag returns a plain view, so the cast checks that it is the label; a cell without
    // such a label is skipped.
    for (const auto& [cell, key] : captions)
        if (auto* caption = dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(1)))
            caption->setText(localizedText(key));
    // The button's action holds a bare pointer to this controller; viewDidUnload takes the button
    // away again.
    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemEdit, [this](UIBarButtonItem*) { presentActions(); }));
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 610));
}

// Runs at each appearance, so an aircraft chosen in the pushed list shows up on return.
void NavigationPlanSummaryController::viewDidAppear(bool) { displayValues(); }

void NavigationPlanSummaryController::viewWillDisappear(bool)
{
    // Order matters: editing ends and the fields reach the plan before it is written, and the
    // route is refreshed last, when the plan holds the new values and save has cleared the dirty
    // flag.
    resignKeyboard();
    storeValues();
    save(nullptr);
    context_.route.refresh();
}

void NavigationPlanSummaryController::viewDidUnload()
{
    navigationItem()->setRightBarButtonItem(nullptr);
    // Drops the views but keeps navigationPlan_, so a view loaded again can be filled from it.
    // Until then the field pointers are null, which is why the methods using them test for null or
    // for a loaded view.
    table_.reset();
    for (Ref<UITableViewCell>* cell :
         {&nameCell_, &aircraftSpeedCell_, &aircraftFuelFlowCell_, &windDirectionCell_, &windSpeedCell_})
        cell->reset();
    for (Ref<UITextField>* field :
         {&nameField_, &aircraftSpeedField_, &aircraftFuelFlowField_, &windDirectionField_, &windSpeedField_})
        field->reset();
    for (Ref<UILabel>* label : {&aircraftSpeedUnitLabel_, &aircraftFuelFlowUnitLabel_, &windSpeedUnitLabel_})
        label->reset();
}

bool NavigationPlanSummaryController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation == UIInterfaceOrientationPortrait || isTablet();
}

std::size_t NavigationPlanSummaryController::hashOfShownValues() const
{
    // What the pilot sees, so that storing a wind converted back and forth
    // between units is no change, and a field edited back to its value none.
    const NSDictionary* plan = navigationPlan_.get();
    const double factor = context_.units.speedFactor();
    const std::hash<std::string> text;
    // The shifts keep the two numbers apart: unshifted, an equal speed and direction would cancel
    // out under XOR. Where the library hashes an integer to itself, speed 12 and direction 270 add
    // 24 ^ 1080 = 1056, while 270 and 12 add 540 ^ 48 = 556.
    return text(NavPlanRecord::text(plan, NavPlanRecord::kTitleKey)) ^
           (std::hash<long long>()(wholeNumber(factor * NavPlanRecord::doubleValue(plan, NavPlanRecord::kWindSpeedKey, 0)))
            << 1) ^
           (std::hash<long long>()(wholeNumber(NavPlanRecord::doubleValue(plan, NavPlanRecord::kWindFromKey, 0))) << 2);
}

void NavigationPlanSummaryController::displayValues()
{
    if (!isViewLoaded() || !navigationPlan_)
        return;
    // Turns m/s into the user's unit. With a factor of 2, for instance, a cruise speed of 60 m/s
    // shows as 120.
    const double factor = context_.units.speedFactor();
    Ref<NSString> speedUnit = nsString(context_.units.speedUnit());
    aircraftSpeedUnitLabel_->setText(speedUnit);
    windSpeedUnitLabel_->setText(speedUnit);
    if (Ref<Aircraft> aircraft = Aircraft::getDefaultAircraft()) {
        aircraftFuelFlowUnitLabel_->setText(aircraft->fuelFlowUnit());
        Ref<NSNumber> cruise = aircraft->cruiseSpeedInMps();
        // A missing cruise speed counts as 0, and anything not above 0 shows as "n/a" instead of a
        // number.
        const double speed = cruise ? cruise->doubleValue() : 0;
        aircraftSpeedField_->setText(nsString(speed > 0 ? format("%i", wholeNumber(factor * speed)) : "n/a"));
        Ref<NSString> fuelFlow = aircraft->fuelFlowInfo(2);
        aircraftFuelFlowField_->setText(fuelFlow ? fuelFlow : nsString("n/a"));
    } else {
        aircraftFuelFlowUnitLabel_->setText(nsString(""));
        aircraftSpeedField_->setText(localizedText("kNA"));
        aircraftFuelFlowField_->setText(localizedText("kNA"));
    }
    const NSDictionary* plan = navigationPlan_.get();
    // The field gets a rounded number, and storing reads that number back. With a factor of 2, a
    // wind of 5.2 m/s shows as 10 and is stored again as 5.0; the hash sees 10 both times and
    // reports no change.
    windSpeedField_->setText(
        nsString(format("%i", wholeNumber(factor * NavPlanRecord::doubleValue(plan, NavPlanRecord::kWindSpeedKey, 0)))));
    // Padded to three digits as headings are written: 5 shows as "005".
    windDirectionField_->setText(
        nsString(format("%03i", wholeNumber(NavPlanRecord::doubleValue(plan, NavPlanRecord::kWindFromKey, 0)))));
    nameField_->setText(nsString(NavPlanRecord::text(plan, NavPlanRecord::kTitleKey)));
    // Sets the baseline for the next storeValues, so it must be taken from the plan just shown.
    hashValue_ = hashOfShownValues();
    // The totals and the aircraft row are worked out when the table asks for their cells, so a
    // reload is what brings them up to date.
    table_->reloadData();
}

// Works on whatever the fields hold and may be called repeatedly: a second call without an edit
// finds the same hash and leaves the dirty flag alone. Without a loaded view or a plan it does
// nothing, so absent fields can't blank the plan.
void NavigationPlanSummaryController::storeValues()
{
    if (!isViewLoaded() || !navigationPlan_)
        return;
    NSMutableDictionary* plan = navigationPlan_.get();
    const double speed = leadingNumber(fieldText(windSpeedField_.get()));
    // The fraction is cut off before rounding could lift it: 360.7 becomes 360 and stays in range,
    // where rounding would give 361 and so be stored as 0.
    const long long direction = wholeNumber(std::trunc(leadingNumber(fieldText(windDirectionField_.get()))));
    plan->setObject(nsString(fieldText(nameField_.get())), nsString(NavPlanRecord::kTitleKey));
    // The plan's own speed goes: from now on its times are the aircraft's.
    plan->removeObjectForKey(nsString(NavPlanRecord::kCruiseSpeedKey).get());
    // An entry outside the limits is replaced by 0, not pulled to the nearest limit: 100 is kept,
    // 101 becomes 0. The check is made in the user's unit, before the division into m/s.
    const double kept = speed < 0 || speed > kMaximumWindSpeed ? 0 : speed;
    plan->setObject(NSNumber::numberWithDouble(kept / context_.units.speedFactor()),
                    nsString(NavPlanRecord::kWindSpeedKey));
    // 0 and 360 are both kept as entered; 361 or a negative number becomes 0.
    plan->setObject(NSNumber::numberWithLongLong(direction >= 0 && direction <= 360 ? direction : 0),
                    nsString(NavPlanRecord::kWindFromKey));
    // Has to come before displayValues, which replaces hashValue_ with the hash of the new values
    // and would hide the change.
    if (hashOfShownValues() != hashValue_)
        context_.route.setDirty(true);
    // Writes the accepted values back into the fields, so a rejected entry is seen as 0 and a
    // direction typed as 90 turns into "090".
    displayValues();
}

void NavigationPlanSummaryController::resignKeyboard()
{
    // The fuel flow field is not in the list; it is created disabled and so takes no input. The
    // null test covers the time when no view is loaded.
    for (UITextField* field : {nameField_.get(), aircraftSpeedField_.get(), windSpeedField_.get(),
                               windDirectionField_.get()})
        if (field)
            field->resignFirstResponder();
}

void NavigationPlanSummaryController::save(UIBarButtonItem*)
{
    if (!navigationPlan_)
        return;
    // Ends any editing first, so the text being typed is final when it is read below.
    for (UITextField* field : {nameField_.get(), aircraftSpeedField_.get(), windSpeedField_.get(),
                               windDirectionField_.get()})
        if (field)
            field->resignFirstResponder();
    // Needed even though the end of editing stores too, since there may have been no field in
    // editing.
    storeValues();
    // A failed write is reported where it happens; the flag clears as the
    // screen has done what it can.
    (void)NavPlanEditor::savePlan(navigationPlan_.get());
    // storeValues may just have raised the flag, so clearing it has to come last.
    context_.route.setDirty(false);
}

void NavigationPlanSummaryController::presentActions()
{
    // The button order is a contract with actionSheet_clickedButtonAtIndex: duplicating sits in
    // the destructive slot and has index 0, the one further button has index 1.
    Ref<UIActionSheet> sheet = makeRef<UIActionSheet>(
        localizedText("choose_an_action"), this, localizedText("cancel"), localizedText("kDuplicateRoute"),
        std::vector<Ref<NSString>> {localizedText("send_by_mail")});
    // A tablet shows the sheet in this screen's view, a phone in the key window, or in the view if
    // there is no key window.
    UIView* host = isTablet() ? view() : UIApplication::sharedApplication()->keyWindow();
    sheet->showInView(host ? host : view());
}

void NavigationPlanSummaryController::actionSheet_clickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex)
{
    // Cancel has an index of its own and is sorted out first, so it can't be taken for one of the
    // actions.
    if (buttonIndex == actionSheet->cancelButtonIndex())
        return;
    if (buttonIndex == 0)
        duplicate();
    else if (buttonIndex == 1)
        sendByMail();
}

// Renames the plan in place instead of building a second dictionary: the screen goes on with the
// copy, and any other holder of the same dictionary sees the new names too.
void NavigationPlanSummaryController::duplicate()
{
    if (!navigationPlan_)
        return;
    // Takes in a title still in the field, so the copy is named after what the user sees. "Alps"
    // becomes "Alps copy", and duplicating again gives "Alps copy copy".
    storeValues();
    // A plan without a title is copied as an untitled one.
    std::string title = NavPlanRecord::text(navigationPlan_.get(), NavPlanRecord::kTitleKey);
    if (title.empty())
        title = localizedText("kUntitled")->text();
    navigationPlan_->setObject(NavplansController::freshSaveName(), nsString(NavPlanRecord::kSaveNameKey));
    navigationPlan_->setObject(nsString(title + " copy"), nsString(NavPlanRecord::kTitleKey));
    // save runs storeValues, which copies the name field into the plan; with the old text left in
    // the field, the new title would be overwritten.
    if (nameField_)
        nameField_->setText(nsString(title + " copy"));
    save(nullptr);
}

void NavigationPlanSummaryController::sendByMail()
{
    if (!navigationPlan_)
        return;
    // Asked before anything is archived, since a composer is of no use on a device that has no
    // mail set up.
    if (!MFMailComposeViewController::canSendMail()) {
        makeRef<UIAlertView>(localizedText("error"), localizedText("email_not_configured"), nullptr,
                             localizedText("ok"), std::vector<Ref<NSString>> {})
            ->show();
        return;
    }
    // The plan travels inside a dictionary under the key "navigationPlan", so whatever restores it
    // has to look it up by that same key.
    Ref<NSMutableDictionary> carried = NSMutableDictionary::dictionaryWithCapacity(1);
    carried->setObject(navigationPlan_, nsString("navigationPlan"));
    Ref<NSError> error;
    Ref<NSData> archive = NSKeyedArchiver::archivedDataWithRootObject(carried.get(), &error);
    // Without an archive there is nothing to link to, so no composer opens.
    if (!archive)
        return;
    Ref<MailBackup> backup = MailBackup::tempMailBackupFromData(archive.get());
    Ref<MFMailComposeViewController> composer = makeRef<MFMailComposeViewController>();
    // The composer doesn't close itself; it reports to its delegate, and
    // mailComposeController_didFinishWithResult dismisses it.
    composer->setMailComposeDelegate(this);
    composer->setSubject(nsString(withArgument(localizedText("kPelinProNavPlan")->text(),
                                               NavPlanRecord::text(navigationPlan_.get(), NavPlanRecord::kTitleKey))));
    // The final true marks the body as HTML, which the link needs in order to work as one.
    composer->setMessageBody(nsString(backup->getMailBodyWithText(localizedText("kFileFromPelinPro")->text(),
                                                                  localizedText("kClickToInstall")->text(), "pelinpro")),
                             true);
    presentViewController(composer, true);
}

void NavigationPlanSummaryController::mailComposeController_didFinishWithResult(MFMailComposeViewController*,
                                                                                MFMailComposeResult, NSError*)
{
    // Closes the composer whatever the outcome: sent, saved, cancelled or failed.
    dismissViewControllerAnimated(true);
}

long NavigationPlanSummaryController::numberOfSectionsInTableView(UITableView*) { return 3; }

// These counts must match the rows that tableView_cellForRowAtIndexPath tells apart; there the
// last row of each section is the fallback case, so an extra row would repeat it.
long NavigationPlanSummaryController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    switch (section) {
    case kInfoSection:
        return 5;
    case kAircraftSection:
        return 3;
    default:
        return 2;
    }
}

Ref<NSString> NavigationPlanSummaryController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    // Indexed by section, so the order follows the Section values; an index outside 0 to 2 gets no
    // header.
    static const char* const titles[] = {"kInfoTitle", "kAircraft", "kWind"};
    return section >= 0 && section < 3 ? localizedText(titles[section]) : nullptr;
}

Ref<UITableViewCell> NavigationPlanSummaryController::infoCell(UITableView* tableView, const char* caption,
                                                              const std::string& value)
{
    // The four totals rows share one reuse identifier. Fonts and colours are set once at creation,
    // but both texts are set on each call, because a reused cell still carries those of its former
    // row.
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("infoCell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleValue1, "infoCell");
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(14));
        cell->textLabel()->setTextColor(UIColor::colorWithWhite(1.0 / 3.0, 1));
        cell->detailTextLabel()->setFont(UIFont::boldSystemFontOfSize(20));
        cell->detailTextLabel()->setTextColor(valueColor());
    }
    cell->textLabel()->setText(localizedText(caption));
    cell->detailTextLabel()->setText(nsString(value));
    return cell;
}

Ref<UITableViewCell> NavigationPlanSummaryController::aircraftCell(UITableView* tableView)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("aircraftCell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "aircraftCell");
        cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(20));
        cell->textLabel()->setTextColor(valueColor());
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    }
    // Asked anew for each cell, so the row follows the current default aircraft. Picture and name
    // fall back separately: an aircraft without an image still shows its identifier beside the
    // placeholder.
    Ref<Aircraft> aircraft = Aircraft::getDefaultAircraft();
    Ref<UIImage> image = aircraft ? aircraft->image() : nullptr;
    Ref<NSString> identifier = aircraft ? aircraft->identifier() : nullptr;
    cell->imageView()->setImage(image ? image : UIImage::imageNamed("placeholder.png"));
    cell->textLabel()->setText(identifier ? identifier : localizedText("kNoneSelected"));
    return cell;
}

Ref<UITableViewCell> NavigationPlanSummaryController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                     NSIndexPath* indexPath)
{
    const long row = indexPath->row();
    const NSDictionary* plan = navigationPlan_.get();
    // The totals are computed from these legs on each request and are not cached, so they can't
    // lag behind the plan after a reload.
    Ref<NSArray> legs = NavPlanRecord::legs(plan);
    switch (indexPath->section()) {
    case kInfoSection:
        switch (row) {
        case 0:
            return nameCell_;
        case 1:
            return infoCell(tableView, "kLegs", NavPlanEditor::legsValueForLegs(legs.get()));
        case 2:
            return infoCell(tableView, "kDistance", NavPlanEditor::distanceForLegs(legs.get()));
        case 3:
            return infoCell(tableView, "kEstimatedTime", NavPlanEditor::eteValueForLegs(legs.get(), plan));
        default:
            return infoCell(tableView, "kEstimatedFuel", NavPlanEditor::fuelFlowValueForLegs(legs.get(), plan));
        }
    case kAircraftSection:
        // Only row 0 goes through the reuse queue; the speed and fuel flow rows are the screen's
        // own cells.
        return row == 0 ? aircraftCell(tableView) : row == 1 ? aircraftSpeedCell_ : aircraftFuelFlowCell_;
    default:
        return row == 0 ? windDirectionCell_ : windSpeedCell_;
    }
}

void NavigationPlanSummaryController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The first aircraft row is the one row that leads anywhere; a tap on another is just
    // deselected.
    if (indexPath->section() != kAircraftSection || indexPath->row() != 0)
        return;
    UINavigationController* navigation = navigationController();
    // Pushes only while this screen is on top, so a second quick tap doesn't stack another list.
    // The command is tested as well, since it may not have been set.
    if (!navigation || navigation->topViewController() != this || !context_.commands.aircraftListController)
        return;
    if (Ref<UIViewController> list = context_.commands.aircraftListController())
        navigation->pushViewController(list, true);
}

// Reached when a field loses focus, including through resignKeyboard and save, so an edit is in
// the plan before the next step uses it.
void NavigationPlanSummaryController::textFieldDidEndEditing(UITextField*) { storeValues(); }

bool NavigationPlanSummaryController::textFieldShouldReturn(UITextField* textField)
{
    // Giving up focus ends the editing and so already stores through the delegate; the store that
    // follows then finds nothing changed.
    textField->resignFirstResponder();
    storeValues();
    return true;
}
