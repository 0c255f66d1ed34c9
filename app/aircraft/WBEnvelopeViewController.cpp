#include "app/aircraft/WBEnvelopeViewController.h"

#include <cmath>
#include <cstdio>

#include "app/aircraft/AircraftInterfaceFiles.h"
#include "app/aircraft/ProfileTree.h"
#include "kit/ui/UITableViewCellDequeue.h"
#include "pelindor/aircraft/EnvelopePlotter.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"
#include "pelindor/aircraft/WBCalculation.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/draw/BaseImage.h"

namespace {

constexpr double kChartWidth = 295;
constexpr double kChartHeight = 300;

Ref<NSString> figure(const char* format, double value, const NSString* unit)
{
    char text[128];
    std::snprintf(text, sizeof text, format, value, unit ? unit->UTF8String() : "");
    return NSString::stringWithUTF8String(text);
}

} // namespace

WBEnvelopeViewController::WBEnvelopeViewController() { setContentSizeForViewInPopover(CGSizeMake(320, 480)); }

WBEnvelopeViewController::~WBEnvelopeViewController()
{
    BaseObject::release(calc_);
    BaseObject::release(unitsProfile_);
}

void WBEnvelopeViewController::setCalculation(WBCalculation* calc, UnitsAircraftProfile* unitsProfile)
{
    BaseObject::setRetained(calc_, calc);
    BaseObject::setRetained(unitsProfile_, unitsProfile);
}

bool WBEnvelopeViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation == UIInterfaceOrientationPortrait;
}

void WBEnvelopeViewController::loadView()
{
    const CGRect frame = defaultViewFrame();
    auto root = makeRef<UIView>(frame);
    root->setBackgroundColor(UIColor::whiteColor());
    // The chart with the weight label turned up its left side and the arm
    // label under it, then the figures.
    verticalAxisLabel_ = makeRef<UILabel>(CGRectMake(-kChartHeight / 2 + 10, kChartHeight / 2 - 10, kChartHeight, 20));
    verticalAxisLabel_->setTextAlignment(NSTextAlignmentCenter);
    graphView_ = makeRef<UIImageView>(CGRectMake(20, 0, kChartWidth, kChartHeight));
    horizontalAxisLabel_ = makeRef<UILabel>(CGRectMake(0, kChartHeight, frame.size.width, 20));
    horizontalAxisLabel_->setTextAlignment(NSTextAlignmentCenter);
    const double tableTop = kChartHeight + 24;
    table_ = makeRef<UITableView>(CGRectMake(0, tableTop, frame.size.width, std::max(0.0, frame.size.height - tableTop)),
                                  UITableViewStyleGrouped);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setAllowsSelection(false);
    for (UIView* part : std::initializer_list<UIView*>{graphView_.get(), verticalAxisLabel_.get(),
                                                       horizontalAxisLabel_.get(), table_.get()})
        root->addSubview(Ref<UIView>(part));
    setView(root);
}

void WBEnvelopeViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (!calc_ || !unitsProfile_)
        return;
    view();
    calc_->convertToDisplayUnits();
    const double scale = UIScreen::mainScreen()->scale();
    verticalAxisLabel_->layer()->setAffineTransform(CGAffineTransformMakeRotation(-1.5707964f));
    const bool pounds = ProfileTree::boolAt(unitsProfile_, "units.weightArm.weight.lbs");
    const bool inches = ProfileTree::boolAt(unitsProfile_, "units.weightArm.arm.inches");
    const double weightFactor = pounds ? UnitsAircraftProfile::kKilogramsPerPound : 1.0;
    const double armFactor = inches ? UnitsAircraftProfile::kCentimetresPerInch : 1.0;
    weightUnit_ = AircraftInterfaceFiles::weightUnit(unitsProfile_);
    armUnit_ = AircraftInterfaceFiles::armUnit(unitsProfile_);
    verticalAxisLabel_->setText(NSString::stringWithUTF8String(("Loaded Aircraft Weight, " + weightUnit_->text()).c_str()));
    horizontalAxisLabel_->setText(NSString::stringWithUTF8String(("Arm, " + armUnit_->text() + " Aft of Datum").c_str()));

    BaseAutoreleasePool pool;
    armStep_ = static_cast<int>(3 / std::floor(armFactor));
    weightStep_ = static_cast<int>(std::floor(1 / weightFactor)) * 50;
    auto* plotter = new EnvelopePlotter(calc_, static_cast<float>(scale), armStep_, weightStep_);
    BaseImage* chart = plotter->renderImage(true);
    BaseObject::release(plotter);
    graphView_->setImage(chart ? UIImage::imageWithCGImage(chart->cgImage(), scale) : nullptr);
    table_->reloadData();

    const char* warning = nullptr;
    if (!calc_->isTakeOffWeightWithinLimit() || !calc_->isZeroFuelWeightWithinLimit())
        warning = "Aircraft weight is outside limits!";
    else if (!calc_->isTakeOffInsideEnvelope() || !calc_->isZeroFuelInsideEnvelope())
        warning = "Aircraft is not balanced!";
    if (warning) {
        auto alert = makeRef<UIAlertView>(NSString::stringWithUTF8String("Warning!"),
                                          NSString::stringWithUTF8String(warning), nullptr,
                                          NSString::stringWithUTF8String("OK"), std::vector<Ref<NSString>>{});
        alert->show();
    }
}

void WBEnvelopeViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    if (calc_)
        calc_->convertToInternalUnits();
}

Ref<NSString> WBEnvelopeViewController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return NSString::stringWithUTF8String(section == 0 ? "Take Off" : "Zero Fuel");
}

Ref<UITableViewCell> WBEnvelopeViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                               NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = UITableViewCellDequeue::dequeueCellWithIdentifier("BasicInfoCell", tableView);
    if (!cell || !calc_)
        return cell;
    const bool takeOff = indexPath->section() == 0;
    bool passed;
    if (indexPath->row() == 0) {
        cell->textLabel()->setText(
            figure("CG: %.2f %s", takeOff ? calc_->takeOffArm() : calc_->zeroFuelArm(), armUnit_.get()));
        passed = takeOff ? calc_->isTakeOffInsideEnvelope() : calc_->isZeroFuelInsideEnvelope();
    } else {
        cell->textLabel()->setText(
            figure("Weight: %.2f %s", takeOff ? calc_->takeOffWeight() : calc_->zeroFuelWeight(), weightUnit_.get()));
        passed = takeOff ? calc_->isTakeOffWeightWithinLimit() : calc_->isZeroFuelWeightWithinLimit();
    }
    cell->imageView()->setImage(UIImage::imageNamed(passed ? "checkmark_green" : "closeButton"));
    return cell;
}
