/*
 * Keeps the application's modules under string identifiers, orders the instrument ones into a
 * primary and a secondary list, and runs the table menu that opens the configuration and
 * information screens. The module map is the shared state in which lists, tab bar, state saving
 * and menu rows find their screens. The first call of getPrimaryInstruments registers the default
 * instruments and builds both lists from the user defaults, so code that depends on either calls
 * it first. A new order replaces the lists, is saved and then refreshes what is shown. Menu
 * screens are registered when their section's keys are first asked for.
 */
#include "app/shell/root/ConfigurationController.h"

#include "app/shell/root/PopoverMenu.h"
#include <algorithm>

#include "app/aerodata/ActiveCountriesController.h"
#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "app/aircraft/WBCalcViewController.h"
#include "app/documents/DataSharingController.h"
#include "app/documents/DocumentsBrowser.h"
#include "app/instruments/ADFView.h"
#include "app/instruments/HSIView.h"
#include "app/instruments/InstrumentViewController.h"
#include "app/instruments/SpeedMeterView.h"
#include "app/instruments/VORView.h"
#include "app/instruments/VariometerView.h"
#include "app/map/BigInstrumentViewController.h"
#include "app/map/GPSView.h"
#include "app/navplan/TimeController.h"
#include "app/shell/InstrumentsLayoutController.h"
#include "app/shell/SettingsController.h"
#include "app/shell/root/ConfigurationLayoutRegistry.h"
#include "app/shell/root/DisclaimerView.h"
#include "app/shell/root/GraphicalAdvertController.h"
#include "app/shell/root/MainViewController.h"
#include "app/terrain/ZR3DViewController.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

Ref<NSString> localized(const std::string& key) { return localizedNSString(nsString(key).get()); }

// A module made once and kept for the process, whatever else holds it.
UIViewController* keep(Ref<UIViewController> made)
{
    // This retain is not balanced here, so the raw pointer stays valid after the Ref that came in
    // is gone.
    made->retain();
    return made.get();
}

// A missing key, or a value that is not an array, gives an empty list, and entries that are not
// strings are skipped.
std::vector<std::string> savedList(const char* key)
{
    std::vector<std::string> list;
    Ref<NSObject> stored = NSUserDefaults::standardUserDefaults()->objectForKey(nsString(key).get());
    if (auto* array = dynamic_cast<NSArray*>(stored.get()))
        for (std::size_t i = 0; i < array->count(); ++i)
            if (auto* identifier = dynamic_cast<NSString*>(array->objectAtIndex(i).get()))
                list.push_back(identifier->text());
    return list;
}

// Only hands the array to the defaults; saveInstrumentLayout calls synchronize once after both
// lists are stored.
void storeList(const std::vector<std::string>& list, const char* key)
{
    Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(list.size());
    for (const std::string& identifier : list)
        array->addObject(nsString(identifier));
    NSUserDefaults::standardUserDefaults()->setObject(array, nsString(key));
}

bool contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Null for a module of another type, which lets callers walk a mixed set of screens and act on the
// instrument ones only. Screens derived from InstrumentViewController pass as well.
InstrumentViewController* instrumentScreen(UIViewController* module)
{
    return dynamic_cast<InstrumentViewController*>(module);
}

}  // namespace

ConfigurationController::ConfigurationController() : UITableViewController(UITableViewStylePlain) {}

ConfigurationController* ConfigurationController::sharedController()
{
    // Never released: every module and the menu live for the process.
    static ConfigurationController* const shared = [] {
        // The setup works on `made` because the static is not ready until the lambda returns.
        // Nothing called from here may come back to sharedController(): entering a static's
        // initialisation again on the same thread is undefined behaviour.
        auto* made = new ConfigurationController();
        made->retain();  // kept for the process
        made->setIdentifier(kIdentifier);
        made->tabBarItem()->setImage(UIImage::imageNamed("thesettings.png"));
        // The layout editor reads and tells the registry through this view of it.
        static ConfigurationLayoutRegistry& layout = *new ConfigurationLayoutRegistry(made);
        InstrumentsLayoutController::setRegistry(&layout);
        made->startServices();
        return made;
    }();
    return shared;
}

UINavigationController* ConfigurationController::sharedNavigationController()
{
    static UINavigationController* const shared = [] {
        Ref<UINavigationController> made = blackNavigation(sharedController());
        // This title is the plain identifier, whereas setIdentifier gives the menu itself the
        // localised text.
        made->setTitle(nsString(kIdentifier));
        made->tabBarItem()->setImage(UIImage::imageNamed("thesettings.png"));
        made->retain();
        return made.get();
    }();
    return shared;
}

bool ConfigurationController::isTablet()
{
    return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

// The identifier is more than a label: getModuleByKey answers it with the menu itself, and
// splitIntoLists puts it at the end of the primary list.
void ConfigurationController::setIdentifier(const std::string& identifier)
{
    identifier_ = identifier;
    setTitle(localized(identifier));
}

// ---- Modules

Ref<UIViewController> ConfigurationController::instrumentModule(const char* identifier, const char* image,
                                                                Ref<AbstractInstrumentView> instrument)
{
    // Every call builds another screen around the given view. The accessors below each keep their
    // result in a static, so an instrument gets one screen for the process.
    Ref<InstrumentViewController> module = InstrumentViewController::tempController();
    module->setInstrument(std::move(instrument));
    module->setIdentifier(identifier);
    module->tabBarItem()->setImage(UIImage::imageNamed(image));
    return module;
}

UIViewController* ConfigurationController::map()
{
    static UIViewController* const module = [] {
        Ref<BigInstrumentViewController> made = BigInstrumentViewController::tempController();
        made->setInstrument(Ref<AbstractInstrumentView>(GPSView::sharedView()));
        made->setIdentifier(kMapIdentifier);
        made->tabBarItem()->setImage(UIImage::imageNamed("airfield_o.png"));
        made->setRefreshedInBackground(true);
        // Called by hand so that the screen runs its appearing step as soon as it is made, before
        // a tab or the tablet's main screen shows it.
        made->viewWillAppear(false);
        return keep(made);
    }();
    return module;
}

UIViewController* ConfigurationController::HSI()
{
    static UIViewController* const module = keep(instrumentModule("HSI", "hsi.png", HSIView::sharedHSIView()));
    return module;
}

UIViewController* ConfigurationController::VOR1()
{
    // Registered as "VOR"; the names "VOR 1" and "VOR 2" are dropped from a saved layout in
    // getPrimaryInstruments.
    static UIViewController* const module = keep(instrumentModule("VOR", "vor.png", VORView::primaryVOR()));
    return module;
}

UIViewController* ConfigurationController::ADF()
{
    static UIViewController* const module = keep(instrumentModule("ADF", "adf.png", ADFView::primaryADF()));
    return module;
}

UIViewController* ConfigurationController::speed()
{
    static UIViewController* const module =
        keep(instrumentModule("Speed", "speed.png", SpeedMeterView::sharedSpeedMeterView()));
    return module;
}

UIViewController* ConfigurationController::variometer()
{
    static UIViewController* const module =
        keep(instrumentModule("Variometer", "alt.png", VariometerView::sharedVariometerView()));
    return module;
}

DocumentsBrowser* ConfigurationController::documentsBrowser()
{
    // Never released: the browser and its index live as long as the process.
    static DocumentsBrowser* const shared = [] {
        Ref<DocumentsBrowser> browser = DocumentsBrowser::createBrowser();
        browser->retain();
        DocumentsBrowser::setSharedBrowser(browser.get());
        return browser.get();
    }();
    return shared;
}

UIViewController* ConfigurationController::time() { return TimeController::currentFlightSharedTimerController(); }

UIViewController* ConfigurationController::activeNavigation() { return ActiveNavPlan::sharedController(); }

UIViewController* ConfigurationController::X3DModule() { return ZR3DViewController::sharedController(); }

Ref<UINavigationController> ConfigurationController::createDocumentNavigationBrowser()
{
    return blackNavigation(documentsBrowser());
}

// The first call makes whichever of the five screens do not exist yet; later calls return the same
// pointers. The entries own nothing and rely on keep() for the screens' lifetime.
std::vector<ConfigurationController::Module> ConfigurationController::defaultSet()
{
    return {{"HSI", HSI()}, {"VOR", VOR1()}, {"ADF", ADF()}, {"Speed", speed()}, {"Variometer", variometer()}};
}

// Registering an identifier again replaces its entry, and the map holds a reference to the screen
// while the entry stays. A null controller would still count as a module in namesModule, so
// callers pass a real one.
void ConfigurationController::registerModule(const std::string& identifier, UIViewController* controller)
{
    moduleByKey_[identifier] = Ref<UIViewController>(controller);
}

UIViewController* ConfigurationController::getModuleByKey(const std::string& identifier)
{
    // The menu is its own module, answered without a hold on itself.
    if (identifier == identifier_)
        return this;
    auto found = moduleByKey_.find(identifier);
    if (found != moduleByKey_.end())
        return found->second.get();
    // The modules outside the instrument set are made when first asked for.
    UIViewController* made = nullptr;
    if (identifier == kMapIdentifier)
        made = map();
    else if (identifier == kTimeIdentifier)
        made = time();
    else if (identifier == kDocumentsIdentifier)
        made = documentsBrowser();
    else if (identifier == kRouteIdentifier)
        made = activeNavigation();
    // Registered only when a module was made, so asking for an unknown identifier leaves no empty
    // entry behind that namesModule would then accept.
    if (made)
        registerModule(identifier, made);
    return made;
}

// Answers without making anything: the map, time log, documents and route are accepted by name
// alone, so checking a layout does not build them. The default instruments count only once
// registered, so "HSI" is refused before getPrimaryInstruments has run.
bool ConfigurationController::namesModule(const std::string& identifier)
{
    return identifier == identifier_ || moduleByKey_.count(identifier) || identifier == kMapIdentifier || identifier == kTimeIdentifier ||
           identifier == kDocumentsIdentifier || identifier == kRouteIdentifier;
}

// ---- Lists

const std::vector<std::string>& ConfigurationController::getPrimaryInstruments()
{
    // The reference returned is to the member itself, so a caller that holds it sees the new order
    // after reloadInstrumentLayout.
    if (listsBuilt_)
        return primaryInstruments_;
    const std::vector<std::string> saved[] = {savedList(kPrimaryInstrumentsKey), savedList(kSecondaryInstrumentsKey)};
    std::vector<Module> defaults = defaultSet();
    GPSView::sharedView();
    POISelectorPaneController::sharedPOIDatabase();
    std::vector<std::string> fresh;
    // Registration has to come before the namesModule test below, or a saved "HSI" would be
    // dropped as unknown. A default found in neither saved list is collected in `fresh`.
    for (const Module& module : defaults) {
        NSLog("Instrument module %s", module.identifier.c_str());
        registerModule(module.identifier, module.controller);
        if (!contains(saved[0], module.identifier) && !contains(saved[1], module.identifier))
            fresh.push_back(module.identifier);
    }
    // Saved order comes first and fresh modules last. With Speed and HSI saved as primary and ADF
    // as secondary, the order becomes Speed, HSI, ADF, VOR, Variometer: the first four are primary
    // and Variometer is secondary.
    std::vector<std::string> order;
    for (const auto& list : {saved[0], saved[1], fresh})
        for (const std::string& identifier : list) {
            // The menu itself is appended once below; the legacy modules are gone; an
            // identifier naming no module would give a tab without a screen.
            if (identifier == identifier_ || identifier == "VOR 2" || identifier == "VOR 1" ||
                identifier == "Groundspeed")
                continue;
            if (!namesModule(identifier)) {
                NSLog("The saved instrument layout names no module \"%s\": left out", identifier.c_str());
                continue;
            }
            order.push_back(identifier);
        }
    splitIntoLists(order);
    // Set before the notification goes out, so an observer that asks for the lists gets the
    // finished ones and does not start a second build.
    listsBuilt_ = true;
    NSNotificationCenter::defaultCenter()->postNotificationName(nsString("UnitsChanged"), Ref<NSObject>(this), nullptr);
    return primaryInstruments_;
}

// Position alone decides: indexes 0 to 3 go to the primary list, the rest to the secondary. The
// menu's identifier is then added, so the primary list is never empty and holds at most five
// entries. Callers leave that identifier out of `order`, or it would appear twice. `order` must
// not be one of the two member lists, as both are cleared first.
void ConfigurationController::splitIntoLists(const std::vector<std::string>& order)
{
    primaryInstruments_.clear();
    secondaryInstruments_.clear();
    for (std::size_t i = 0; i < order.size(); ++i)
        (i < 4 ? primaryInstruments_ : secondaryInstruments_).push_back(order[i]);
    primaryInstruments_.push_back(identifier_);
}

std::vector<Ref<UIViewController>> ConfigurationController::getPrimaryInstrumentsModules()
{
    std::vector<Ref<UIViewController>> modules;
    // Walks a copy, so the loop does not depend on the member list staying unchanged while modules
    // are looked up and made.
    for (const std::string& identifier : std::vector<std::string>(getPrimaryInstruments())) {
        UIViewController* module = getModuleByKey(identifier);
        if (!module)
            continue;
        // The route is wrapped only on a phone; a tablet gets its screen bare. Instruments and the
        // map are bare on both.
        const bool wrapped = identifier == identifier_ || identifier == kTimeIdentifier ||
                             identifier == kDocumentsIdentifier || (identifier == kRouteIdentifier && !isTablet());
        if (wrapped)
            modules.push_back(blackNavigation(module));
        else
            modules.emplace_back(module);
    }
    return modules;
}

Ref<UIViewController> ConfigurationController::getModuleWithOptionalNavigationByKey(const std::string& identifier)
{
    if (identifier == kTimeIdentifier || identifier == kDocumentsIdentifier) {
        UIViewController* module = getModuleByKey(identifier);
        return module ? Ref<UIViewController>(blackNavigation(module)) : nullptr;
    }
    // Both names of the route lead to the route's own navigation controller, so the registry is
    // not consulted. All that remains goes through getModuleByKey, which makes the map on demand
    // and gives null for an unknown name.
    if (identifier == kRouteIdentifier || identifier == kActiveNavplanIdentifier)
        return Ref<UIViewController>(ActiveNavPlan::routeNavigationController());
    return Ref<UIViewController>(getModuleByKey(identifier));
}

AbstractInstrumentView* ConfigurationController::nav1()
{
    const std::vector<std::string>& primary = getPrimaryInstruments();
    // Limited to the list's length because a short layout has fewer entries than places: two
    // instruments and the menu make three, and a phone would otherwise read a fourth.
    const std::size_t places = std::min<std::size_t>(isTablet() ? 3 : 4, primary.size());
    for (std::size_t i = 0; i < places; ++i) {
        UIViewController* module = getModuleByKey(primary[i]);
        // Exactly an instrument screen: the map's own screen derives from it.
        if (!module || typeid(*module) != typeid(InstrumentViewController))
            continue;
        // The exact type test above is what makes this static_cast valid.
        AbstractInstrumentView* instrument = static_cast<InstrumentViewController*>(module)->theInstrument();
        if (instrument && instrument->acceptsMapWaypoint())
            return instrument;
    }
    return nullptr;
}

void ConfigurationController::reloadInstrumentLayout(const std::vector<std::string>& order)
{
    getPrimaryInstruments();  // the instrument modules registered
    // The menu's identifier is filtered out because splitIntoLists adds it again. A default
    // instrument missing from `order` stays out of the lists for this run; the next start finds it
    // in neither saved list and puts it at the end. Working on a copy also lets a caller pass in
    // one of the member lists.
    std::vector<std::string> kept;
    for (const std::string& identifier : order)
        if (identifier != identifier_ && namesModule(identifier))
            kept.push_back(identifier);
    splitIntoLists(kept);
    listsBuilt_ = true;
    saveInstrumentLayout();
    // Until setTabBarController has been called, a phone only stores the new order and has no tab
    // bar to refill.
    if (isTablet())
        MainViewController::sharedMainViewController()->refreshLayout(nullptr);
    else if (tabBarController_)
        tabBarController_->setViewControllers(getPrimaryInstrumentsModules());
}

void ConfigurationController::saveInstrumentLayout()
{
    // The stored primary list includes the menu's own identifier; getPrimaryInstruments skips it
    // on reading, so it does not take one of the four places.
    storeList(primaryInstruments_, kPrimaryInstrumentsKey);
    storeList(secondaryInstruments_, kSecondaryInstrumentsKey);
    NSUserDefaults::standardUserDefaults()->synchronize();
}

// ---- Web-transfer services

void ConfigurationController::startServices()
{
    // With no stored or registered value the key reads as false, and the server stays off.
    if (NSUserDefaults::standardUserDefaults()->boolForKey(SettingsController::kEnableWebsiteKey))
        DataSharingController::sharedController()->startWebServer();
}

void ConfigurationController::stopServices()
{
    DataSharingController::sharedController()->stopServer();
}

// ---- Module states

// The map's screen keeps its state beside the default set: its scale, target,
// origin and orientation come back at the next start.
void ConfigurationController::saveAllInstruments()
{
    // Goes through the default set and not the registry, so the five instruments are covered even
    // if nothing has been registered yet.
    for (const Module& module : defaultSet())
        if (InstrumentViewController* instrument = instrumentScreen(module.controller))
            instrument->save();
    instrumentScreen(map())->save();
}

void ConfigurationController::restoreAllInstruments()
{
    // Called for its effect, the result being dropped. If the lists are not built yet, the
    // UnitsChanged notification of that build is sent before any state is restored.
    nav1();
    for (const Module& module : defaultSet())
        if (InstrumentViewController* instrument = instrumentScreen(module.controller))
            instrument->restore();
    instrumentScreen(map())->restore();
}

void ConfigurationController::saveInstrumentStates()
{
    getModuleByKey(kMapIdentifier);  // registered, so saved even where no screen shows it
    // The registry also holds menu screens and other modules that are not instruments; the cast
    // passes over them.
    for (const auto& entry : moduleByKey_)
        if (InstrumentViewController* instrument = instrumentScreen(entry.second.get()))
            instrument->save();
}

// ---- The menu

const std::vector<std::string>& ConfigurationController::sections()
{
    // The tools section is not listed, so the table does not show it, though
    // sectionsContentForSectionName answers for its name.
    if (sections_.empty())
        sections_ = {kConfigurationSection, kInfoSection};
    return sections_;
}

const std::vector<std::string>& ConfigurationController::configuration()
{
    // An empty list is the sign that the rows are not registered yet. The screens are registered
    // together with the keys, so screenForKey finds them only after this has been called once.
    if (configuration_.empty()) {
        registerModule(kInstrumentLayoutKey, InstrumentsLayoutController::sharedController());
        registerModule(kActiveCountriesKey, ActiveCountriesController::sharedController());
        // The user waypoints have no other way in.
        registerModule(kUserWaypointsKey, CustomWaypointsController::sharedController());
        registerModule(kSettingsKey, SettingsController::sharedController());
        // The calculator has no screen of its own here: its row opens it for the default aircraft.
        configuration_ = {kInstrumentLayoutKey, kActiveCountriesKey, kUserWaypointsKey, kSettingsKey, kWBCalculatorKey};
    }
    return configuration_;
}

const std::vector<std::string>& ConfigurationController::information()
{
    // Filled on the first call in the same way as configuration(), with the disclaimer and the
    // products screen registered first.
    if (information_.empty()) {
        registerModule(kDisclaimerKey, DisclaimerView::sharedController());
        registerModule(kOtherProductsKey, GraphicalAdvertController::sharedController());
        information_ = {kDisclaimerKey, kOtherProductsKey};
    }
    return information_;
}

const std::vector<std::string>& ConfigurationController::tools() { return tools_; }

// Asking for a section's keys also registers its screens, so the table methods call this before
// screenForKey. The result is a copy, which a caller can keep while the member lists change.
std::vector<std::string> ConfigurationController::sectionsContentForSectionName(const std::string& name)
{
    if (name == kConfigurationSection)
        return configuration();
    if (name == kInfoSection)
        return information();
    if (name == kToolsSection)
        return tools();
    return {};
}

// Unlike getModuleByKey this makes nothing and does not answer for the menu itself. The
// calculator's key gives null, because no screen is registered under it.
UIViewController* ConfigurationController::screenForKey(const std::string& key)
{
    auto found = moduleByKey_.find(key);
    return found == moduleByKey_.end() ? nullptr : found->second.get();
}

void ConfigurationController::registerStoreScreen(UIViewController* store)
{
    // The standard rows must be in place before the store's key is added. Added to an empty list,
    // it would make the list look filled, and the five standard rows would never appear.
    configuration();
    registerModule(kMapStoreKey, store);
    // A second call replaces the registered screen but adds no second row: five keys become six
    // once and stay six.
    if (!contains(configuration_, kMapStoreKey))
        configuration_.push_back(kMapStoreKey);
}

void ConfigurationController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 352));
}

void ConfigurationController::viewWillAppear(bool animated)
{
    tableView()->setUserInteractionEnabled(true);
    if (UINavigationController* navigation = navigationController())
        navigation->navigationBar()->setTranslucent(false);
    UITableViewController::viewWillAppear(animated);
}

void ConfigurationController::viewWillDisappear(bool animated)
{
    // Touches are off from the moment the menu starts to leave, so a second tap during the
    // transition selects nothing. viewWillAppear turns them on again; without that the menu would
    // stay dead on return.
    tableView()->setUserInteractionEnabled(false);
    UITableViewController::viewWillDisappear(animated);
}

bool ConfigurationController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation == UIInterfaceOrientationPortrait || isTablet();
}

long ConfigurationController::numberOfSectionsInTableView(UITableView*)
{
    return static_cast<long>(sections().size());
}

long ConfigurationController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    const std::vector<std::string>& names = sections();
    // An out-of-range section gives no rows here, while the cell and selection methods use at(),
    // which throws for a bad index.
    if (section < 0 || section >= static_cast<long>(names.size()))
        return 0;
    return static_cast<long>(sectionsContentForSectionName(names[section]).size());
}

Ref<UITableViewCell> ConfigurationController::moduleCell(UITableView* table, UIViewController* module)
{
    Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, kCellIdentifier);
    // A reused cell still carries the text and picture of its former row, so both are set every
    // time, to null when there is no module.
    cell->textLabel()->setText(module ? Ref<NSString>(module->title()) : nullptr);
    cell->imageView()->setImage(module ? Ref<UIImage>(module->tabBarItem()->image()) : nullptr);
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    return cell;
}

Ref<UITableViewCell> ConfigurationController::tableView_cellForRowAtIndexPath(UITableView* table,
                                                                              NSIndexPath* indexPath)
{
    const std::vector<std::string> keys = sectionsContentForSectionName(sections().at(indexPath->section()));
    const std::string& key = keys.at(indexPath->row());
    Ref<UITableViewCell> cell = moduleCell(table, screenForKey(key));
    // No screen is registered for the calculator, so moduleCell left the row without a title; the
    // text comes from the key instead.
    if (key == kWBCalculatorKey)
        cell->textLabel()->setText(localized(key));
    return cell;
}

Ref<NSString> ConfigurationController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    // On a tablet the sections have no header titles; a null title is also the answer for a
    // section out of range.
    if (isTablet() || section < 0 || section >= static_cast<long>(sections().size()))
        return nullptr;
    return localized(sections()[section]);
}

// Also false when the menu is in no navigation controller at all.
bool ConfigurationController::isTopOfNavigation() const
{
    UINavigationController* navigation = navigationController();
    return navigation && navigation->topViewController() == this;
}

void ConfigurationController::tableView_didSelectRowAtIndexPath(UITableView* table, NSIndexPath* indexPath)
{
    BaseAutoreleasePool pool;
    // Drops a tap that arrives after another screen has been pushed, which would otherwise push a
    // second one. It also guarantees that navigationController() is not null at the push below.
    if (!isTopOfNavigation())
        return;
    const std::vector<std::string> keys = sectionsContentForSectionName(sections().at(indexPath->section()));
    const std::string& key = keys.at(indexPath->row());
    // Handled before the lookup, because the calculator's key has no registered screen and the
    // null check below would end the method without opening anything.
    if (key == kWBCalculatorKey) {
        WBCalcViewController::openFromConfiguration(this);
        table->deselectRowAtIndexPath(indexPath, true);
        return;
    }
    UIViewController* screen = screenForKey(key);
    if (!screen)
        return;
    if (key == kMapStoreKey) {
        Ref<UIViewController> store(screen);
        if (isTablet()) {
            store->setModalPresentationStyle(UIModalPresentationFormSheet);
            MainViewController::sharedMainViewController()->presentViewController(store, true);
        } else {
            presentViewController(store, true);
        }
    } else if (key == kOtherProductsKey && !isTablet()) {
        // The cast relies on information() having registered a GraphicalAdvertController under
        // this key; registering another type there would break it.
        static_cast<GraphicalAdvertController*>(screen)->presentModal(this);
    } else {
        // The popover grows from the 352 points set in viewDidLoad to 460 before this screen is
        // pushed. Only a tablet gets here with this key, since a phone took the branch above.
        if (key == kOtherProductsKey)
            setContentSizeForViewInPopover(CGSizeMake(320, 460));
        navigationController()->pushViewController(Ref<UIViewController>(screen), true);
    }
    table->deselectRowAtIndexPath(indexPath, true);
}
