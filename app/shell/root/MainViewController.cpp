/*
 * Lays out the tablet's root screen and hangs its menus from the toolbar's buttons. viewDidAppear
 * restores the display mode and the 3D flag, and refreshLayout tells the terrain cache about 3D
 * before setLayoutForMode chooses the layout with or without it. Either layout takes the old
 * modules out of the view, embeds the new ones and finishes with a new toolbar on top. embedded_
 * keeps the placed modules alive until the next layout, and yExtraSpace_ has to be worked out
 * before place is asked for a frame. Popovers are made at first use, kept in their fields and
 * closed before another opens.
 */
#include "app/shell/root/MainViewController.h"

#include "app/aerodata/POISelectorPaneController.h"
#include "app/documents/ScratchView.h"
#include "app/instruments/AbstractInstrumentView.h"
#include "app/map/GPSView.h"
#include "app/map/MapOptionsController.h"
#include "app/navplan/ActiveNavPlan.h"
#include "app/sensors/InstrumentContainerView.h"
#include "app/services/WeatherController.h"
#include "app/shell/root/ConfigurationController.h"
#include "app/shell/root/GraphicalAdvertController.h"
#include "app/shell/root/InstrumentsController_iPad.h"
#include "app/shell/root/ToolsController_iPad.h"
#include "app/terrain/ElevationCache2D.h"
#include "app/terrain/ZR3DViewController.h"
#include "kit/ui/UIBarButtonItemCustomImage.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// A 40 × 40 picture button of the toolbar; one without an action is shown disabled.
Ref<UIBarButtonItem> pictureButton(const char* image, UIBarButtonItemStyle style, std::function<void()> action)
{
    // Read before the action is moved into the item, since a moved-from std::function may or may
    // not still test as set.
    const bool enabled = static_cast<bool>(action);
    Ref<UIBarButtonItem> item =
        UIBarButtonItemCustomImage::itemWithCustomImage(UIImage::imageNamed(image), style, std::move(action));
    item->setEnabled(enabled);
    // The button inside the item has an enabled state of its own, so both are set.
    if (auto* button = dynamic_cast<UIButton*>(item->customView()))
        button->setEnabled(enabled);
    return item;
}

Ref<UIBarButtonItem> flexibleSpace()
{
    return UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr);
}

}  // namespace

// The buttons exist before the view is loaded, and setupToolbar puts the same ones into each new
// bar.
MainViewController::MainViewController() { makeButtons(); }

MainViewController* MainViewController::sharedMainViewController()
{
    // Never released: the tablet's root screen lives for the process.
    static MainViewController* const shared = [] {
        auto* made = new MainViewController();
        made->retain();  // kept for the process
        made->setWantsFullScreenLayout(false);
        return made;
    }();
    return shared;
}

void MainViewController::makeButtons()
{
    BaseAutoreleasePool pool;
    // The actions pass nullptr as sender because the methods they call do not use it.
    toggleViewButton_ = pictureButton("fullscreen_sq.png", UIBarButtonItemStyleDone, [this] { updateLayout(nullptr); });
    mapButton_ = pictureButton("map_settings_sq.png", UIBarButtonItemStyleDone, [this] { displayMapOptions(nullptr); });
    clearButton_ = pictureButton("delete.png", UIBarButtonItemStyleBordered, [] { GPSView::sharedView()->clearAll(); });
    waypointsButton_ = pictureButton("waypoint_sq.png", UIBarButtonItemStyleBordered, [this] { waypoints(nullptr); });
    nearbyButton_ = pictureButton("nearby_sq.png", UIBarButtonItemStyleBordered,
                                  [] { GPSView::sharedView()->selectNearestAirfield(); });
    instrumentsButton_ =
        pictureButton("instruments_sq.png", UIBarButtonItemStyleBordered, [this] { displayInstruments(nullptr); });
    timeButton_ = pictureButton("time_sq.png", UIBarButtonItemStyleBordered, [this] { displayTime(nullptr); });
    weatherButton_ = pictureButton("weather_sq.png", UIBarButtonItemStyleBordered, [this] { displayWeather(nullptr); });
    toolsButton_ = pictureButton("settings_sq.png", UIBarButtonItemStyleBordered, [this] { displayTools(nullptr); });
    configurationButton_ =
        pictureButton("activity_sq.png", UIBarButtonItemStyleBordered, [this] { displayConfiguration(nullptr); });
}

void MainViewController::waypoints(NSObject*)
{
    // The waypoint database is shared, so the map is made its owner before the pane opens.
    POISelectorPaneController::sharedPOIDatabase()->setOwner(GPSView::sharedView());
    POISelectorPaneController::presentPOISelectorPane();
}

void MainViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // The origin set here is what setLayoutForMode looks at when it decides whether to leave room
    // for the status bar.
    view()->setFrame(UIScreen::mainScreen()->applicationFrame());
    view()->setBackgroundColor(UIColor::blackColor());
    auto notepad = makeRef<UISwipeGestureRecognizer>([this](UIGestureRecognizer*) { showScratchView(nullptr); });
    notepad->setDirection(UISwipeGestureRecognizerDirectionLeft);
    // A swipe with one or two fingers does not open the notepad.
    notepad->setNumberOfTouchesRequired(3);
    view()->addGestureRecognizer(notepad);
}

void MainViewController::viewDidAppear(bool animated)
{
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
    Ref<NSObject> mode = defaults->objectForKey(nsString(kDisplayModeKey).get());
    // A missing value or one that is not a number gives mode 0, the map alone. The range is not
    // checked: a stored 2 leads to the layout with four instruments, which updateLayout itself
    // does not write.
    auto* number = dynamic_cast<NSNumber*>(mode.get());
    displayMode_ = number ? static_cast<int>(number->longLongValue()) : 0;
    Ref<NSObject> active = defaults->objectForKey(nsString(k3DActiveKey).get());
    auto* flag = dynamic_cast<NSNumber*>(active.get());
    show3DView_ = flag && flag->boolValue();
    ConfigurationController::map();
    UIViewController::viewDidAppear(animated);
    // Runs at each appearance, so the layout is built again from the stored values.
    refreshLayout(nullptr);
}

void MainViewController::refreshLayout(NSObject*)
{
    // The GL view renders either the 3D view or the map's terrain image.
    ElevationCache2D* terrain = ElevationCache2D::sharedCache();
    // The mode is set before the image is asked for, so the cache knows what the image is wanted
    // for.
    terrain->setIs3DModeActive(show3DView_);
    if (show3DView_)
        terrain->getTerrainImage();
    setLayoutForMode(displayMode_);
}

void MainViewController::updateLayout(NSObject* sender)
{
    // A module opened inside the menu may be one the new layout places, so the menu first goes
    // back to its list.
    InstrumentsController_iPad::sharedNavigationController()->popToRootViewControllerAnimated(false);
    // 1 becomes 0 and anything else becomes 1, so a stored 2 also turns into 1.
    displayMode_ = displayMode_ == 1 ? 0 : 1;
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
    // Saved before the refresh, as viewDidAppear takes the mode from the settings again.
    defaults->setObject(NSNumber::numberWithLongLong(displayMode_), nsString(kDisplayModeKey));
    defaults->synchronize();
    refreshLayout(sender);
}

void MainViewController::toggle3DView(NSObject* sender)
{
    // Not saved here: setLayoutForMode, reached through refreshLayout, writes the flag.
    show3DView_ = !show3DView_;
    refreshLayout(sender);
}

void MainViewController::setLayoutForMode(int mode)
{
    // The toolbar goes under the status bar only where the view extends beneath it,
    // that is where its top is the screen's top; a view placed below the bar needs no room.
    yExtraSpace_ = respondsToEdgesForExtendedLayout() && view()->frame().origin.y == 0 &&
                           !UIApplication::sharedApplication()->isStatusBarHidden()
                       ? UIApplication::statusBarHeight
                       : 0;
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
    // Written on each layout, including those caused by turning the screen.
    defaults->setObject(NSNumber::numberWithBool(show3DView_), nsString(k3DActiveKey));
    defaults->synchronize();
    GPSView* map = GPSView::sharedView();
    UIView* databar = map->getSetupView();
    // The data bar has one home at a time. Without 3D it leaves this view and the map shows its
    // own navigation data; with 3D the map stops doing so and the bar is laid over the main view.
    if (!show3DView_) {
        if (databar)
            databar->removeFromSuperview();
        map->setDisplayNavInfo(true);
        layoutWithoutThreeD(mode);
    } else {
        layoutWithThreeD(mode, databar);
    }
    map->setNeedsLayout();
}

void MainViewController::layoutWithThreeD(int mode, UIView* databar)
{
    GPSView* map = GPSView::sharedView();
    map->setDisplayNavInfo(false);
    // The instruments and the map leave; here a module's view holds its
    // instrument, so the modules the last layout placed leave with them.
    for (const Ref<UIViewController>& module : embedded_)
        if (module->isViewLoaded() && module->view()->superview() == view())
            module->view()->removeFromSuperview();
    // Cleared once the views are out, as this may give up the last reference to a module.
    embedded_.clear();
    // A copy, because removing a view changes the list being walked.
    const std::vector<Ref<UIView>> subviews = view()->subviews();
    for (const Ref<UIView>& subview : subviews)
        if (subview.get() == map || dynamic_cast<AbstractInstrumentView*>(subview.get()) ||
            dynamic_cast<InstrumentContainerView*>(subview.get()))
            subview->removeFromSuperview();
    if (mode == 0) {
        ConfigurationController::map()->view()->setFrame(CGRectMake(0, 0, 300, 300));
        rebuildInstrumentsList();
        // This takes out the toolbar as well; setupToolbar puts a new one in at the end.
        while (!view()->subviews().empty())
            view()->subviews().back()->removeFromSuperview();
        // No instrument has a place beside the full-screen 3D view, so the menu gets the whole
        // list.
        InstrumentsController_iPad::sharedController()->setInstruments(instrumentsList_);
        setFullscreenLayout(ConfigurationController::X3DModule(), databar);
    } else if (mode == 1) {
        setLayoutWithMainInstrument(ConfigurationController::X3DModule(), ActiveNavPlan::routeNavigationController(),
                                    ConfigurationController::map(), databar);
    }
    // Last, so that the bar lies above the modules just embedded.
    setupToolbar();
}

bool MainViewController::isLandscape() const
{
    const UIInterfaceOrientation orientation = interfaceOrientation();
    return orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
}

CGRect MainViewController::place(Place which) const
{
    // Worked out for a screen of 1024 by 768. In landscape the main place starts at 340 and is 684
    // wide, ending at 1024; the left column stacks two places, 44 + 352 = 396 being the top of the
    // second. In portrait the main place ends at 44 + 595 = 639 and the two lower ones start at
    // 645. The status bar's room, e, shifts them all down without changing their size.
    const bool landscape = isLandscape();
    const double e = yExtraSpace_;
    switch (which) {
    case Place::full: return landscape ? CGRectMake(0, 44 + e, 1024, 704) : CGRectMake(0, 44 + e, 768, 960);
    case Place::main: return landscape ? CGRectMake(340, 44 + e, 684, 704) : CGRectMake(0, 44 + e, 768, 595);
    case Place::first: return landscape ? CGRectMake(8, 44 + e, 320, 352) : CGRectMake(36, 645 + e, 320, 352);
    case Place::second: return landscape ? CGRectMake(8, 396 + e, 320, 352) : CGRectMake(410, 645 + e, 320, 352);
    }
    return CGRectZero;
}

void MainViewController::setFullscreenLayout(UIViewController* main, UIView* databar)
{
    const CGRect frame = place(Place::full);
    embed(main, frame, true);
    embedDatabar(databar, frame);
}

void MainViewController::setLayoutWithMainInstrument(UIViewController* main, UIViewController* secondary1,
                                                     UIViewController* secondary2, UIView* databar)
{
    const CGRect mainFrame = place(Place::main);
    embed(main, mainFrame, true);
    embed(secondary1, place(Place::first), true);
    // The map takes the whole lower place beside the first module.
    const bool secondIsMap = secondary2 == ConfigurationController::map();
    const double e = yExtraSpace_;
    // In landscape the map fills the left column from 0 to 340, right up to the main place. In
    // portrait it starts at half the width, 384, and runs to 768. Other modules keep their 320
    // points.
    const CGRect second = !secondIsMap   ? place(Place::second)
                          : isLandscape() ? CGRectMake(0, 396 + e, 340, 352)
                                          : CGRectMake(384, 645 + e, 384, 352);
    embed(secondary2, second, true);
    // After the main module, so that the bar is drawn over its lower edge.
    embedDatabar(databar, mainFrame);
}

void MainViewController::embedDatabar(UIView* databar, CGRect frame)
{
    if (!databar)
        return;
    // The bar keeps its height and takes the frame's width. A 40-point bar on the portrait main
    // place gets y = 44 + 595 - 40 = 599.
    const double height = databar->frame().size.height;
    databar->setFrame(CGRectMake(frame.origin.x, frame.origin.y + frame.size.height - height, frame.size.width, height));
    view()->addSubview(Ref<UIView>(databar));
}

void MainViewController::rebuildInstrumentsList()
{
    ConfigurationController* registry = ConfigurationController::sharedController();
    // Called for its effect on the registry; its result is not used, and the two lists are read
    // after it.
    registry->getPrimaryInstruments();
    instrumentsList_.clear();
    // Primary instruments come first, so they get the places on the screen before any secondary
    // one. The registry's own screen and the map are left out: the map is placed by the layouts
    // themselves.
    for (const auto* list : {&registry->primaryInstruments(), &registry->secondaryInstruments()})
        for (const std::string& identifier : *list)
            if (identifier != registry->identifier() && identifier != ConfigurationController::kMapIdentifier)
                instrumentsList_.push_back(identifier);
}

// Stands in for a presentation. Adding a view by hand does not run the controller's appearance
// methods here, so they are called after the view has its frame and its parent. A null module
// leaves its place empty. Instruments in the two-instrument layout pass false for appeared and get
// viewWillAppear alone.
void MainViewController::embed(UIViewController* module, CGRect frame, bool appeared)
{
    if (!module)
        return;
    // Takes a reference of its own, so callers may pass a pointer from a temporary Ref.
    embedded_.emplace_back(module);
    UIView* moduleView = module->view();
    moduleView->setFrame(frame);
    view()->addSubview(Ref<UIView>(moduleView));
    moduleView->setNeedsLayout();
    moduleView->setNeedsDisplay();
    module->viewWillAppear(false);
    if (appeared)
        module->viewDidAppear(false);
}

void MainViewController::layoutWithoutThreeD(int mode)
{
    // The list comes first, since the places below are handed out by position in it.
    rebuildInstrumentsList();
    while (!view()->subviews().empty())
        view()->subviews().back()->removeFromSuperview();
    // Follows the removal of the views, so a module is not let go while its view is still on the
    // screen.
    embedded_.clear();

    ConfigurationController* registry = ConfigurationController::sharedController();
    // The position is not checked here; the branches below test the list's size before they call
    // this.
    auto instrument = [&](std::size_t position) {
        return registry->getModuleWithOptionalNavigationByKey(instrumentsList_[position]);
    };
    // How many entries from the front of the list belong to the layout; the rest go to the menu.
    // With five instruments, mode 1 places entries 0 and 1 and leaves 2, 3 and 4 to the menu.
    std::size_t firstHidden = 0;
    if (mode == 0) {
        embed(ConfigurationController::map(), place(Place::full), true);
    } else if (mode == 1) {
        firstHidden = 2;
        if (instrumentsList_.size() >= 2) {
            embed(instrument(0).get(), place(Place::first), false);
            embed(instrument(1).get(), place(Place::second), false);
            embed(ConfigurationController::map(), place(Place::main), true);
        }
    } else if (mode == 2) {
        firstHidden = 4;
        if (instrumentsList_.size() >= 4) {
            // Fixed places around a 384-point map, whatever the orientation and the status bar.
            const CGRect places[] = {CGRectMake(0, 44, 320, 352), CGRectMake(0, 396, 320, 352),
                                     CGRectMake(704, 44, 320, 352), CGRectMake(704, 396, 320, 352)};
            // The column widths add up to 320 + 384 + 320 = 1024, and the lower row starts where
            // the upper ends, at 44 + 352 = 396.
            std::vector<std::pair<Ref<UIViewController>, CGRect>> shown;
            for (std::size_t i = 0; i < 4; ++i)
                shown.emplace_back(instrument(i), places[i]);
            shown.emplace_back(registry->getModuleWithOptionalNavigationByKey(ConfigurationController::kMapIdentifier),
                               CGRectMake(320, 44, 384, 704));
            for (const auto& entry : shown) {
                // A module the registry does not return leaves its place empty, and the others are
                // still shown.
                if (!entry.first)
                    continue;
                embedded_.push_back(entry.first);
                entry.first->view()->setFrame(entry.second);
                view()->addSubview(Ref<UIView>(entry.first->view()));
                entry.first->viewWillAppear(false);
            }
        }
    }
    std::vector<std::string> hidden;
    // The test keeps the start of the range from passing its end; with exactly two instruments in
    // mode 1 the menu's list is empty.
    if (firstHidden < instrumentsList_.size())
        hidden.assign(instrumentsList_.begin() + static_cast<long>(firstHidden), instrumentsList_.end());
    // Twice: the bar is taken down, then laid out again for the map's new frame.
    GPSView* map = GPSView::sharedView();
    map->toggle(nullptr);
    map->toggle(nullptr);
    InstrumentsController_iPad::sharedController()->setInstruments(std::move(hidden));
    // Called directly, so the map is laid out now and not at the next pass.
    map->layoutSubviews();
    // Off screen, the GL view renders the map's terrain image at this size.
    auto* glView = static_cast<ZR3DViewController*>(ConfigurationController::X3DModule())->glView();
    glView->updateSize(640, 640);
    glView->Set2DQvkElv();
    setupToolbar();
}

void MainViewController::setupToolbar()
{
    if (mainToolbar_)
        mainToolbar_->removeFromSuperview();
    // A new bar for each layout, because its width and top depend on the orientation and the
    // status bar. The buttons carry over, so popovers can go on using them as anchors.
    mainToolbar_ = makeRef<UIToolbar>(CGRectMake(0, yExtraSpace_, view()->bounds().size.width, UIToolbar::height));
    mainToolbar_->setBarStyle(UIBarStyleBlack);
    mainToolbar_->setItems({toggleViewButton_, mapButton_, flexibleSpace(), waypointsButton_, nearbyButton_,
                            clearButton_, flexibleSpace(), timeButton_, instrumentsButton_, weatherButton_,
                            flexibleSpace(), toolsButton_, configurationButton_},
                           false);
    view()->addSubview(mainToolbar_);
}

// The first call makes the popover and keeps it in the field. Later calls ignore content and size,
// which is why callers may pass null once the field is set. An empty field with null content shows
// nothing.
void MainViewController::showPopover(Ref<UIPopoverController>& field, Ref<UIViewController> content, const CGSize* size,
                                     UIBarButtonItem* anchor)
{
    if (!field) {
        if (!content)
            return;
        // Without a size of its own a navigation popover takes its root screen's request.
        auto* navigation = dynamic_cast<UINavigationController*>(content.get());
        UIViewController* top = navigation ? navigation->topViewController() : nullptr;
        if (!size && top) {
            // Called to load the screen, which may set the size it asks for while loading.
            top->view();
            content->setContentSizeForViewInPopover(top->contentSizeForViewInPopover());
        }
        field = makeRef<UIPopoverController>(std::move(content));
        if (size)
            field->setPopoverContentSize(*size, false);
    }
    field->presentPopoverFromBarButtonItem(anchor, UIPopoverArrowDirectionAny, true);
}

void MainViewController::displayMapOptions(NSObject*)
{
    // Closes whatever menu is open, this one included, before presenting.
    dismissAllPopovers();
    const CGSize size = CGSizeMake(320, 356);
    // The options screen is made for the first opening alone; afterwards the popover holds it.
    showPopover(mapOptionsPopOver_, mapOptionsPopOver_ ? nullptr : Ref<UIViewController>(MapOptionsController::tempController()),
                &size, mapButton_.get());
}

void MainViewController::displayInstruments(NSObject*)
{
    dismissAllPopovers();
    // A later layout may have replaced the list since the popover was made, so the rows are read
    // again before it is shown.
    if (instrumentsPopOver_)
        InstrumentsController_iPad::sharedController()->tableView()->reloadData();
    showPopover(instrumentsPopOver_, Ref<UIViewController>(InstrumentsController_iPad::sharedNavigationController()),
                nullptr, instrumentsButton_.get());
}

void MainViewController::displayTime(NSObject*)
{
    dismissAllPopovers();
    // No size is given, so a module inside a navigation controller brings its own root screen's.
    showPopover(timePopOver_,
                timePopOver_ ? nullptr
                             : ConfigurationController::sharedController()->getModuleWithOptionalNavigationByKey(
                                   ConfigurationController::kTimeIdentifier),
                nullptr, timeButton_.get());
}

void MainViewController::displayTools(NSObject*)
{
    dismissAllPopovers();
    const CGSize size = CGSizeMake(320, 480);
    showPopover(toolPopOver_, Ref<UIViewController>(ToolsController_iPad::sharedNavigationController()), &size,
                toolsButton_.get());
}

void MainViewController::displayWeather(NSObject*)
{
    dismissAllPopovers();
    showPopover(weatherPopOver_, Ref<UIViewController>(WeatherController::sharedNavigationController()),
                &WeatherController::kPopoverSize, weatherButton_.get());
}

void MainViewController::displayAdverts(NSObject*)
{
    // Tested before anything is closed, so with the setting off an open menu stays as it is.
    if (!GraphicalAdvertController::isOn())
        return;
    dismissAllPopovers();
    const CGSize size = CGSizeMake(320, 480);
    // This popover has no button of its own and hangs from the configuration button.
    showPopover(advertPopOver_, Ref<UIViewController>(GraphicalAdvertController::sharedController()), &size,
                configurationButton_.get());
}

void MainViewController::displayConfiguration(NSObject*)
{
    dismissAllPopovers();
    const CGSize size = CGSizeMake(320, 480);
    showPopover(configurationPopOver_, Ref<UIViewController>(ConfigurationController::sharedNavigationController()),
                &size, configurationButton_.get());
}

void MainViewController::dismissAllPopovers()
{
    // Menus that were never opened are null. Closed ones stay in their fields, so the next opening
    // uses them again.
    for (UIPopoverController* popover : {mapOptionsPopOver_.get(), instrumentsPopOver_.get(), timePopOver_.get(), toolPopOver_.get(),
                                         weatherPopOver_.get(), configurationPopOver_.get(), advertPopOver_.get()})
        if (popover)
            popover->dismissPopoverAnimated(true);
}

// A question with a side effect, hence the const_cast: an allowed turn closes the menus, while a
// refused one, such as landscape on a phone, leaves them open.
bool MainViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    if (!isTablet() && orientation != UIInterfaceOrientationPortrait)
        return false;
    // Turning the screen closes the menus first.
    const_cast<MainViewController*>(this)->dismissAllPopovers();
    return true;
}

void MainViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation)
{
    // The notepad stays on top of the new layout.
    ScratchView* notepad = ScratchView::sharedViewWithFrame(view()->bounds());
    // The layout may empty the whole view, so the notepad is held here while it has no parent.
    Ref<UIView> keep(notepad);
    // Has to be read before the removal, which would make it false.
    const bool shown = notepad->superview() == view();
    notepad->removeFromSuperview();
    setLayoutForMode(displayMode_);
    if (shown) {
        // Added after the layout, and so above the new toolbar; its contents are then fitted to
        // the turned screen.
        view()->addSubview(keep);
        notepad->refreshLayout();
    }
}

void MainViewController::showScratchView(NSObject*)
{
    ScratchView* notepad = ScratchView::sharedViewWithFrame(view()->bounds());
    // A second swipe does nothing, so a notepad already open is not sent back to board 0.
    if (notepad->superview() == view())
        return;
    view()->addSubview(Ref<UIView>(notepad));
    notepad->showBoard(0);
}
