// The "C" locale as a locale_t, for the conversions the base library makes
// independently of the process locale (numbers read and written, case mapping).
#pragma once

#include <locale.h>

// Created on first use, never freed.
locale_t baseCLocale();

// Makes the "C" locale the calling thread's locale for a scope, for the C
// library's formatted print and scan, which take no locale argument.
class BaseCLocaleScope {
public:
    BaseCLocaleScope() : previous_(uselocale(baseCLocale())) {}
    ~BaseCLocaleScope() { uselocale(previous_); }
    BaseCLocaleScope(const BaseCLocaleScope&) = delete;
    BaseCLocaleScope& operator=(const BaseCLocaleScope&) = delete;

private:
    locale_t previous_;
};
