/*
 * Keeps the entries of a failure inside the dictionary itself, under "log": the constructor puts
 * an empty array there, addError() appends to it, and raise() throws a new exception made from the
 * dictionary.
 */
#include "qlx/remote/Report.h"

#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseString.h"
#include "qlx/remote/ReportMessage.h"

Report::Report()
{
    auto* log = new BaseArray();
    setObjectForCStringKey(log, "log");
    // The dictionary holds its own reference; this drops the one from new.
    release(log);
}

Report::~Report() = default;

BaseArray* Report::log() const
{
    return dynamic_cast<BaseArray*>(objectForCStringKey("log"));
}

void Report::addError(const char* emitter, const char* description, BaseObject* data)
{
    // If "log" no longer holds an array, the error is dropped silently.
    BaseArray* entries = log();
    if (!entries)
        return;
    auto emitterText = adoptRef(new BaseString(emitter));
    auto descriptionText = adoptRef(new BaseString(description));
    auto entry = adoptRef(
        new ReportMessage(emitterText.get(), descriptionText.get(), data, ReportMessage::kLevelError));
    entries->addObject(entry.get());
}

void Report::raise(const BaseDictionary* report)
{
    auto* exception = report ? new BaseException(report) : new BaseException();
    throw exception->setThrowLocation(__func__, __FILE__, __LINE__);
}
