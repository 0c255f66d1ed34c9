#include "pelindor/aircraft/AircraftInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pelindor/aircraft/ATCAircraftProfile.h"
#include "pelindor/aircraft/AircraftTestSupport.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"
#include "pelindor/aircraft/WBAircraftProfile.h"
#include "platform/graphics/CGImage.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/crypto/Base64.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Counts the current-aircraft changes posted while it listens.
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

// A small PNG picture, made by the drawing code.
std::string pngBytes(const TemporaryFolder& folder)
{
    auto* image = new (0) BaseImage();
    EXPECT_TRUE(image->createContext(8, 6));
    const std::string path = folder.file("picture.png");
    EXPECT_TRUE(CGImageWritePNG(image->cgImage(), path));
    return TemporaryFolder::read(path);
}

class AircraftInfoTest : public ::testing::Test {
protected:
    BaseString* listPath() { return baseString(list.path().c_str()); }
    BaseString* tempPath() { return baseString(temp.file("temp_acft").c_str()); }
    BaseString* inList(const std::string& name) { return baseString(list.file(name).c_str()); }

    // An aircraft made in the temporary folder, given a call sign and filed.
    AircraftInfo* filedAircraft(const char* callsign)
    {
        AircraftInfo* info = AircraftInfo::emptyInfoAtPath(tempPath());
        info->setCallsign(baseString(callsign));
        EXPECT_TRUE(info->commitChangesToStorage());
        info->saveAircraft(listPath());
        return info;
    }

    AircraftInfo* import(const std::string& data)
    {
        auto* buffer = new (0) BaseBuffer(data.data(), static_cast<uint32_t>(data.size()));
        return AircraftInfo::importFromData(buffer, listPath(), tempPath());
    }

    BaseAutoreleasePool pool;
    TemporaryFolder list {"pelindor-aircraft-list"};
    TemporaryFolder temp {"pelindor-aircraft-temp"};
};

TEST_F(AircraftInfoTest, OpeningAnAircraftWritesItsDocuments)
{
    AircraftInfo* info = AircraftInfo::infoAtPath(inList("D-EABC"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(list.entries(), std::vector<std::string>({"D-EABC"}));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(list.file("D-EABC")))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, std::vector<std::string>({"profileGeneral.json", "profileUnits.json", "profileWB.json"}));
    // A new folder starts without a call sign; once loaded, the folder names it.
    EXPECT_EQ(textOf(info->callsign()), "");
    EXPECT_EQ(textOf(AircraftInfo::infoAtPath(inList("D-EABC"))->callsign()), "D-EABC");

    ASSERT_NE(info->atcProfile(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(list.file("D-EABC/profileATC.json")));
    EXPECT_EQ(info->wbProfile()->unitsProfile(), info->unitsProfile());
    if (havePython()) {
        EXPECT_EQ(runPython("import json, sys; [json.load(open(p)) for p in sys.argv[1:]]",
                            {list.file("D-EABC/profileGeneral.json"), list.file("D-EABC/profileWB.json"),
                             list.file("D-EABC/profileUnits.json"), list.file("D-EABC/profileATC.json")}),
                  0);
    }
}

TEST_F(AircraftInfoTest, FilingRenamesAfterTheCallSignUniquelyAndDocumentsFollow)
{
    ChangeCounter changes;
    AircraftInfo* first = filedAircraft("HB-ABC");
    AircraftInfo* second = filedAircraft("HB-ABC");
    AircraftInfo* third = filedAircraft("HB-ABC");
    EXPECT_EQ(list.entries(), std::vector<std::string>({"HB-ABC", "HB-ABC_1", "HB-ABC_2"}));
    EXPECT_EQ(textOf(first->callsign()), "HB-ABC");
    EXPECT_EQ(textOf(second->callsign()), "HB-ABC_1");
    EXPECT_EQ(textOf(third->callsign()), "HB-ABC_2");
    EXPECT_EQ(changes.count, 3);
    EXPECT_FALSE(std::filesystem::exists(temp.file("temp_acft")));

    // Documents opened before the move now save into the moved folder.
    third->setModel(baseString("C172"));
    ASSERT_TRUE(third->commitChangesToStorage());
    EXPECT_NE(TemporaryFolder::read(list.file("HB-ABC_2/profileGeneral.json")).find("C172"), std::string::npos);

    // Renaming within the list, and filing under the name it already has.
    third->setCallsign(baseString("HB-XYZ"));
    third->saveAircraft(listPath());
    EXPECT_EQ(list.entries(), std::vector<std::string>({"HB-ABC", "HB-ABC_1", "HB-XYZ"}));
    first->saveAircraft(listPath());
    EXPECT_EQ(list.entries(), std::vector<std::string>({"HB-ABC", "HB-ABC_1", "HB-XYZ"}));
    EXPECT_EQ(changes.count, 5);

    AircraftInfo* reopened = AircraftInfo::infoAtPath(inList("HB-XYZ"));
    EXPECT_EQ(textOf(reopened->model()), "C172");
    EXPECT_EQ(textOf(reopened->callsign()), "HB-XYZ");
}

TEST_F(AircraftInfoTest, ValuesInTheChosenUnits)
{
    AircraftInfo* info = AircraftInfo::infoAtPath(inList("D-EABC"));
    info->setFuelVolumetric(true);
    info->setFuelVolumeUnitGallons(false);
    info->setFuelType(0);
    info->setFuelFlow(30);
    EXPECT_EQ(textOf(info->fuelConsumptionText(1800)), "15.00 l");
    EXPECT_EQ(info->fuelConsumptionText(-1), nullptr);
    EXPECT_NEAR(numberAt(info->generalProfile(), "general.fuel_flow_at_standard_power_settings"), 30 * 0.721, 1e-9);
    EXPECT_EQ(textOf(info->fuelFlowText(1)), "30.0");
    EXPECT_STREQ(info->fuelFlowUnitKey(), "liters_per_h_short");

    info->setFuelVolumetric(false);
    info->setFuelMassUnitLbs(true);
    EXPECT_STREQ(info->fuelUnitText(), "lb");
    EXPECT_NEAR(info->fuelFlow()->doubleValue(), 30 * 0.721 / 0.45359237, 1e-9);

    info->setFuelType(3);
    EXPECT_EQ(info->fuelType(), 3);
    info->setFuelType(7);
    EXPECT_EQ(info->fuelType(), 3);

    info->setCruiseSpeedMps(51.444);
    EXPECT_NEAR(info->cruiseSpeedKts()->doubleValue(), 100.0, 1e-3);
    info->setCruiseSpeedKts(120);
    EXPECT_NEAR(info->cruiseSpeedMps()->doubleValue(), 120 / 1.9438445, 1e-9);

    EXPECT_EQ(info->makeAndModel(), nullptr);
    info->setModel(baseString("172"));
    EXPECT_EQ(textOf(info->makeAndModel()), "172");
    info->setManufacturer(baseString("Cessna"));
    EXPECT_EQ(textOf(info->makeAndModel()), "Cessna 172");

    info->setWeightUnitLbs(true);
    info->setArmUnitInches(true);
    EXPECT_STREQ(info->weightUnitText(), "lb");
    EXPECT_STREQ(info->armUnitText(), "in");
    EXPECT_FALSE(info->unitsProfile()->boolAtPath("units.weightArm.arm.centimeters"));
}

TEST_F(AircraftInfoTest, ExportAndImportGiveTheSameDocumentsAndPicture)
{
    AircraftInfo* original = filedAircraft("HB-ABC");
    fillCompleteProfile(original->wbProfile());
    original->setModel(baseString("DR400"));
    original->setWeightUnitLbs(true);
    ASSERT_TRUE(original->commitChangesToStorage());
    const std::string png = pngBytes(temp);
    TemporaryFolder::write(list.file("HB-ABC/image.png"), png);
    auto* pngBuffer = new (0) BaseBuffer(png.data(), static_cast<uint32_t>(png.size()));
    BaseBuffer* exported = original->exportToData(base64EncodeBuffer(pngBuffer));
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(textOf(exported).find("flightPlan"), std::string::npos);

    AircraftInfo* imported = import(textOf(exported));
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(list.entries(), std::vector<std::string>({"HB-ABC", "HB-ABC_1"}));
    EXPECT_EQ(TemporaryFolder::read(list.file("HB-ABC_1/image.png")), png);
    EXPECT_TRUE(BaseObject::areEqual(original->wbProfile(), imported->wbProfile()));
    EXPECT_TRUE(BaseObject::areEqual(original->unitsProfile(), imported->unitsProfile()));
    EXPECT_TRUE(BaseObject::areEqual(original->atcProfile(), imported->atcProfile()));
    EXPECT_EQ(textOf(imported->model()), "DR400");
    EXPECT_EQ(textOf(imported->callsign()), "HB-ABC_1");
    if (havePython()) {
        EXPECT_EQ(firstDifferentJson({{list.file("HB-ABC/profileWB.json"), list.file("HB-ABC_1/profileWB.json")},
                                      {list.file("HB-ABC/profileUnits.json"), list.file("HB-ABC_1/profileUnits.json")},
                                      {list.file("HB-ABC/profileATC.json"), list.file("HB-ABC_1/profileATC.json")}}),
                  0);
    }

    // Without a picture there is no "imageData", and the import makes none.
    BaseBuffer* withoutPicture = original->exportToData(nullptr);
    EXPECT_EQ(textOf(withoutPicture).find("imageData"), std::string::npos);
    AircraftInfo* plain = import(textOf(withoutPicture));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(std::filesystem::exists(list.file("HB-ABC_2/image.png")));
}

TEST_F(AircraftInfoTest, RefusedImportsLeaveTheListUnchanged)
{
    filedAircraft("HB-ABC");
    const std::string png = pngBytes(temp);
    const std::string notPng = "GIF89a not a picture at all";
    auto base64 = [](const std::string& bytes) {
        auto* buffer = new (0) BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return textOf(base64EncodeBuffer(buffer));
    };
    std::string truncated = png.substr(0, 40);
    const std::string cases[] = {
        R"([{"general": {"callsign": "HB-NEW"}}])",
        R"("just a text")",
        "not JSON at all",
        R"({"general": "HB-NEW"})",
        R"({"general": {"callsign": 42}})",
        R"({"general": {"callsign": "HB-NEW"}, "WB": []})",
        R"({"general": {"callsign": "HB-NEW"}, "units": 1})",
        R"({"general": {"callsign": "HB-NEW"}, "imageData": 7})",
        R"({"general": {"callsign": "HB-NEW"}, "imageData": ")" + base64(notPng) + "\"}",
        R"({"general": {"callsign": "HB-NEW"}, "imageData": ")" + base64(truncated) + "\"}",
        R"({"general": {"callsign": "HB-NEW"}, "imageData": ")" + std::string(AircraftInfo::kMaxImageBytes / 3 * 4 + 16, 'A') + "\"}",
    };
    for (const std::string& data : cases) {
        SCOPED_TRACE(data.substr(0, 80));
        EXPECT_EQ(import(data), nullptr);
        EXPECT_EQ(list.entries(), std::vector<std::string>({"HB-ABC"}));
    }
}

TEST_F(AircraftInfoTest, ImportedCallSignsNeverLeaveTheListFolder)
{
    struct Case {
        const char* callsign;
        const char* folder;
    };
    const Case cases[] = {
        {"../../evil", "_.._evil"},
        {"..", nullptr},
        {".", nullptr},
        {".hidden", "hidden"},
        {"a/b\\\\c", "a_b_c"},
        {"HB\\u0000X", "HB_X"},
        {"/", "_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callsign);
        AircraftInfo* info = import(std::string(R"({"general": {"callsign": ")") + c.callsign + "\"}}");
        ASSERT_NE(info, nullptr);
        if (c.folder) {
            EXPECT_EQ(textOf(info->callsign()), c.folder);
            EXPECT_TRUE(std::filesystem::is_directory(list.file(c.folder)));
        } else {
            // No usable call sign: the aircraft stays in the temporary folder.
            EXPECT_EQ(textOf(info->folderPath()), temp.file("temp_acft"));
        }
    }
    std::vector<std::string> outside;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(list.path()).parent_path()))
        if (entry.path().filename() == "evil")
            outside.push_back(entry.path());
    EXPECT_TRUE(outside.empty());
    EXPECT_EQ(list.entries(), std::vector<std::string>({"HB_X", "_", "_.._evil", "a_b_c", "hidden"}));
}

TEST_F(AircraftInfoTest, DeletingForgetsTheFolder)
{
    AircraftInfo* info = AircraftInfo::infoAtPath(inList("D-EABC"));
    info->deleteAircraft();
    EXPECT_TRUE(list.entries().empty());
    EXPECT_EQ(info->folderPath(), nullptr);
    EXPECT_EQ(info->generalProfile(), nullptr);
    EXPECT_EQ(info->callsign(), nullptr);
    EXPECT_EQ(info->imagePath(), nullptr);
}

TEST_F(AircraftInfoTest, UnreadableDocumentIsRewrittenFromTheDefaults)
{
    std::filesystem::create_directories(list.file("D-EABC"));
    TemporaryFolder::write(list.file("D-EABC/profileUnits.json"), "{broken");
    AircraftInfo* info = AircraftInfo::infoAtPath(inList("D-EABC"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->unitsProfile()->boolAtPath("units.weightArm.weight.kgs"));
    EXPECT_NE(TemporaryFolder::read(list.file("D-EABC/profileUnits.json")).find("kgs"), std::string::npos);
}

} // namespace
