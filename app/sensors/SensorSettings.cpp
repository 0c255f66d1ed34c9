#include "app/sensors/SensorSettings.h"

#include "app/sensors/InputAdapterClass.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILabel.h"

namespace {

constexpr CGSize kPopoverSize {320, 352};

}  // namespace

Ref<SensorSettings> SensorSettings::createSourceSettingsForSource(Ref<InputAdapterAbstract> source)
{
    Ref<SensorSettings> controller = makeRef<SensorSettings>(std::move(source));
    controller->setTitle(nsString("Module titles"));
    return controller;
}

SensorSettings::SensorSettings(Ref<InputAdapterAbstract> source)
    : UITableViewController(UITableViewStyleGrouped), source_(std::move(source))
{
}

SensorSettings::~SensorSettings()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void SensorSettings::viewDidLoad()
{
    turnOnCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "TurnOn");
    turnOnCell_->setSelectionStyle(UITableViewCellSelectionStyleNone);
    turnOnCell_->textLabel()->setText(nsString("Active"));
    theSwitch_ = makeRef<UISwitch>();
    theSwitch_->addTarget(this, [this](UIControl*) { moduleSwitch(); }, UIControlEventValueChanged);
    turnOnCell_->setAccessoryView(theSwitch_);
    ipCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "IP");
    ipCell_->setSelectionStyle(UITableViewCellSelectionStyleNone);
    theSwitch_->setOn(source_->status() > InputAdapterAbstract::kStatusStopped);
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification*) { refreshTable(); }, nsString(kInputAdapterStatusChangedNotification).get(), nullptr);
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        setContentSizeForViewInPopover(kPopoverSize);
}

void SensorSettings::viewDidUnload()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    turnOnCell_.reset();
    theSwitch_.reset();
    ipCell_.reset();
}

void SensorSettings::refreshTable()
{
    tableView()->reloadData();
}

void SensorSettings::moduleSwitch()
{
    if (theSwitch_->isOn())
        (void)source_->startAdapter();
    else
        source_->stopAdapter();
}

long SensorSettings::numberOfSectionsInTableView(UITableView*)
{
    return source_->adapterClass().isStandard() ? 2 : 3;
}

long SensorSettings::tableView_numberOfRowsInSection(UITableView*, long section)
{
    switch (section) {
    case 0:
        return 2;
    case 1:
        return 1 + source_->settingsCount();
    default:
        return 1;
    }
}

Ref<NSString> SensorSettings::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return source_->titleForSection(static_cast<int>(section));
}

Ref<UITableViewCell> SensorSettings::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    if (indexPath->section() == 1) {
        if (indexPath->row() == 0) {
            turnOnCell_->imageView()->setImage(source_->statusImage());
            return turnOnCell_;
        }
        return source_->settingCellAtIndex(static_cast<int>(indexPath->row() - 1));
    }
    if (indexPath->section() == 2)
        return ipCell_;
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    }
    if (indexPath->row() == 0) {
        cell->textLabel()->setText(nsString(source_->title()));
        cell->detailTextLabel()->setText(nsString("Make & model"));
    } else {
        cell->textLabel()->setText(nsString(source_->adapterDescription()));
        cell->detailTextLabel()->setText(nsString("Description"));
    }
    return cell;
}

void SensorSettings::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    source_->didSelectCellAtIndexPath(indexPath);
}
