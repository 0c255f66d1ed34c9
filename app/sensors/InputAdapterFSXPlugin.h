#pragma once

#include "app/sensors/InputAdapterClass.h"
#include "app/sensors/InputAdapterJSONPlugin.h"

// The flight simulator plug-in ("_pelin_fsx._tcp"), with its short reply
// keys and its own time stamps ("ts"). Off by default, like every simulator.
class InputAdapterFSXPlugin : public InputAdapterJSONPlugin {
public:
    static constexpr char kServiceType[] = "_pelin_fsx._tcp";

    static const InputAdapterClass& adapterClassObject();
    static Ref<InputAdapterFSXPlugin> sharedAdapter();

    InputAdapterFSXPlugin();

protected:
    JSONPluginReply::Keys replyKeys() const override { return JSONPluginReply::Keys::fsx; }
};
