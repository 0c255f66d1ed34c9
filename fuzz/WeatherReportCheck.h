// What the weather fuzz targets share: a fixed clock (the decoder dates
// groups in the current UTC month), quiet diagnostics (the decoder reports
// each group it drops), and what every decoded report owes any text.
#pragma once

#include <cstdlib>
#include <string_view>

#include "pelindor/weather/WeatherObject.h"
#include "pelindor/weather/WeatherToken.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseString.h"

// 2026-01-31 23:00 UTC: validity periods and days roll over into the next month.
inline void setUpWeatherFuzzing()
{
    static ManualClock clock(1769900400.0);
    PlatformClock::setCurrent(&clock);
    Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
}

inline void checkTokens(const BaseArray* tokens)
{
    for (BaseArray::ConstIterator it(tokens); it; it.next()) {
        auto* token = static_cast<WeatherToken*>(it.object());
        if (token->kind() < WeatherToken::Station || token->kind() > WeatherToken::RunwayState || !token->source() ||
            !token->text())
            std::abort();
        // Only clouds and visibility carry a number.
        if (token->hasValue() && token->kind() != WeatherToken::Clouds && token->kind() != WeatherToken::Visibility)
            std::abort();
    }
}

// Tokens of the known kinds, a state from 0 to 3, and pages and cells that
// can be made; a report's text never opens an element of the pages.
inline void checkWeatherReport(const WeatherObject* report)
{
    checkTokens(report->metarTokens());
    checkTokens(report->tafTokens());
    const int state = report->getWeatherState();
    if (state < 0 || state > 3)
        std::abort();
    if (report->metarTokens()->count() == 0 && state != 0)
        std::abort();
    for (const BaseString* page : {report->htmlReport(), report->rawHtmlReport()})
        if (!page || page->view().find("<script") != std::string_view::npos)
            std::abort();
    (void)report->decodedDictionary();
    (void)report->timeText();
    (void)report->windText();
    (void)report->qnhText();
    (void)report->temperatureText();
    (void)report->conditionsText();
}
