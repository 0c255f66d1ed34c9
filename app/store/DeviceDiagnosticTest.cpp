/*
 * Checks what the issue report's attachments contain and, above all, what they must not. The
 * fixture gives each test a temporary device with its own resources, storage paths and freshly
 * loaded settings. Tests then prepare settings, database files or report functions, ask
 * DeviceDiagnostic for an attachment and search or compare its text. The report functions are
 * shared by the whole process, so the test that installs them also takes them out again.
 */
#include "app/store/DeviceDiagnostic.h"

#include <gtest/gtest.h>

#include <string>

#include "app/store/BuiltInDatabaseTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/device/BaseDeviceIdentifier.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/storage/StoragePaths.h"

namespace {

std::string text(const Ref<NSData>& data)
{
    // The marker keeps a null result apart from empty data, which the sensor test expects as "".
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : "<null>";
}

class DeviceDiagnosticTest : public ::testing::Test {
protected:
    DeviceDiagnosticTest()
    {
        resources_ = device_.useOwnResources();
        StoragePaths::setWaypointsPath(BaseString::stringWithCString((device_.root() + "/waypoints").c_str()));
        StoragePaths::setAirspacesPath(BaseString::stringWithCString((device_.root() + "/airspaces").c_str()));
        // Reloading once the temporary device is in place keeps settings read earlier in the
        // process out of the test.
        BaseUserDefaults::standardUserDefaults(1)->reloadFromSystem();
    }
    ~DeviceDiagnosticTest() override
    {
        StoragePaths::setWaypointsPath(nullptr);
        StoragePaths::setAirspacesPath(nullptr);
    }

    // Declared first and so destroyed last: the pool and the destructor body are done before the
    // device goes.
    TemporaryDevice device_;
    // The storage paths' texts are pool-owned until the paths keep them.
    BaseAutoreleasePool pool_;
    std::string resources_;
};

TEST_F(DeviceDiagnosticTest, SettingsListLeavesOutPasswordsCipherTextsAndTokens)
{
    BaseAutoreleasePool pool;
    BaseUserDefaults* settings = BaseUserDefaults::standardUserDefaults(1);
    // Each value is distinct, so a secret can be found even if it is listed under some other key.
    // The password and token keys come in different letter cases.
    struct Entry {
        const char* key;
        const char* value;
        bool listed;
    } entries[] = {
        {"OSD_Password_key", "hunter2-secret", false},
        {"veZEDPASSWORD", "another-secret", false},
        {"sessionToken", "tok-4711", false},
        {"OSD_TOKEN_key", "tok-4712", false},
        {"OSD_Username_key", "pilot-name", true},
        {"default_aircraft", "HB-ABC", true},
    };
    for (const Entry& e : entries)
        settings->setObjectForKey(BaseString::stringWithCString(e.value), BaseString::stringWithCString(e.key));
    settings->synchronize();
    // The platform defaults now hold the passwords enciphered: the store
    // reads them back as "encrypted_" entries too.
    settings->reloadFromSystem();

    const std::string listing = text(DeviceDiagnostic::settingsDiagnostic());
    for (const Entry& e : entries) {
        // The search is for a substring, so looking for "OSD_Password_key" also finds it inside
        // "encrypted_OSD_Password_key".
        EXPECT_EQ(listing.find(e.key) != std::string::npos, e.listed) << e.key << "\n" << listing;
        EXPECT_EQ(listing.find(e.value) != std::string::npos, e.listed) << e.value;
    }
    EXPECT_EQ(listing.find("encrypted_"), std::string::npos) << listing;

    // These keys go straight to the filter: "encrypted_" counts only at the start, "token"
    // anywhere.
    struct Key {
        const char* key;
        bool leftOut;
    } keys[] = {{"encrypted_OSD_Password_key", true}, {"refresh_token", true}, {"units", false},
                {"Xencrypted_", false}};
    for (const Key& k : keys)
        EXPECT_EQ(DeviceDiagnostic::isLeftOutOfSettings(k.key), k.leftOut) << k.key;
}

TEST_F(DeviceDiagnosticTest, DeviceListLeavesOutTheUniqueIdentifier)
{
    BaseAutoreleasePool pool;
    BaseString* uniqueId = BaseDeviceIdentifier::sharedIdentifier()->uniqueId();
    // ASSERT ends the test here on null, since the pointer is dereferenced below.
    ASSERT_NE(uniqueId, nullptr);
    const std::string listing = text(DeviceDiagnostic::deviceDiagnostic());
    // Both the value and the key name are searched for, because the identifier could also appear
    // under another entry.
    EXPECT_EQ(listing.find(uniqueId->cString()), std::string::npos) << listing;
    EXPECT_EQ(listing.find("uniqueId"), std::string::npos) << listing;
    // An empty listing would pass the two checks above; these keys show that the description was
    // really written.
    for (const char* key : {"platform", "softwareVersion", "deviceModel", "deviceName", "app_version"})
        EXPECT_NE(listing.find(key), std::string::npos) << key << "\n" << listing;
    // The identifier's own description still has it: only the report leaves it out.
    EXPECT_NE(BaseDictionary::objectForCStringKey(BaseDeviceIdentifier::sharedIdentifier()->deviceInfo(), "uniqueId"),
              nullptr);
}

TEST_F(DeviceDiagnosticTest, AddonReportGivesErrorsThenWarningsOrTheFixedSentences)
{
    const std::string waypoints = device_.root() + "/waypoints/waypoints.db";
    const std::string airspaces = device_.root() + "/airspaces/airspaces.db";
    // -2 is handled by the loop, which then writes no file. It differs from -1, for which
    // writeDatabase would create a file without a bake table.
    struct Case {
        const char* name;
        long long shippedWaypoints, installedWaypoints, installedAirspaces;  // -2: no file
        const char* report;
    } cases[] = {
        {"both installed and current", 100, 100, 50,
         "No errors detected with user addons.No warnings detected with user addons."},
        {"waypoints older than shipped", 200, 100, 50,
         "No errors detected with user addons."
         "The waypoints database is older than the one shipped with the application.\n"},
        {"airspaces missing", 100, 100, -2,
         "The airspaces database is not installed.\nNo warnings detected with user addons."},
    };
    for (const Case& c : cases) {
        // Starting from nothing keeps one case's files out of the next and lets writeDatabase
        // create its tables anew; it also makes the removed folders again.
        std::filesystem::remove_all(device_.root() + "/waypoints");
        std::filesystem::remove_all(device_.root() + "/airspaces");
        std::filesystem::remove(resources_ + "/waypoints.db");
        std::filesystem::remove(resources_ + "/airspaces.db");
        writeDatabase(resources_ + "/waypoints.db", c.shippedWaypoints, "shipped");
        // The shipped airspaces date stays at 50, equal to the installed one, so airspaces never
        // add a warning. Only the waypoints pair varies: 200 over 100 warns, 100 over 100 does
        // not.
        writeDatabase(resources_ + "/airspaces.db", 50, "shipped");
        if (c.installedWaypoints != -2)
            writeDatabase(waypoints, c.installedWaypoints, "installed");
        if (c.installedAirspaces != -2)
            writeDatabase(airspaces, c.installedAirspaces, "installed");
        // The whole text is compared, so the order counts, and so does the missing line break
        // after a fixed sentence: the next part follows its full stop directly.
        EXPECT_EQ(text(DeviceDiagnostic::addonsDiagnostic()), c.report) << c.name;
    }
}

TEST_F(DeviceDiagnosticTest, MemoryAndSensorsComeFromTheirOwners)
{
    // No report is installed yet, so the text is empty rather than null. This holds only while no
    // earlier test leaves a sensor function behind.
    EXPECT_EQ(text(DeviceDiagnostic::sensorsDiagnostic()), "");
    DeviceDiagnostic::setMemoryReport([] { return std::string("Memory in use (resident): 12.5 MB"); });
    DeviceDiagnostic::setSensorsReport([] { return std::string(R"({"ts":1,"gs":2})"); });
    EXPECT_EQ(text(DeviceDiagnostic::memoryDiagnostic()), "Memory in use (resident): 12.5 MB");
    EXPECT_EQ(text(DeviceDiagnostic::sensorsDiagnostic()), R"({"ts":1,"gs":2})");
    // An empty function puts the slot back to its initial state. The EXPECT checks above do not
    // stop the test, so a mismatch there still reaches this reset.
    DeviceDiagnostic::setMemoryReport({});
    DeviceDiagnostic::setSensorsReport({});
}

}  // namespace
