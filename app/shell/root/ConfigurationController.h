// ConfigurationController: the registry of the application's modules (the
// screens a phone tab or a place on the tablet's main screen can hold) with
// the user's order of instrument modules, and the configuration menu of the
// configuration and information screens. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/navplan/ActiveNavPlan.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UITableViewController.h"

class AbstractInstrumentView;
class DocumentsBrowser;
class UINavigationController;
class UITabBarController;

class ConfigurationController : public UITableViewController {
public:
    static constexpr char kIdentifier[] = "Configuration";
    static constexpr char kPrimaryInstrumentsKey[] = "primaryInstruments4";
    static constexpr char kSecondaryInstrumentsKey[] = "secondaryInstruments4";
    static constexpr char kMapIdentifier[] = "Map";
    static constexpr char kTimeIdentifier[] = "Flight time";
    static constexpr char kDocumentsIdentifier[] = "Document browser";
    static constexpr const char* kRouteIdentifier = ActiveNavPlan::kIdentifier;
    // An older name of the route module, still answered.
    static constexpr char kActiveNavplanIdentifier[] = "Active Navplan";
    static constexpr char kCellIdentifier[] = "ConfigurationCell";
    // Sections and rows of the menu; each row key is also the identifier its screen is registered under.
    static constexpr char kConfigurationSection[] = "Configuration";
    static constexpr char kInfoSection[] = "kInfoTitle";
    static constexpr char kToolsSection[] = "kToolsTitle";
    static constexpr char kInstrumentLayoutKey[] = "InstrumentLayoutKey";
    static constexpr char kActiveCountriesKey[] = "ActiveCountriesKey";
    static constexpr char kUserWaypointsKey[] = "UserWaypointsKey";
    static constexpr char kSettingsKey[] = "SettingsKey";
    static constexpr char kWBCalculatorKey[] = "WBCalculatorKey";
    static constexpr char kDisclaimerKey[] = "DisclaimerKey";
    static constexpr char kOtherProductsKey[] = "OtherProductsKey";
    static constexpr char kMapStoreKey[] = "MapStoreKey";

    // The registry and menu: identifier "Configuration", tab image
    // "thesettings.png", the web-transfer services started.
    static ConfigurationController* sharedController();
    // The menu under a black bar, titled "Configuration" (the tablet's popover).
    static UINavigationController* sharedNavigationController();

    // Modules, each made on its first call and kept for the process.
    static UIViewController* map();
    static UIViewController* HSI();
    static UIViewController* VOR1();
    static UIViewController* ADF();
    static UIViewController* speed();
    static UIViewController* variometer();
    static DocumentsBrowser* documentsBrowser();
    static UIViewController* time();
    // The active route's screen ("Route").
    static UIViewController* activeNavigation();
    // The 3D view's screen, not kept by the registry.
    static UIViewController* X3DModule();
    // A new navigation controller with a black bar whose root is the shared browser.
    static Ref<UINavigationController> createDocumentNavigationBrowser();
    struct Module {
        std::string identifier;
        UIViewController* controller;
    };
    // HSI, VOR, ADF, Speed and Variometer, in that order.
    static std::vector<Module> defaultSet();

    // Both lists, built from the saved layout on the first call: the first
    // four instrument identifiers and "Configuration" last; the rest in
    // `secondaryInstruments`. A saved identifier naming no module is dropped.
    const std::vector<std::string>& getPrimaryInstruments();
    const std::vector<std::string>& primaryInstruments() const noexcept { return primaryInstruments_; }
    const std::vector<std::string>& secondaryInstruments() const noexcept { return secondaryInstruments_; }
    // The phone's tab bar: each primary module, the menu, the time log and
    // the documents browser wrapped in navigation with a black bar.
    std::vector<Ref<UIViewController>> getPrimaryInstrumentsModules();
    // The module registered under the identifier (the map, time log and
    // documents modules are made on demand), or nil.
    UIViewController* getModuleByKey(const std::string& identifier);
    // A module ready to show: the time log and the documents browser in new
    // navigation controllers, any other the registered module, or nil.
    Ref<UIViewController> getModuleWithOptionalNavigationByKey(const std::string& identifier);
    const std::map<std::string, Ref<UIViewController>>& moduleByKey() const noexcept { return moduleByKey_; }
    // The first navigation instrument on screen (three places on a tablet,
    // four on a phone) that takes the map's target, or nil.
    AbstractInstrumentView* nav1();

    // Takes a new order of instrument identifiers (the layout editor's),
    // saves it and refreshes the tablet's main screen or the phone's tab bar.
    void reloadInstrumentLayout(const std::vector<std::string>& order);
    void saveInstrumentLayout();
    // The phone's tab bar, refilled by reloadInstrumentLayout.
    void setTabBarController(UITabBarController* controller) noexcept { tabBarController_ = controller; }

    // The web-transfer server: started when the user has the web site on, stopped always.
    void startServices();
    void stopServices();

    // Module states, kept in the user defaults under each module's
    // identifier. Restoring first builds the lists (nav1), then hands the
    // default set and the map their saved states; saving at resign and
    // background covers the same modules, at termination every registered
    // instrument screen and the map.
    void restoreAllInstruments();
    void saveAllInstruments();
    void saveInstrumentStates();

    // The menu.
    virtual const std::vector<std::string>& sections();
    const std::vector<std::string>& configuration();
    const std::vector<std::string>& information();
    // There are no tools in this system: the tools menu is empty.
    const std::vector<std::string>& tools();
    // The row keys of a section; empty for any other name.
    virtual std::vector<std::string> sectionsContentForSectionName(const std::string& name);
    // The menu screen registered under a row key, or nil.
    UIViewController* screenForKey(const std::string& key);
    // The map store's screen: from then on its row ends the configuration
    // section, and it comes up modally (a form sheet over the tablet's main
    // screen, over the menu on a phone).
    void registerStoreScreen(UIViewController* store);

    const std::string& identifier() const noexcept { return identifier_; }
    // Also sets the title to the identifier's localised text.
    void setIdentifier(const std::string& identifier);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;
    long numberOfSectionsInTableView(UITableView*) override;
    long tableView_numberOfRowsInSection(UITableView* table, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* table, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* table, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* table, NSIndexPath* indexPath) override;

    ConfigurationController();

protected:
    static bool isTablet();
    // A default-style cell showing a module's title and tab image with a disclosure indicator.
    static Ref<UITableViewCell> moduleCell(UITableView* table, UIViewController* module);
    // The menu is the top of its navigation stack (a row acts only then).
    bool isTopOfNavigation() const;
    void registerModule(const std::string& identifier, UIViewController* controller);

private:
    static Ref<UIViewController> instrumentModule(const char* identifier, const char* image,
                                                  Ref<AbstractInstrumentView> instrument);
    // Whether an identifier names a module (registered, or one made on demand).
    bool namesModule(const std::string& identifier);
    void splitIntoLists(const std::vector<std::string>& order);

    std::map<std::string, Ref<UIViewController>> moduleByKey_;
    std::vector<std::string> primaryInstruments_, secondaryInstruments_;
    bool listsBuilt_ = false;
    std::vector<std::string> sections_, configuration_, information_, tools_;
    std::string identifier_;
    UITabBarController* tabBarController_ = nullptr;
};
