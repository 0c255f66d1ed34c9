// ServicesConfiguration, where the online services live: the services' host
// (an authority, host[:port]) and the weather service's base URL. Each is one
// value of the bundle's "Info.plist", which a setting of the same key in the
// device home overrides. Every caller builds its URLs from these, so the
// schemas, the envelopes and the login all go to the one configured host.
#pragma once

class BaseString;
class BaseUserDefaults;

class ServicesConfiguration {
public:
    static constexpr const char* kServicesHostKey = "OnlineServicesHost";
    static constexpr const char* kWeatherBaseURLKey = "WeatherServiceBaseURL";
    // The store catalogue's host: "host[:port]", reached over HTTPS with the
    // peer verified, or "http://host[:port]" for a host that only serves
    // plain HTTP. None by default, and no catalogue call is made until one
    // is set. The catalogue's MD5 digests only tell that a download arrived
    // whole: the list and the files come from the same host, so they prove
    // nothing about who made a package.
    static constexpr const char* kStoreCatalogHostKey = "StoreCatalogHost";

    // The setting when it is a valid authority, else the bundle's value when
    // it is one, else null; pool-owned. A setting that is no authority is
    // reported and ignored.
    static BaseString* servicesHost(BaseUserDefaults* store);
    // "https://" + the host + "/API": the root of the services on that host.
    static BaseString* servicesURL(const BaseString* host);
    // The setting, else the bundle's value: an "http://" URL (the weather
    // service is plain HTTP), or null when neither is one.
    static BaseString* weatherBaseURL(BaseUserDefaults* store);
    // The catalogue's service base on the configured host ("https://" + the
    // host, or the "http://" setting as it is, then
    // "/quorvik/index.php/pelindor_services"), or null when none is set.
    static BaseString* storeCatalogBaseURL(BaseUserDefaults* store);

    // A host name or IPv4 address of letters, digits, '.', '-' and '_',
    // optionally followed by ':' and a port of 1 to 5 digits: nothing that
    // could carry a user, a path, a query or a second host into a URL.
    static bool isAuthority(const BaseString* text);

private:
    // The setting of the key when `accept` takes it, else the bundle's.
    static BaseString* configured(BaseUserDefaults* store, const char* key, bool (*accept)(const BaseString*));
};
