#include "platform/foundation/NSNotificationCenter.h"

NSNotificationCenter* NSNotificationCenter::defaultCenter()
{
    // Never released: observers may be removed until the process ends.
    static NSNotificationCenter* const center = [] {
        auto* defaultCenter = new NSNotificationCenter;
        defaultCenter->retain();
        return defaultCenter;
    }();
    return center;
}

void NSNotificationCenter::addObserver(const void* observer, Callback callback, const NSString* name,
                                       const NSObject* object)
{
    if (!observer || !callback)
        return;
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->callback = std::move(callback);
    registration->name = name;
    registration->object = object;
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(registration));
}

void NSNotificationCenter::removeObserver(const void* observer)
{
    removeWhere([&](const Registration& registration) { return registration.observer == observer; });
}

void NSNotificationCenter::removeObserver(const void* observer, const NSString* name, const NSObject* object)
{
    removeWhere([&](const Registration& registration) {
        return registration.observer == observer && (!name || (registration.name && registration.name->isEqual(name))) &&
               (!object || registration.object == object);
    });
}

template <class Predicate>
void NSNotificationCenter::removeWhere(Predicate matches)
{
    std::vector<std::shared_ptr<Registration>> removed;  // callbacks let go outside the lock
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& registration) {
        if (!matches(*registration))
            return false;
        registration->active = false;
        removed.push_back(registration);
        return true;
    });
}

void NSNotificationCenter::postNotification(NSNotification* notification)
{
    if (!notification)
        return;
    std::vector<std::shared_ptr<Registration>> receivers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& registration : registrations_) {
            bool nameMatches = !registration->name ||
                               (notification->name() && registration->name->isEqual(notification->name()));
            bool objectMatches = !registration->object || registration->object == notification->object();
            if (nameMatches && objectMatches)
                receivers.push_back(registration);
        }
    }
    for (const auto& registration : receivers)
        if (registration->active)
            registration->callback(notification);
}

void NSNotificationCenter::postNotificationName(Ref<NSString> name, Ref<NSObject> object, Ref<NSDictionary> userInfo)
{
    postNotification(NSNotification::notificationWithName(std::move(name), std::move(object), std::move(userInfo)).get());
}
