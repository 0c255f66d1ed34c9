#include "app/services/WeatherDetails.h"

#include "app/services/WeatherController.h"
#include "app/services/WeatherDisplayMode.h"
#include "pelindor/weather/WeatherObject.h"
#include "pelindor/weather/WeatherSource.h"
#include "platform/ui/UIDevice.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

}  // namespace

Ref<WeatherDetails> WeatherDetails::createControllerWIthStationID(BaseString* stationId, WeatherSource* source)
{
    BaseAutoreleasePool pool;
    auto details = makeRef<WeatherDetails>();
    details->setWeatherObject(source->getWeatherObject(stationId));
    details->setTitle(NSString::stringWithUTF8String(stationId ? stationId->cString() : ""));
    return details;
}

WeatherDetails::WeatherDetails() = default;

WeatherDetails::~WeatherDetails() { BaseObject::release(weatherObject_); }

void WeatherDetails::setWeatherObject(WeatherObject* report) { BaseObject::setRetained(weatherObject_, report); }

void WeatherDetails::loadView()
{
    auto web = makeRef<UIWebView>(defaultViewFrame());
    web->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    web->setScalesPageToFit(true);
    decodedWeatherView_ = web;
    setView(web);
}

void WeatherDetails::viewDidLoad()
{
    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::itemWithTitle(nullptr, UIBarButtonItemStyleBordered, [this](UIBarButtonItem*) { toggle(); }));
    updateToggleTitle();
    if (isTablet())
        setContentSizeForViewInPopover(WeatherController::kPopoverSize);
}

void WeatherDetails::viewDidAppear(bool) { displayWeather(); }

void WeatherDetails::viewDidUnload() { decodedWeatherView_.reset(); }

bool WeatherDetails::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

void WeatherDetails::displayWeather()
{
    if (!decodedWeatherView_)
        return;
    BaseAutoreleasePool pool;
    const char* page = kNotAvailablePage;
    if (weatherObject_)
        page = (WeatherDisplayMode::isRaw() ? weatherObject_->rawHtmlReport() : weatherObject_->htmlReport())->cString();
    decodedWeatherView_->loadHTMLString(NSString::stringWithUTF8String(page).get(), nullptr);
}

void WeatherDetails::toggle()
{
    WeatherDisplayMode::setRaw(!WeatherDisplayMode::isRaw());
    updateToggleTitle();
    displayWeather();
}

// The button names the form it switches to.
void WeatherDetails::updateToggleTitle()
{
    if (UIBarButtonItem* button = navigationItem()->rightBarButtonItem())
        button->setTitle(NSString::stringWithUTF8String(WeatherDisplayMode::isRaw() ? "Decoded" : "Raw"));
}
