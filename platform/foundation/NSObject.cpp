#include "platform/foundation/NSObject.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <typeinfo>

NSObject::~NSObject() = default;

void NSObject::retain() const noexcept
{
    if (retainCount_.load(std::memory_order_relaxed) < kImmortal)
        retainCount_.fetch_add(1, std::memory_order_relaxed);
}

void NSObject::retainNew() const noexcept
{
    if (retainCount_.load(std::memory_order_relaxed) == 0)
        retainCount_.store(1, std::memory_order_relaxed);
    else
        retain();
}

void NSObject::release() const noexcept
{
    const long count = retainCount_.load(std::memory_order_acquire);
    if (count >= kImmortal)
        return;
    // The last holder: no other thread can take the object from here on
    // (taking it needs a hold of its own), so it goes without an atomic update.
    if (count == 1 || retainCount_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void NSObject::makeImmortal() const noexcept
{
    retainCount_.store(kImmortal, std::memory_order_relaxed);
}

long NSObject::retainCount() const noexcept
{
    return retainCount_.load(std::memory_order_relaxed);
}

bool NSObject::isEqual(const NSObject* other) const
{
    return other == this;
}

std::size_t NSObject::hash() const
{
    return std::hash<const void*>{}(this);
}

std::string NSObject::description() const
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status), &std::free);
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + std::string(status == 0 && name ? name.get() : typeid(*this).name()) + ": " + address + ">";
}
