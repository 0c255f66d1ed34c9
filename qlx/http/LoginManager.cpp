/*
 * Answers a login with one number: the client identity, the user name and the password are checked
 * in that order, each only if its flag is set, and the first failure decides. Users are
 * dictionaries in one list, identities strings in another, and each list's own lock covers checks
 * and changes. The digest password stands apart, behind a mutex of its own.
 */
#include "qlx/http/LoginManager.h"

#include <atomic>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/http/HTTPText.h"

namespace {

// False when either side is missing or the stored entry is no string, so a record without a name
// never matches a name.
bool secretsEqual(const BaseObject* stored, const BaseString* given)
{
    const auto* text = dynamic_cast<const BaseString*>(stored);
    return text && given && HTTPText::constantTimeEquals(text->view(), given->view());
}

}  // namespace

LoginManager* LoginManager::sharedManager(int32_t flags)
{
    static std::atomic<LoginManager*> manager {nullptr};
    return createSingleton(manager, [flags] { return new LoginManager(flags); });
}

LoginManager::LoginManager(int32_t flags)
    : allowedUserAgents_(new BaseArray(0)), users_(new BaseArray(0)), checkFlags_(flags)
{
}

LoginManager::~LoginManager()
{
    release(allowedUserAgents_);
    release(users_);
    release(digestPassword_);
}

const char* LoginManager::className() const
{
    return "LoginManager";
}

int LoginManager::checkCredentials(const BaseString* identity, const BaseString* user,
                                   const BaseString* password) const
{
    if (checkFlags_ == 0)
        return kAccepted;
    if (checkFlags_ & kCheckUserAgent) {
        // Released with this block, before the user list is locked, so the two locks are not held
        // together.
        BaseCollectionLocker locker(allowedUserAgents_);
        if (!identity || !allowedUserAgents_->containsObject(identity))
            return kUserAgentRefused;
    }
    // The record found is read below: the list stays locked until then.
    BaseCollectionLocker locker(users_);
    // Stays null when the name is not checked; the password step below takes that as leave to try
    // all records.
    BaseDictionary* record = nullptr;
    if (checkFlags_ & kCheckUserName) {
        record = user ? findUser("Username", user) : nullptr;
        if (!record)
            return kUserRefused;
    }
    if (!(checkFlags_ & kCheckPassword))
        return kAccepted;
    if (!password)
        return kPasswordRefused;
    if (!record)
        return findUser("Password", password) ? kAccepted : kPasswordRefused;
    return secretsEqual(record->objectForCStringKey("Password"), password) ? kAccepted : kPasswordRefused;
}

BaseDictionary* LoginManager::findUser(const char* key, const BaseString* text) const
{
    if (!key || !text)
        return nullptr;
    // The first match wins: if a name was added twice with different passwords, checkCredentials()
    // knows only the first record's.
    for (BaseObject* item : BaseArray::ConstIterator(users_)) {
        auto* record = static_cast<BaseDictionary*>(item);
        if (secretsEqual(record->objectForCStringKey(key), text))
            return record;
    }
    return nullptr;
}

int LoginManager::addUser(BaseString* user, BaseString* password)
{
    if (!user && !password)
        return 1;
    auto* record = new BaseDictionary();
    record->setObjectForCStringKey(user, "Username");
    record->setObjectForCStringKey(password, "Password");
    {
        BaseCollectionLocker locker(users_);
        users_->addObject(record);
    }
    // Gives up only the reference from new; the list keeps its own, so this must follow
    // addObject().
    release(record);
    return 1;
}

void LoginManager::addAllowedUserAgent(BaseString* identity)
{
    if (!identity)
        return;
    BaseCollectionLocker locker(allowedUserAgents_);
    allowedUserAgents_->addObject(identity);
}

void LoginManager::removeAllUsers()
{
    BaseCollectionLocker locker(users_);
    users_->removeAllObjects();
}

void LoginManager::removeAllAllowedUserAgents()
{
    BaseCollectionLocker locker(allowedUserAgents_);
    allowedUserAgents_->removeAllObjects();
}

BaseString* LoginManager::digestPassword() const
{
    std::lock_guard<std::mutex> guard(digestLock_);
    // Copied under the lock, since setDigestPassword() on another thread could otherwise release
    // the string during the copy.
    return digestPassword_ ? BaseString::stringWithString(digestPassword_) : nullptr;
}

void LoginManager::setDigestPassword(const BaseString* password)
{
    BaseString* copy = password ? password->copy(0) : nullptr;
    std::lock_guard<std::mutex> guard(digestLock_);
    std::swap(copy, digestPassword_);
    // After the swap this is the previous password, not the new one.
    release(copy);
}
