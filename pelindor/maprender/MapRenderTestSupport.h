// What the map rendering tests share (header only, not part of the library).
#pragma once

#include "platform/testing/BuildFolders.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

// Makes the project's resources folder (or the folder given) the images
// folder while it lives, so that pictures load from the committed files; the
// folder set before comes back with its owner.
class BundledImages {
public:
    explicit BundledImages(const std::string& folder = BuildFolders::resources())
    {
        BaseAutoreleasePool pool;
        previous_ = BaseObject::retain(StoragePaths::imagesPath());
        StoragePaths::setImagesPath(BaseString::stringWithCString(folder.c_str()));
    }
    ~BundledImages()
    {
        BaseAutoreleasePool pool;
        StoragePaths::setImagesPath(previous_);
        BaseObject::release(previous_);
    }
    BundledImages(const BundledImages&) = delete;
    BundledImages& operator=(const BundledImages&) = delete;

private:
    BaseString* previous_ = nullptr;
};
