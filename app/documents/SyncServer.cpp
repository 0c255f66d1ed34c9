/*
 * Sets up the desktop-synchronisation server at launch and manages the pairing secret its clients
 * must know. `startAtLaunch` registers the account and folder readers, sets the confirmation
 * timeout and the login rules, and then creates the server with its delegate. The login password
 * is derived from the secret in the keychain each time it is needed, so `configureLogin` has to
 * run again after the secret changes, as `replacePairingSecret` does. The login manager is shared,
 * not owned by a `SyncServer` object, which is why these functions are static.
 */
#include "app/documents/SyncServer.h"

#include <cstring>
#include <random>

#include "pelindor/navdocs/DistantSynchronizationTransaction.h"
#include "pelindor/navdocs/PelinSyncDistantObjectDelegate.h"
#include "pelindor/navdocs/PelinSyncHandshakeTransaction.h"
#include "pelindor/navdocs/SynchroDataBase.h"
#include "pelindor/services/AccountCredentials.h"
#include "pelindor/services/OnlineServicesDiscovery.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/keychain/SecItem.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/distant/DistantDirectoryContentTransaction.h"
#include "qlx/distant/DistantLoginSettings.h"
#include "qlx/distant/DistantObjectsCenter.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/http/LoginManager.h"

namespace {

constexpr char kSecretService[] = "ch.quorvik.pelindor.sync";
constexpr char kSecretAccount[] = "pairing-secret";
constexpr int32_t kLoginFlags = 5;
constexpr size_t kSecretBytes = 16;

// The class, service and account together name one keychain item. Looking up, deleting and adding
// start from this same query, so they mean the same item; the callers add at most one more key.
Ref<NSMutableDictionary> secretQuery()
{
    Ref<NSMutableDictionary> query = NSMutableDictionary::dictionaryWithCapacity(4);
    query->setObject(nsString(kSecClassGenericPassword), nsString(kSecClass));
    query->setObject(nsString(kSecretService), nsString(kSecAttrService));
    query->setObject(nsString(kSecretAccount), nsString(kSecAttrAccount));
    return query;
}

// Returns null when the item is missing, cannot be read, is not data or is empty, which makes
// `pairingSecret` create a new one. The length is passed along because the data has no closing
// zero.
BaseString* storedSecret()
{
    Ref<NSMutableDictionary> query = secretQuery();
    query->setObject(NSNumber::numberWithBool(true), nsString(kSecReturnData));
    Ref<NSObject> result;
    if (SecItemCopyMatching(query.get(), &result) != errSecSuccess)
        return nullptr;
    const auto* data = dynamic_cast<const NSData*>(result.get());
    if (!data || data->length() == 0)
        return nullptr;
    return new (0) BaseString(static_cast<const char*>(data->bytes()), static_cast<int>(data->length()));
}

// The old item is deleted first because the keychain refuses to add a second one with the same
// class, service and account.
bool storeSecret(const BaseString* secret)
{
    (void)SecItemDelete(secretQuery().get());  // none yet is no failure
    Ref<NSMutableDictionary> item = secretQuery();
    item->setObject(NSData::dataWithBytes(secret->cString(), secret->length()), nsString(kSecValueData));
    return SecItemAdd(item.get(), nullptr) == errSecSuccess;
}

// 16 bytes from the system's random source, as lower-case hexadecimal.
BaseString* newSecret()
{
    std::random_device source;
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < kSecretBytes; ++i) {
        // The low eight bits of each draw become two digits: 0x3C gives "3c". Sixteen bytes make
        // 32 characters.
        const unsigned byte = source() & 0xFF;
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return new (0) BaseString(text.c_str());
}

// The account the device is signed in to, or null.
BaseString* signedInAccount()
{
    OnlineServicesDiscovery* services = OnlineServicesDiscovery::sharedInstance();
    if (!services || !services->isLoggedIn())
        return nullptr;
    return AccountCredentials::login(BaseUserDefaults::standardUserDefaults(0));
}

}  // namespace

// The server is retained here, while the delegate arrives with the reference from its `new`; the
// destructor releases both.
SyncServer::SyncServer(DistantObjectsCenter* server, PelinSyncDistantObjectDelegate* vault)
    : server_(retain(server)), vault_(vault)
{
}

SyncServer::~SyncServer()
{
    stop();
    release(server_);
    release(vault_);
}

const char* SyncServer::className() const
{
    return "SyncServer";
}

SyncServer* SyncServer::startAtLaunch(BaseUserDefaults* settings, BaseString* deviceName, const char* host)
{
    DistantDirectoryContentTransaction::setFolderIdentifierReader(SynchroDataBase::databaseUuidAtPath);
    PelinSyncHandshakeTransaction::setSignedInUserReader(signedInAccount);
    const int timeout = settings->integerForKeyWithDefault(BaseString::stringWithCString(kConfirmationTimeoutKey),
                                                           DistantSynchronizationTransaction::kDefaultConfirmationTimeout);
    DistantSynchronizationTransaction::setConfirmationTimeout(timeout);
    // The login rules are in place before the server exists, so its first client already meets
    // them.
    configureLogin(settings);

    const int port = settings->integerForKeyWithDefault(BaseString::stringWithCString(kPortKey), kDefaultPort);
    DistantObjectsCenter* server = DistantObjectsCenter::createServer(static_cast<uint16_t>(port), deviceName,
                                                                      BaseString::stringWithCString(kServiceType), host);
    server->setDeviceName(deviceName);
    auto* vault = new PelinSyncDistantObjectDelegate(true);
    server->setDelegate(vault);
    return new SyncServer(server, vault);
}

void SyncServer::configureLogin(BaseUserDefaults* settings)
{
    LoginManager* manager = LoginManager::sharedManager(kLoginFlags);
    // The manager is shared and may hold an earlier password, so it is emptied first. Without a
    // secret there is no password, and the user list stays empty.
    manager->removeAllUsers();
    manager->removeAllAllowedUserAgents();
    manager->addAllowedUserAgent(DistantLoginSettings::clientIdentity(settings));
    if (BaseString* password = loginPassword())
        (void)manager->addUser(BaseString::stringWithCString(""), password);  // the only user: cannot clash
}

uint16_t SyncServer::port() const
{
    return server_->port();
}

void SyncServer::stop()
{
    // The delegate is detached before the server closes, and what it still holds open is closed
    // last.
    server_->setDelegate(nullptr);
    server_->close();
    vault_->closeAll();
}

BaseString* SyncServer::pairingSecret()
{
    if (BaseString* secret = storedSecret())
        return secret;
    BaseString* secret = newSecret();
    // A secret that could not be stored is not handed out: the next call would make a different
    // one.
    return storeSecret(secret) ? secret : nullptr;
}

bool SyncServer::replacePairingSecret(BaseString* secret, BaseUserDefaults* settings)
{
    // Null and empty secrets are turned away before the stored one is touched. The login is set up
    // after storing because it reads the secret back from the keychain.
    if (!secret || secret->isEmpty() || !storeSecret(secret))
        return false;
    configureLogin(settings);
    return true;
}

BaseString* SyncServer::loginPassword()
{
    BaseString* secret = pairingSecret();
    return secret ? BaseMD5::md5OfString(secret) : nullptr;
}
