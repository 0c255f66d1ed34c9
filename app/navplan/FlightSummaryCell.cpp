/*
 * Lays out and fills the one-line plan summary on top of the controls inherited from WaypointCell.
 * The constructor adds three caption and value pairs in the dark colours, and `makeLightStyle`
 * recolours them afterwards. `updateWithName` fills the whole cell, taking the figures from
 * NavPlanEditor, while `updateETA` replaces just the time pair. A caller wanting the arrival time
 * must therefore call `updateETA` after `updateWithName`.
 */
#include "app/navplan/FlightSummaryCell.h"

#include "app/navplan/NavPlanEditor.h"
#include "app/navplan/NavPlanRecord.h"
#include "app/navplan/NavigationCell.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

Ref<UIColor> valueColor() { return UIColor::colorWithRed(0, 0.25, 0.5, 1); }
Ref<UIColor> darkGray() { return UIColor::colorWithWhite(1.0 / 3.0, 1); }

}  // namespace

FlightSummaryCell::FlightSummaryCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : WaypointCell(style, std::move(reuseIdentifier), StandardControlsOnly {})
{
    makeCustomControl();
}

void FlightSummaryCell::makeCustomControl()
{
    name()->setTextColor(UIColor::whiteColor());
    icon()->setImage(UIImage::imageNamed("navplan_white.png"));
    legsLabel_ = addLabel(CGRectMake(45, 29, 35, 16), 12, UIColor::lightGrayColor(), "LEGS");
    legsValue_ = addLabel(CGRectMake(83, 26, 20, 21), 15, UIColor::whiteColor(), "0");
    distanceLabel_ = addLabel(CGRectMake(100, 29, 35, 16), 12, UIColor::lightGrayColor(), "DIS");
    distanceValue_ = addLabel(CGRectMake(127, 26, 120, 21), 15, UIColor::whiteColor(), "0 nm");
    eteLabel_ = addLabel(CGRectMake(205, 29, 35, 16), 12, UIColor::lightGrayColor(), "ETE");
    eteValue_ = addLabel(CGRectMake(220, 26, 60, 21), 15, UIColor::whiteColor(), "-:--");
    // Right alignment keeps the end of the time at x = 280 (220 + 60), however long the text is.
    eteValue_->setTextAlignment(NSTextAlignmentRight);
}

void FlightSummaryCell::makeLightStyle()
{
    // The base style runs first, so the title colour and icon set below are the ones that remain.
    WaypointCell::makeLightStyle();
    for (UILabel* value : {legsValue_.get(), distanceValue_.get(), eteValue_.get()})
        value->setTextColor(valueColor());
    for (UILabel* caption : {legsLabel_.get(), distanceLabel_.get(), eteLabel_.get()})
        caption->setTextColor(darkGray());
    name()->setTextColor(valueColor());
    icon()->setImage(UIImage::imageNamed("navplan.png"));
}

void FlightSummaryCell::updateWithName(const NSString* title, const NSArray* waypoints, const NSDictionary* navPlan)
{
    // A null title and an empty one are treated alike.
    std::string text = title && !title->text().empty() ? title->text()
                                                       : localizedNSString(nsString("kUntitled").get())->text();
    const std::size_t count = waypoints ? waypoints->count() : 0;
    if (count > 0) {
        text += " (" + NavPlanRecord::text(NavPlanRecord::recordAtIndex(waypoints, 0).get(),
                                           NavPlanRecord::kIdentifierKey);
        // The last identifier is added only from two waypoints on: one record gives "Title (AAA)",
        // three give "Title (AAA-CCC)".
        if (count > 1)
            text += "-" + NavPlanRecord::text(NavPlanRecord::recordAtIndex(waypoints, count - 1).get(),
                                              NavPlanRecord::kIdentifierKey);
        text += ")";
    }
    name()->setText(nsString(text));
    legsValue_->setText(nsString(NavPlanEditor::legsValueForLegs(waypoints)));
    distanceValue_->setText(nsString(NavPlanEditor::distanceForLegs(waypoints)));
    // Restores the caption, which an earlier `updateETA` on this cell may have changed to "ETA".
    eteLabel_->setText(nsString("ETE"));
    eteValue_->setText(nsString(NavPlanEditor::eteValueForLegs(waypoints, navPlan)));
}

void FlightSummaryCell::updateETA(double seconds)
{
    eteLabel_->setText(nsString("ETA"));
    // The upper bound keeps infinite or absurdly long times away from the date calculation, and
    // NaN fails both comparisons; these cases show "-:-" like zero and negative values.
    eteValue_->setText(nsString(seconds > 0 && seconds < 1e12
                                    ? NavigationCell::formatETA(NSDate::dateWithTimeIntervalSinceNow(seconds).get())
                                    : std::string("-:-")));
}
