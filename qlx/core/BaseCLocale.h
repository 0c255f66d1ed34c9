// The "C" locale as a locale_t, for the conversions the base library makes
// independently of the process locale (numbers read and written, case mapping).
#pragma once

#include <locale.h>

// Created on first use, never freed.
locale_t baseCLocale();
