#include "qlx/core/BaseException.h"

BaseException::BaseException() : BaseDictionary() {}

BaseException::BaseException(const BaseDictionary* report) : BaseDictionary()
{
    addEntriesFromDictionary(report);
}

BaseException::~BaseException() = default;

// Hooks for diagnostics around a throw and a catch; they record nothing.
BaseException* BaseException::setThrowLocation(const char*, const char*, int)
{
    return this;
}

BaseException* BaseException::handleCaught()
{
    return this;
}
