#include "app/sensors/InputAdapterFSXPlugin.h"

namespace {

class FSXPluginClass : public InputAdapterClass {
public:
    std::string name() const override { return "InputAdapterFSXPlugin"; }
    std::string make() const override { return "MS"; }
    std::string model() const override { return "Flight Simulator X"; }
    std::string description() const override { return "Location/attitude from the simulator"; }
    std::string shortID() const override { return "fsx"; }
    bool defaultOn() const override { return false; }
    bool isSimulator() const override { return true; }
    Ref<InputAdapterAbstract> sharedAdapter() const override { return InputAdapterFSXPlugin::sharedAdapter(); }
};

}  // namespace

const InputAdapterClass& InputAdapterFSXPlugin::adapterClassObject()
{
    // Never destroyed: the sensors thread may ask it until the process ends.
    static const FSXPluginClass* const adapterClass = new FSXPluginClass();
    return *adapterClass;
}

Ref<InputAdapterFSXPlugin> InputAdapterFSXPlugin::sharedAdapter()
{
    static InputAdapterFSXPlugin* const shared = [] {
        auto* adapter = new InputAdapterFSXPlugin();
        adapter->retain();
        return adapter;
    }();
    return shared;
}

InputAdapterFSXPlugin::InputAdapterFSXPlugin() : InputAdapterJSONPlugin(adapterClassObject(), kServiceType) {}
