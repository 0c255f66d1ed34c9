// The "( ... )" group of a statement's type format: its container is a
// BaseDictionary taken as alternating key and value, "(TA*)" binding or
// reading key, value, key, value, ... in the dictionary's own order.
#pragma once

#include "qlx/sql/SQLIncrementElement.h"

class BaseDictionary;
class BaseString;

class SQLPairedDictionaryIncrementer : public SQLIncrementElement {
public:
    using SQLIncrementElement::SQLIncrementElement;
    ~SQLPairedDictionaryIncrementer() override;

    // Without a pending key the value must be a BaseString and becomes it;
    // with one, the value is stored under it. The dictionary is created in
    // the parent when there is none.
    [[nodiscard]] bool setValueAt(uint32_t position, BaseObject* value) override;
    // With a pending key, its value; otherwise the next key, which becomes
    // pending. False when the entries are used up.
    [[nodiscard]] bool valueAt(uint32_t position, BaseObject*& value) override;
    void nextRow() override;
    void reset() override;

private:
    void setPendingKey(BaseString* key);
    // Forgets the snapshot of the container's keys, with the container.
    void dropKeys();

    // The container's keys in its order and the next one to give, taken on
    // first use; owned.
    BaseArray* keys_ = nullptr;
    uint32_t nextKey_ = 0;
    BaseString* pendingKey_ = nullptr;      // retained
};
