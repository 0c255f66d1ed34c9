#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/common/AppCommands.h"
#include "app/common/SettingKeys.h"
#include "platform/mail/MFMailComposeViewControllerDelegate.h"
#include "platform/ui/UIAlertViewDelegate.h"
#include "platform/ui/UITableViewController.h"

class BaseUserDefaults;
class UIAlertView;
class UIControl;
class UISwitch;
class UITextField;

// The settings screen of the configuration menu. Its unit answers, choice
// lists and setting keys are those of the application's unit service (Units,
// SettingKeys), which the other areas ask directly; the screen answers them
// too, for the screens that ask it.
//
// The unit answers read the user defaults at each call (never a copy kept in
// the controller), so a change made by a picker, or a new device home, counts
// at once; they may be asked on any thread. Everything else is main thread.
class SettingsController : public UITableViewController,
                           public UIAlertViewDelegate,
                           public MFMailComposeViewControllerDelegate {
public:
    // The setting keys and notification names, SettingKeys' own.
    static constexpr const auto& kUnitsChangedNotification = SettingKeys::kUnitsChangedNotification;
    static constexpr const auto& kUnitsChangedGPSNotification = SettingKeys::kUnitsChangedGPSNotification;
    static constexpr const auto& kUnitsKey = SettingKeys::kUnitsKey;
    static constexpr const auto& kRunwayUnitsKey = SettingKeys::kRunwayUnitsKey;
    static constexpr const auto& kHeightUnitKey = SettingKeys::kHeightUnitKey;
    static constexpr const auto& kPressureUnitKey = SettingKeys::kPressureUnitKey;
    static constexpr const auto& kCoordinateModeKey = SettingKeys::kCoordinateModeKey;
    static constexpr const auto& kCompassModeKey = SettingKeys::kCompassModeKey;
    static constexpr const auto& kDisableDisclaimerKey = SettingKeys::kDisableDisclaimerKey;
    static constexpr const auto& kAutoAdjustObsKey = SettingKeys::kAutoAdjustObsKey;
    static constexpr const auto& kDisableNav1useLegKey = SettingKeys::kDisableNav1useLegKey;
    static constexpr const auto& kUseAlternateCourseAndSpeedKey = SettingKeys::kUseAlternateCourseAndSpeedKey;
    static constexpr const auto& kEnableGPSBridgeKey = SettingKeys::kEnableGPSBridgeKey;
    static constexpr const auto& kRunInBackgroundKey = SettingKeys::kRunInBackgroundKey;
    static constexpr const auto& kEnable3GDownloadKey = SettingKeys::kEnable3GDownloadKey;
    static constexpr const auto& kEnableWebsiteKey = SettingKeys::kEnableWebsiteKey;
    static constexpr const auto& kEnableDesktopSyncKey = SettingKeys::kEnableDesktopSyncKey;
    static constexpr const auto& kEnableFlightRecorderKey = SettingKeys::kEnableFlightRecorderKey;
    static constexpr const auto& kDisableAutoFlightTimeKey = SettingKeys::kDisableAutoFlightTimeKey;
    static constexpr const auto& kDisableAutoBlockTimeKey = SettingKeys::kDisableAutoBlockTimeKey;
    static constexpr const auto& kEnableHiddenPointsSelectionKey = SettingKeys::kEnableHiddenPointsSelectionKey;
    static constexpr const auto& kAllowManualRotationsKey = SettingKeys::kAllowManualRotationsKey;
    static constexpr const auto& kTimeTotalAsDecimalKey = SettingKeys::kTimeTotalAsDecimalKey;
    static constexpr const auto& kRawWeatherKey = SettingKeys::kRawWeatherKey;
    static constexpr const auto& kDefaultEmailKey = SettingKeys::kDefaultEmailKey;
    static constexpr const auto& kRunwaysFilterKey = SettingKeys::kRunwaysFilterKey;
    static constexpr const auto& kPavedRunwayOnlyKey = SettingKeys::kPavedRunwayOnlyKey;

    // Where the issue report goes, and the site its warning names.
    static constexpr char kSupportAddress[] = "support@pelindor.example";
    static constexpr char kWebSiteAddress[] = "https://www.pelindor.example";

    // What the screen asks of the areas above the shell, installed by the
    // application at start-up: the context's commands (the web-transfer and
    // desktop-sync servers, the slip ball, the audio-effects screen, the
    // sensors' units, the documents index, the end of the process). An empty
    // member leaves its action out (a row shows "Off" or nothing, the action
    // does nothing).
    using Services = AppCommands;
    static void setServices(Services services);
    static const Services& services();

    // The shared screen, created on first use (main thread).
    static SettingsController* sharedController();

    // Over `store`, the base library's settings store (the shared one when null).
    explicit SettingsController(BaseUserDefaults* store = nullptr);
    ~SettingsController() override;

    // ---- unit service: the shared Units' answers ------------------------------
    double distanceFactor() const;
    std::string distanceUnit() const;
    double speedFactor() const;
    std::string speedUnit() const;
    double heightFactor() const;
    std::string heightUnit() const;
    double lengthFactor() const;
    double pressureFactor() const;
    std::string pressureUnit() const;
    bool autoAdjustObs() const;
    bool showDisclaimer() const;

    static long long integerForKey(const char* key);
    static bool boolForKey(const char* key);

    // ---- choices: Units' --------------------------------------------------------
    static const std::vector<std::string>& units();
    static const std::vector<std::string>& shortUnits();
    static const std::vector<std::string>& heightAndLengthunits();
    static const std::vector<std::string>& pressureUnits();
    static const std::vector<std::string>& northMode();
    static std::vector<std::string> coordinatesMode();
    static std::vector<std::string> shortCoordinatesMode();
    static std::string getConstrainedValuesForArray(const std::vector<std::string>& values, const char* key);

    // The rows show the settings as they are now.
    void reloadSettings();

    // ---- screen -------------------------------------------------------------------
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Section names in order, and the rows of one: a name for a choice row,
    // a key of the row cells otherwise.
    std::vector<std::string> sections() const;
    std::vector<std::string> rowsOfSection(const std::string& section) const;

    // Switch actions.
    void enableWebsite(UIControl* sender);
    void enableDesktopSync(UIControl* sender);
    void enableGPSBridge(UIControl* sender);
    void turnOnGSMDownload(UIControl* sender);

    // The issue report: a mail with the five diagnostic attachments, or the
    // alert that the device cannot send mail.
    void sendDiagnosticByEmail();

    // The switch shown for a setting key (null before the view loads or for
    // a key without a switch).
    UISwitch* switchForKey(const std::string& key) const;
    UITextField* defaultEmailField() const { return emailField_.get(); }

    long numberOfSectionsInTableView(UITableView*) override;
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;
    void mailComposeController_didFinishWithResult(MFMailComposeViewController* controller,
                                                   MFMailComposeResult result, NSError* error) override;

private:
    struct SwitchRow;
    Ref<UITableViewCell> makeCell(const std::string& row);
    Ref<UITableViewCell> choiceCell(const std::string& row);
    // The command making the screen a row opens (another area's); null for other rows.
    static const std::function<Ref<UIViewController>()>* screenOfRow(const std::string& row);
    void openPicker(const std::string& row);
    void factoryReset();
    void writeSwitchesBack();
    Ref<UITableViewCell> textCell(const char* reuseIdentifier, const char* text, Ref<UIColor> colour);

    BaseUserDefaults* store_;
    std::vector<Ref<UISwitch>> switches_;
    std::vector<Ref<UITableViewCell>> switchCells_;
    Ref<UITableViewCell> calibrateSlipballCell_;
    Ref<UITableViewCell> versionCell_;
    Ref<UITableViewCell> defaultCell_;
    Ref<UITableViewCell> reportIssueCell_;
    Ref<UITableViewCell> emailCell_;
    Ref<UITextField> emailField_;
    UIAlertView* defaultAlert_ = nullptr;
    UIAlertView* diagnosticAlert_ = nullptr;
};
