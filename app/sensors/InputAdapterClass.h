#pragma once

#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/Ref.h"

class InputAdapterAbstract;

// The class side of an input adapter: its identity and the answers the
// sensors manager asks of a class before it has an adapter (whether it
// stands on by default, whether the device can run it, its shared
// instance). Each adapter class has one of these, registered under its name
// with InputAdapterRegistry.
class InputAdapterClass {
public:
    virtual ~InputAdapterClass() = default;

    // The name stored in the source layout ("InputAdapterSystemGPS").
    virtual std::string name() const = 0;
    virtual std::string make() const { return "Unknown"; }
    virtual std::string model() const { return "Unknown"; }
    virtual std::string description() const { return "Abstract device"; }
    virtual std::string shortID() const { return "n/a"; }
    virtual bool defaultOn() const { return true; }
    virtual bool isStandard() const { return true; }
    virtual bool deviceCompatible() const { return true; }
    // A source fed by a flight simulator on another machine: never on by
    // default, so a host announcing a simulator does not silently replace
    // the device's own position.
    virtual bool isSimulator() const { return false; }
    // The class's one adapter, created on first use; nil for a class that has none.
    virtual Ref<InputAdapterAbstract> sharedAdapter() const;

    // The source entry {"class": name, "on": defaultOn, "standard": isStandard}.
    Ref<NSDictionary> getDefaults() const;
    // The same with "on" given.
    Ref<NSDictionary> entryWithOn(bool on) const;
};
