#include "qlx/client/BaseConnectivityManager.h"

#include <mutex>

#include "platform/diagnostics/Diagnostics.h"
#include "qlx/client/BaseConnectivityManagerCocoa.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/eventloop/BaseEventLoop.h"

BaseString kConnectivityStateChangedNotification("base_connectivity_state_changed"_lit);
BaseString kEnable3GDownloadKey("enable3GDownload"_lit);

namespace {

std::atomic<BaseConnectivityManager*> sharedInstance {nullptr};

// The platform side comes up at program load, on the main thread, wherever
// the manager is part of the program: made here rather than in its own
// file, which nothing else refers to and a static link would leave out.
// Never destroyed, like the singletons.
[[maybe_unused]] BaseConnectivityManagerCocoa* const platformSide = new BaseConnectivityManagerCocoa();

const char* isOrNot(bool value)
{
    return value ? "is" : "is NOT";
}

}  // namespace

BaseConnectivityManager* BaseConnectivityManager::sharedManager()
{
    return createSingleton(sharedInstance, [] { return new BaseConnectivityManager(); });
}

BaseConnectivityManager::BaseConnectivityManager()
{
    BaseAutoreleasePool pool;
    BaseUserDefaults* defaults = BaseUserDefaults::standardUserDefaults(1);
    mobileDownloadsAllowed_.store(defaults->boolForKey(&kEnable3GDownloadKey));
    defaults->addObserver(this, &kEnable3GDownloadKey);
}

const char* BaseConnectivityManager::className() const
{
    return "BaseConnectivityManager";
}

bool BaseConnectivityManager::isDownloadAllowed() const
{
    return internet_.load() && (broadband_.load() || mobileDownloadsAllowed_.load());
}

void BaseConnectivityManager::setState(bool internet, bool broadband, bool mobileDownloadsAllowed)
{
    {
        static std::mutex stateLock;
        std::lock_guard<std::mutex> guard(stateLock);
        if (internet_.load() == internet && broadband_.load() == broadband &&
            mobileDownloadsAllowed_.load() == mobileDownloadsAllowed)
            return;
        internet_.store(internet);
        broadband_.store(broadband);
        mobileDownloadsAllowed_.store(mobileDownloadsAllowed);
    }
    // One report, so that the three lines stay together.
    Diagnostics::reportFormat(Diagnostics::Level::info, "qlx.client",
                              "***\nInternet %s available\nBroadband %s available\nDownload on GSM %s allowed\n***",
                              isOrNot(internet), isOrNot(broadband), isOrNot(mobileDownloadsAllowed));
    BaseEventLoop::mainLoop()->postMessage(&kConnectivityStateChangedNotification, nullptr, this, 0);
}

void BaseConnectivityManager::didChangeValueForKey(BaseString*, BaseObject* value, int, BaseObject*)
{
    setState(internet_.load(), broadband_.load(), intFromObject(value, 0) != 0);
}
