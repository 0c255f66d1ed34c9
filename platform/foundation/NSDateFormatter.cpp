#include "platform/foundation/NSDateFormatter.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/foundation/CivilTime.h"

namespace {

constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};

// The month's name in full (MMMM) or its first three letters (MMM).
std::string_view monthName(int month, int width)
{
    const std::string_view name = kMonths[month - 1];
    return width >= 4 ? name : name.substr(0, 3);
}

std::string number(long value, int width)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*ld", width, value);
    return text;
}

std::string offsetText(long offset)
{
    const long magnitude = offset < 0 ? -offset : offset;
    return std::string(offset < 0 ? "-" : "+") + number(magnitude / 3600, 2) + number(magnitude / 60 % 60, 2);
}

// Reads up to `most` digits (at least one) from the text at `at`.
std::optional<long> readDigits(std::string_view text, std::size_t& at, int most)
{
    std::size_t end = at;
    while (end < text.size() && end - at < static_cast<std::size_t>(most) &&
           std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    if (end == at)
        return std::nullopt;
    const long value = std::strtol(std::string(text.substr(at, end - at)).c_str(), nullptr, 10);
    at = end;
    return value;
}

}  // namespace

NSDateFormatter::NSDateFormatter() : timeZone_(NSTimeZone::systemTimeZone()) {}

void NSDateFormatter::setDateStyle(NSDateFormatterStyle style)
{
    dateStyle_ = style;
    applyStyles();
}

void NSDateFormatter::setTimeStyle(NSDateFormatterStyle style)
{
    timeStyle_ = style;
    applyStyles();
}

void NSDateFormatter::applyStyles()
{
    const char* const datePatterns[] = {"", "M/d/yy", "MMM d, y", "MMMM d, y"};
    const char* const timePatterns[] = {"", "h:mm a", "h:mm:ss a", "h:mm:ss a Z"};
    const std::string date = datePatterns[dateStyle_], time = timePatterns[timeStyle_];
    format_ = date.empty() || time.empty() ? date + time : date + " " + time;
}

void NSDateFormatter::setDateFormat(std::string format)
{
    format_ = std::move(format);
}

void NSDateFormatter::setTimeZone(Ref<NSTimeZone> zone)
{
    timeZone_ = zone ? std::move(zone) : NSTimeZone::systemTimeZone();
}

std::vector<NSDateFormatter::Token> NSDateFormatter::tokens() const
{
    std::vector<Token> result;
    const auto literal = [&](char c) {
        if (result.empty() || result.back().field != 0)
            result.push_back({0, 0, {}});
        result.back().literal += c;
    };
    for (std::size_t i = 0; i < format_.size();) {
        const char c = format_[i];
        if (c == '\'') {
            const std::size_t close = format_.find('\'', i + 1);
            const std::size_t end = close == std::string::npos ? format_.size() : close;
            if (end == i + 1)
                literal('\'');  // '' is a quote
            for (std::size_t k = i + 1; k < end; ++k)
                literal(format_[k]);
            i = end + 1;
        } else if (std::string_view("yMdHhmsaZ").find(c) != std::string_view::npos) {
            std::size_t end = i;
            while (end < format_.size() && format_[end] == c)
                ++end;
            result.push_back({c, static_cast<int>(end - i), {}});
            i = end;
        } else {
            literal(c);
            ++i;
        }
    }
    return result;
}

Ref<NSString> NSDateFormatter::stringFromDate(const NSDate* date) const
{
    if (!date)
        return nullptr;
    const double seconds = date->timeIntervalSince1970();
    const long offset = timeZone_->secondsFromGMTAt(seconds);
    const CivilTime time = CivilTime::at(seconds, offset);
    std::string text;
    for (const Token& token : tokens()) {
        switch (token.field) {
        case 0: text += token.literal; break;
        case 'y': text += token.width == 2 ? number(time.year % 100, 2) : number(time.year, token.width); break;
        case 'M': text += token.width >= 3 ? std::string(monthName(time.month, token.width)) : number(time.month, token.width); break;
        case 'd': text += number(time.day, token.width); break;
        case 'H': text += number(time.hour, token.width); break;
        case 'h': text += number(time.hour % 12 == 0 ? 12 : time.hour % 12, token.width); break;
        case 'm': text += number(time.minute, token.width); break;
        case 's': text += number(time.second, token.width); break;
        case 'a': text += time.hour < 12 ? "AM" : "PM"; break;
        case 'Z': text += offsetText(offset); break;
        }
    }
    return NSString::stringWithUTF8String(text.c_str());
}

Ref<NSDate> NSDateFormatter::dateFromString(const NSString* string) const
{
    if (!string)
        return nullptr;
    const std::string_view text = string->text();
    CivilTime time;
    std::optional<long> offset;
    std::optional<bool> afternoon;
    std::size_t at = 0;
    for (const Token& token : tokens()) {
        if (token.field == 0) {
            if (text.substr(at, token.literal.size()) != token.literal)
                return nullptr;
            at += token.literal.size();
            continue;
        }
        if (token.field == 'a' || token.field == 'Z' || (token.field == 'M' && token.width >= 3)) {
            const std::string_view rest = text.substr(at);
            if (token.field == 'a') {
                if (rest.substr(0, 2) != "AM" && rest.substr(0, 2) != "PM")
                    return nullptr;
                afternoon = rest[0] == 'P';
                at += 2;
            } else if (token.field == 'Z') {
                if (rest.size() < 5 || (rest[0] != '+' && rest[0] != '-'))
                    return nullptr;
                std::size_t digits = at + 1;
                const auto value = readDigits(text, digits, 4);
                if (!value || digits != at + 5)
                    return nullptr;
                offset = (*value / 100 * 3600 + *value % 100 * 60) * (rest[0] == '-' ? -1 : 1);
                at = digits;
            } else {
                int month = 0;
                while (month < 12 && !rest.starts_with(monthName(month + 1, token.width)))
                    ++month;
                if (month == 12)
                    return nullptr;
                time.month = month + 1;
                at += monthName(month + 1, token.width).size();
            }
            continue;
        }
        // A field of one letter takes as many digits as come; of more letters, that many.
        const int most = token.field == 'y' ? (token.width == 2 ? 2 : 9) : (token.width == 1 ? 2 : token.width);
        const std::size_t start = at;
        const auto value = readDigits(text, at, most);
        if (!value || (token.width > 1 && token.field != 'y' && at - start != static_cast<std::size_t>(token.width)))
            return nullptr;
        switch (token.field) {
        case 'y': time.year = token.width == 2 ? 2000 + *value : *value; break;
        case 'M': time.month = static_cast<int>(*value); break;
        case 'd': time.day = static_cast<int>(*value); break;
        case 'H':
        case 'h': time.hour = static_cast<int>(*value); break;
        case 'm': time.minute = static_cast<int>(*value); break;
        case 's': time.second = static_cast<int>(*value); break;
        }
    }
    if (at != text.size())
        return nullptr;
    if (afternoon) {
        if (time.hour < 1 || time.hour > 12)
            return nullptr;
        time.hour = time.hour % 12 + (*afternoon ? 12 : 0);
    }
    // Fields out of their range name no real moment (no carrying of 2013-02-30).
    const CivilTime check = CivilTime::at(time.secondsSince1970(0), 0);
    if (time.month < 1 || time.month > 12 || check.day != time.day || check.month != time.month ||
        time.hour > 23 || time.minute > 59 || time.second > 59)
        return nullptr;
    const double local = time.secondsSince1970(0);
    const long zoneOffset = offset ? *offset : timeZone_->secondsFromGMTAt(local - timeZone_->secondsFromGMTAt(local));
    return NSDate::dateWithTimeIntervalSince1970(local - static_cast<double>(zoneOffset));
}
