// BaseConnectivityManager, the three facts that decide whether large
// downloads may run: some network is reachable, it is Wi-Fi, and the user
// allows downloads over the mobile network (the setting "enable3GDownload").
// Every real change posts "base_connectivity_state_changed" through the
// event loop, with no data and the manager as sender. Its platform side
// (BaseConnectivityManagerCocoa), which reports the network, is made at
// program load wherever the manager is part of the program.
#pragma once

#include <atomic>

#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseString.h"

extern BaseString kConnectivityStateChangedNotification;  // "base_connectivity_state_changed"
extern BaseString kEnable3GDownloadKey;                   // "enable3GDownload"

class BaseConnectivityManager : public BaseObject {
public:
    // The singleton, created on first use.
    static BaseConnectivityManager* sharedManager();

    const char* className() const override;

    bool isInternetAvailable() const { return internet_.load(); }
    bool isBroadbandAvailable() const { return broadband_.load(); }
    bool isMobileDownloadAllowed() const { return mobileDownloadsAllowed_.load(); }
    // Internet, and broadband or mobile downloads allowed.
    bool isDownloadAllowed() const;

    // Nothing when all three are unchanged; otherwise stores them, writes
    // them to standard output and posts the change.
    void setState(bool internet, bool broadband, bool mobileDownloadsAllowed);

    // The observer of the setting.
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;

private:
    BaseConnectivityManager();

    std::atomic<bool> internet_ {false};
    std::atomic<bool> broadband_ {false};
    std::atomic<bool> mobileDownloadsAllowed_ {false};
};
