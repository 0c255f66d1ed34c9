#include "app/shell/ConfigurationController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/documents/DocumentsBrowser.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/storage/StoragePaths.h"

namespace {

BaseString* path(const std::string& text) { return BaseString::stringWithCString(text.c_str()); }

TEST(ConfigurationController, KeepsOneDocumentsBrowserAndShowsItUnderABlackBar)
{
    BaseAutoreleasePool pool;
    TemporaryDevice device;
    StoragePaths::setUserDocumentsPath(path(device.home() + "/Documents"));
    StoragePaths::setPrivatePath(path(device.home() + "/Private"));
    std::filesystem::create_directories(device.home() + "/Private");

    DocumentsBrowser* browser = ConfigurationController::documentsBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(ConfigurationController::documentsBrowser(), browser);
    EXPECT_EQ(DocumentsBrowser::sharedBrowser(), browser) << "the one the viewers re-index through";
    EXPECT_EQ(browser->identifier(), "Document browser");

    Ref<UINavigationController> first = ConfigurationController::createDocumentNavigationBrowser();
    EXPECT_EQ(first->topViewController(), browser);
    EXPECT_EQ(first->navigationBar()->barStyle(), UIBarStyleBlack);
    Ref<UINavigationController> second = ConfigurationController::createDocumentNavigationBrowser();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(second->topViewController(), browser);
    // The browser's first indexing runs on its own thread: let it end before the folders go.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (browser->documentsDatasource()->isIndexing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_FALSE(browser->documentsDatasource()->isIndexing());

    StoragePaths::setUserDocumentsPath(nullptr);
    StoragePaths::setPrivatePath(nullptr);
}

}  // namespace
