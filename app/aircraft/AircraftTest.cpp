#include "app/aircraft/Aircraft.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pelindor/aircraft/AircraftInfo.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// Counts the current-aircraft changes posted on the base library's centre.
class ChangeCounter : public BaseObject {
public:
    ChangeCounter()
    {
        NotificationCenter::defaultCenter()->addObserver(
            this, BaseString::constantString(AircraftInfo::kCurrentAircraftDidChangeNotification));
    }
    ~ChangeCounter() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
    BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject*) override
    {
        ++count;
        return nullptr;
    }
    int count = 0;
};

// Counts the default-aircraft changes posted on the platform's centre, and
// keeps the symbol of the default aircraft an observer reads when told.
class DefaultChangeCounter {
public:
    DefaultChangeCounter()
    {
        NSNotificationCenter::defaultCenter()->addObserver(
            this,
            [this](NSNotification*) {
                ++count;
                Ref<Aircraft> now = Aircraft::getDefaultAircraft();
                seen = now ? now->widgetSymbol()->text() : "none";
            },
            NSString::stringWithUTF8String(AircraftInfo::kDefaultAircraftDidChangeNotification).get(), nullptr);
    }
    ~DefaultChangeCounter() { NSNotificationCenter::defaultCenter()->removeObserver(this); }
    DefaultChangeCounter(const DefaultChangeCounter&) = delete;
    DefaultChangeCounter& operator=(const DefaultChangeCounter&) = delete;
    int count = 0;
    std::string seen;
};

// A device of its own with the aircraft list in its documents and the
// temporary folder in its home.
class AircraftTest : public ::testing::Test {
protected:
    AircraftTest()
    {
        std::filesystem::create_directories(device.home() + "/tmp");
        StoragePaths::setTempPath(BaseString::stringWithCString((device.home() + "/tmp").c_str()));
        Aircraft::setAircraftListPath(nsString(list()));
        Aircraft::setDefaultAircraft(nullptr);
    }
    ~AircraftTest() override
    {
        Aircraft::setDefaultAircraft(nullptr);
        Aircraft::setAircraftListPath(nullptr);
        StoragePaths::setTempPath(nullptr);
    }
    std::string list() const { return device.home() + "/Documents/Aircraft"; }

    Ref<Aircraft> newAircraft(const char* callsign, const char* symbol = nullptr)
    {
        Ref<Aircraft> aircraft = Aircraft::temporaryAircraft();
        aircraft->setIdentifier(nsString(callsign).get());
        if (symbol)
            aircraft->setWidgetSymbol(nsString(symbol).get());
        EXPECT_TRUE(aircraft->commitChangesToStorage());
        aircraft->saveAircraft();
        return aircraft;
    }

    BaseAutoreleasePool pool;
    TemporaryDevice device;
};

TEST_F(AircraftTest, IcaoFormsOfIdentifierAndType)
{
    Ref<Aircraft> aircraft = newAircraft(" hb-abc.");
    aircraft->setModel(nsString("Cessna 172").get());
    EXPECT_EQ(aircraft->atcIdentifier()->text(), "HB-ABC");
    EXPECT_EQ(aircraft->atcType()->text(), "CESSNA 172");
    EXPECT_EQ(aircraft->fuelConsumptionInfoForTime(-1), nullptr);
    EXPECT_EQ(aircraft->countForSection(nsString("ATC information").get()), 1);
    EXPECT_EQ(aircraft->countForSection(nsString("General information").get()), 2);
    EXPECT_EQ(aircraft->countForSection(nsString("Other").get()), 0);
    EXPECT_EQ(Aircraft::sections()->count(), 4u);
    EXPECT_EQ(aircraft->weightUnit()->text(), "kg");
}

TEST_F(AircraftTest, DefaultAircraftIsStoredCachedAndAnnounced)
{
    EXPECT_EQ(Aircraft::getDefaultAircraft(), nullptr);
    newAircraft("HB-ABC", "HELO");
    newAircraft("D-EFGH", "GLD");
    // Those told of the change read the new default, not the cached old one.
    DefaultChangeCounter changes;

    Aircraft::setDefaultAircraft(nsString("HB-ABC").get());
    Ref<Aircraft> current = Aircraft::getDefaultAircraft();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->identifier()->text(), "HB-ABC");
    EXPECT_EQ(Aircraft::getDefaultAircraft(), current);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(changes.seen, "HELO");

    Aircraft::setDefaultAircraft(nsString("D-EFGH").get());
    EXPECT_EQ(Aircraft::getDefaultAircraft()->identifier()->text(), "D-EFGH");
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(changes.seen, "GLD");

    // The settings file holds the name, as python3's property-list reader sees it.
    const std::string settings = NSUserDefaults::standardUserDefaults()->filePath();
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") == 0) {
        const std::string command = "python3 -c 'import plistlib, sys; sys.exit(0 if plistlib.load(open(sys.argv[1], "
                                    "\"rb\"))[\"default_aircraft\"] == \"D-EFGH\" else 1)' '" + settings + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << TemporaryFolder::read(settings);
    }
}

TEST_F(AircraftTest, DeletingTheDefaultClearsItAndPostsTheChange)
{
    ChangeCounter changes;
    Ref<Aircraft> other = newAircraft("D-EFGH");
    newAircraft("HB-ABC");
    Aircraft::setDefaultAircraft(nsString("HB-ABC").get());
    Ref<Aircraft> current = Aircraft::getDefaultAircraft();
    changes.count = 0;

    other->deleteAircraft();
    EXPECT_EQ(changes.count, 0);
    EXPECT_FALSE(std::filesystem::exists(list() + "/D-EFGH"));

    current->deleteAircraft();
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey(nsString("default_aircraft").get()), nullptr);
    EXPECT_EQ(Aircraft::getDefaultAircraft(), nullptr);
}

TEST_F(AircraftTest, ExportAndImportThroughThePlatformData)
{
    Ref<Aircraft> original = newAircraft("HB-ABC");
    original->setManufacturer(nsString("Robin").get());
    ASSERT_TRUE(original->commitChangesToStorage());
    Ref<UIImage> picture = UIImage::imageWithSize(CGSizeMake(16, 12));
    ASSERT_TRUE(picture->writePNG(original->imagePath()->text()));

    Ref<NSData> exported = original->exportToData();
    ASSERT_TRUE(exported);
    Ref<Aircraft> imported = Aircraft::importFromData(exported.get());
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->identifier()->text(), "HB-ABC_1");
    EXPECT_EQ(imported->manufacturer()->text(), "Robin");
    Ref<UIImage> importedPicture = imported->image();
    ASSERT_TRUE(importedPicture);
    EXPECT_EQ(importedPicture->size().width, 16);

    const std::string listed = "[1, 2]";
    EXPECT_EQ(Aircraft::importFromData(NSData::dataWithBytes(listed.data(), listed.size()).get()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(list() + "/HB-ABC_2"));
}

TEST_F(AircraftTest, ANewTemporaryAircraftDiscardsThePreviousOne)
{
    Ref<Aircraft> first = Aircraft::temporaryAircraft();
    first->setIdentifier(nsString("UNSAVED").get());
    ASSERT_TRUE(first->commitChangesToStorage());
    const std::string folder = Aircraft::temporaryAircraftPath()->text();
    EXPECT_TRUE(std::filesystem::exists(folder + "/profileGeneral.json"));
    Ref<Aircraft> second = Aircraft::temporaryAircraft();
    EXPECT_FALSE(std::filesystem::exists(folder + "/profileGeneral.json"));
    EXPECT_EQ(std::filesystem::path(folder).filename(), "temp_acft");
}

} // namespace
