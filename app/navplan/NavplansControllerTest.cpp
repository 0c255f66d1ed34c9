#include "app/navplan/NavplansController.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/navplan/NavPlanEditor.h"
#include "app/navplan/NavPlanTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "qlx/core/TextReaderSupport.h"

namespace {

// 2026-01-31 09:05:07.04 UTC: 791543107.04 s after 1 January 2001.
constexpr double kNow = 1769850307.04;

class NavPlanSaveTest : public ::testing::Test {
protected:
    void SetUp() override { PlatformClock::setCurrent(&clock); }
    void TearDown() override { PlatformClock::setCurrent(nullptr); }

    std::string folder() const { return NavplansController::savePath()->text(); }
    std::string planFile(const std::string& name) const { return folder() + "/" + name + ".nav"; }

    Ref<NSMutableDictionary> newPlan(const char* title)
    {
        Ref<NSMutableDictionary> plan = NavPlanRecord::newPlan();
        plan->setObject(NSString::stringWithUTF8String(title), nsString(NavPlanRecord::kTitleKey));
        return plan;
    }

    TemporaryDevice device;
    ManualClock clock {kNow};
};

TEST_F(NavPlanSaveTest, AFirstSaveNamesTheFileAndLaterSavesKeepIt)
{
    NavPlanEditor editor;
    editor.setNavigationPlan(newPlan("Alps"));
    Ref<NSMutableDictionary> record = waypointRecord("LSZB", 46.9, 7.5);
    record->setObject(NSNull::null(), nsString(NavPlanRecord::kSymbolKey));
    editor.setWaypoint(record.get());
    editor.setWaypoint(record.get());  // twice: two separate records

    ASSERT_TRUE(editor.save());
    ASSERT_TRUE(editor.saveName());
    EXPECT_EQ(editor.saveName()->text(), "791543107.0");
    EXPECT_EQ(NavPlanRecord::text(editor.navigationPlan().get(), NavPlanRecord::kSaveNameKey), "791543107.0");
    EXPECT_TRUE(std::filesystem::exists(planFile("791543107.0")));

    clock.advance(60);
    editor.setWaypoint(waypointRecord("LSPL", 47.0, 7.5).get());
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 1);

    // The shared list was reread: the saved plan, its three records, none with a symbol.
    Ref<NSMutableDictionary> read =
        NavplansController::sharedController()->navPlanWithSaveName(NSString::stringWithUTF8String("791543107.0").get());
    ASSERT_TRUE(read);
    Ref<NSArray> legs = NavPlanRecord::legs(read.get());
    ASSERT_EQ(legs->count(), 3u);
    EXPECT_NE(legs->objectAtIndex(0).get(), legs->objectAtIndex(1).get());
    for (std::size_t i = 0; i < legs->count(); ++i)
        EXPECT_FALSE(NavPlanRecord::object(NavPlanRecord::recordAtIndex(legs.get(), i).get(), NavPlanRecord::kSymbolKey));
    EXPECT_EQ(NavPlanRecord::text(NavPlanRecord::recordAtIndex(legs.get(), 2).get(), NavPlanRecord::kIdentifierKey),
              "LSPL");
    // The record given to the editor keeps its symbol.
    EXPECT_TRUE(NavPlanRecord::object(record.get(), NavPlanRecord::kSymbolKey));
}

TEST_F(NavPlanSaveTest, PlansFirstSavedWithinOneTenthKeepTheirOwnFiles)
{
    NavPlanEditor first, second, third;
    first.setNavigationPlan(newPlan("First"));
    second.setNavigationPlan(newPlan("Second"));
    third.setNavigationPlan(newPlan("Third"));
    ASSERT_TRUE(first.save());
    ASSERT_TRUE(second.save());
    ASSERT_TRUE(third.save());
    EXPECT_EQ(first.saveName()->text(), "791543107.0");
    EXPECT_EQ(second.saveName()->text(), "791543107.1");
    EXPECT_EQ(third.saveName()->text(), "791543107.2");
    for (const char* name : {"791543107.0", "791543107.1", "791543107.2"})
        EXPECT_TRUE(std::filesystem::exists(planFile(name))) << name;
}

TEST_F(NavPlanSaveTest, PlansWithoutWaypointsOrWithOneReadBackAlike)
{
    for (int count : {0, 1}) {
        NavPlanEditor editor;
        editor.setNavigationPlan(newPlan(count ? "One" : "None"));
        if (count)
            editor.setWaypoint(waypointRecord("LSZB", 46.9, 7.5).get());
        ASSERT_TRUE(editor.save());
        Ref<NSMutableDictionary> read = NavplansController::readPlan(editor.savePath().get());
        ASSERT_TRUE(read) << count;
        EXPECT_TRUE(read->isEqual(editor.navigationPlan().get())) << count;
        EXPECT_EQ(NavPlanEditor::legsValueForLegs(NavPlanRecord::legs(read.get()).get()), "0");
        clock.advance(1);
    }
}

TEST_F(NavPlanSaveTest, AFailedWriteIsReportedAndLeavesTheEarlierFile)
{
    NavPlanEditor editor;
    editor.setNavigationPlan(newPlan("Kept"));
    ASSERT_TRUE(editor.save());
    std::string before = TemporaryDevice::readFile(editor.savePath()->text());

    // A value no property list can hold.
    editor.navigationPlan()->setObject(NSNull::null(), NSString::stringWithUTF8String("note"));
    CapturingDiagnostics diagnostics;
    EXPECT_FALSE(editor.save());
    EXPECT_NE(diagnostics.text(Diagnostics::Level::error, "app.navplan").find("Cannot save the navigation plan"),
              std::string::npos);
    EXPECT_EQ(TemporaryDevice::readFile(editor.savePath()->text()), before);
}

TEST_F(NavPlanSaveTest, TheListKnowsPlansByFileNameInSortedSections)
{
    struct File {
        const char* name;
        const char* content;
    } files[] = {
        {"beta.nav", "<dict><key>waypoint_name</key><string>Beta</string><key>saveName</key><string>other</string>"
                     "<key>Legs</key><array/></dict>"},
        {"alpha.nav", "<dict><key>waypoint_name</key><string>alpha</string><key>Legs</key><array/></dict>"},
        {"zulu.nav", "<dict><key>waypoint_name</key><string>Zulu</string><key>Legs</key><array/></dict>"},
        {"nolegs.nav", "<dict><key>waypoint_name</key><string>No legs</string></dict>"},
        {".hidden.nav", "<dict><key>waypoint_name</key><string>Hidden</string><key>Legs</key><array/></dict>"},
        {"untitled.nav", "<dict><key>Legs</key><array/></dict>"},
        {"note.txt", "<dict><key>Legs</key><array/></dict>"},
    };
    for (const File& f : files)
        TemporaryDevice::writeFile(planFile("x").substr(0, planFile("x").size() - 5) + f.name,
                                   propertyListDocument(f.content));
    // Truncated: left out, and left alone.
    std::string truncated = propertyListDocument(files[0].content).substr(0, 60);
    TemporaryDevice::writeFile(planFile("truncated"), truncated);

    NavplansController* list = NavplansController::sharedController();
    list->loadNavPlans();
    std::vector<std::string> titles;
    for (const Ref<NSString>& title : list->sectionsTitles())
        titles.push_back(title->text());
    EXPECT_EQ(titles, (std::vector<std::string> {"A", "B", "K", "Z"}));  // "kUntitled" untranslated
    Ref<NSMutableArray> a = list->sectionForName(NSString::stringWithUTF8String("A").get());
    ASSERT_EQ(a->count(), 1u);
    // Known by the file name, whatever the stored key says.
    EXPECT_TRUE(list->navPlanWithSaveName(NSString::stringWithUTF8String("beta").get()));
    EXPECT_FALSE(list->navPlanWithSaveName(NSString::stringWithUTF8String("other").get()));
    EXPECT_FALSE(list->navPlanWithSaveName(NSString::stringWithUTF8String("nolegs").get()));
    EXPECT_FALSE(list->navPlanWithSaveName(NSString::stringWithUTF8String(".hidden").get()));
    EXPECT_FALSE(list->navPlanWithSaveName(NSString::stringWithUTF8String("truncated").get()));
    EXPECT_EQ(TemporaryDevice::readFile(planFile("truncated")), truncated);
}

TEST_F(NavPlanSaveTest, InsideASectionTitlesSortByPlainComparison)
{
    for (const char* title : {"alpha", "Zulu", "Albatros"}) {
        NavPlanEditor editor;
        editor.setNavigationPlan(newPlan(title));
        ASSERT_TRUE(editor.save());
    }
    NavplansController* list = NavplansController::sharedController();
    Ref<NSMutableArray> a = list->sectionForName(NSString::stringWithUTF8String("A").get());
    ASSERT_EQ(a->count(), 2u);
    EXPECT_EQ(NavPlanRecord::text(NavPlanRecord::recordAtIndex(a.get(), 0).get(), NavPlanRecord::kTitleKey),
              "Albatros");
    EXPECT_EQ(NavPlanRecord::text(NavPlanRecord::recordAtIndex(a.get(), 1).get(), NavPlanRecord::kTitleKey), "alpha");
}

TEST_F(NavPlanSaveTest, PythonsPlistlibReadsTheDocument)
{
    if (pythonInterpreter().empty())
        GTEST_SKIP() << "python3 is needed to read the plan back with plistlib";
    NavPlanEditor editor;
    editor.setNavigationPlan(newPlan("Loop"));
    editor.navigationPlan()->setObject(NSNumber::numberWithDouble(7.5), nsString(NavPlanRecord::kWindSpeedKey));
    editor.navigationPlan()->setObject(NSNumber::numberWithLongLong(270), nsString(NavPlanRecord::kWindFromKey));
    Ref<NSMutableDictionary> record = waypointRecord("LSZB", 46.9, 7.5);
    record->setObject(NSNull::null(), nsString(NavPlanRecord::kSymbolKey));
    editor.setWaypoint(record.get());
    ASSERT_TRUE(editor.save());

    ToolRun run = readBackWithPython(
        {TemporaryDevice::readFile(editor.savePath()->text())}, "plist",
        R"({"waypoint_name": "Loop", "saveName": "791543107.0", "wind_speed": 7.5, "wind_from": 270,
            "Legs": [{"waypoint_id": "LSZB", "waypoint_name": "LSZB field", "waypoint_type": 1,
                      "waypoint_latitude": 46.9, "waypoint_longitude": 7.5, "waypoint_elevation": 1200}]})");
    EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
