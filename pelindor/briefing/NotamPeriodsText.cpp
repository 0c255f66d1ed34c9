/*
 * Turns a JSON array of number pairs, each in seconds, into text with one line per pair. A root
 * that is not an array gives an empty string, while an unusable entry is skipped and the rest
 * still count.
 */
#include "pelindor/briefing/NotamPeriodsText.h"

#include <algorithm>
#include <cmath>

#include "pelindor/briefing/NotamsDatabase.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/formats/JSONParser.h"

std::string notamPeriodsText(const std::string& json)
{
    // The text is built in std::string, so the result does not depend on objects this pool
    // releases on return.
    BaseAutoreleasePool pool;
    BaseObject* root = parseJson(baseString(json));
    if (!BaseObject::hasClassName(root, "BaseArray"))
        return {};
    std::string text;
    for (BaseArray::ConstIterator it(static_cast<BaseArray*>(root)); it; it.next()) {
        if (!BaseObject::hasClassName(it.object(), "BaseArray"))
            continue;
        auto* period = static_cast<BaseArray*>(it.object());
        // The count is tested first so that index 1 exists when read; elements past the second are
        // ignored.
        if (period->count() < 2 || !BaseObject::hasClassName(period->objectAtIndex(0), "BaseNumber") ||
            !BaseObject::hasClassName(period->objectAtIndex(1), "BaseNumber"))
            continue;
        const double seconds[2] = {static_cast<BaseNumber*>(period->objectAtIndex(0))->doubleValue(),
                                   static_cast<BaseNumber*>(period->objectAtIndex(1))->doubleValue()};
        // std::clamp would let NaN through, since comparisons with it are false, so it must be
        // dropped before a date is built.
        if (std::isnan(seconds[0]) || std::isnan(seconds[1]))
            continue;
        std::string sides[2];
        for (uint32_t i = 0; i < 2; ++i) {
            // Beyond the open ends is open too; a date there has no calendar.
            const BaseDate* date = new (0)
                BaseDate(std::clamp(seconds[i], BaseDate::kDistantPastSeconds, BaseDate::kDistantFutureSeconds));
            sides[i] = formatNotamDate(date)->cString();
        }
        // Two PERM sides collapse to one word; a single one stays in the pair, ending as "- PERM"
        // when it comes second.
        text += sides[0] == "PERM" && sides[1] == "PERM" ? "PERM\n" : sides[0] + " - " + sides[1] + "\n";
    }
    return text;
}
