/*
 * Serves a top-level group straight from the caller's argument slots. It notes at construction
 * which slots are empty, because a filled output slot looks like an input later; a reset empties
 * just those.
 */
#include "qlx/sql/SQLCArrayIncrementer.h"

SQLCArrayIncrementer::SQLCArrayIncrementer(BaseObject** slots, uint32_t count)
    : SQLIncrementElement(nullptr, 0), slots_(slots), count_(count), outputEntries_(count)
{
    for (uint32_t i = 0; i < count; ++i)
        outputEntries_[i] = slots[i] == nullptr;
}

bool SQLCArrayIncrementer::setValueAt(uint32_t position, BaseObject* value)
{
    // A second value for the same output slot is refused until a reset.
    if (position >= count_ || slots_[position])
        return false;
    slots_[position] = value;
    return true;
}

bool SQLCArrayIncrementer::valueAt(uint32_t position, BaseObject*& value)
{
    if (position >= count_)
        return false;
    value = slots_[position];
    return true;
}

void SQLCArrayIncrementer::reset()
{
    SQLIncrementElement::reset();
    for (uint32_t i = 0; i < count_; ++i) {
        if (outputEntries_[i])
            slots_[i] = nullptr;
    }
}
