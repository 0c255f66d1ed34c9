#include "pelindor/briefing/NotamPeriodsText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "qlx/core/BaseDate.h"

TEST(NotamPeriodsTextTest, OnePeriodPerLineAndPermanentOnOne)
{
    char perm[128], mixed[128];
    std::snprintf(perm, sizeof perm, "[[%.1f, %.1f]]", BaseDate::kDistantPastSeconds, BaseDate::kDistantFutureSeconds);
    std::snprintf(mixed, sizeof mixed, "[[1772359200, %.1f], [1772359200, 1772452800]]", BaseDate::kDistantFutureSeconds);
    const std::pair<std::string, std::string> cases[] = {
        {perm, "PERM\n"},
        {mixed, "2026-03-01 10:00 UTC - PERM\n2026-03-01 10:00 UTC - 2026-03-02 12:00 UTC\n"},
        {"[[1772359200], 5, \"x\", [1772359200, 1772452800]]", "2026-03-01 10:00 UTC - 2026-03-02 12:00 UTC\n"},
        {"{\"a\": 1}", ""},
        // Beyond the open ends: open, never a date out of the calendar.
        {"[[1e300, -1e300]]", "PERM\n"},
        {"[[1772359200, 1e300]]", "2026-03-01 10:00 UTC - PERM\n"},
        {"not json", ""},
        {"", ""},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(notamPeriodsText(json), expected) << json;
}
