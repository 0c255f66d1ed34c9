#include "platform/foundation/NSObject.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <typeinfo>

#include "platform/foundation/ObjectPool.h"

NSObject::~NSObject() = default;

void* NSObject::operator new(std::size_t size)
{
    return ObjectPool::allocate(size);
}

void NSObject::operator delete(void* block, std::size_t size) noexcept
{
    ObjectPool::deallocate(block, size);
}

void NSObject::destroy() const noexcept
{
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
