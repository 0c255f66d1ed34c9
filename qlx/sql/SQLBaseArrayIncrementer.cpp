#include "qlx/sql/SQLBaseArrayIncrementer.h"

#include "qlx/core/BaseArray.h"

namespace {

BaseObject* newArray()
{
    return new (1) BaseArray();
}

}  // namespace

BaseArray* SQLBaseArrayIncrementer::containerForBinding()
{
    if (!container_)
        container_ = static_cast<BaseArray*>(containerInParent("BaseArray", nullptr));
    return container_;
}

BaseArray* SQLBaseArrayIncrementer::containerForReading()
{
    if (!container_)
        container_ = static_cast<BaseArray*>(containerInParent("BaseArray", newArray));
    return container_;
}

bool SQLBaseArrayIncrementer::setValueAt(uint32_t position, BaseObject* value)
{
    BaseArray* array = containerForReading();
    if (!array)
        return false;
    array->insertObjectAtIndex(value, position);
    return true;
}

bool SQLBaseArrayIncrementer::valueAt(uint32_t position, BaseObject*& value)
{
    BaseArray* array = containerForBinding();
    if (!array)
        return false;
    value = array->objectAtIndex(position);
    return true;
}

void SQLBaseArrayIncrementer::nextRow()
{
    SQLIncrementElement::nextRow();
    container_ = nullptr;
}

void SQLBaseArrayIncrementer::reset()
{
    SQLIncrementElement::reset();
    container_ = nullptr;
}
