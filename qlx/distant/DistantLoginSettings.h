// DistantLoginSettings, the credentials of the synchronisation login, kept as
// settings rather than written into the program: the identity text the
// system's own clients send ("syncClientIdentity") and the password text they
// send ("syncLoginPassword", the MD5 digest of the password in lower-case
// hexadecimal). Their defaults are the values every earlier edition used (a
// fixed identity, the digest of the empty text), so such a peer still
// connects. The password is a password setting: the store keeps it
// enciphered, and nothing here writes either value to any log; the login
// manager compares them.
#pragma once

class BaseString;
class BaseObject;
class DistantObjectsCenter;
class LoginManager;

class DistantLoginSettings {
public:
    static constexpr const char* kClientIdentityKey = "syncClientIdentity";
    static constexpr const char* kLoginPasswordKey = "syncLoginPassword";
    static constexpr const char* kDefaultClientIdentity = "PelindorSync/1";

    // `settings` is the settings store (BaseUserDefaults::standardUserDefaults)
    // or any object that answers valueForKey.
    // The setting, or its default; pool-owned.
    static BaseString* clientIdentity(BaseObject* settings);
    static BaseString* loginPassword(BaseObject* settings);
    // Rebuilds the manager's lists: the client identity as the one allowed,
    // and one user record holding only the password.
    static void configureLoginManager(LoginManager* manager, BaseObject* settings);
    // Client side: logs in with the identity and password; the result code.
    static int login(DistantObjectsCenter* client, BaseObject* settings);
};
