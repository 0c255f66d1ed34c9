// Stand-in sources for the sensors tests (header only, not part of the
// library): an adapter whose pending values the test sets, and its class,
// registered under a chosen name for as long as it lives.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "app/sensors/InputAdapterAbstract.h"
#include "app/sensors/InputAdapterClass.h"
#include "app/sensors/InputAdapterRegistry.h"
#include "app/sensors/SensorsManager.h"

class FakeAdapter : public InputAdapterAbstract {
public:
    explicit FakeAdapter(const InputAdapterClass& adapterClass) : InputAdapterAbstract(adapterClass) {}

    // Values to hand over at the next walk; marks the adapter dirty.
    void deliver(std::function<void(SensorsState&)> values)
    {
        {
            std::lock_guard guard(lock);
            pending_ = std::move(values);
        }
        setDirty(true);
    }
    bool updateManager(SensorsManager* manager) override
    {
        std::function<void(SensorsState&)> values;
        {
            std::lock_guard guard(lock);
            if (!dirty())
                return false;
            values = pending_;
            ++updates_;
        }
        if (values)
            manager->updateState(values);
        setDirty(false);
        return true;
    }
    bool hasLocation() const override { return hasLocation_; }

    // Connected and delivering the given kinds of data.
    void connect(bool location, bool attitude = false, bool pressure = false)
    {
        setLocationValid(location);
        setAttitudeValid(attitude);
        setPressureValid(pressure);
        setStatus(kStatusConnected);
    }
    void setHasLocation(bool has) { hasLocation_ = has; }
    int updates() const
    {
        std::lock_guard guard(const_cast<std::mutex&>(lock));
        return updates_;
    }

private:
    std::function<void(SensorsState&)> pending_;
    int updates_ = 0;
    bool hasLocation_ = true;
};

struct FakeAdapterTraits {
    bool defaultOn = true;
    bool standard = true;
    bool compatible = true;
    bool simulator = false;
    std::string make = "Unknown", model = "Unknown";
};

class FakeAdapterClass : public InputAdapterClass {
public:
    explicit FakeAdapterClass(std::string name, FakeAdapterTraits traits = {})
        : name_(std::move(name)), traits_(traits), compatible_(traits.compatible), adapter_(makeRef<FakeAdapter>(*this))
    {
        InputAdapterRegistry::sharedRegistry().registerClass(this);
    }
    ~FakeAdapterClass() override
    {
        InputAdapterRegistry::sharedRegistry().unregisterClass(this);
        adapter_->stopAdapter();
    }
    FakeAdapterClass(const FakeAdapterClass&) = delete;
    FakeAdapterClass& operator=(const FakeAdapterClass&) = delete;

    std::string name() const override { return name_; }
    std::string shortID() const override { return name_; }
    std::string make() const override { return traits_.make; }
    std::string model() const override { return traits_.model; }
    bool defaultOn() const override { return traits_.defaultOn; }
    bool isStandard() const override { return traits_.standard; }
    bool deviceCompatible() const override { return compatible_; }
    bool isSimulator() const override { return traits_.simulator; }
    Ref<InputAdapterAbstract> sharedAdapter() const override { return adapter_; }

    FakeAdapter* adapter() const { return adapter_.get(); }
    // Any thread: the sensors thread asks as it walks.
    void setCompatible(bool compatible) { compatible_ = compatible; }

private:
    const std::string name_;
    const FakeAdapterTraits traits_;
    std::atomic<bool> compatible_;
    Ref<FakeAdapter> adapter_;
};
