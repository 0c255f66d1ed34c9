#pragma once

#include "qlx/core/BaseObject.h"

class BaseDictionary;
class BaseString;

// The ATC flight plan document. For now its field checks only.
class AtcFlightPlan : public BaseObject {
public:
    // False when either is missing; else whether the grammar accepts the whole value.
    static bool matchesGrammar(const BaseString* value, BaseString* pattern);
    // A field record: "value" with its "grammar", or a choice ("selectedValue",
    // "selectedValues"). The unset number -9999999 counts as empty text.
    static bool validateField(const BaseDictionary* record, bool emptyAllowed);

    const char* className() const override;
};
