// What the screen tests of the flight log share (header only, not part of
// the library): the bundle's English texts and snapshots for a person to
// look at, written to build/snapshots/navplan-<name>.png.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/NSBundle.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIViewSnapshot.h"
#include "qlx/bridge/BaseStringBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/storage/StoragePaths.h"

inline void useBundleEnglishTexts()
{
    BaseAutoreleasePool pool;
    StoragePaths::setResourcesPath(BaseStringBridge::fromNSString(NSBundle::mainBundle()->resourcePath().get()));
    BaseLocalizationManager::sharedManager()->setLanguage(nullptr);
}

inline std::unique_ptr<TestBitmap> snapshot(UIView* view, const std::string& name)
{
    std::filesystem::create_directories(PELINDOR_SNAPSHOT_DIR);
    const std::string path = std::string(PELINDOR_SNAPSHOT_DIR) + "/navplan-" + name + ".png";
    EXPECT_TRUE(UIViewSnapshot::writePNG(view, path, 1));
    return TestBitmap::readPNG(path);
}
