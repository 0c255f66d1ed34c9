/*
 * Makes one shared "C" locale, even when first calls race.
 */
#include "qlx/core/BaseCLocale.h"

locale_t baseCLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}
