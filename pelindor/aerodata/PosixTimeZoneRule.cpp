#include "pelindor/aerodata/PosixTimeZoneRule.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int kMaxOffsetHours = 24;
constexpr int kMaxChangeHours = 167;

// Reads a rule from left to right; a read that answers false ends the
// reading, as the rule is then refused.
class RuleReader {
public:
    explicit RuleReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }
    char next() const { return atEnd() ? '\0' : text_[position_]; }
    bool take(char c)
    {
        if (next() != c)
            return false;
        ++position_;
        return true;
    }

    // At least three letters, or "<…>" around at least three letters,
    // digits and signs.
    bool name()
    {
        size_t length = 0;
        if (take('<')) {
            while (isQuotedNameCharacter(next()))
                ++position_, ++length;
            return length >= 3 && take('>');
        }
        while (isLetter(next()))
            ++position_, ++length;
        return length >= 3;
    }

    // Digits of a value from 0 to `max`.
    bool number(int max, int& value)
    {
        value = 0;
        const size_t start = position_;
        while (next() >= '0' && next() <= '9') {
            value = value * 10 + (next() - '0');
            if (value > max)
                return false;
            ++position_;
        }
        return position_ > start;
    }

    // [+-]hh[:mm[:ss]], hours up to `maxHours`.
    bool duration(int maxHours, int64_t& seconds)
    {
        const bool negative = take('-');
        if (!negative)
            take('+');
        int hours = 0, minutes = 0, secs = 0;
        if (!number(maxHours, hours))
            return false;
        if (take(':') && (!number(59, minutes) || (take(':') && !number(59, secs))))
            return false;
        seconds = (hours * int64_t(3600) + minutes * 60 + secs) * (negative ? -1 : 1);
        return true;
    }

private:
    static bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    static bool isQuotedNameCharacter(char c)
    {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-';
    }

    std::string_view text_;
    size_t position_ = 0;
};

int64_t daysSince1970(int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    return sys_days {std::chrono::year {year} / month / day}.time_since_epoch().count();
}

int yearOf(int64_t moment)
{
    using namespace std::chrono;
    const int64_t day = moment >= 0 ? moment / kSecondsPerDay : -((-moment - 1) / kSecondsPerDay) - 1;
    return static_cast<int>(year_month_day {sys_days {days {day}}}.year());
}

bool isLeap(int year) { return std::chrono::year {year}.is_leap(); }

} // namespace

int64_t PosixTimeZoneRule::Change::momentIn(int year, int64_t before) const
{
    int64_t date = daysSince1970(year, 1, 1);
    switch (kind) {
    case Day::Julian:
        // Day 60 is 1 March whether or not the year has a 29 February.
        date += day - 1 + (isLeap(year) && day >= 60 ? 1 : 0);
        break;
    case Day::ZeroBased:
        date += day;
        break;
    case Day::MonthWeekDay: {
        const int64_t first = daysSince1970(year, static_cast<unsigned>(month), 1);
        const int64_t next = month == 12 ? daysSince1970(year + 1, 1, 1)
                                         : daysSince1970(year, static_cast<unsigned>(month) + 1, 1);
        // 1 January 1970 was a Thursday (4).
        const int firstWeekday = static_cast<int>(((first + 4) % 7 + 7) % 7);
        int64_t offset = (weekday - firstWeekday + 7) % 7 + (week - 1) * 7;
        while (first + offset >= next) // week 5: the last such weekday of the month
            offset -= 7;
        date = first + offset;
        break;
    }
    }
    return date * kSecondsPerDay + time - before;
}

namespace {

using Change = PosixTimeZoneRule::Change;

// ",date[/time]", the date as Jn, n or Mm.w.d.
bool readChange(RuleReader& reader, Change& change)
{
    if (!reader.take(','))
        return false;
    if (reader.take('J')) {
        change.kind = Change::Day::Julian;
        if (!reader.number(365, change.day) || change.day < 1)
            return false;
    } else if (reader.take('M')) {
        change.kind = Change::Day::MonthWeekDay;
        if (!reader.number(12, change.month) || change.month < 1 || !reader.take('.')
            || !reader.number(5, change.week) || change.week < 1 || !reader.take('.')
            || !reader.number(6, change.weekday))
            return false;
    } else {
        change.kind = Change::Day::ZeroBased;
        if (!reader.number(365, change.day))
            return false;
    }
    return !reader.take('/') || reader.duration(kMaxChangeHours, change.time);
}

} // namespace

std::optional<PosixTimeZoneRule> PosixTimeZoneRule::parse(std::string_view text)
{
    RuleReader reader(text);
    PosixTimeZoneRule rule;
    int64_t westward = 0;
    if (!reader.name() || !reader.duration(kMaxOffsetHours, westward))
        return std::nullopt;
    rule.standardOffset_ = -westward;
    if (reader.atEnd())
        return rule;
    if (!reader.name())
        return std::nullopt;
    // Daylight time is an hour ahead unless its offset is given.
    rule.daylightOffset_ = rule.standardOffset_ + 3600;
    if (reader.next() != ',' && !reader.atEnd()) {
        if (!reader.duration(kMaxOffsetHours, westward))
            return std::nullopt;
        rule.daylightOffset_ = -westward;
    }
    if (reader.atEnd()) {
        // The C library's changes for a rule that names none: the US ones.
        rule.start_ = {Change::Day::MonthWeekDay, 0, 3, 2, 0, 7200};
        rule.end_ = {Change::Day::MonthWeekDay, 0, 11, 1, 0, 7200};
        return rule;
    }
    if (!readChange(reader, rule.start_) || !readChange(reader, rule.end_) || !reader.atEnd())
        return std::nullopt;
    return rule;
}

int64_t PosixTimeZoneRule::offsetAt(int64_t moment) const
{
    if (!daylightOffset_)
        return standardOffset_;
    moment = std::clamp(moment, -kCalendarLimit, kCalendarLimit);
    // The last change at or before the moment decides. The changes of the
    // years either side take part, for times of day that run past New Year
    // and for daylight time that spans it (the southern hemisphere).
    const int year = yearOf(moment + standardOffset_);
    int64_t latest = std::numeric_limits<int64_t>::min();
    bool daylight = false;
    for (int y = year - 1; y <= year + 1; ++y) {
        const int64_t start = start_.momentIn(y, standardOffset_);
        const int64_t end = end_.momentIn(y, *daylightOffset_);
        if (start <= moment && start >= latest)
            latest = start, daylight = true;
        if (end <= moment && end >= latest)
            latest = end, daylight = false;
    }
    return daylight ? *daylightOffset_ : standardOffset_;
}
