/*
 * Drives the store end to end on a temporary device home: a test writes plan files or imports
 * documents, then compares the file names left in the folder and a one-line rendering of the
 * sections. The fixture holds the clock at one instant, so the names made from the time are known
 * in advance. Lookups run against a database with a single aerodrome, which lets a test tell a
 * replaced point from a kept one. The last test reads the lists while a second thread imports.
 */
#include "app/navplan/NavPlanStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/navplan/AerodromesTestSupport.h"
#include "app/navplan/NavPlanTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/core/TextReaderSupport.h"

namespace {

// 2026-01-31 09:05:07.04 UTC: 791543107.04 s after 1 January 2001.
constexpr double kNow = 1769850307.04;
// Bern-Belp; a point 150 m north of it is looked up as the aerodrome.
constexpr double kBernLat = 46.9141, kBernLon = 7.4971;

// The length comes from the string and not from a terminator, so an empty text gives an item of
// zero bytes, which the "empty.gpx" case needs.
Ref<NSData> dataOf(const std::string& text)
{
    return NSData::dataWithBytes(text.data(), text.size());
}

// The body goes in unescaped, so a caller writes entities such as "&amp;" itself and may pass
// broken or empty content.
std::string gpxDocument(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\">" + body +
           "</gpx>";
}

// Each test gets a new fixture, and with it its own device, clock, database and store, so no plan
// file carries over from one test to the next.
class NavPlanStoreTest : public ::testing::Test {
protected:
    // The members are built before SetUp runs, so the clock becomes current after the store
    // exists; TearDown withdraws it before the fixture destroys it, so no dangling clock stays
    // current.
    void SetUp() override { PlatformClock::setCurrent(&clock); }
    void TearDown() override { PlatformClock::setCurrent(nullptr); }

    std::string folder() const { return NavPlanStore::savePath()->text(); }
    std::string planFile(const std::string& name) const { return folder() + "/" + name + ".nav"; }
    // A directory iterator throws on a missing folder, but savePath() creates it, so a test that
    // wrote nothing gets an empty list. The names are sorted because the iteration order is
    // unspecified.
    std::vector<std::string> planFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A failed write is a fatal failure that leaves only this helper; the calling test goes on and
    // fails again in its later checks.
    void writeFile(const std::string& name, const NSDictionary* plan) const
    {
        ASSERT_TRUE(NavPlanStore::writePlan(plan, nsString(planFile(name)).get()));
    }
    Ref<NSMutableDictionary> planTitled(const char* title)
    {
        Ref<NSMutableDictionary> plan = NavPlanRecord::newPlan();
        plan->setObject(nsString(title), nsString(NavPlanRecord::kTitleKey));
        return plan;
    }
    // The message is overwritten on each call, with "" when the store reported nothing, so a
    // string reused over several imports holds no earlier reason.
    bool import(const std::string& text, const char* name, std::string* message = nullptr)
    {
        Ref<NSString> log;
        const bool done = store->importItem(dataOf(text).get(), nsString(name).get(), &log);
        if (message)
            *message = log ? log->text() : "";
        return done;
    }
    // "saveName: title [id name type, …]" of every listed plan, section by section.
    std::string listing()
    {
        // Each section ends in a space, so a list with one plan reads "A: Alps[] ", trailing space
        // included. Sections and titles come from two calls and the section is used unchecked:
        // call this after a load and while no other thread imports.
        std::string text;
        Ref<NSMutableDictionary> sections = store->sections();
        for (const Ref<NSString>& title : store->sectionsTitles()) {
            text += title->text() + ":";
            const auto* section = dynamic_cast<const NSArray*>(sections->objectForKey(title.get()).get());
            for (std::size_t i = 0; i < section->count(); ++i) {
                const auto* plan = dynamic_cast<const NSDictionary*>(section->objectAtIndex(i).get());
                text += " " + NavPlanRecord::text(plan, NavPlanRecord::kTitleKey) + "[";
                Ref<NSArray> legs = NavPlanRecord::legs(plan);
                for (std::size_t k = 0; k < legs->count(); ++k) {
                    // A record without a type shows as -1, so a lost type cannot pass for a real
                    // one.
                    Ref<NSDictionary> record = NavPlanRecord::recordAtIndex(legs.get(), k);
                    text += (k ? "," : "") + NavPlanRecord::text(record.get(), NavPlanRecord::kIdentifierKey) + "/" +
                            NavPlanRecord::text(record.get(), NavPlanRecord::kNameKey) + "/" +
                            std::to_string(static_cast<int>(
                                NavPlanRecord::doubleValue(record.get(), NavPlanRecord::kTypeKey, -1)));
                }
                text += "]";
            }
            text += " ";
        }
        return text;
    }

    // The order of these members matters: the aerodromes are built on the device and the store
    // borrows their databases. Destruction runs backwards, so the store goes before the databases
    // it refers to.
    TemporaryDevice device;
    ManualClock clock {kNow};
    TestAerodromes aerodromes {device, {{"LSZB", 1, kBernLat, kBernLon, false, "Bern-Belp"}}};
    Ref<NavPlanStore> store = makeRef<NavPlanStore>(aerodromes.databases());
};

// Of the eight files written here five are listed; the hidden one, the one without legs and the
// one that is no property list are left out. Lower-case titles file under the capital letter, so
// "alpha" and "alps" share section "A".
TEST_F(NavPlanStoreTest, SectionsTakeTheFirstLetterAndSortPlainly)
{
    writeFile("1", planTitled("alpha").get());
    writeFile("2", planTitled("Beta").get());
    writeFile("3", planTitled("alps").get());
    writeFile("4", planTitled("Zulu").get());
    writeFile("5", planTitled("").get());
    writeFile(".hidden", planTitled("Hidden").get());
    // Built by hand because a plan from newPlan() already has its legs array, and here the missing
    // array is the case under test.
    Ref<NSMutableDictionary> noLegs = NSMutableDictionary::dictionaryWithCapacity(1);
    noLegs->setObject(nsString("No legs"), nsString(NavPlanRecord::kTitleKey));
    writeFile("6", noLegs.get());
    // Written directly, as writePlan can produce nothing but a property list.
    TemporaryDevice::writeFile(planFile("7"), "not a property list");
    store->loadNavPlans();
    // The untitled plan files under "K", the first letter of the untranslated "kUntitled".
    EXPECT_EQ(listing(), "A: alpha[] alps[] B: Beta[] K: [] Z: Zulu[] ");
    // The lookup goes by file name and not by title: "3.nav" is the file that holds "alps".
    ASSERT_TRUE(store->navPlanWithSaveName(nsString("3").get()));
    EXPECT_EQ(NavPlanRecord::text(store->navPlanWithSaveName(nsString("3").get()).get(), NavPlanRecord::kTitleKey),
              "alps");
    EXPECT_FALSE(store->navPlanWithSaveName(nsString(".hidden").get()));

    // Hidden files and plans without legs are offered as files too; the broken one is not.
    std::vector<std::string> offered;
    Ref<NSArray> files = store->availableVirtualFiles();
    for (std::size_t i = 0; i < files->count(); ++i) {
        const auto* file = dynamic_cast<const NSDictionary*>(files->objectAtIndex(i).get());
        offered.push_back(NavPlanRecord::text(file, "file_id") + "=" + NavPlanRecord::text(file, "file_name") + "|" +
                          NavPlanRecord::text(file, "file_description"));
    }
    // The order of the offered files is not promised, so they are sorted first; "." comes before
    // the digits, which puts the hidden file in front. An empty legs array and a missing one both
    // read "0 leg.".
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string> {".hidden=Hidden|0 leg.", "1=alpha|0 leg.", "2=Beta|0 leg.",
                                                   "3=alps|0 leg.", "4=Zulu|0 leg.", "5=|0 leg.", "6=No legs|0 leg."}));
}

// Three imports cover the choice of points: the first document has a route with points, which wins
// over its track; the second has a route with a name but no points, so the title comes from the
// route and the points from the track; the third has loose waypoints alone, which are not taken.
TEST_F(NavPlanStoreTest, GpxImportTakesTheRouteOrElseTheTrackAndLooksPointsUp)
{
    // The second route point lies 0.0014 degrees of latitude north of the aerodrome, about 156 m
    // and so within kLookUpDistance, and becomes LSZB. The others have nothing near them and get
    // running numbers.
    const std::string route =
        "<wpt lat=\"1\" lon=\"1\"><name>W</name></wpt>"
        "<rte><rtept lat=\"10.5\" lon=\"20.25\"><ele>1000</ele></rtept>"
        "<rtept lat=\"46.9155\" lon=\"7.4971\"><name>near Bern</name></rtept>"
        "<rtept lat=\"11\" lon=\"21\"><name>Field &amp; farm</name></rtept></rte>"
        "<trk><trkseg><trkpt lat=\"5\" lon=\"5\"/></trkseg></trk>";
    ASSERT_TRUE(import(gpxDocument(route), "route.gpx"));
    ASSERT_TRUE(import(gpxDocument("<rte><name>Named</name></rte><trk><name>T</name><trkseg>"
                                   "<trkpt lat=\"5\" lon=\"5\"/><trkpt lat=\"6\" lon=\"6\"/></trkseg></trk>"),
                       "x.GPX"));
    ASSERT_TRUE(import(gpxDocument("<wpt lat=\"1\" lon=\"1\"><name>W</name></wpt>"), "points.gpx"));
    // The numbering passes over the point found in the database, so the third point is "2". A
    // point without a name takes its number as name too, and a document without a route name is
    // titled after its file.
    EXPECT_EQ(listing(), "N: Named[1/1/3,2/2/3] P: points[] R: route[1/1/3,LSZB/Bern-Belp/1,2/Field & farm/3] ");

    // The route document was imported first and so holds the first of the three names.
    Ref<NSMutableDictionary> plan = store->navPlanWithSaveName(nsString("791543107.0").get());
    ASSERT_TRUE(plan);
    Ref<NSDictionary> first = NavPlanRecord::recordAtIndex(NavPlanRecord::legs(plan.get()).get(), 0);
    EXPECT_DOUBLE_EQ(NavPlanRecord::doubleValue(first.get(), NavPlanRecord::kLatitudeKey, 0), 10.5);
    EXPECT_DOUBLE_EQ(NavPlanRecord::doubleValue(first.get(), NavPlanRecord::kLongitudeKey, 0), 20.25);
    // GPX gives elevations in metres and the record keeps feet: 1000 / 0.3048 = 3280.84.
    EXPECT_NEAR(NavPlanRecord::doubleValue(first.get(), NavPlanRecord::kElevationKey, 0), 3280.84, 0.01);
    // Each import took its own time-made name, as the clock stood still.
    EXPECT_EQ(planFiles(), (std::vector<std::string> {"791543107.0.nav", "791543107.1.nav", "791543107.2.nav"}));
}

// A ".uuid" item is read as GPX but saved under its own name instead of one made from the time, so
// importing it twice leaves one file.
TEST_F(NavPlanStoreTest, UuidItemsKeepTheirNameWhenItIsAPlainFileName)
{
    const std::string document = gpxDocument("<rte><name>Online</name></rte>");
    ASSERT_TRUE(import(document, "ABC.uuid"));
    EXPECT_EQ(planFiles(), (std::vector<std::string> {"ABC.nav"}));
    ASSERT_TRUE(import(document, "ABC.uuid"));  // the account's newer copy replaces it
    EXPECT_EQ(planFiles(), (std::vector<std::string> {"ABC.nav"}));
    std::string message;
    // Without the extension these names are "../ABC", "a/b", "." and an empty one; none is a plain
    // file name, so the import fails at saving although the document itself is good.
    for (const char* name : {"../ABC.uuid", "a/b.uuid", "..uuid", ".uuid"}) {
        EXPECT_FALSE(import(document, name, &message)) << name;
        EXPECT_EQ(message, "kUnableSaveFile") << name;
    }
    EXPECT_EQ(planFiles(), (std::vector<std::string> {"ABC.nav"}));
    // This is where "../ABC" would have landed had the name been joined to the folder unchecked.
    EXPECT_FALSE(std::filesystem::exists(folder() + "/../ABC.nav"));
}

// The first two cases carry a well-formed document, so it is the extension alone that fails them.
// The ".nav" cases go from no property list, over one whose root is an array, to a dictionary
// without legs.
TEST_F(NavPlanStoreTest, ImportFailuresNameTheirReasonAndWriteNothing)
{
    const struct {
        std::string text;
        const char* name;
        const char* message;
    } cases[] = {
        {gpxDocument(""), "route.txt", "kInvalidFileType"},
        {gpxDocument(""), "", "kInvalidFileType"},
        {"<gpx><rte>", "broken.gpx", "kGpxWrongFormat"},
        {"", "empty.gpx", "kGpxWrongFormat"},
        {"not a property list", "plan.nav", "kInvalidFileFormat"},
        {propertyListDocument("<array/>"), "plan.nav", "kInvalidFileFormat"},
        {propertyListDocument("<dict><key>waypoint_name</key><string>x</string></dict>"), "plan.nav",
         "kInvalidFileFormat"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so each case starts with an empty message.
        std::string message;
        EXPECT_FALSE(import(c.text, c.name, &message)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
    EXPECT_TRUE(planFiles().empty());
}

// The document brings a save name that points out of the folder; the file name must come from the
// clock all the same.
TEST_F(NavPlanStoreTest, NavImportKeepsThePlanUnderAFreshName)
{
    Ref<NSMutableDictionary> plan = planTitled("Alps");
    // legsOf hands out the plan's own array, so adding to it changes the plan.
    legsOf(plan.get())->addObject(waypointRecord("LSZB", kBernLat, kBernLon));
    plan->setObject(nsString("../../elsewhere"), nsString(NavPlanRecord::kSaveNameKey));
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(plan.get(), nullptr);
    ASSERT_TRUE(store->importItem(data.get(), nsString("Alps.nav").get(), nullptr));
    EXPECT_EQ(planFiles(), (std::vector<std::string> {"791543107.0.nav"}));
    // The name stays "LSZB field" although the point lies exactly on the aerodrome: unlike a GPX
    // import, a ".nav" import does not replace its points from the database.
    EXPECT_EQ(listing(), "A: Alps[LSZB/LSZB field/1] ");
}

// The ids are judged after unescaping: "..%2Foutside" becomes "../outside" and "%2E%2E" becomes
// "..", so both are refused like their plain spellings, while "a%20b" names the file "a b.nav".
TEST_F(NavPlanStoreTest, FileIdsNameOnlyPlainFilesOfTheFolder)
{
    writeFile("a b", planTitled("Spaced").get());
    writeFile("plain", planTitled("Plain").get());
    // A real file beside the folder, so an id that climbed out would find something to read or
    // delete.
    TemporaryDevice::writeFile(folder() + "/../outside.nav", "outside");
    const struct {
        const char* id;
        bool names;
    } cases[] = {
        {"a%20b", true}, {"plain", true}, {"../outside", false}, {"..%2Foutside", false}, {"%2E%2E", false},
        {".", false},    {"", false},     {"pl%00ain", false},   {"/plain", false},
    };
    // The path and the GPX text must agree: a refused id gives nil for both, not an empty route.
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<bool>(NavPlanStore::planPathForID(nsString(c.id).get())), c.names) << c.id;
        Ref<NSData> gpx = store->virtualItemForID(nsString(c.id).get());
        EXPECT_EQ(static_cast<bool>(gpx), c.names) << c.id;
    }
    // The text is built from bytes and length because the data ends without a terminator; the
    // lambda keeps the data alive while the string copies it.
    const std::string spaced = [&] {
        Ref<NSData> gpx = store->virtualItemForID(nsString("a%20b").get());
        return std::string(static_cast<const char*>(gpx->bytes()), gpx->length());
    }();
    EXPECT_NE(spaced.find("<name>Spaced</name>"), std::string::npos);
    // A plain name whose file is missing gives a route without points.
    Ref<NSData> missing = store->virtualItemForID(nsString("missing").get());
    ASSERT_TRUE(missing);
    EXPECT_EQ(std::string(static_cast<const char*>(missing->bytes()), missing->length()).find("<rtept"),
              std::string::npos);

    for (const auto& c : cases)
        if (!c.names)
            EXPECT_FALSE(store->deleteVirtualItemWithID(nsString(c.id).get())) << c.id;
    EXPECT_TRUE(std::filesystem::exists(folder() + "/../outside.nav"));
    EXPECT_TRUE(store->deleteVirtualItemWithID(nsString("a%20b").get()));
    EXPECT_EQ(planFiles(), (std::vector<std::string> {"plain.nav"}));
}

// Renaming changes the file's name and leaves the title alone. "VeZED_FP_12" has the form from
// which NavPlanTexts::serviceXML takes the plan number 12.
TEST_F(NavPlanStoreTest, RenameWritesTheNewFileBeforeRemovingTheOld)
{
    writeFile("791543107.0", planTitled("Alps").get());
    store->renameFlightPlan(nsString("791543107.0").get(), nsString("VeZED_FP_12").get());
    EXPECT_EQ(planFiles(), (std::vector<std::string> {"VeZED_FP_12.nav"}));
    Ref<NSMutableDictionary> renamed = store->navPlanWithSaveName(nsString("VeZED_FP_12").get());
    ASSERT_TRUE(renamed);
    EXPECT_EQ(NavPlanRecord::text(renamed.get(), NavPlanRecord::kTitleKey), "Alps");
    // A name that is no plain file name leaves everything as it was.
    store->renameFlightPlan(nsString("VeZED_FP_12").get(), nsString("../x").get());
    EXPECT_EQ(planFiles(), (std::vector<std::string> {"VeZED_FP_12.nav"}));
}

// The listing after the removal is read without another load, so it shows that the entry left the
// section in memory too. A plan that was never saved has no file to delete and gives false.
TEST_F(NavPlanStoreTest, RemovingAPlanDeletesItsFileAndItsEntry)
{
    writeFile("1", planTitled("Alps").get());
    writeFile("2", planTitled("Andes").get());
    store->loadNavPlans();
    ASSERT_TRUE(store->removePlan(store->navPlanWithSaveName(nsString("1").get()).get()));
    EXPECT_EQ(planFiles(), (std::vector<std::string> {"2.nav"}));
    EXPECT_EQ(listing(), "A: Andes[] ");
    EXPECT_FALSE(store->removePlan(planTitled("Unsaved").get()));
}

// Imports on another thread while this one reads the list: every reading
// sees whole sections (run under the thread sanitizer too).
TEST_F(NavPlanStoreTest, ImportsOnAnotherThreadNeverChangeAListBeingRead)
{
    // Each import has its own item name, "p0.uuid" to "p39.uuid", so none replaces another and the
    // count of files at the end equals kImports.
    constexpr int kImports = 40;
    std::atomic<bool> done {false};
    std::thread importer([&] {
        for (int i = 0; i < kImports; ++i) {
            const std::string document = gpxDocument("<rte><name>Plan " + std::to_string(i) +
                                                     "</name><rtept lat=\"10\" lon=\"20\"/></rte>");
            EXPECT_TRUE(store->importItem(dataOf(document).get(), nsString("p" + std::to_string(i) + ".uuid").get(),
                                          nullptr));
        }
        // Set after the last import, so the reading loop below overlaps the whole run of imports.
        done = true;
    });
    while (!done) {
        Ref<NSMutableDictionary> sections = store->sections();
        for (const Ref<NSString>& title : store->sectionsTitles()) {
            // The sections and the titles are fetched separately and an import may reload between
            // the two calls; a new title can then be absent from the older sections, hence the
            // null checks.
            const auto* section = sections ? dynamic_cast<const NSArray*>(sections->objectForKey(title.get()).get()) : nullptr;
            for (std::size_t i = 0; section && i < section->count(); ++i)
                ASSERT_EQ(
                    NavPlanRecord::legs(dynamic_cast<const NSDictionary*>(section->objectAtIndex(i).get()))->count(),
                    1u);
        }
        // The results are not used; the calls are there to run the lookup and the folder scan
        // against the importing thread.
        store->navPlanWithSaveName(nsString("p0").get());
        store->availableVirtualFiles();
    }
    // The checks below need the importer finished, as listing() does not expect a reload under
    // way.
    importer.join();
    EXPECT_EQ(store->availableVirtualFiles()->count(), static_cast<std::size_t>(kImports));
    // Position 0 means that the list starts with this plan: "P" is the sole section and "Plan 0"
    // sorts first in it. Its point has no aerodrome near, hence number 1 and type 3.
    EXPECT_EQ(listing().find("P: Plan 0[1/1/3]"), 0u);
}

}  // namespace
