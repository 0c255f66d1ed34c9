/*
 * Turns a call dictionary into a Message, posts it to the service URL through the environment and
 * returns the "result" of the reply. BaseInstance::callMethod reaches it through handleRequest. A
 * reply that is not a dictionary, or whose report has a severe enough entry, ends in an exception
 * instead.
 */
#include "qlx/remote/BaseRMI.h"


#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/Message.h"
#include "qlx/remote/Report.h"

// Takes its own references, so the handler does not depend on the instance that created it. The
// environment must not be null by the time a call is made.
BaseRMI::BaseRMI(BaseString* serviceURL, BaseEnvironment* environment)
    : serviceURL_(retain(serviceURL)), environment_(retain(environment))
{
}

BaseRMI::~BaseRMI()
{
    release(serviceURL_);
    release(environment_);
}

BaseRMI* BaseRMI::copy(int) const
{
    return new BaseRMI(serviceURL_, environment_);
}

BaseObject* BaseRMI::handleRequest(BaseString* name, BaseObject* object, BaseObject* info)
{
    return callMethod(name, dynamic_cast<BaseDictionary*>(object), info);
}

// Level 2 raises and level 3 does not. Entries without a numeric level are passed over, and a
// report without a "log" array does not raise.
bool BaseRMI::reportRaises(BaseObject* report)
{
    auto* log = dynamic_cast<BaseArray*>(
        BaseDictionary::objectForCStringKey(dynamic_cast<BaseDictionary*>(report), "log"));
    if (!log)
        return false;
    for (BaseObject* entry : BaseArray::Iterator(log)) {
        auto* level = dynamic_cast<BaseNumber*>(
            BaseDictionary::objectForCStringKey(dynamic_cast<BaseDictionary*>(entry), "level"));
        if (level && level->doubleValue() < 3)
            return true;
    }
    return false;
}

BaseObject* BaseRMI::callMethod(BaseString* name, BaseDictionary* call, BaseObject*)
{
    // The method's name only: its arguments can hold passwords.
    BaseString* nameText = name ? name->toString(BaseFormatJSON | BaseFormatCompact) : BaseString::fromLiteral("null");
    Diagnostics::reportFormat(Diagnostics::Level::info, "qlx.remote", "METHOD CALL:%s", nameText->cString());
    auto message = adoptRef(new Message());
    message->setObject(BaseString::fromLiteral("#"));
    message->setMethod(name);
    if (auto* model = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(call, "model")))
        message->setModel(model);
    if (auto* id = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(call, "id")))
        message->setId(id);
    BaseObject* arguments = BaseDictionary::objectForCStringKey(call, "arguments");
    message->setArgs(arguments ? arguments : new (0) BaseArray());
    auto* data = dynamic_cast<BaseDictionary*>(environment_->postMessage(message.get(), serviceURL_));
    if (!data)
        Report::raise(nullptr);
    // The report is also stored in the caller's dictionary, even when it does not raise and the
    // result is still returned.
    if (BaseObject* report = data->objectForCStringKey("report")) {
        if (call)
            call->setObjectForCStringKey(report, "report");
        if (reportRaises(report)) {
            // Thrown without the call's arguments, which can hold passwords.
            auto shown = adoptRef(call ? call->copy(1) : new BaseDictionary());
            // Removed from a copy, so the caller's dictionary keeps its arguments.
            shown->removeObjectForCStringKey("arguments");
            // The copy already holds the report; this line matters when call is null and shown
            // starts out empty.
            shown->setObjectForCStringKey(report, "report");
            Report::raise(shown.get());
        }
    }
    // Null when the reply has no "result", which BaseInstance::callMethod reports as an error.
    return data->objectForCStringKey("result");
}
