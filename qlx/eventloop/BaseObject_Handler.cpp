/*
 * Leaves retain and release of the held sender to BaseObject's static helpers, destructor
 * included.
 */
#include "qlx/eventloop/BaseObject_Handler.h"

#include "qlx/core/BaseObject.h"

BaseObject_Handler::~BaseObject_Handler()
{
    BaseObject::release(objectPtr_);
}

void BaseObject_Handler::setBaseObject(BaseObject* object)
{
    BaseObject::setRetained(objectPtr_, object);
}
