// The "[ ... ]" group of a statement's type format: its container is a
// BaseArray whose items are the group's elements in order.
#pragma once

#include "qlx/sql/SQLIncrementElement.h"

class SQLBaseArrayIncrementer : public SQLIncrementElement {
public:
    using SQLIncrementElement::SQLIncrementElement;

    // Inserts the value at the position (appends when it is the count),
    // creating the array in the parent when there is none.
    [[nodiscard]] bool setValueAt(uint32_t position, BaseObject* value) override;
    // The item at the position, no value past the end.
    [[nodiscard]] bool valueAt(uint32_t position, BaseObject*& value) override;
};
