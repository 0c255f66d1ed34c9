// BaseStoreCatalog, the client of the store catalogue's web service: read-only
// GET calls whose JSON answers list the catalogue's sets, the bundles
// (products) of a set or a country, and the resources (files) of a bundle.
// Every call is synchronous on the calling thread and answers normalised items
// (an item's "info" text holding a JSON object is merged into the item), owned
// by the current autorelease pool, or null when the call failed. The service
// base is the configured host's (ServicesConfiguration); without one no call is
// made. The object holds no lock of its own beyond its base: calls may run on
// any thread at once.
#pragma once

#include <mutex>

#include "pelindor/store/AddonCatalog.h"
#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDate;
class BaseDictionary;
class BaseString;
class BaseUserDefaults;

// It is also what the add-on code asks of the catalogue (AddonCatalog): the
// start-up installs the shared catalogue there.
class BaseStoreCatalog : public BaseObject, public AddonCatalog {
public:
    // The one catalogue of the application, made on first use with the
    // configured base and never destroyed.
    static BaseStoreCatalog* sharedCatalog();

    // A catalogue on the given service base (retained). Null: the base of
    // the host configured in the settings store (null: the application's),
    // looked up again at each call until there is one. With
    // `dropUnparsedInfo` its answers follow the platform client's rule (see
    // normalizeItem).
    explicit BaseStoreCatalog(BaseString* baseURL, BaseUserDefaults* settings = nullptr,
                              bool dropUnparsedInfo = false);
    ~BaseStoreCatalog() override;

    BaseStoreCatalog(const BaseStoreCatalog&) = delete;
    BaseStoreCatalog& operator=(const BaseStoreCatalog&) = delete;

    // Replaces the service base.
    void setBaseURL(BaseString* baseURL);
    // The service base, pool-owned; null while no host is configured.
    BaseString* baseURL();
    // With test mode the calls that take it ask for the "/test" answers.
    void setTestMode(bool testMode);
    bool testMode() const;

    // The items of the getSets answers of every identifier, in order; an
    // identifier whose call fails adds nothing. Never null.
    BaseArray* getSets(const BaseArray* identifiers);
    BaseArray* getSetContent(const BaseString* setKey);
    BaseArray* getBundlesForCountry(const BaseString* countryCode);
    BaseDictionary* getBundleForKey(const BaseString* bundleKey);
    // The resources released up to the date's UTC day (null: the newest).
    BaseArray* getFilesForBundle(const BaseString* bundleKey, const BaseDate* date);
    // The bundles that hold the resource, in the service's order.
    BaseArray* getBundlesForResource(const BaseString* resourceKey);

    // "%i-%02i-%02i" of the date's UTC calendar day; null: 4001-01-01.
    static BaseString* dateTag(const BaseDate* date);

    // Normalises one item in place: an "info" text that begins with "{" and
    // ends with "}" is removed and, when it parses as a JSON object, its
    // members replace the item's; another "info" text stays, unless
    // `dropUnparsedInfo` (the platform client's rule).
    static void normalizeItem(BaseDictionary* item, bool dropUnparsedInfo);
    // A parsed answer normalised: an array's dictionaries item by item (other
    // members left as they are), or one dictionary. Anything else: null.
    static BaseObject* normalizeAnswer(BaseObject* answer, bool dropUnparsedInfo);

    // Whether a key or an extension from the catalogue may name a file: only
    // letters, digits, "." and "_", and neither empty, "." nor "..". A
    // resource whose key or file extension fails is never downloaded.
    static bool isSafeFileComponent(const BaseString* text);

    // AddonCatalog: the calls above with the newest files.
    BaseDictionary* bundleForKey(BaseString* key) override { return getBundleForKey(key); }
    BaseArray* filesForBundle(BaseString* key) override { return getFilesForBundle(key, nullptr); }
    BaseArray* bundlesForResource(BaseString* resourceKey) override { return getBundlesForResource(resourceKey); }

    const char* className() const override { return "BaseStoreCatalog"; }

private:
    // The answer of the URL built from the format and the texts, parsed and
    // normalised; null without a base, on a failed transfer or parse.
    BaseObject* fetch(const char* format, const BaseString* first, const BaseString* second,
                      const BaseString* third);
    BaseString* testSuffix() const;

    mutable std::mutex mutex_;
    BaseString* baseURL_ = nullptr;
    BaseUserDefaults* settings_ = nullptr;
    bool testMode_ = false;
    const bool dropUnparsedInfo_;
};
