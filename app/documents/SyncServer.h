// SyncServer, the desktop-synchronisation server the shell starts at launch:
// the distant-object server on the port of the setting "syncServerPort"
// (21777 by default), published over DNS-SD as "pelin_sync" under the
// device's name, whose clients must present the synchronisation identity and
// the password, the hex MD5 of the pairing secret. The secret is made at
// random on first start and kept in the keychain; the settings screen shows
// it (`pairingSecret`) and may replace it (`replacePairingSecret`), which
// also changes what the server accepts.
//
// Starting it also registers the synchronisation-state databases' identity
// with the folder listings ("sync_uuid"), the signed-in account with the
// handshake, and the setting "syncConfirmationTimeout" (120 s by default) as
// the time the synchronisation waits for deletions to be confirmed.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseString;
class BaseUserDefaults;
class DistantObjectsCenter;
class PelinSyncDistantObjectDelegate;

class SyncServer : public BaseObject {
public:
    static constexpr const char* kPortKey = "syncServerPort";
    static constexpr int kDefaultPort = 21777;
    static constexpr const char* kConfirmationTimeoutKey = "syncConfirmationTimeout";
    static constexpr const char* kServiceType = "pelin_sync";

    // The set-up the shell calls at launch: a running server (owned by the
    // caller). `host` null listens on every address.
    static SyncServer* startAtLaunch(BaseUserDefaults* settings, BaseString* deviceName, const char* host = nullptr);

    ~SyncServer() override;
    const char* className() const override;

    uint16_t port() const;
    PelinSyncDistantObjectDelegate* vault() const { return vault_; }
    // Stops listening and serving; idempotent.
    void stop();

    // The pairing secret, made (and kept in the keychain) when there is
    // none; pool-owned, null when the keychain cannot keep one.
    static BaseString* pairingSecret();
    // Keeps the new secret (not empty) and lets in only clients that use it.
    [[nodiscard]] static bool replacePairingSecret(BaseString* secret, BaseUserDefaults* settings);
    // What a client sends as password: the hex MD5 of the secret.
    static BaseString* loginPassword();
    // Replaces the login manager's users and allowed identities with the
    // synchronisation identity and the pairing secret's password.
    static void configureLogin(BaseUserDefaults* settings);

private:
    SyncServer(DistantObjectsCenter* server, PelinSyncDistantObjectDelegate* vault);

    DistantObjectsCenter* server_;
    PelinSyncDistantObjectDelegate* vault_;
};
