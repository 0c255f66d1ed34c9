#include "app/shell/SettingsController.h"

#include <cstdlib>
#include <exception>

#include "app/documents/SyncServer.h"
#include "app/common/Units.h"
#include "app/shell/MultivaluesSettingController.h"
#include "app/store/DeviceDiagnostic.h"
#include "kit/communication/QueuedRequestsManager.h"
#include "kit/ui/UIViewControllerExtras.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/mail/MFMailComposeViewController.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

constexpr CGFloat kRowWidth = 300;

// The rows that are cells rather than choice names.
constexpr char kCalibrateRow[] = "calibrateSlipball";
constexpr char kAudioRow[] = "Audio effects";
// The flight recorder's flights, to mail or replay on the map.
constexpr char kRecordedFlightsRow[] = "Recorded flights";
constexpr char kServerAddressRow[] = "serverAddress";
constexpr char kDAVAddressRow[] = "DAVAddress";
constexpr char kPairingSecretRow[] = "pairingSecret";
constexpr char kEmailRow[] = "defaultEmail";
constexpr char kReportRow[] = "reportIssue";
constexpr char kDefaultRow[] = "default";
constexpr char kVersionRow[] = "version";

// Every switch of the screen: its setting, its label, whether it shows the
// inverse of the setting, and whether leaving the screen writes it back (the
// others are written by their own action).
struct SwitchSpec {
    const char* key;
    const char* label;
    bool inverted;
    bool writtenBack;
};

constexpr SwitchSpec kSwitches[] = {
    {SettingsController::kDisableDisclaimerKey, "Show disclaimer", true, true},
    {SettingsController::kAutoAdjustObsKey, "Auto-adjust OBS", false, true},
    {SettingsController::kDisableNav1useLegKey, "Map target to NAV1", true, true},
    {SettingsController::kUseAlternateCourseAndSpeedKey, "Alternate course & speed", false, true},
    {SettingsController::kEnableGPSBridgeKey, "GPS bridge", false, false},
    {SettingsController::kRunInBackgroundKey, "Run in background", false, true},
    {SettingsController::kEnable3GDownloadKey, "Mobile downloads", false, false},
    {SettingsController::kEnableWebsiteKey, "Web site", false, false},
    {SettingsController::kEnableDesktopSyncKey, "Desktop sync", false, false},
    {SettingsController::kEnableFlightRecorderKey, "Flight recorder", false, true},
    {SettingsController::kDisableAutoFlightTimeKey, "Automatic timer", true, false},
    {SettingsController::kEnableHiddenPointsSelectionKey, "Hidden points selection", false, true},
    {SettingsController::kAllowManualRotationsKey, "Manual rotations", false, true},
    {SettingsController::kTimeTotalAsDecimalKey, "Decimal time totals", false, true},
    {SettingsController::kRawWeatherKey, "Raw weather", false, true},
};
constexpr std::size_t kSwitchCount = std::size(kSwitches);

// The choice rows: the setting they pick and their list of choices (the
// detail shows `shown`, the picker offers `choices`).
struct ChoiceRow {
    const char* name;
    const char* key;
    std::vector<std::string> (*choices)();
    std::vector<std::string> (*shown)();
};

std::vector<std::string> unitsChoices() { return SettingsController::units(); }
std::vector<std::string> shortUnitsChoices() { return SettingsController::shortUnits(); }
std::vector<std::string> lengthChoices() { return SettingsController::heightAndLengthunits(); }
std::vector<std::string> pressureChoices() { return SettingsController::pressureUnits(); }
std::vector<std::string> northChoices() { return SettingsController::northMode(); }

const ChoiceRow kChoiceRows[] = {
    {"Distances & Speed", SettingsController::kUnitsKey, unitsChoices, shortUnitsChoices},
    {"Runways", SettingsController::kRunwayUnitsKey, lengthChoices, lengthChoices},
    {"Altitude", SettingsController::kHeightUnitKey, lengthChoices, lengthChoices},
    {"Pressure", SettingsController::kPressureUnitKey, pressureChoices, pressureChoices},
    {"Coordinates", SettingsController::kCoordinateModeKey, SettingsController::coordinatesMode,
     SettingsController::shortCoordinatesMode},
    {"Compass", SettingsController::kCompassModeKey, northChoices, northChoices},
};

const ChoiceRow* choiceRow(const std::string& name)
{
    for (const ChoiceRow& row : kChoiceRows)
        if (name == row.name)
            return &row;
    return nullptr;
}

Ref<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }

void setBool(const char* key, bool value) { defaults()->setObject(NSNumber::numberWithBool(value), nsString(key)); }

std::string infoText(const char* key)
{
    Ref<NSObject> value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    auto* string = dynamic_cast<NSString*>(value.get());
    return string ? string->UTF8String() : "";
}

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

void postUnitsChanged(NSObject* sender)
{
    for (const char* name : {SettingsController::kUnitsChangedNotification,
                             SettingsController::kUnitsChangedGPSNotification})
        NSNotificationCenter::defaultCenter()->postNotificationName(nsString(name), Ref<NSObject>(sender), nullptr);
}

SettingsController::Services& installedServices()
{
    // Never destroyed: asked until the process ends.
    static SettingsController::Services& services = *new SettingsController::Services();
    return services;
}

}  // namespace

// ---- services and the shared screen -------------------------------------------------

void SettingsController::setServices(Services services) { installedServices() = std::move(services); }

const SettingsController::Services& SettingsController::services() { return installedServices(); }

SettingsController* SettingsController::sharedController()
{
    // Never released: the unit service is asked until the process ends.
    static SettingsController* const shared = [] {
        auto* controller = new SettingsController();
        controller->retain();
        return controller;
    }();
    return shared;
}

SettingsController::SettingsController(BaseUserDefaults* store)
    : UITableViewController(UITableViewStyleGrouped)
    , store_(BaseObject::retain(store ? store : BaseUserDefaults::standardUserDefaults(1)))
{
    setTitle(nsString("Settings"));
    tabBarItem()->setImage(UIImage::imageNamed("thesettings.png"));
    // The base library's store follows every change of the platform defaults,
    // keeping what it holds that is not synchronised yet.
    BaseUserDefaults* followed = store_;
    NSNotificationCenter::defaultCenter()->addObserver(
        this,
        [followed](NSNotification*) {
            BaseAutoreleasePool pool;
            followed->mergeFromSystem();
        },
        nsString(NSUserDefaultsDidChangeNotification).get(), nullptr);
    defaultCell_ = textCell("DefaultCell", "Revert to factory settings", UIColor::redColor());
    reportIssueCell_ = textCell("DiagnosticCell", "Report an issue", UIColor::blueColor());
}

SettingsController::~SettingsController()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    BaseObject::release(store_);
}

Ref<UITableViewCell> SettingsController::textCell(const char* reuseIdentifier, const char* label, Ref<UIColor> colour)
{
    auto cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, reuseIdentifier);
    cell->textLabel()->setText(nsString(label));
    cell->textLabel()->setTextColor(std::move(colour));
    return cell;
}

// ---- unit service: the shared Units' answers ----------------------------------------------

long long SettingsController::integerForKey(const char* key) { return Units::sharedUnits().integerForKey(key); }

bool SettingsController::boolForKey(const char* key) { return Units::sharedUnits().boolForKey(key); }

double SettingsController::distanceFactor() const { return Units::sharedUnits().distanceFactor(); }

std::string SettingsController::distanceUnit() const { return Units::sharedUnits().distanceUnit(); }

double SettingsController::speedFactor() const { return Units::sharedUnits().speedFactor(); }

std::string SettingsController::speedUnit() const { return Units::sharedUnits().speedUnit(); }

double SettingsController::heightFactor() const { return Units::sharedUnits().heightFactor(); }

std::string SettingsController::heightUnit() const { return Units::sharedUnits().heightUnit(); }

double SettingsController::lengthFactor() const { return Units::sharedUnits().lengthFactor(); }

double SettingsController::pressureFactor() const { return Units::sharedUnits().pressureFactor(); }

std::string SettingsController::pressureUnit() const { return Units::sharedUnits().pressureUnit(); }

bool SettingsController::autoAdjustObs() const { return Units::sharedUnits().autoAdjustObs(); }

bool SettingsController::showDisclaimer() const { return Units::sharedUnits().showDisclaimer(); }

// ---- choices: Units' ----------------------------------------------------------------------

const std::vector<std::string>& SettingsController::units() { return Units::units(); }

const std::vector<std::string>& SettingsController::shortUnits() { return Units::shortUnits(); }

const std::vector<std::string>& SettingsController::heightAndLengthunits() { return Units::heightAndLengthunits(); }

const std::vector<std::string>& SettingsController::pressureUnits() { return Units::pressureUnits(); }

const std::vector<std::string>& SettingsController::northMode() { return Units::northMode(); }

std::vector<std::string> SettingsController::coordinatesMode() { return Units::coordinatesMode(); }

std::vector<std::string> SettingsController::shortCoordinatesMode() { return Units::shortCoordinatesMode(); }

std::string SettingsController::getConstrainedValuesForArray(const std::vector<std::string>& values, const char* key)
{
    return Units::sharedUnits().getConstrainedValuesForArray(values, key);
}

void SettingsController::reloadSettings()
{
    if (isViewLoaded())
        tableView()->reloadData();
}

// ---- screen -----------------------------------------------------------------------------

void SettingsController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    for (const SwitchSpec& spec : kSwitches) {
        auto cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, spec.key);
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        cell->textLabel()->setText(nsString(spec.label));
        auto control = makeRef<UISwitch>(CGRectMake(kRowWidth - 66, 8, 51, 31));
        cell->setAccessoryView(control);
        const std::string key = spec.key;
        if (key == kEnableWebsiteKey)
            control->addTarget(this, [this](UIControl* sender) { enableWebsite(sender); }, UIControlEventValueChanged);
        else if (key == kEnableDesktopSyncKey)
            control->addTarget(this, [this](UIControl* sender) { enableDesktopSync(sender); },
                               UIControlEventValueChanged);
        else if (key == kEnableGPSBridgeKey)
            control->addTarget(this, [this](UIControl* sender) { enableGPSBridge(sender); },
                               UIControlEventValueChanged);
        else if (key == kEnable3GDownloadKey)
            control->addTarget(this, [this](UIControl* sender) { turnOnGSMDownload(sender); },
                               UIControlEventValueChanged);
        switches_.push_back(control);
        switchCells_.push_back(cell);
    }
    calibrateSlipballCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, kCalibrateRow);
    calibrateSlipballCell_->textLabel()->setText(nsString("Calibrate slip ball"));

    emailCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, kEmailRow);
    emailCell_->setSelectionStyle(UITableViewCellSelectionStyleNone);
    emailCell_->textLabel()->setText(nsString("Default e-mail"));
    emailField_ = makeRef<UITextField>(CGRectMake(130, 11, kRowWidth - 140, 22));
    emailField_->setPlaceholder(nsString("name@example.com"));
    emailField_->setKeyboardType(UIKeyboardTypeASCIICapable);
    emailCell_->contentView()->addSubview(emailField_);

    versionCell_ = makeRef<UITableViewCell>(UITableViewCellStyleValue1, kVersionRow);
    versionCell_->setSelectionStyle(UITableViewCellSelectionStyleNone);
    versionCell_->textLabel()->setText(nsString(infoText("CFBundleDisplayName")));
    versionCell_->detailTextLabel()->setText(nsString(infoText("CFBundleShortVersionString")));
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 352));
}

UISwitch* SettingsController::switchForKey(const std::string& key) const
{
    for (std::size_t i = 0; i < switches_.size(); ++i)
        if (key == kSwitches[i].key)
            return switches_[i].get();
    return nullptr;
}

void SettingsController::viewWillAppear(bool animated)
{
    view();
    for (std::size_t i = 0; i < kSwitchCount; ++i)
        switches_[i]->setOn(boolForKey(kSwitches[i].key) != kSwitches[i].inverted);
    Ref<NSObject> email = defaults()->objectForKey(nsString(kDefaultEmailKey).get());
    auto* address = dynamic_cast<NSString*>(email.get());
    emailField_->setText(address ? Ref<NSString>(address) : nullptr);
    UITableViewController::viewWillAppear(animated);
    reloadSettings();
}

void SettingsController::writeSwitchesBack()
{
    for (std::size_t i = 0; i < kSwitchCount; ++i)
        if (kSwitches[i].writtenBack)
            setBool(kSwitches[i].key, switches_[i]->isOn() != kSwitches[i].inverted);
    // One automatic-timer switch stands for both timers.
    const bool automatic = switchForKey(kDisableAutoFlightTimeKey)->isOn();
    setBool(kDisableAutoBlockTimeKey, !automatic);
    setBool(kDisableAutoFlightTimeKey, !automatic);
}

void SettingsController::viewWillDisappear(bool animated)
{
    UITableViewController::viewWillDisappear(animated);
    if (switches_.empty())
        return;
    const bool mobileDownloads = switchForKey(kEnable3GDownloadKey)->isOn();
    {
        BaseAutoreleasePool pool;
        store_->setBoolForKey(mobileDownloads, BaseString::stringWithCString(kEnable3GDownloadKey));
        store_->synchronize();
    }
    writeSwitchesBack();
    NSString* email = emailField_->text();
    if (email && !email->text().empty())
        defaults()->setObject(Ref<NSString>(email), nsString(kDefaultEmailKey));
    else
        defaults()->removeObjectForKey(nsString(kDefaultEmailKey).get());
    defaults()->synchronize();
    QueuedRequestsManager::sharedManager()->setWifiOnly(!mobileDownloads);
    if (services().updateUnits)
        services().updateUnits();
    postUnitsChanged(this);
}

// ---- table ------------------------------------------------------------------------------

std::vector<std::string> SettingsController::sections() const
{
    return {"Units", "Instruments", "Misc", "Web site", "Desktop sync", "E-mail", "Disclaimer", "Diagnostic",
            "Default", "Version"};
}

std::vector<std::string> SettingsController::rowsOfSection(const std::string& section) const
{
    if (section == "Units")
        return {"Distances & Speed", "Runways", "Altitude", "Pressure", "Coordinates"};
    if (section == "Instruments") {
        if (isTablet())
            return {"Compass", kDisableNav1useLegKey, kAutoAdjustObsKey, kAudioRow, kRecordedFlightsRow};
        return {"Compass", kAutoAdjustObsKey, kCalibrateRow, kRecordedFlightsRow};
    }
    if (section == "Misc") {
        std::vector<std::string> rows = {kUseAlternateCourseAndSpeedKey, kEnableGPSBridgeKey};
        if (UIDevice::currentDevice()->isMultitaskingSupported())
            rows.emplace_back(kRunInBackgroundKey);
        return rows;
    }
    if (section == "Web site")
        return {kEnableWebsiteKey, kServerAddressRow, kDAVAddressRow};
    if (section == "Desktop sync") {
        if (boolForKey(kEnableDesktopSyncKey))
            return {kEnableDesktopSyncKey, kPairingSecretRow};
        return {kEnableDesktopSyncKey};
    }
    if (section == "E-mail")
        return {kEmailRow};
    if (section == "Disclaimer")
        return {kDisableDisclaimerKey};
    if (section == "Diagnostic")
        return {kReportRow};
    if (section == "Default")
        return {kDefaultRow};
    if (section == "Version")
        return {kVersionRow};
    return {};
}

long SettingsController::numberOfSectionsInTableView(UITableView*) { return static_cast<long>(sections().size()); }

long SettingsController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    const std::vector<std::string> names = sections();
    if (section < 0 || section >= static_cast<long>(names.size()))
        return 0;
    return static_cast<long>(rowsOfSection(names[static_cast<std::size_t>(section)]).size());
}

Ref<NSString> SettingsController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    const std::vector<std::string> names = sections();
    if (section < 0 || section >= static_cast<long>(names.size()))
        return nullptr;
    return nsString(names[static_cast<std::size_t>(section)]);
}

const std::function<Ref<UIViewController>()>* SettingsController::screenOfRow(const std::string& row)
{
    if (row == kAudioRow)
        return &services().audioSettingsController;
    if (row == kRecordedFlightsRow)
        return &services().recordedFlightsController;
    return nullptr;
}

Ref<UITableViewCell> SettingsController::choiceCell(const std::string& row)
{
    auto cell = makeRef<UITableViewCell>(UITableViewCellStyleValue1, "settingCell");
    cell->textLabel()->setText(nsString(row));
    if (screenOfRow(row)) {
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        return cell;
    }
    const ChoiceRow* choice = choiceRow(row);
    cell->detailTextLabel()->setText(nsString(getConstrainedValuesForArray(choice->shown(), choice->key)));
    return cell;
}

Ref<UITableViewCell> SettingsController::makeCell(const std::string& row)
{
    if (screenOfRow(row) || choiceRow(row))
        return choiceCell(row);
    for (std::size_t i = 0; i < kSwitchCount; ++i)
        if (row == kSwitches[i].key)
            return switchCells_[i];
    if (row == kCalibrateRow)
        return calibrateSlipballCell_;
    if (row == kEmailRow)
        return emailCell_;
    if (row == kReportRow)
        return reportIssueCell_;
    if (row == kDefaultRow)
        return defaultCell_;
    if (row == kVersionRow)
        return versionCell_;
    auto cell = makeRef<UITableViewCell>(UITableViewCellStyleValue1, row);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    const Services& hooks = services();
    if (row == kPairingSecretRow) {
        cell->textLabel()->setText(nsString("Pairing secret"));
        // The keychain keeps it; shown so that the desktop edition can be paired.
        BaseAutoreleasePool pool;
        BaseString* secret = SyncServer::pairingSecret();
        cell->detailTextLabel()->setText(nsString(secret ? secret->cString() : "n/a"));
        return cell;
    }
    const bool website = boolForKey(kEnableWebsiteKey);
    const bool isWebPage = row == kServerAddressRow;
    const auto& address = isWebPage ? hooks.serverAddress : hooks.DAVAddress;
    cell->textLabel()->setText(nsString(isWebPage ? "Web page" : "WebDAV"));
    cell->detailTextLabel()->setText(nsString(website && address ? address() : "Off"));
    return cell;
}

Ref<UITableViewCell> SettingsController::tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell;
    try {
        const std::vector<std::string> names = sections();
        const long section = indexPath->section();
        if (section >= 0 && section < static_cast<long>(names.size())) {
            const std::vector<std::string> rows = rowsOfSection(names[static_cast<std::size_t>(section)]);
            if (indexPath->row() >= 0 && indexPath->row() < static_cast<long>(rows.size()))
                cell = makeCell(rows[static_cast<std::size_t>(indexPath->row())]);
        }
    } catch (const std::exception& exception) {
        NSLog("An exception occured while returning a cell %s", exception.what());
    }
    return cell ? cell : makeRef<UITableViewCell>(UITableViewCellStyleDefault, "blank");
}

void SettingsController::openPicker(const std::string& row)
{
    const ChoiceRow* choice = choiceRow(row);
    UINavigationController* navigation = navigationController();
    if (!navigation || navigation->topViewController() != this)
        return;
    Ref<MultivaluesSettingController> picker = MultivaluesSettingController::tempController();
    picker->setTitle(nsString(row));
    picker->setValues(choice->choices());
    picker->setSettingName(choice->key);
    navigation->pushViewController(picker, true);
}

void SettingsController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    const std::vector<std::string> names = sections();
    const long section = indexPath->section();
    std::vector<std::string> rows;
    if (section >= 0 && section < static_cast<long>(names.size()))
        rows = rowsOfSection(names[static_cast<std::size_t>(section)]);
    const long index = indexPath->row();
    const bool known = index >= 0 && index < static_cast<long>(rows.size());
    const std::string row = known ? rows[static_cast<std::size_t>(index)] : std::string();
    if (choiceRow(row)) {
        openPicker(row);
    } else if (const auto* screen = screenOfRow(row)) {
        UINavigationController* navigation = navigationController();
        if (navigation && navigation->topViewController() == this && *screen)
            navigation->pushViewController((*screen)(), true);
    } else if (row == kCalibrateRow) {
        makeRef<UIAlertView>(nsString("Slipball calibration"),
                             nsString("Put your device on a flat surface and press the \"calibrate\" button."), this,
                             nsString("Calibrate"), std::vector<Ref<NSString>>{})
            ->show();
    } else if (row == kReportRow) {
        const std::string warning =
            std::string("WARNING : THIS IS NOT A SUPPORT CENTER ! We will answer to your mail only if we need more "
                        "details on your issue. If you wish to receive email support, please contact us through our "
                        "web site on ") +
            kWebSiteAddress +
            ". You can use this function to send us a report about a bug or any other issue by email. Some "
            "diagnostic files will be attached to your email. Those files contain useful information that can help "
            "us reproduce the exact conditions of the issue.";
        auto alert = makeRef<UIAlertView>(nsString("Report an issue"), nsString(warning), this, nsString("Cancel"),
                                          std::vector<Ref<NSString>>{nsString("Continue")});
        diagnosticAlert_ = alert.get();
        alert->show();
    } else if (row == kDefaultRow) {
        auto alert = makeRef<UIAlertView>(
            nsString("Reset all settings ?"),
            nsString("Do you really want to revert to factory settings ? User data such as map and flight plans will not "
                 "be affected. Upon reset, the Application will quit."),
            this, nsString("Cancel"), std::vector<Ref<NSString>>{nsString("Reset")});
        defaultAlert_ = alert.get();
        alert->show();
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}

// ---- switch actions -----------------------------------------------------------------------

void SettingsController::enableWebsite(UIControl* sender)
{
    const bool on = static_cast<UISwitch*>(sender)->isOn();
    const auto& action = on ? services().startWebServer : services().stopServer;
    if (action)
        action();
    setBool(kEnableWebsiteKey, on);
    defaults()->synchronize();
    // The addresses are known once the server has settled.
    Ref<SettingsController> self(this);
    NSRunLoop::mainRunLoop()->performAfterDelay([self] { self->reloadSettings(); }, 0.5);
}

void SettingsController::enableDesktopSync(UIControl* sender)
{
    const bool on = static_cast<UISwitch*>(sender)->isOn();
    setBool(kEnableDesktopSyncKey, on);
    defaults()->synchronize();
    if (services().setDesktopSyncEnabled)
        services().setDesktopSyncEnabled(on);
    reloadSettings();
}

void SettingsController::enableGPSBridge(UIControl* sender)
{
    setBool(kEnableGPSBridgeKey, static_cast<UISwitch*>(sender)->isOn());
}

void SettingsController::turnOnGSMDownload(UIControl* sender)
{
    if (!static_cast<UISwitch*>(sender)->isOn())
        return;
    makeRef<UIAlertView>(nsString("Warning"),
                         nsString("Downloading data such as maps over the GSM/EDGE/3G network may result in unexpected "
                              "cost on you data plan. You should use Wifi network whenever possible."),
                         nullptr, nsString("OK"), std::vector<Ref<NSString>>{})
        ->show();
}

// ---- alerts, reset and the issue report ---------------------------------------------------

void SettingsController::alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex)
{
    if (alertView == diagnosticAlert_) {
        diagnosticAlert_ = nullptr;
        if (buttonIndex == 1)
            sendDiagnosticByEmail();
    } else if (alertView == defaultAlert_) {
        defaultAlert_ = nullptr;
        if (buttonIndex == 1)
            factoryReset();
    } else if (services().calibrateSlipball) {
        services().calibrateSlipball();
    }
}

void SettingsController::factoryReset()
{
    Ref<NSDictionary> all = defaults()->dictionaryRepresentation();
    Ref<NSArray> keys = all ? all->allKeys() : nullptr;
    if (services().resetDocumentsDatabase)
        services().resetDocumentsDatabase();
    for (std::size_t i = 0; keys && i < keys->count(); ++i)
        defaults()->removeObjectForKey(static_cast<NSString*>(keys->objectAtIndex(i).get()));
    defaults()->synchronize();
    if (services().exitProcess)
        services().exitProcess(0);
    else
        std::exit(0);
}

void SettingsController::sendDiagnosticByEmail()
{
    if (!MFMailComposeViewController::canSendMail()) {
        makeRef<UIAlertView>(nsString("Error"),
                             nsString("Your device is currently not configured to send mails. Please setup an email "
                                  "account before trying to send data by email."),
                             nullptr, nsString("OK"), std::vector<Ref<NSString>>{})
            ->show();
        return;
    }
    auto mail = makeRef<MFMailComposeViewController>();
    mail->setMailComposeDelegate(this);
    mail->setToRecipients({kSupportAddress});
    mail->setSubject(nsString("iOS - Pelindor issue report"));
    mail->setMessageBody(nsString("Please provide a description of your issue :\n\n"), false);
    mail->addAttachmentData(DeviceDiagnostic::deviceDiagnostic().get(), "text/plain", "Device.txt");
    mail->addAttachmentData(DeviceDiagnostic::addonsDiagnostic().get(), "text/plain", "Addons.txt");
    mail->addAttachmentData(DeviceDiagnostic::memoryDiagnostic().get(), "text/plain", "Memory.txt");
    mail->addAttachmentData(DeviceDiagnostic::settingsDiagnostic().get(), "text/plain", "Settings.txt");
    mail->addAttachmentData(DeviceDiagnostic::sensorsDiagnostic().get(), "text/plain", "Sensors.txt");
    presentModalViewController(mail, true);
}

void SettingsController::mailComposeController_didFinishWithResult(MFMailComposeViewController* controller,
                                                                   MFMailComposeResult, NSError*)
{
    UIViewControllerExtras::fixedDismissModal(controller);
}
