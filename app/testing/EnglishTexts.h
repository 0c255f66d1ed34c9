// The texts the screens show, in English from the bundle's dictionary, for
// as long as the value lives (header only). The resources folder and the
// language of before come back with its end, and so does the lack of a table
// when there was none: the keys themselves, which some tests read.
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
          previousLanguage_(BaseRef<BaseString>::retain(BaseLocalizationManager::sharedManager()->language())),
          hadTable_(BaseLocalizationManager::sharedManager()->table() != nullptr)
    {
        BaseAutoreleasePool pool;
        StoragePaths::setResourcesPath(BaseStringBridge::fromNSString(NSBundle::mainBundle()->resourcePath().get()));
        BaseLocalizationManager::sharedManager()->setLanguage(BaseString::stringWithCString("en"));
    }
    ~EnglishTexts()
    {
        BaseAutoreleasePool pool;
        // Chosen where no dictionary is found, the language gets no table.
        StoragePaths::setResourcesPath(hadTable_ ? previousResources_.get() : nullptr);
        BaseLocalizationManager::sharedManager()->setLanguage(previousLanguage_.get());
        StoragePaths::setResourcesPath(previousResources_.get());
    }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

private:
    BaseRef<BaseString> previousResources_;
    BaseRef<BaseString> previousLanguage_;
    bool hadTable_;
};
