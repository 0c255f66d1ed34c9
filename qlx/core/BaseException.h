// BaseException, the error object thrown by the online-services code: a
// dictionary of report entries (its className is "BaseDictionary"). It is
// thrown as a pointer to a heap object; the code that catches it releases it.
#pragma once

#include "qlx/core/BaseDictionary.h"

class BaseException : public BaseDictionary {
public:
    BaseException();
    // Holding a copy of the report's entries.
    explicit BaseException(const BaseDictionary* report);
    ~BaseException() override;

    // Called just before a throw; returns the exception.
    BaseException* setThrowLocation(const char* function, const char* path, int line);
    // Called on a caught exception; returns the exception.
    BaseException* handleCaught();
};
