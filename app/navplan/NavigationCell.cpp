/*
 * Lays out the labels of a waypoint row once, in the constructor, and afterwards only changes
 * their texts, colours and visibility. A row is filled either from two waypoint records, with the
 * leg computed by NavPlanEditor::calcEte, or from a dictionary of values computed beforehand. Some
 * labels serve several figures: the clock-time value also takes the running time, and the heading
 * pair also takes a bearing, so the last call decides what is shown. Running time and running
 * distance are not set by updateWithWaypoint and need their own calls after it.
 */
#include "app/navplan/NavigationCell.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/common/Units.h"
#include "app/navplan/NavPlanEditor.h"
#include "app/navplan/NavPlanRecord.h"
#include "app/sensors/SensorsGeodesy.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace {

constexpr char kMapModeKey[] = "mapMode";

Ref<UIColor> valueColor() { return UIColor::colorWithRed(0, 0.25, 0.5, 1); }
Ref<UIColor> darkGray() { return UIColor::colorWithWhite(1.0 / 3.0, 1); }

// Map mode 0 means magnetic. The setting is read anew at each update, so a row on screen keeps its
// old captions until it is filled again.
bool isMagnetic() { return Units::sharedUnits().integerForKey(kMapModeKey) == 0; }

// The format must take two ints. Minutes are not carried into hours, so 3600 seconds give 60 and
// 0.
std::string minutesAndSeconds(const char* format, long long seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, format, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    return text;
}

// The fraction is cut off, not rounded: 5.9 reads "005°".
std::string angle(double degrees)
{
    char text[24];
    std::snprintf(text, sizeof text, "%03i°", static_cast<int>(degrees));
    return text;
}

std::string distanceText(double metres)
{
    const Units& units = Units::sharedUnits();
    return SensorsGeodesy::formattedDistance(metres, units.distanceFactor(), units.distanceUnit());
}

// A value of another class gives null, just as a missing one does, so callers need a single test.
Ref<NSNumber> number(const NSDictionary* values, const char* key)
{
    return Ref<NSNumber>(dynamic_cast<NSNumber*>(NavPlanRecord::object(values, key).get()));
}

std::string textOrDash(const NSDictionary* record, const char* key)
{
    const std::string text = NavPlanRecord::text(record, key);
    return text.empty() ? "-" : text;
}

// Only the presence of the object matters; its value is not read.
void show(UILabel* label, const NSObject* shown) { label->setHidden(shown == nullptr); }

}  // namespace

std::string NavigationCell::formatETA(const NSDate* date)
{
    if (!date)
        return "-:-";
    // Rounding down keeps times before 1970 in the right minute: half a second before the epoch
    // becomes -1, which is 23:59:59, where a plain cast would give 0 and so 00:00.
    const double seconds = std::floor(date->timeIntervalSince1970());
    // Checked before the cast below, because converting an infinite or not-a-number value to an
    // integer is undefined.
    if (!std::isfinite(seconds))
        return "-:-";
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc {};
    // UTC whatever the device's time zone is, written into a local struct instead of the shared
    // one that gmtime uses.
    gmtime_r(&time, &utc);
    char text[16];
    std::snprintf(text, sizeof text, "%02i:%02i", utc.tm_hour, utc.tm_min);
    return text;
}

std::string NavigationCell::formatETE(const NSNumber* seconds)
{
    // A missing number counts as 0 and so falls under the limit of 1. The test below is written as
    // a negation because each comparison with not-a-number is false.
    const double value = seconds ? seconds->doubleValue() : 0;
    // Not a number, and beyond any flight, read as no time.
    if (!(value >= 1) || value > 1e12)
        return "-:-";
    return minutesAndSeconds("%02i:%02i", static_cast<long long>(value));
}

// The style is applied after construction, as it colours labels that the constructor creates.
Ref<NavigationCell> NavigationCell::lightLegCell()
{
    Ref<NavigationCell> cell = makeRef<NavigationCell>(UITableViewCellStyleDefault, kLightIdentifier);
    cell->makeLightStyle();
    return cell;
}

Ref<NavigationCell> NavigationCell::darkLegCell()
{
    Ref<NavigationCell> cell = makeRef<NavigationCell>(UITableViewCellStyleDefault, kDarkIdentifier);
    cell->makeDarkStyle();
    return cell;
}

NavigationCell::NavigationCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : WaypointCell(style, std::move(reuseIdentifier), StandardControlsOnly {})
{
    // Called here and not left to the base, because the labels are members of this class and exist
    // only once the base is built.
    makeCustomControl();
}

void NavigationCell::makeCustomControl()
{
    // The name gives the identifier the left of the first line.
    name()->setFrame(CGRectMake(125, 2, 190, 24));
    // Created white, which the dark cell keeps; the light style recolours it.
    ident_ = addLabel(CGRectMake(45, 2, 78, 24), 17, UIColor::whiteColor(), "");
    // The texts given here are placeholders that stand until the first update writes over them.
    trueCourseLabel_ = addLabel(CGRectMake(25, 29, 20, 16), 12, darkGray(), "TT");
    trueCourseValue_ = addLabel(CGRectMake(45, 26, 50, 21), 16, valueColor(), "000");
    distanceLabel_ = addLabel(CGRectMake(90, 29, 35, 16), 12, darkGray(), "Dist.");
    distanceValue_ = addLabel(CGRectMake(115, 26, 80, 21), 16, valueColor(), "0 NM");
    eteLabel_ = addLabel(CGRectMake(185, 29, 35, 16), 12, darkGray(), "ETE");
    eteValue_ = addLabel(CGRectMake(200, 26, 55, 21), 16, valueColor(), "--:--");
    // Times differ in length, such as "3:42" and "60:00". Aligned right they all end at x = 255,
    // the frame's 200 plus 55.
    eteValue_->setTextAlignment(NSTextAlignmentRight);
    chLabel_ = addLabel(CGRectMake(260, 29, 35, 16), 12, darkGray(), "TH");
    chValue_ = addLabel(CGRectMake(280, 26, 60, 21), 16, valueColor(), "000°");
    // The running figures on a second line, under the leg's distance and time.
    accDistanceLabel_ = addLabel(CGRectMake(75, 55, 35, 16), 12, darkGray(), "Acc.");
    accDistanceValue_ = addLabel(CGRectMake(110, 52, 78, 21), 16, valueColor(), "-");
    etaLabel_ = addLabel(CGRectMake(190, 55, 30, 16), 12, darkGray(), "ETA");
    etaValue_ = addLabel(CGRectMake(215, 52, 60, 21), 16, valueColor(), "-:-");
    etaValue_->setTextAlignment(NSTextAlignmentRight);
}

void NavigationCell::makeLightStyle()
{
    // The base style goes first, so that nothing it sets for the name can replace the bold font.
    // The figures need no colour here, as they were created dark blue.
    WaypointCell::makeLightStyle();
    name()->setFont(UIFont::boldSystemFontOfSize(17));
    ident_->setTextColor(valueColor());
}

void NavigationCell::makeDarkStyle()
{
    for (UILabel* value : {trueCourseValue_.get(), distanceValue_.get(), accDistanceValue_.get(), eteValue_.get(),
                           etaValue_.get(), chValue_.get()})
        value->setTextColor(UIColor::whiteColor());
    for (UILabel* caption : {trueCourseLabel_.get(), distanceLabel_.get(), accDistanceLabel_.get(), eteLabel_.get(),
                             etaLabel_.get(), chLabel_.get()})
        caption->setTextColor(UIColor::lightGrayColor());
}

void NavigationCell::showNames(const NSDictionary* waypoint)
{
    // The base fills the row first; whatever it wrote as the name is then replaced, so that a
    // missing name shows a dash.
    WaypointCell::updateWithWaypoint(waypoint, WaypointCell::types().get());
    name()->setText(nsString(textOrDash(waypoint, NavPlanRecord::kNameKey)));
    ident_->setText(nsString(textOrDash(waypoint, NavPlanRecord::kIdentifierKey)));
}

void NavigationCell::setFiguresHidden(bool hidden)
{
    // The two running-distance labels are not in this list, which is why
    // updateBaseValuesWithWaypoint hides them itself.
    for (UILabel* label : {trueCourseLabel_.get(), trueCourseValue_.get(), distanceLabel_.get(), distanceValue_.get(),
                           eteLabel_.get(), eteValue_.get(), etaLabel_.get(), etaValue_.get(), chLabel_.get(),
                           chValue_.get()})
        label->setHidden(hidden);
}

void NavigationCell::updateBaseValuesWithWaypoint(const NSDictionary* waypoint, const NSDictionary*)
{
    showNames(waypoint);
    setFiguresHidden(true);
    accDistanceLabel_->setHidden(true);
    accDistanceValue_->setHidden(true);
}

void NavigationCell::updateWithWaypoint(const NSDictionary* waypoint, const NSDictionary* previousWaypoint,
                                        double speed, int windSpeed, int windFrom)
{
    showNames(waypoint);
    // Set in both directions, because a reused cell may come from a row in the other state. On the
    // early return the hidden labels keep their old texts.
    setFiguresHidden(!previousWaypoint);
    if (!previousWaypoint)
        return;
    // Read once, so that the angles calcEte returns and the captions beside them follow the same
    // mode.
    const bool magnetic = isMagnetic();
    int time, distance, course, heading;
    NavPlanEditor::calcEte(&time, &distance, &course, &heading, waypoint, previousWaypoint, speed, windSpeed,
                           windFrom, magnetic);
    trueCourseLabel_->setText(nsString(magnetic ? "MC" : "TC"));
    trueCourseValue_->setText(nsString(angle(course)));
    distanceValue_->setText(nsString(distanceText(distance)));
    chLabel_->setText(nsString(magnetic ? "MH" : "TH"));
    chValue_->setText(nsString(angle(heading)));
    // This formatter differs from formatETE: 222 seconds read "3:42" here and "03:42" there, and
    // no time is "-:--" instead of "-:-".
    eteValue_->setText(nsString(NavPlanEditor::formatETEForSeconds(time)));
}

// Writes into the label that updateETA fills too. Unlike formatETE it accepts anything above 0, so
// half a second reads "00:00".
void NavigationCell::updateACT(double seconds)
{
    // -1 (a leg on the way without a finite time) reads as no time, as 0 does.
    etaValue_->setText(nsString(seconds > 0 && seconds < 1e12
                                    ? minutesAndSeconds("%02i:%02i", static_cast<long long>(seconds))
                                    : std::string("-:-")));
}

void NavigationCell::updateACCDist(double metres)
{
    accDistanceValue_->setText(nsString(metres > 0 ? distanceText(metres) : std::string("-")));
}

// Changes texts only; labels hidden before stay hidden.
void NavigationCell::updateETA(const NSDictionary* values)
{
    Ref<NSDate> eta(dynamic_cast<NSDate*>(NavPlanRecord::object(values, "ETA").get()));
    etaValue_->setText(nsString(formatETA(eta.get())));
    eteValue_->setText(nsString(formatETE(number(values, "ETE").get())));
}

// Call it after updateWithWaypoint, which shows both labels again when there is a previous record.
void NavigationCell::hideETA()
{
    etaLabel_->setHidden(true);
    etaValue_->setHidden(true);
}

void NavigationCell::updateWithCachedValues(const NSDictionary* values)
{
    // Set even without a symbol, so that a reused row does not keep the picture of its former
    // waypoint.
    icon()->setImage(Ref<UIImage>(dynamic_cast<UIImage*>(NavPlanRecord::object(values, "SYMBOL").get())));
    name()->setText(nsString(NavPlanRecord::text(values, "NAME")));
    ident_->setText(nsString(NavPlanRecord::text(values, "IDENT")));
    const bool magnetic = isMagnetic();

    // A bearing takes precedence: it occupies the heading pair and hides the course, and any
    // course or heading in the dictionary is ignored. Each branch sets visibility both ways for
    // reused rows.
    if (Ref<NSNumber> bearing = number(values, "BRG")) {
        chLabel_->setHidden(false);
        chValue_->setHidden(false);
        chLabel_->setText(nsString("BRG"));
        chValue_->setText(nsString(angle(bearing->doubleValue())));
        trueCourseLabel_->setHidden(true);
        trueCourseValue_->setHidden(true);
    } else {
        Ref<NSNumber> course = number(values, "CRS"), heading = number(values, "HDG");
        show(trueCourseLabel_.get(), course.get());
        show(trueCourseValue_.get(), course.get());
        if (course) {
            trueCourseLabel_->setText(nsString(magnetic ? "MC" : "TC"));
            trueCourseValue_->setText(nsString(angle(course->doubleValue())));
        }
        show(chLabel_.get(), heading.get());
        show(chValue_.get(), heading.get());
        if (heading) {
            chLabel_->setText(nsString(magnetic ? "MH" : "TH"));
            chValue_->setText(nsString(angle(heading->doubleValue())));
        }
    }

    Ref<NSNumber> ete = number(values, "ETE");
    for (UILabel* label : {eteLabel_.get(), eteValue_.get(), etaLabel_.get(), etaValue_.get()})
        show(label, ete.get());
    if (ete) {
        const double seconds = ete->doubleValue();
        eteValue_->setText(nsString(NavPlanEditor::formatETEForSeconds(static_cast<int>(seconds))));
        // The clock time is derived from the present moment, not stored, so it is right for the
        // moment of this call and moves on only when the row is updated.
        etaValue_->setText(nsString(formatETA(NSDate::dateWithTimeIntervalSinceNow(seconds).get())));
    }

    // The running distance is preferred and goes into the ordinary distance value: with 10000 and
    // 3000 metres given, the row shows 10000.
    Ref<NSNumber> distance = number(values, "ACCDIST");
    if (!distance)
        distance = number(values, "DIST");
    for (UILabel* label : {distanceLabel_.get(), distanceValue_.get(), accDistanceLabel_.get(), accDistanceValue_.get()})
        show(label, distance.get());
    if (distance)
        distanceValue_->setText(nsString(distanceText(distance->doubleValue())));
}

void NavigationCell::setLegIndex(long row, long selectedLegIndex)
{
    // With leg 2 selected, rows 0 and 1 turn blue, row 2 magenta and row 3 onwards white. Each
    // call sets a colour, so none remains from an earlier selection.
    Ref<UIColor> color = row < selectedLegIndex    ? UIColor::colorWithRed(0.11, 0.56, 1.0, 1)
                         : row == selectedLegIndex ? UIColor::colorWithRed(1, 0, 1, 1)
                                                   : UIColor::whiteColor();
    name()->setTextColor(color);
    ident_->setTextColor(color);
}
