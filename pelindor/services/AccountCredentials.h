// AccountCredentials, the account's login and password. The login stays in
// the settings under "OSD_Username_key" (the desktop synchronisation reads
// it there); the password lives only in the keychain. A password an earlier
// version kept in the settings under "OSD_Password_key" is moved into the
// keychain the first time it is read, and removed from the settings.
#pragma once

class BaseString;
class BaseUserDefaults;

class AccountCredentials {
public:
    static constexpr const char* kUsernameKey = "OSD_Username_key";
    static constexpr const char* kLegacyPasswordKey = "OSD_Password_key";

    // The stored login, or null; pool-owned.
    static BaseString* login(BaseUserDefaults* store);
    // The stored password, or null; pool-owned. Moves a password left in the
    // settings into the keychain first.
    static BaseString* password(BaseUserDefaults* store);
    // What the account screens save: the login into the settings, the
    // password into the keychain (null or empty: removed). False when the
    // keychain could not keep it.
    [[nodiscard]] static bool save(BaseUserDefaults* store, BaseString* login, BaseString* password);

private:
    static void moveLegacyPassword(BaseUserDefaults* store);
    static bool storePassword(BaseString* password);
};
