// BaseUserAddonsManager, the store's product lists: the same grouping over
// catalogue products instead of installed add-ons.
#pragma once

#include "pelindor/store/BaseUserInstalledAddonManager.h"

class BaseArray;

class BaseUserAddonsManager : public BaseUserInstalledAddonManager {
public:
    static constexpr const char* kDidFinishLoadingAllNotification = "BaseAddonManagerDidFinishLoadingAll";

    const char* className() const override;

    // Empties the entries, stores every product under its "key", regroups.
    void setCatalogProducts(BaseArray* products);
    // The base's loadAddons, then regrouping, without the lock.
    void reload() override;
    void loadAddons() override;
    bool acceptsAddon(BaseInstalledAddon* record) override;
    void didFinishLoading() override;
};
