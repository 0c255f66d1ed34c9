/*
 * Writes and reads decimal numbers with separators from a fixed table, using std::to_chars and
 * std::from_chars because they ignore the process's locale. Writing makes plain digits first and
 * then puts in the separators. Strict reading goes the other way: it checks the grouping while
 * building a text with "." that parseCanonical turns into a double. The lenient reader ignores the
 * region and only tidies the text before the same last step.
 */
#include "kit/ui/DecimalNumberFormatter.h"

#include <charconv>
#include <cmath>

#include "platform/ui/UIDevice.h"

namespace {

const NumberLocale kLocales[] = {
    {"en_US", ".", ","},       {"en_GB", ".", ","},  {"en_AU", ".", ","},  {"de_DE", ",", "."},
    {"de_AT", ",", "\u00A0"},  {"de_CH", ".", "\u2019"}, {"fr_FR", ",", "\u202F"}, {"fr_CH", ",", "\u202F"},
    {"it_IT", ",", "."},       {"es_ES", ",", "."},  {"nl_NL", ",", "."},  {"sv_SE", ",", "\u00A0"},
    {"da_DK", ",", "."},       {"pl_PL", ",", "\u00A0"}, {"cs_CZ", ",", "\u00A0"},
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Succeeds only when from_chars consumes the whole text and the result is finite: "1.2.3" stops at
// the second point and is refused, as is a value out of a double's range.
std::optional<double> parseCanonical(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (error != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

NumberLocale DecimalNumberFormatter::localeWithIdentifier(const std::string& identifier)
{
    for (const NumberLocale& locale : kLocales)
        if (locale.identifier == identifier)
            return locale;
    // Without "_" or "-" the whole identifier is the language. The "_" added below keeps a short
    // code from matching a longer one. So "de_LI" finds "de_DE" first and takes its separators,
    // but keeps its own identifier.
    const std::string language = identifier.substr(0, identifier.find_first_of("_-"));
    for (const NumberLocale& locale : kLocales)
        if (locale.identifier.starts_with(language + "_"))
            return {identifier, locale.decimalSeparator, locale.groupingSeparator};
    return {identifier, ".", ","};
}

NumberLocale DecimalNumberFormatter::currentLocale()
{
    return localeWithIdentifier(UIDevice::currentDevice()->profile().localeIdentifier);
}

std::string DecimalNumberFormatter::stringFromNumber(double value) const
{
    if (!std::isfinite(value))
        return {};
    // The largest double has 309 whole digits; with the point and three decimals that is 313
    // characters, so it fits.
    char buffer[400];
    // The sign is left off so that grouping counts digits only; it is put back at the end.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, 3);
    if (error != std::errc())
        return {};
    std::string digits(buffer, end);
    std::string fraction;
    if (auto point = digits.find('.'); point != std::string::npos) {
        fraction = digits.substr(point + 1);
        digits.resize(point);
        // "1234.500" keeps the fraction "5"; "100.000" keeps none, and then no decimal separator
        // is written.
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
    }
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: "1234567"
        // gets one before "2" and one before "5".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += locale_.groupingSeparator;
        text += digits[i];
    }
    if (!fraction.empty())
        text += locale_.decimalSeparator + fraction;
    // A small negative such as -0.0001 rounds to "0" and must not appear as "-0".
    const bool zero = text.find_first_not_of("0" + locale_.groupingSeparator + locale_.decimalSeparator) ==
                      std::string::npos;
    return (std::signbit(value) && !zero ? "-" : "") + text;
}

std::optional<double> DecimalNumberFormatter::numberFromString(std::string_view text) const
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string canonical;
    if (text.starts_with("-")) {
        canonical = "-";
        text.remove_prefix(1);
    }
    // The whole part: digits in groups, the first of one to three digits and
    // every later one of exactly three, or digits without any separator.
    std::size_t groupDigits = 0, groups = 1;
    bool grouped = false;
    while (!text.empty()) {
        if (isDigit(text.front())) {
            canonical += text.front();
            text.remove_prefix(1);
            ++groupDigits;
        } else if (!locale_.groupingSeparator.empty() && text.starts_with(locale_.groupingSeparator) &&
                   !text.starts_with(locale_.decimalSeparator)) {
            // Checks the group that this separator closes: "1234,567" fails here, as its first
            // group has four digits.
            if (groupDigits == 0 || (groups == 1 ? groupDigits > 3 : groupDigits != 3))
                return std::nullopt;
            grouped = true;
            ++groups;
            groupDigits = 0;
            text.remove_prefix(locale_.groupingSeparator.size());
        } else {
            break;
        }
    }
    // The last group has no separator after it to trigger the check above: "1,23" fails here.
    if (grouped && groupDigits != 3)
        return std::nullopt;
    // A minus alone is no digit. ".5" may lack a whole part because a fraction follows; "-" and
    // "." have neither and are refused.
    const bool hasWhole = canonical.size() > (canonical.starts_with("-") ? 1u : 0u);
    if (text.starts_with(locale_.decimalSeparator)) {
        text.remove_prefix(locale_.decimalSeparator.size());
        canonical += '.';
        std::size_t fractionDigits = 0;
        while (!text.empty() && isDigit(text.front())) {
            canonical += text.front();
            text.remove_prefix(1);
            ++fractionDigits;
        }
        if (!hasWhole && fractionDigits == 0)
            return std::nullopt;
    } else if (!hasWhole) {
        return std::nullopt;
    }
    // Whatever is left was neither digit nor fitting separator, such as the "a" of "12a" or the
    // "e3" of "1e3".
    if (!text.empty())
        return std::nullopt;
    return parseCanonical(canonical);
}

std::optional<double> DecimalNumberFormatter::lenientNumberFromString(std::string_view text)
{
    std::string cleaned;
    for (char c : text)
        if (c != ' ')
            cleaned += c == ',' ? '.' : c;
    // from_chars takes no leading plus, so one is removed; a second sign behind it, as in "++1",
    // is refused below.
    if (cleaned.starts_with("+"))
        cleaned.erase(0, 1);
    if (cleaned.empty() || cleaned.starts_with("+") || cleaned.starts_with("-+"))
        return std::nullopt;
    // from_chars reads neither "inf" nor "nan" as numbers here: parseCanonical refuses them.
    return parseCanonical(cleaned);
}
