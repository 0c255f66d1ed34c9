// Report, the collected entries of a failure: a dictionary whose "log" is an
// array of ReportMessage entries. It is thrown as a BaseException built from
// it (a pointer; the catcher releases it).
#pragma once

#include "qlx/core/BaseException.h"

class BaseArray;
class BaseString;

class Report : public BaseException {
public:
    Report();
    ~Report() override;

    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // The "log" array.
    BaseArray* log() const;

    // Appends an entry of level 3 ("error").
    void addError(const char* emitter, const char* description, BaseObject* data);

    // Throws a new BaseException holding the report's entries.
    [[noreturn]] static void raise(const BaseDictionary* report);
};
