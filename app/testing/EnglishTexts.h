// The texts the screens show, in English from the bundle's dictionary, for
// as long as the value lives (header only). Whatever folder and language the
// base library's texts came from before comes back with its end.
#pragma once

#include "platform/foundation/NSBundle.h"
#include "qlx/bridge/BaseStringBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/storage/StoragePaths.h"

class EnglishTexts {
public:
    EnglishTexts()
        : previousResources_(BaseRef<BaseString>::retain(StoragePaths::resourcesPath())),
          previousLanguage_(BaseRef<BaseString>::retain(BaseLocalizationManager::sharedManager()->language()))
    {
        BaseAutoreleasePool pool;
        StoragePaths::setResourcesPath(BaseStringBridge::fromNSString(NSBundle::mainBundle()->resourcePath().get()));
        BaseLocalizationManager::sharedManager()->setLanguage(BaseString::stringWithCString("en"));
    }
    ~EnglishTexts()
    {
        BaseAutoreleasePool pool;
        StoragePaths::setResourcesPath(previousResources_.get());
        BaseLocalizationManager::sharedManager()->setLanguage(previousLanguage_.get());
    }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

private:
    BaseRef<BaseString> previousResources_;
    BaseRef<BaseString> previousLanguage_;
};
