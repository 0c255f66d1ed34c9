// What the root screens' tests share (header only, not part of the library).
// The screens stand on process-wide singletons (the sensor hub, the shared map
// and its map manager, the registry and its modules), which keep the device
// home, and the kind of device, they were made on: every test of the
// executable runs in one device home made for the whole run and removed at its
// end, after the map's tile jobs, and the instrument modules are made at its
// start on a tablet. Each test starts with empty settings, the English texts
// and a fresh application; the screens' tests show them in a screen harness on
// that device.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/map/MapTile.h"
#include "app/shell/root/ConfigurationController.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/testing/BuildFolders.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIPopoverController.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/storage/StoragePaths.h"

class RootScreensEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        BaseAutoreleasePool pool;
        device_ = std::make_unique<TemporaryDevice>();
        // The folders start-up names: the documents browser keeps its index in the private one.
        std::filesystem::create_directories(device_->home() + "/Private");
        StoragePaths::setUserDocumentsPath(BaseString::stringWithCString((device_->home() + "/Documents").c_str()));
        StoragePaths::setPrivatePath(BaseString::stringWithCString((device_->home() + "/Private").c_str()));
        StoragePaths::setDocumentsPath(BaseString::stringWithCString((device_->home() + "/Documents").c_str()));
        StoragePaths::setResourcesPath(BaseString::stringWithCString(BuildFolders::resources().c_str()));
        // The map's symbols are the bundle's pictures, as the application sets them.
        StoragePaths::setImagesPath(BaseString::stringWithCString(BuildFolders::resources().c_str()));
        // The registry's instrument modules are made once for the run and
        // laid out for the kind of device they are made on: made here, on
        // the tablet whose main screen shows them, so that the order of the
        // tests never decides how they look.
        ScreenHarness tablet(UIDeviceProfile::tablet(), device_.get());
        ConfigurationController::defaultSet();
    }
    void TearDown() override
    {
        drainTiles();
        StoragePaths::setUserDocumentsPath(nullptr);
        StoragePaths::setPrivatePath(nullptr);
        StoragePaths::setResourcesPath(nullptr);
        StoragePaths::setImagesPath(nullptr);
        StoragePaths::setDocumentsPath(nullptr);
        device_.reset();
    }
    // Every tile job done and every finished picture handed to its layer.
    static void drainTiles()
    {
        MapTile::tilesOperationQueue()->waitUntilAllOperationsAreFinished();
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
    }
    static std::string home() { return DeviceHome::path(); }
    static TemporaryDevice& device() { return *device_; }

private:
    static inline std::unique_ptr<TemporaryDevice> device_;
};

inline ::testing::Environment* const rootScreensEnvironment =
    ::testing::AddGlobalTestEnvironment(new RootScreensEnvironment);

// The manual clock for these tests, never destroyed: the sensor hub's thread,
// which the main screen brings up, may still hold the clock that was current
// when it last waited.
inline ManualClock& lastingManualClock()
{
    static ManualClock& made = *new ManualClock();
    return made;
}

// The instrument modules in the registry's first-start order.
inline const std::vector<std::string> kDefaultInstrumentOrder = {"HSI", "VOR", "ADF", "Speed", "Variometer"};

class RootScreenTest : public ::testing::Test {
protected:
    RootScreenTest()
    {
        clearSettings();
        UIApplication::sharedApplication()->reset();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet());
    }
    ~RootScreenTest() override
    {
        for (UIPopoverController* popover : UIPopoverController::visiblePopovers())
            popover->dismissPopoverAnimated(false);
        // The shared registry back to the first-start layout, without refreshing any screen.
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
        ConfigurationController::sharedController()->reloadInstrumentLayout(kDefaultInstrumentOrder);
        RootScreensEnvironment::drainTiles();
        clearSettings();
        UIApplication::sharedApplication()->reset();
    }

    static void clearSettings()
    {
        Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
        Ref<NSArray> keys = defaults->dictionaryRepresentation()->allKeys();
        for (std::size_t i = 0; i < keys->count(); ++i)
            defaults->removeObjectForKey(static_cast<NSString*>(keys->objectAtIndex(i).get()));
        BaseAutoreleasePool pool;
        BaseUserDefaults::standardUserDefaults(1)->removeObjectForKey(BaseString::stringWithCString("showAdvertAgain"));
    }
    static std::string textOf(const NSString* value) { return value ? value->text() : std::string("(nil)"); }
    static std::string snapshotPath(const std::string& name) { return SnapshotFolder::path(name); }
    // Saves a layout as the settings keep it.
    static void saveLayout(const std::vector<std::string>& primary, const std::vector<std::string>& secondary)
    {
        Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
        for (const auto& [list, key] : {std::pair{&primary, ConfigurationController::kPrimaryInstrumentsKey},
                                        std::pair{&secondary, ConfigurationController::kSecondaryInstrumentsKey}}) {
            Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(list->size());
            for (const std::string& identifier : *list)
                array->addObject(nsString(identifier));
            defaults->setObject(array, nsString(key));
        }
    }

    BaseAutoreleasePool pool_;
    EnglishTexts texts_;
};
