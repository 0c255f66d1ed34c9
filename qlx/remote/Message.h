// Message, the dictionary of a remote method call or of its answer, with an
// accessor per key.
#pragma once

#include "qlx/core/BaseDictionary.h"

class BaseArray;

// Adds no fields of its own: the entries are the whole state, so a message is written as JSON like
// any dictionary, and a value set under one of these keys by a plain dictionary call shows up in
// the accessor.
class Message : public BaseDictionary {
public:
    Message() : BaseDictionary(1) {}

    // The getters return null when their key is not set, as result() does on a fresh call, and
    // give a plain BaseObject, so callers must check the type before casting.
    BaseObject* object() const { return objectForCStringKey("object"); }
    void setObject(BaseObject* value) { setObjectForCStringKey(value, "object"); }
    BaseObject* method() const { return objectForCStringKey("method"); }
    void setMethod(BaseObject* value) { setObjectForCStringKey(value, "method"); }
    BaseObject* id() const { return objectForCStringKey("id"); }
    void setId(BaseObject* value) { setObjectForCStringKey(value, "id"); }
    BaseObject* model() const { return objectForCStringKey("model"); }
    void setModel(BaseObject* value) { setObjectForCStringKey(value, "model"); }
    BaseObject* args() const { return objectForCStringKey("args"); }
    void setArgs(BaseObject* value) { setObjectForCStringKey(value, "args"); }
    BaseObject* result() const { return objectForCStringKey("result"); }
    void setResult(BaseObject* value) { setObjectForCStringKey(value, "result"); }
    BaseObject* source() const { return objectForCStringKey("source"); }
    void setSource(BaseObject* value) { setObjectForCStringKey(value, "source"); }
};
