#pragma once

#include <mutex>
#include <string>
#include <vector>

class InputAdapterClass;

// The adapter classes that exist, by name: what the source layout names is
// looked up here. The system's own classes are registered when the registry
// is made; an adapter class of another area registers itself (and a test its
// stand-ins, which it removes again). Thread-safe.
class InputAdapterRegistry {
public:
    static InputAdapterRegistry& sharedRegistry();

    // nullptr when no class of that name is registered.
    const InputAdapterClass* classNamed(const std::string& name) const;
    // A class of the same name is shadowed until this one is unregistered
    // (a test's stand-in hides the system's class only while it exists);
    // the registry does not own it.
    void registerClass(const InputAdapterClass* adapterClass);
    // The class registered before under that name, if any, stands again.
    void unregisterClass(const InputAdapterClass* adapterClass);

private:
    InputAdapterRegistry();

    mutable std::mutex mutex_;
    std::vector<const InputAdapterClass*> classes_;
};
