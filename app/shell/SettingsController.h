#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/mail/MFMailComposeViewControllerDelegate.h"
#include "platform/ui/UIAlertViewDelegate.h"
#include "platform/ui/UITableViewController.h"

class BaseUserDefaults;
class UIAlertView;
class UIControl;
class UISwitch;
class UITextField;

// The settings screen of the configuration menu, and the unit service of the
// whole application: the user's units as conversion factors and texts, and
// the setting keys the other subsystems read.
//
// The unit answers read the user defaults at each call (never a copy kept in
// the controller), so a change made by a picker, or a new device home, counts
// at once; they may be asked on any thread. Everything else is main thread.
class SettingsController : public UITableViewController,
                           public UIAlertViewDelegate,
                           public MFMailComposeViewControllerDelegate {
public:
    // Posted (platform centre) when the settings screen or a picker closes.
    static constexpr char kUnitsChangedNotification[] = "UnitsChanged";
    static constexpr char kUnitsChangedGPSNotification[] = "UnitsChangedGPS";

    // Keys written by the settings screens.
    static constexpr char kUnitsKey[] = "units";
    static constexpr char kRunwayUnitsKey[] = "runwayUnits";
    static constexpr char kHeightUnitKey[] = "heightUnit";
    static constexpr char kPressureUnitKey[] = "pressureUnit";
    static constexpr char kCoordinateModeKey[] = "coordinateMode";
    static constexpr char kCompassModeKey[] = "compassMode";
    static constexpr char kDisableDisclaimerKey[] = "disableDisclaimer";
    static constexpr char kAutoAdjustObsKey[] = "autoAdjustObs";
    static constexpr char kDisableNav1useLegKey[] = "disableNav1useLeg";
    static constexpr char kUseAlternateCourseAndSpeedKey[] = "useAlternateCourseAndSpeed";
    static constexpr char kEnableGPSBridgeKey[] = "enableGPSBridge";
    static constexpr char kRunInBackgroundKey[] = "runInBackground";
    static constexpr char kEnable3GDownloadKey[] = "enable3GDownload";
    static constexpr char kEnableWebsiteKey[] = "enableWebsite";
    static constexpr char kEnableDesktopSyncKey[] = "enableDesktopSync";
    static constexpr char kEnableFlightRecorderKey[] = "enableFlightRecorder";
    static constexpr char kDisableAutoFlightTimeKey[] = "disableAutoFlightTime";
    static constexpr char kDisableAutoBlockTimeKey[] = "disableAutoBlockTime";
    static constexpr char kEnableHiddenPointsSelectionKey[] = "enableHiddenPointsSelection";
    static constexpr char kAllowManualRotationsKey[] = "allowManualRotations";
    static constexpr char kTimeTotalAsDecimalKey[] = "timeTotalAsDecimal";
    static constexpr char kRawWeatherKey[] = "raw_weather";
    static constexpr char kDefaultEmailKey[] = "defaultEmail";
    static constexpr char kRunwaysFilterKey[] = "runwaysFilter";
    static constexpr char kPavedRunwayOnlyKey[] = "pavedRunwayOnly";

    // Where the issue report goes, and the site its warning names.
    static constexpr char kSupportAddress[] = "support@pelindor.example";
    static constexpr char kWebSiteAddress[] = "https://www.pelindor.example";

    // What the screen asks of the areas above the shell, installed by the
    // application at start-up. An empty member leaves its action out (a row
    // shows "Off" or nothing, the action does nothing).
    struct Services {
        // The web-transfer server: started, stopped, and its two addresses.
        std::function<void()> startWebServer;
        std::function<void()> stopServer;
        std::function<std::string()> serverAddress;
        std::function<std::string()> DAVAddress;
        // The desktop-synchronisation server follows its switch.
        std::function<void(bool)> setDesktopSyncEnabled;
        // The slip ball's zero from the device lying flat.
        std::function<void()> calibrateSlipball;
        // The audio-effects screen pushed by its row.
        std::function<Ref<UIViewController>()> audioSettingsController;
        // The sensors re-read their unit settings.
        std::function<void()> updateUnits;
        // The documents index is emptied before a factory reset.
        std::function<void()> resetDocumentsDatabase;
        // Ends the process after a factory reset (std::exit when empty).
        std::function<void(int)> exitProcess;
    };
    static void setServices(Services services);
    static const Services& services();

    // The shared screen, created on first use (main thread).
    static SettingsController* sharedController();

    // Over `store`, the base library's settings store (the shared one when null).
    explicit SettingsController(BaseUserDefaults* store = nullptr);
    ~SettingsController() override;

    // ---- unit service ---------------------------------------------------------
    // Metres per distance unit: 1852 (nm, "units" 0 and any unknown value),
    // 1609.344 (sm, 1) or 1000 (km, 2).
    double distanceFactor() const;
    std::string distanceUnit() const;
    // Speed units per metre per second: knots, miles per hour (2.2374, the
    // value the instruments were calibrated with) or km/h, with "units".
    double speedFactor() const;
    std::string speedUnit() const;
    // Units per metre: 1 for metres ("heightUnit" 1), else 3.2808399 for feet.
    double heightFactor() const;
    std::string heightUnit() const;
    // Runway lengths, the same factors by "runwayUnits".
    double lengthFactor() const;
    // Units per hectopascal: 0.0295300586467 for inHg ("pressureUnit" 1), else 1.
    double pressureFactor() const;
    std::string pressureUnit() const;
    bool autoAdjustObs() const;
    // YES unless "disableDisclaimer" is set.
    bool showDisclaimer() const;

    // The stored integer (a boolean as 0 or 1), 0 when missing or not a number.
    static long long integerForKey(const char* key);
    static bool boolForKey(const char* key);

    // ---- choices ------------------------------------------------------------------
    static const std::vector<std::string>& units();
    static const std::vector<std::string>& shortUnits();
    static const std::vector<std::string>& heightAndLengthunits();
    static const std::vector<std::string>& pressureUnits();
    static const std::vector<std::string>& northMode();
    static std::vector<std::string> coordinatesMode();
    static std::vector<std::string> shortCoordinatesMode();
    // The text of the choice stored under `key`; an index outside the list is
    // stored back as 0 (and synchronised) and answers the first choice; "n/a"
    // for an empty list.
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
