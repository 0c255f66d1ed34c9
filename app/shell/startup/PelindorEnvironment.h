// PelindorEnvironment: the first object of the process. Created once, on the
// main thread before the application loop, it brings up the base library's
// services and the application-wide singletons in their fixed order and lays
// out the storage folders. It lives until the process ends.
//
// The desktop-synchronisation server listens only while the user has turned
// desktop sync on (setting "enableDesktopSync"), or, when the options ask for
// it, on the loopback address only; clients log in with the device's random
// pairing secret (see SyncServer).
#pragma once

#include <string>

#include "qlx/core/BaseObject.h"

class SyncServer;

class PelindorEnvironment : public BaseObject {
public:
    static constexpr const char* kEnableDesktopSyncKey = "enableDesktopSync";
    static constexpr const char* kApplicationId = "ch.quorvik.pld";

    // Set before the first sharedEnvironment call (by `main`, from its options).
    struct Options {
        // Serve desktop sync on 127.0.0.1 from the start, whatever the setting.
        bool syncOnLoopback = false;
    };
    static void setOptions(const Options& options);

    // The environment; the first call creates it (start 1 also starts the
    // online-services client). Later arguments are ignored.
    static PelindorEnvironment* sharedEnvironment(int start);
    static PelindorEnvironment* createInstance(PelindorEnvironment** slot, int start);
    // Whether the environment started the online-services client (start 1).
    static bool onlineServicesStarted();
    // Sets every storage path from the device home and the bundle's resources.
    static void setupStorageLayout();
    // Records of installed add-ons live in the installed-resources folder of that layout.
    static void setupInstalledAddonRecords();

    // Starts or stops the synchronisation server as the setting and the
    // options say; called at construction and on every settings change.
    void updateDesktopSync();
    // The running server, null while desktop sync is off.
    SyncServer* syncServer() const noexcept { return syncServer_; }

    const char* className() const override;

private:
    explicit PelindorEnvironment(int start);
    ~PelindorEnvironment() override = default;

    SyncServer* syncServer_ = nullptr;
};
