#pragma once

// The user's choice between the decoded and the raw weather reports: the
// setting "raw_weather" of the user defaults (absent = decoded). The list and
// the details screen both follow it.
class WeatherDisplayMode {
public:
    static constexpr const char* kRawWeatherKey = "raw_weather";

    static bool isRaw();
    // Written to disk at once, so the choice survives a crash.
    static void setRaw(bool raw);
};
