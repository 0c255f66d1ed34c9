#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// Delivers notifications synchronously, on the posting thread, to the
// observers whose name and object match, in the order they registered.
// Observers, and the objects they filter on, are identities only: the centre
// does not retain them, so an observer removes itself before it goes.
// Any thread may register, remove and post; posts may nest.
class NSNotificationCenter : public NSObject {
public:
    using Callback = std::function<void(NSNotification*)>;

    static NSNotificationCenter* defaultCenter();

    NSNotificationCenter() = default;

    // A null name observes every name, a null object every object.
    void addObserver(const void* observer, Callback callback, const NSString* name, const NSObject* object);
    // Removes every registration of `observer`.
    void removeObserver(const void* observer);
    // Removes the registrations of `observer` that match: a null name or object matches any.
    void removeObserver(const void* observer, const NSString* name, const NSObject* object);

    // A post calls the observers registered when it starts, less those removed
    // while it runs; once a removal returns, its observer gets no new call
    // (a call already running on another thread may still be finishing).
    void postNotification(NSNotification* notification);
    void postNotificationName(Ref<NSString> name, Ref<NSObject> object, Ref<NSDictionary> userInfo);

private:
    struct Registration {
        const void* observer;
        Callback callback;
        Ref<const NSString> name;
        const NSObject* object;
        std::atomic<bool> active{true};
    };

    template <class Predicate>
    void removeWhere(Predicate matches);

    std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
};
