#pragma once

#include "platform/foundation/Ref.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWebView.h"

class BaseString;
class WeatherObject;
class WeatherSource;

// The report of one station as a page in a web view, decoded or raw as
// "raw_weather" says; the bar button on the right switches between the two.
// Main thread only.
class WeatherDetails : public UIViewController {
public:
    // The page of a station without a report.
    static constexpr const char* kNotAvailablePage = "<br><i>not available</i><br>";

    // A new screen holding the source's report of the station (none when it has none).
    static Ref<WeatherDetails> createControllerWIthStationID(BaseString* stationId, WeatherSource* source);

    WeatherDetails();
    ~WeatherDetails() override;

    // The held report (retained); may be null.
    WeatherObject* getWeatherObject() const noexcept { return weatherObject_; }
    void setWeatherObject(WeatherObject* report);
    UIWebView* decodedWeatherView() const noexcept { return decodedWeatherView_.get(); }

    // Loads the page in the current form.
    void displayWeather();
    // Flips "raw_weather", writes it at once and shows the page in the other form.
    void toggle();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

private:
    void updateToggleTitle();

    Ref<UIWebView> decodedWeatherView_;
    WeatherObject* weatherObject_ = nullptr;
};
