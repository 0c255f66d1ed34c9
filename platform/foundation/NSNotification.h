#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

class NSNotification : public NSObject {
public:
    static Ref<NSNotification> notificationWithName(Ref<NSString> name, Ref<NSObject> object,
                                                    Ref<NSDictionary> userInfo);

    NSString* name() const noexcept { return name_.get(); }
    NSObject* object() const noexcept { return object_.get(); }
    NSDictionary* userInfo() const noexcept { return userInfo_.get(); }

private:
    NSNotification(Ref<NSString> name, Ref<NSObject> object, Ref<NSDictionary> userInfo);

    const Ref<NSString> name_;
    const Ref<NSObject> object_;
    const Ref<NSDictionary> userInfo_;
};
