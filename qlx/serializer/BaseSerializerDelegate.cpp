/*
 * Supplies the do-nothing answers of the optional callbacks, so that a delegate has to implement
 * just the progress report.
 */
#include "qlx/serializer/BaseSerializerDelegate.h"

#include "qlx/core/BaseString.h"

BaseSerializerDelegate::~BaseSerializerDelegate() = default;

void BaseSerializerDelegate::serializerDidReadObject(BaseObject*) {}

BaseString* BaseSerializerDelegate::folderForIncomingFile(BaseDictionary*)
{
    return new (0) BaseString();
}

void BaseSerializerDelegate::serializerDidStopReading() {}
