#include "app/sensors/AudioSettingsViewController.h"

#include "pelindor/audio/AudioToolbox.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

constexpr long kLabelTag = 1;
constexpr CGFloat kRowWidth = 300;
constexpr CGFloat kRowHeight = 44;

struct Keys {
    const char* enabled;
    const char* gain;
};

constexpr Keys kKeys[3] = {
    {AudioToolbox::kMorseEnabledKey, AudioToolbox::kMorseGainKey},
    {AudioToolbox::kWaypointEnabledKey, AudioToolbox::kWaypointGainKey},
    {AudioToolbox::kVariometerEnabledKey, AudioToolbox::kVariometerGainKey},
};

using Action = void (AudioSettingsViewController::*)(UIControl*);
constexpr Action kSwitchActions[3] = {&AudioSettingsViewController::enableMorse,
                                      &AudioSettingsViewController::enableWaypoint,
                                      &AudioSettingsViewController::enableVariometer};
constexpr Action kSliderActions[3] = {&AudioSettingsViewController::morseGain,
                                      &AudioSettingsViewController::waypointGain,
                                      &AudioSettingsViewController::variometerGain};

Ref<NSString> localized(const char* key) { return localizedNSString(NSString::stringWithUTF8String(key).get()); }

Ref<UITableViewCell> labelledCell()
{
    auto cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "");
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    auto label = makeRef<UILabel>(CGRectMake(10, 11, 90, 22));
    label->setTag(kLabelTag);
    cell->contentView()->addSubview(label);
    return cell;
}

}  // namespace

AudioSettingsViewController::AudioSettingsViewController(BaseUserDefaults* store)
    : UITableViewController(UITableViewStyleGrouped)
    , store_(BaseObject::retain(store ? store : BaseUserDefaults::standardUserDefaults(1)))
{
    setTitle(NSString::stringWithUTF8String("Audio settings"));
    for (long section = 0; section < 3; ++section)
        buildSection(section);
}

AudioSettingsViewController::~AudioSettingsViewController() { BaseObject::release(store_); }

const std::vector<std::string>& AudioSettingsViewController::sections()
{
    static const std::vector<std::string> keys = {"kMorseNavaids", "kWaypointApproachOverhead", "Variometer"};
    return keys;
}

void AudioSettingsViewController::buildSection(long section)
{
    Section& rows = rows_[section];
    rows.enableCell = labelledCell();
    rows.enable = makeRef<UISwitch>(CGRectMake(kRowWidth - 66, 8, 51, 31));
    rows.enableCell->contentView()->addSubview(rows.enable);
    rows.enable->addTarget(this, [this, section](UIControl* sender) { (this->*kSwitchActions[section])(sender); },
                           UIControlEventValueChanged);

    rows.gainCell = labelledCell();
    rows.gain = makeRef<UISlider>(CGRectMake(100, 10, kRowWidth - 101, 24));
    rows.gain->setMinimumValue(0);
    rows.gain->setMaximumValue(1);
    rows.gainCell->contentView()->addSubview(rows.gain);
    rows.gain->addTarget(this, [this, section](UIControl* sender) { (this->*kSliderActions[section])(sender); },
                         UIControlEventValueChanged);
}

void AudioSettingsViewController::viewDidLoad()
{
    for (Section& rows : rows_) {
        static_cast<UILabel*>(rows.enableCell->viewWithTag(kLabelTag))->setText(localized("kEnable"));
        static_cast<UILabel*>(rows.gainCell->viewWithTag(kLabelTag))->setText(localized("kGain"));
    }
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        setContentSizeForViewInPopover(CGSizeMake(320, 352));
}

void AudioSettingsViewController::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    BaseAutoreleasePool pool;
    for (long section = 0; section < 3; ++section) {
        rows_[section].enable->setOn(store_->boolForKeyWithDefault(baseString(kKeys[section].enabled), false));
        rows_[section].gain->setValue(static_cast<float>(store_->doubleForKey(baseString(kKeys[section].gain))));
    }
    tableView()->reloadData();
}

void AudioSettingsViewController::viewWillDisappear(bool animated)
{
    UITableViewController::viewWillDisappear(animated);
    store_->synchronize();
}

std::vector<UITableViewCell*> AudioSettingsViewController::contentForSection(long section)
{
    if (section < 0 || section >= 3)
        return {};
    return {rows_[section].enableCell.get(), rows_[section].gainCell.get()};
}

Ref<NSString> AudioSettingsViewController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    if (section < 0 || section >= 3)
        return nullptr;
    return localized(sections()[section].c_str());
}

Ref<UITableViewCell> AudioSettingsViewController::tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    std::vector<UITableViewCell*> cells = contentForSection(indexPath->section());
    if (cells.empty() || indexPath->row() < 0 || indexPath->row() > 1)
        return nullptr;
    return Ref<UITableViewCell>(cells[indexPath->row()]);
}

void AudioSettingsViewController::writeSwitch(long section, UIControl* sender)
{
    BaseAutoreleasePool pool;
    store_->setBoolForKey(static_cast<UISwitch*>(sender)->isOn(), baseString(kKeys[section].enabled));
}

void AudioSettingsViewController::writeGain(long section, UIControl* sender)
{
    BaseAutoreleasePool pool;
    store_->setDoubleForKey(static_cast<UISlider*>(sender)->value(), baseString(kKeys[section].gain));
}
