/*
 * Keeps a list of keys parallel to the group's elements: parsing adds one entry for each element,
 * and storing or fetching a value uses the element's position as the index into it. BaseNull marks
 * an element without a key. Reading a row puts the column's name in place of that mark, so a later
 * fetch at that position finds a key.
 */
#include "qlx/sql/SQLBaseDictionaryIncrementer.h"

#include <sqlcipher/sqlite3.h>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseString.h"

namespace {

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

SQLBaseDictionaryIncrementer::SQLBaseDictionaryIncrementer(SQLIncrementElement* parent, uint32_t indexInParent)
    : SQLIncrementElement(parent, indexInParent), keys_(new BaseArray())
{
}

SQLBaseDictionaryIncrementer::~SQLBaseDictionaryIncrementer()
{
    release(keys_);
}

bool SQLBaseDictionaryIncrementer::setValueAt(uint32_t position, BaseObject* value)
{
    BaseDictionary* dictionary = containerForReading<BaseDictionary>("BaseDictionary");
    if (!dictionary)
        return false;
    BaseObject* key = keys_->objectAtIndex(position);
    // A null key means a position past the parsed keys; BaseNull means an element written without
    // one.
    if (!key || key == BaseNull::null()) {
        sqlite3_stmt* statement = currentStatement();
        const char* name = statement ? sqlite3_column_name(statement, static_cast<int>(position)) : nullptr;
        if (!name)
            return false;
        auto* columnKey = new BaseString(name);
        // Later rows reuse the name; a repeated last element asks each time.
        if (key)
            keys_->replaceObjectAtIndex(position, columnKey);
        dictionary->setObjectForKey(value, columnKey);
        release(columnKey);
        return true;
    }
    dictionary->setObjectForKey(value, static_cast<BaseString*>(key));
    return true;
}

bool SQLBaseDictionaryIncrementer::valueAt(uint32_t position, BaseObject*& value)
{
    BaseDictionary* dictionary = containerForBinding<BaseDictionary>("BaseDictionary");
    BaseObject* key = keys_->objectAtIndex(position);
    if (!dictionary || !hasClassName(key, "BaseString"))
        return false;
    value = dictionary->objectForKey(static_cast<BaseString*>(key));
    return true;
}

void SQLBaseDictionaryIncrementer::parseKeySuffix(const char*& cursor)
{
    while (*cursor == ' ')
        ++cursor;
    // Each path through this method adds exactly one entry; otherwise the keys of all later
    // elements would move to the wrong position.
    if (*cursor != '/') {
        keys_->addObject(BaseNull::null());
        return;
    }
    ++cursor;
    while (*cursor == ' ')
        ++cursor;
    const char* start = cursor;
    if (*cursor)
        ++cursor;  // the key's first character, whatever it is
    // For "/_id T" the key is "_id", as the first character is taken unseen. For "/first_name" it
    // is "first", and the cursor stays on the second "_"-free boundary, the underscore itself.
    while (isLetterOrDigit(*cursor))
        ++cursor;
    // Only the end of the format leaves the cursor at the start, so a "/" with nothing behind it
    // counts as no key.
    if (cursor == start) {
        keys_->addObject(BaseNull::null());
        return;
    }
    auto* key = new BaseString(start, static_cast<int>(cursor - start));
    keys_->addObject(key);
    release(key);
}
