// AddonCatalog, what the add-on records, their managers and the installer ask
// of the store catalogue: a product's bundle item, its files, and the bundles
// that hold a resource. Answers are normalised catalogue items, pool-owned,
// or null when the call failed. The catalogue client installs itself as the
// shared one; until one is installed no catalogue call is made at all.
#pragma once

class BaseArray;
class BaseDictionary;
class BaseString;

class AddonCatalog {
public:
    virtual ~AddonCatalog() = default;

    virtual BaseDictionary* bundleForKey(BaseString* key) = 0;
    // The newest files of the bundle.
    virtual BaseArray* filesForBundle(BaseString* key) = 0;
    virtual BaseArray* bundlesForResource(BaseString* resourceKey) = 0;

    // The installed catalogue (not owned), or null.
    static AddonCatalog* shared();
    static void setShared(AddonCatalog* catalog);
};
