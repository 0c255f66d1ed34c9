#include "pelindor/store/BaseAddonsManager.h"

#include <chrono>
#include <string_view>
#include <thread>

#include "pelindor/services/AccountCredentials.h"
#include "pelindor/services/OnlineServicesDiscovery.h"
#include "pelindor/store/AddonServices.h"
#include "pelindor/store/BaseStoreCatalog.h"
#include "qlx/client/BaseCurlDownloadQueue.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseException.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// The application's online-services client, as the manager sees it.
class DiscoveryServices : public AddonServices {
public:
    int discoveryState() override { return OnlineServicesDiscovery::sharedInstance()->discoveryState(); }
    bool isLoggedIn() override { return OnlineServicesDiscovery::sharedInstance()->isLoggedIn(); }
    BaseInstance* getService(BaseString* name) override
    {
        return OnlineServicesDiscovery::sharedInstance()->getService(name);
    }
    bool logout() override { return OnlineServicesDiscovery::sharedInstance()->logout(); }
};

BaseString* localized(const char* key)
{
    auto* value = dynamic_cast<BaseString*>(localizedCString(key));
    return value ? value : BaseString::stringWithCString(key);
}

BaseString* stringMember(BaseDictionary* dictionary, const char* name)
{
    return dynamic_cast<BaseString*>(dictionary ? dictionary->objectForCStringKey(name) : nullptr);
}

} // namespace

BaseAddonsManager* BaseAddonsManager::sharedInstance()
{
    // Never destroyed: screens reach it from dispatch threads until the end.
    static BaseAddonsManager* const shared = new BaseAddonsManager();
    return shared;
}

BaseAddonsManager::BaseAddonsManager()
    : nap_([](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); })
{
}

const char* BaseAddonsManager::className() const { return "BaseAddonsManager"; }

void BaseAddonsManager::setServices(AddonServices* services) { services_ = services; }

void BaseAddonsManager::setNap(std::function<void(double)> nap) { nap_ = std::move(nap); }

AddonServices* BaseAddonsManager::services()
{
    static AddonServices* const discovery = new DiscoveryServices();
    return services_ ? services_ : discovery;
}

BaseInstance* BaseAddonsManager::addonsService(BaseString** error)
{
    AddonServices* client = services();
    try {
        for (int naps = 0; naps < 30 && client->discoveryState() == 1; ++naps)
            nap_(1.0);
        if (!client->isLoggedIn()) {
            if (error)
                *error = localized("addon_error_not_connected");
            return nullptr;
        }
        if (BaseInstance* service = client->getService(BaseString::stringWithCString("addons")))
            return service;
        if (error)
            *error = localized("addon_error_service_not_found");
    } catch (BaseException* exception) {
        if (error)
            *error = exception->toString(BaseFormatQuotedPropertyList);
        release(exception);
    }
    return nullptr;
}

void BaseAddonsManager::enqueueResourceDownload(BaseDictionary* resource, BaseString* namePrefix, bool deferSaving,
                                                BaseString* addonKey)
{
    BaseAutoreleasePool pool;
    BaseString* url = stringMember(resource, "path");
    BaseString* hash = stringMember(resource, "hash");
    BaseString* key = stringMember(resource, "key");
    // The catalogue gives the timestamp as a number; the information keeps texts.
    BaseObject* stamp = resource ? resource->objectForCStringKey("timestamp") : nullptr;
    BaseString* timestamp = dynamic_cast<BaseString*>(stamp);
    if (!timestamp && stamp)
        timestamp = stamp->toString(BaseFormatDebug);
    if (!url || !hash)
        return;
    BaseString* extension = url->pathExtension();
    // The key and the extension name a file of the temporary folder.
    if (!BaseStoreCatalog::isSafeFileComponent(key) || !BaseStoreCatalog::isSafeFileComponent(extension))
        return;
    BaseString* local = BaseString::stringWithFormat("%S/%S.%S", StoragePaths::tempPath(), key, extension);
    auto* information = new (0) BaseDictionary();
    if (BaseString* escaped = stringMember(resource, "name")) {
        BaseString* name = escaped->stringByRemovingPercentEscapes();
        if (namePrefix && name->view().find(namePrefix->view()) == std::string_view::npos)
            name = BaseString::stringWithFormat("%S %S", namePrefix, name);
        information->setObjectForCStringKey(key, "key");
        information->setObjectForCStringKey(name, "name");
        information->setObjectForCStringKey(hash, "hash");
        if (timestamp)
            information->setObjectForCStringKey(timestamp, "timestamp");
        if (addonKey)
            information->setObjectForCStringKey(addonKey, kAddonKey);
    }
    BaseCurlDownloadQueue::sharedQueue()->enqueue(url, local, hash, information, deferSaving);
}

bool BaseAddonsManager::logout()
{
    try {
        BaseAutoreleasePool pool;
        BaseUserDefaults* store = BaseUserDefaults::standardUserDefaults(0);
        (void)AccountCredentials::save(store, BaseString::stringWithCString(""), nullptr);
        store->synchronize();
        return services()->logout();
    } catch (BaseException* exception) {
        release(exception);
        return false;
    }
}
