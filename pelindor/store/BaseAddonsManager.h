// BaseAddonsManager, the store's side of the online add-on service and of
// the download queue: it reaches the "addons" service, queues the download of
// one catalogue resource, and logs the user out.
#pragma once

#include <functional>

#include "qlx/core/BaseObject.h"

class AddonServices;
class BaseDictionary;
class BaseInstance;
class BaseString;

class BaseAddonsManager : public BaseObject {
public:
    // The download information's entry naming the add-on that queued the
    // resource, read back by the installer (other readers ignore it).
    static constexpr const char* kAddonKey = "addon";

    static BaseAddonsManager* sharedInstance();

    const char* className() const override;

    // The "addons" service, or null with the error text (pool-owned) set:
    // waits up to 30 one-second naps while a login runs.
    BaseInstance* addonsService(BaseString** error);
    // Queues the resource's file into the temporary folder as
    // "<key>.<extension of its path>"; nothing without "path" or "hash", or
    // when the key or the extension could name another file than one plain
    // name of the temporary folder. `addonKey` (may be null) is kept in the
    // information for the installer.
    void enqueueResourceDownload(BaseDictionary* resource, BaseString* namePrefix, bool deferSaving,
                                 BaseString* addonKey);
    // Clears the stored credentials, then logs the services out.
    bool logout();

    // The services the manager speaks to (not owned); null: the online
    // services client of the application.
    void setServices(AddonServices* services);
    // How the login wait naps; by default the calling thread sleeps.
    void setNap(std::function<void(double seconds)> nap);

private:
    BaseAddonsManager();
    AddonServices* services();

    AddonServices* services_ = nullptr;
    std::function<void(double)> nap_;
};
