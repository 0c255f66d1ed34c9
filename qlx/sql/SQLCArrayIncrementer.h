// A top-level group of a statement's type format: the input or the output
// part, over a vector of argument slots (one per top-level element). An
// input slot holds the value to bind, or the container of a top-level group;
// an output slot is empty and receives what the reading builds, or holds a
// container that the reading fills. Slots hold borrowed pointers.
#pragma once

#include <cstdint>
#include <vector>

#include "qlx/sql/SQLIncrementElement.h"

class SQLCArrayIncrementer : public SQLIncrementElement {
public:
    // Over `count` slots (not owned); the slots empty now are the output
    // entries, which `reset` empties again.
    SQLCArrayIncrementer(BaseObject** slots, uint32_t count);

    // Stores the value in an empty slot; false past the slots or on a filled one.
    [[nodiscard]] bool setValueAt(uint32_t position, BaseObject* value) override;
    // The slot's value; false past the slots.
    [[nodiscard]] bool valueAt(uint32_t position, BaseObject*& value) override;
    // Position 0 and the output entries emptied, the child groups reset.
    void reset() override;

private:
    BaseObject** slots_;
    uint32_t count_;
    std::vector<bool> outputEntries_;
};
