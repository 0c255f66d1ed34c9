#include "pelindor/aerodata/AirspaceLimits.h"

#include <cctype>
#include <cstdio>

namespace {

// The integer at the start of the text after blanks, as atoi reads it, kept
// below 10^7 (no limit is higher; feet and flight levels of it fit an int).
long long leadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (value < 1000000)
            value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// A unit of metres right after the leading number: "m" or "M", with or
// without a blank before it, not the start of a word such as "MSL".
bool inMetres(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '-' || text[i] == '+'))
        ++i;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
        ++i;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i < text.size() && (text[i] == 'M' || text[i] == 'm')
        && (i + 1 == text.size() || !std::isalpha(static_cast<unsigned char>(text[i + 1])));
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string upperCase(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Nearest 100 ft, halves up (limits are never negative here).
int roundedToHundred(int feet)
{
    return (feet + 50) / 100 * 100;
}

// A limit is shown rewritten when its feet are not its text's leading
// number, unless it is a flight level or a height above ground.
bool isConverted(const std::string& text, int parsed, int feet)
{
    return parsed != -1 && !startsWith(upperCase(text), "FL") && feet != leadingInteger(text);
}

std::string feetText(int feet)
{
    char shown[24];
    std::snprintf(shown, sizeof shown, "%i ft", feet);
    return shown;
}

}  // namespace

int AirspaceLimits::parseAltitude(std::string_view original)
{
    const std::string text = upperCase(original);
    if (startsWith(text, "UNL"))
        return 60000;
    if (text == "SFC" || text == "GND")
        return 0;
    double divisor = 1;
    if (inMetres(text))
        divisor = 0.3048;
    else if (startsWith(text, "FL"))
        return static_cast<int>(leadingInteger(std::string_view(text).substr(2)) * 100);
    const long long feet = static_cast<long long>(leadingInteger(text) / divisor);
    if (endsWith(text, "MSL") || endsWith(text, "ALT"))
        return static_cast<int>(feet);
    if (feet < 1)
        return 0;
    if (text.find("AGL") != std::string::npos || text.find("SFC") != std::string::npos
        || text.find("GND") != std::string::npos)
        return -1;
    return static_cast<int>(feet);
}

AirspaceLimits::AirspaceLimits(const std::optional<std::string>& lowerText, const std::optional<std::string>& upperText)
{
    const int rcLower = parseAltitude(lowerText.value_or(""));
    int rcUpper = parseAltitude(upperText.value_or(""));
    if (rcUpper == 0)
        rcUpper = 60000;
    maxAlt = rcUpper < 0 ? 195000 : rcUpper;
    minAlt = rcLower < 0 ? 0 : rcLower;
    if (lowerText) {
        lower = *lowerText;
        if (isConverted(lower, rcLower, minAlt)) {
            minAlt = roundedToHundred(minAlt);
            lower = feetText(minAlt);
        }
    }
    if (upperText) {
        upper = *upperText;
        if (isConverted(upper, rcUpper, maxAlt)) {
            maxAlt = roundedToHundred(maxAlt);
            upper = feetText(maxAlt);
        }
    }
}
