/*
 * Stores and fetches a group's items by their position in a BaseArray. The base class supplies the
 * container, and both calls answer false when it has none.
 */
#include "qlx/sql/SQLBaseArrayIncrementer.h"

#include "qlx/core/BaseArray.h"

bool SQLBaseArrayIncrementer::setValueAt(uint32_t position, BaseObject* value)
{
    BaseArray* array = containerForReading<BaseArray>("BaseArray");
    if (!array)
        return false;
    array->insertObjectAtIndex(value, position);
    return true;
}

bool SQLBaseArrayIncrementer::valueAt(uint32_t position, BaseObject*& value)
{
    BaseArray* array = containerForBinding<BaseArray>("BaseArray");
    if (!array)
        return false;
    value = array->objectAtIndex(position);
    return true;
}
