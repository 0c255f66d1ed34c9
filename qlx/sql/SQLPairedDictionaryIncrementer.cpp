#include "qlx/sql/SQLPairedDictionaryIncrementer.h"

#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"

SQLPairedDictionaryIncrementer::~SQLPairedDictionaryIncrementer()
{
    release(keys_);
    release(pendingKey_);
}

void SQLPairedDictionaryIncrementer::setPendingKey(BaseString* key)
{
    setRetained(pendingKey_, key);
}

bool SQLPairedDictionaryIncrementer::setValueAt(uint32_t, BaseObject* value)
{
    BaseDictionary* dictionary = containerForReading<BaseDictionary>("BaseDictionary");
    if (!dictionary)
        return false;
    if (!pendingKey_) {
        if (!hasClassName(value, "BaseString"))
            return false;
        setPendingKey(static_cast<BaseString*>(value));
        return true;
    }
    dictionary->setObjectForKey(value, pendingKey_);
    setPendingKey(nullptr);
    return true;
}

bool SQLPairedDictionaryIncrementer::valueAt(uint32_t, BaseObject*& value)
{
    BaseDictionary* dictionary = containerForBinding<BaseDictionary>("BaseDictionary");
    if (!dictionary)
        return false;
    if (pendingKey_) {
        value = dictionary->objectForKey(pendingKey_);
        setPendingKey(nullptr);
        return true;
    }
    // A snapshot of the keys rather than a walk that would hold the
    // dictionary's lock between statements.
    if (!keys_)
        keys_ = retain(dictionary->allKeys());
    if (nextKey_ >= keys_->count())
        return false;
    auto* key = static_cast<BaseString*>(keys_->objectAtIndex(nextKey_++));
    setPendingKey(key);
    value = key;
    return true;
}

void SQLPairedDictionaryIncrementer::dropKeys()
{
    release(keys_);
    keys_ = nullptr;
    nextKey_ = 0;
}

void SQLPairedDictionaryIncrementer::nextRow()
{
    SQLIncrementElement::nextRow();
    dropKeys();
}

void SQLPairedDictionaryIncrementer::reset()
{
    SQLIncrementElement::reset();
    dropKeys();
    setPendingKey(nullptr);
}
