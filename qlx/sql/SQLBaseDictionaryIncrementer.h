// The "{ ... }" group of a statement's type format: its container is a
// BaseDictionary, and each element has a key, written "/name" behind its
// letter ("{I/id T/name}"). Reading an element without a key stores its value
// under the name of its column, which then stays the element's key.
#pragma once

#include "qlx/sql/SQLIncrementElement.h"

class BaseDictionary;

class SQLBaseDictionaryIncrementer : public SQLIncrementElement {
public:
    SQLBaseDictionaryIncrementer(SQLIncrementElement* parent, uint32_t indexInParent);
    ~SQLBaseDictionaryIncrementer() override;

    // Stores the value under the position's key (for an element without a
    // key, the name of the current statement's column at the position),
    // creating the dictionary in the parent when there is none.
    [[nodiscard]] bool setValueAt(uint32_t position, BaseObject* value) override;
    // The dictionary's value under the position's key (no value when absent);
    // false for an element without a key.
    [[nodiscard]] bool valueAt(uint32_t position, BaseObject*& value) override;
    // Skips spaces; "/" then spaces and the key: its first character,
    // whatever it is, and the letters and digits behind it. Anything else
    // records no key.
    void parseKeySuffix(const char*& cursor) override;

private:
    // One entry per child: its BaseString key, or BaseNull without one.
    BaseArray* keys_;
};
