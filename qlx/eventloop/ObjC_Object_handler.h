// ObjC_Object_handler, the sender of a platform notification handed to the
// base library's centre: a base object that holds the platform object the
// notification came with.
#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "qlx/core/BaseObject.h"

class ObjC_Object_handler : public BaseObject {
public:
    explicit ObjC_Object_handler(NSObject* object);

    ObjC_Object_handler(const ObjC_Object_handler&) = delete;

    NSObject* object() const { return object_.get(); }
    const char* className() const override;

private:
    const Ref<NSObject> object_;
};
