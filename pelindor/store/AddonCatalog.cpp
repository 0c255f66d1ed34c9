#include "pelindor/store/AddonCatalog.h"

#include <atomic>

namespace {
std::atomic<AddonCatalog*> sharedCatalog {nullptr};
}

AddonCatalog* AddonCatalog::shared() { return sharedCatalog.load(); }

void AddonCatalog::setShared(AddonCatalog* catalog) { sharedCatalog.store(catalog); }
