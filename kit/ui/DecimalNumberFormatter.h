#pragma once

#include <optional>
#include <string>
#include <string_view>

// The separators of numbers in one region.
struct NumberLocale {
    std::string identifier;
    std::string decimalSeparator;
    std::string groupingSeparator;
};

// Numbers in the decimal style of a region, written and read by its own
// table, never by the process's locale: groups of three digits, at most three
// fraction digits (rounded half to even) when written; when read, an optional
// minus, digits whose grouping (if any) is complete, and an optional fraction.
class DecimalNumberFormatter {
public:
    explicit DecimalNumberFormatter(NumberLocale locale) : locale_(std::move(locale)) {}

    // The region's separators from the table; a region missing from it takes
    // its language's first region, else those of "en_US".
    static NumberLocale localeWithIdentifier(const std::string& identifier);
    // The simulated device's region.
    static NumberLocale currentLocale();

    const NumberLocale& locale() const noexcept { return locale_; }
    std::string stringFromNumber(double value) const;
    std::optional<double> numberFromString(std::string_view text) const;

    // The last resort of number entry: every "," read as ".", spaces dropped,
    // then an optional sign, digits, fraction and exponent.
    static std::optional<double> lenientNumberFromString(std::string_view text);

private:
    NumberLocale locale_;
};
