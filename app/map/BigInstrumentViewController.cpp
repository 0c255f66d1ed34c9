#include "app/map/BigInstrumentViewController.h"

#include "app/map/GPSView.h"
#include "platform/ui/UIScreen.h"

Ref<BigInstrumentViewController> BigInstrumentViewController::tempController()
{
    return Ref<BigInstrumentViewController>(new BigInstrumentViewController);
}

void BigInstrumentViewController::loadView()
{
    // The two areas of the base, the main one over the whole screen (the
    // status bar is hidden); the secondary one stays empty.
    InstrumentViewController::loadView();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    view()->setFrame(CGRectMake(0, 0, screen.size.width, screen.size.height));
    mainInstrumentView()->setFrame(view()->bounds());
    secondaryInstrumentsView()->setFrame(CGRectMake(0, screen.size.height, screen.size.width, 0));
    mainToolbar_ = makeRef<UIToolbar>(CGRectMake(0, 0, screen.size.width, UIToolbar::height));
    mainToolbar_->setHidden(true);
    view()->addSubview(mainToolbar_);
}

void BigInstrumentViewController::viewDidLoad()
{
    InstrumentViewController::viewDidLoad();
    setEdgesForExtendedLayout(0);
}

void BigInstrumentViewController::viewDidUnload()
{
    InstrumentViewController::viewDidUnload();
    mainToolbar_ = nullptr;
}

bool BigInstrumentViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

void BigInstrumentViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation)
{
    mainInstrumentView()->setNeedsDisplay();
}

void BigInstrumentViewController::setInstrument(Ref<AbstractInstrumentView> instrument)
{
    auto* map = dynamic_cast<GPSView*>(instrument.get());
    InstrumentViewController::setInstrument(std::move(instrument));
    if (map)
        map->buildControlButtons();
    dataBar_ = GPSDataBar::barForLayout(isTablet() ? GPSDataBar::kTabletLayout : GPSDataBar::kPhoneLayout);
    dataBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    placeDataBar();
    view()->addSubview(dataBar_);
    if (map) {
        map->setDataBar(dataBar_.get(), view());
        map->updateUnits();
    }
}

void BigInstrumentViewController::displayViewBelow(UIView* below)
{
    const CGRect b = view()->bounds();
    const double W = b.size.width, H = b.size.height;
    if (viewBelow_ && viewBelow_.get() != below)
        viewBelow_->removeFromSuperview();
    viewBelow_ = Ref<UIView>(below);
    UIView* main = mainInstrumentView();
    const CGRect mainBounds = main->bounds();
    if (below) {
        const double h = below->bounds().size.height;
        below->setFrame(CGRectMake(0, H - h, W, h));
        view()->addSubview(viewBelow_);
        main->setFrame(CGRectMake(mainBounds.origin.x, mainBounds.origin.y, W, H - h - 1));
    } else {
        main->setFrame(CGRectMake(b.origin.x, b.origin.y, W, H));
    }
    placeDataBar();
}

// The bar sits along the bottom of the screen, or on top of the view laid below the map.
void BigInstrumentViewController::placeDataBar()
{
    if (!dataBar_)
        return;
    const CGRect b = view()->bounds();
    const double height = dataBar_->bounds().size.height;
    const double bottom = viewBelow_ ? viewBelow_->frame().origin.y : b.size.height;
    dataBar_->setFrame(CGRectMake(0, bottom - height, b.size.width, height));
    if (dataBar_->superview() == view())
        view()->bringSubviewToFront(dataBar_.get());
}
