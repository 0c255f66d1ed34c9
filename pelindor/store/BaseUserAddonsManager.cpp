/*
 * Fills the inherited entries from catalogue products or from the records on the device;
 * setCatalogProducts and reload then both regroup them.
 */
#include "pelindor/store/BaseUserAddonsManager.h"

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseEventLoop.h"

const char* BaseUserAddonsManager::className() const { return "BaseUserAddonsManager"; }

void BaseUserAddonsManager::setCatalogProducts(BaseArray* products)
{
    entries_->removeAllObjects();
    for (uint32_t i = 0; products && i < products->count(); ++i) {
        // A product that is not a dictionary, or has no string under "key", is left out. A null
        // list just empties the groups.
        auto* product = dynamic_cast<BaseDictionary*>(products->objectAtIndex(i));
        if (auto* key = dynamic_cast<BaseString*>(product ? product->objectForCStringKey("key") : nullptr))
            entries_->setObjectForKey(product, key);
    }
    rebuildGroups();
}

void BaseUserAddonsManager::reload()
{
    BaseUserInstalledAddonManager::loadAddons();
    rebuildGroups();
}

void BaseUserAddonsManager::loadAddons() { BaseUserInstalledAddonManager::loadAddons(); }

// Unlike the base, this takes records without installed data too.
bool BaseUserAddonsManager::acceptsAddon(BaseInstalledAddon*) { return true; }

void BaseUserAddonsManager::didFinishLoading()
{
    BaseEventLoop::mainLoop()->postMessage(BaseString::stringWithCString(kDidFinishLoadingAllNotification), nullptr,
                                           this, 0);
}
