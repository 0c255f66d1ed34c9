// LoginManager, the process-wide list of the client identities allowed to
// log in and of the user records ("Username" and/or "Password"), consulted by
// the distant-object login, and the holder of the password of the HTTP
// digest check.
//
// Passwords are compared as they are given (the system stores and sends MD5
// digests as hexadecimal text), in a time that does not depend on where they
// differ, and are never written to any log.
//
// Threads: the lists lock themselves while they are walked and around every
// change, so connection threads may check credentials while the owner
// refills the lists.
#pragma once

#include <cstdint>
#include <mutex>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseString;

class LoginManager : public BaseObject {
public:
    // The check flags, a sum.
    static constexpr int32_t kCheckUserAgent = 1;  // the client identity must be allowed
    static constexpr int32_t kCheckUserName = 2;   // the user name must belong to a record
    static constexpr int32_t kCheckPassword = 4;   // the password must match

    // The results of checkCredentials.
    static constexpr int kAccepted = 0;
    static constexpr int kUserRefused = 1;
    static constexpr int kPasswordRefused = 2;
    static constexpr int kUserAgentRefused = 3;

    // The process-wide instance, created by the first call with its flags;
    // the flags of later calls are ignored.
    static LoginManager* sharedManager(int32_t flags);

    // A manager of its own (the shared one is made so), with empty lists
    // and no digest password.
    explicit LoginManager(int32_t flags);
    ~LoginManager() override;

    // 0 accepted, 1 user refused, 2 password refused, 3 client identity
    // refused. With flag 1 the identity must be in the allowed list; with
    // flag 2 the user name must belong to a record; with flag 4 the password
    // must be that record's, or, when no user name was checked, any record's.
    // Each argument may be null.
    int checkCredentials(const BaseString* identity, const BaseString* user, const BaseString* password) const;
    // The first user record whose value for the key ("Username" or
    // "Password") equals the text, or null; borrowed.
    BaseDictionary* findUser(const char* key, const BaseString* text) const;
    // Appends a record with the values given (nothing when both are null); 1.
    int addUser(BaseString* user, BaseString* password);
    void addAllowedUserAgent(BaseString* identity);
    void removeAllUsers();
    void removeAllAllowedUserAgents();

    // The password of the digest check, a new pool-owned copy; null when
    // none is set (then every digest check fails).
    BaseString* digestPassword() const;
    void setDigestPassword(const BaseString* password);
    int32_t checkFlags() const { return checkFlags_; }

    const char* className() const override;

private:
    BaseArray* allowedUserAgents_;
    BaseArray* users_;
    const int32_t checkFlags_;
    mutable std::mutex digestLock_;
    BaseString* digestPassword_ = nullptr;
};
