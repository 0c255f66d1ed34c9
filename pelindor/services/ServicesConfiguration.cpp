#include "pelindor/services/ServicesConfiguration.h"

#include <cctype>
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSBundle.h"
#include "qlx/bridge/BaseStringBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

// "http://", an authority, then nothing or a path without a query, a
// fragment, a user or spaces.
bool isHttpURL(const BaseString* text)
{
    if (!text || !text->hasPrefix("http://"))
        return false;
    const std::string rest(text->view().substr(7));
    const std::size_t slash = std::min(rest.find('/'), rest.size());
    BaseAutoreleasePool pool;
    return ServicesConfiguration::isAuthority(BaseString::stringWithCString(rest.substr(0, slash).c_str())) &&
           rest.find_first_of(" ?#@\\", slash) == std::string::npos;
}

// An authority, or "http://" and an authority with nothing after it.
bool isCatalogHost(const BaseString* text)
{
    if (!text || !text->hasPrefix("http://"))
        return ServicesConfiguration::isAuthority(text);
    BaseAutoreleasePool pool;
    return ServicesConfiguration::isAuthority(BaseString::stringWithCString(text->cString() + 7));
}

}  // namespace

bool ServicesConfiguration::isAuthority(const BaseString* text)
{
    if (!text || text->length() == 0)
        return false;
    const std::string_view value = text->view();
    const std::size_t colon = value.find(':');
    const std::string_view host = value.substr(0, colon);
    if (host.empty())
        return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return false;
    if (colon == std::string_view::npos)
        return true;
    const std::string_view port = value.substr(colon + 1);
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

BaseString* ServicesConfiguration::configured(BaseUserDefaults* store, const char* key,
                                              bool (*accept)(const BaseString*))
{
    BaseString* setting = store ? dynamic_cast<BaseString*>(store->objectForKey(BaseString::stringWithCString(key)))
                                : nullptr;
    if (setting && accept(setting))
        return setting;
    if (setting)
        Diagnostics::reportFormat(Diagnostics::Level::warning, "pelindor.services",
                                  "The setting \"%s\" is not usable; the bundle's value is used", key);
    auto* bundled = dynamic_cast<NSString*>(NSBundle::mainBundle()->objectForInfoDictionaryKey(key).get());
    BaseString* value = bundled ? BaseStringBridge::fromNSString(bundled) : nullptr;
    return value && accept(value) ? value : nullptr;
}

BaseString* ServicesConfiguration::servicesHost(BaseUserDefaults* store)
{
    return configured(store, kServicesHostKey, &ServicesConfiguration::isAuthority);
}

BaseString* ServicesConfiguration::servicesURL(const BaseString* host)
{
    return BaseString::stringWithFormat("https://%s/API", host->cString());
}

BaseString* ServicesConfiguration::weatherBaseURL(BaseUserDefaults* store)
{
    return configured(store, kWeatherBaseURLKey, &isHttpURL);
}

BaseString* ServicesConfiguration::storeCatalogBaseURL(BaseUserDefaults* store)
{
    BaseString* host = configured(store, kStoreCatalogHostKey, &isCatalogHost);
    if (!host)
        return nullptr;
    const char* path = "/quorvik/index.php/pelindor_services";
    return host->hasPrefix("http://") ? BaseString::stringWithFormat("%s%s", host->cString(), path)
                                      : BaseString::stringWithFormat("https://%s%s", host->cString(), path);
}
