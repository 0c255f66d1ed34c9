/*
 * Takes the login identity and password from the settings and supplies them to both ends:
 * configureLoginManager for the side that checks, login for the side that connects. Both use the
 * same two getters, so a default or a changed setting is treated alike.
 */
#include "qlx/distant/DistantLoginSettings.h"

#include "qlx/core/BaseString.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/distant/DistantObjectsCenter.h"
#include "qlx/http/LoginManager.h"

namespace {

BaseString* textSetting(BaseObject* settings, const char* key)
{
    BaseObject* value = settings->valueForKey(BaseString::stringWithCString(key));
    // A value of another class counts as not set, so the caller falls back to its default.
    return BaseObject::hasClassName(value, "BaseString") ? static_cast<BaseString*>(value) : nullptr;
}

}  // namespace

BaseString* DistantLoginSettings::clientIdentity(BaseObject* settings)
{
    BaseString* identity = textSetting(settings, kClientIdentityKey);
    return identity ? identity : BaseString::stringWithCString(kDefaultClientIdentity);
}

BaseString* DistantLoginSettings::loginPassword(BaseObject* settings)
{
    BaseString* password = textSetting(settings, kLoginPasswordKey);
    return password ? password : BaseMD5::md5OfString(BaseString::stringWithCString(""));
}

void DistantLoginSettings::configureLoginManager(LoginManager* manager, BaseObject* settings)
{
    // Emptied first, so that calling this again after a setting has changed replaces the old
    // credentials instead of adding to them.
    manager->removeAllUsers();
    manager->removeAllAllowedUserAgents();
    manager->addAllowedUserAgent(clientIdentity(settings));
    // The null name is the counterpart of the null that login passes.
    manager->addUser(nullptr, loginPassword(settings));
}

int DistantLoginSettings::login(DistantObjectsCenter* client, BaseObject* settings)
{
    return client->login(clientIdentity(settings), nullptr, loginPassword(settings));
}
