// The frequency screens and the identifier editor of a user waypoint, over a
// store of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/FrequenciesController.h"
#include "app/aerodata/FrequencyController.h"
#include "app/aerodata/FrequencyEditor.h"
#include "app/aerodata/POINameIDController.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableViewCell.h"

namespace {

// Builds one entry of the "Frequencies" list. All three values are text, the frequency too, so a
// test can give words where a number would be expected.
Ref<NSMutableDictionary> frequency(const char* type, const char* description, const char* mhz)
{
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(3);
    WaypointRecord::setText(record.get(), "type", type);
    WaypointRecord::setText(record.get(), "description", description);
    WaypointRecord::setText(record.get(), "frequency_mhz", mhz);
    return record;
}

// Fixture shared by all the tests. The record in aerodrome passes between the store and the
// screens: saveWith() stores it and loads its list back, push() shows a screen on it, and back()
// leaves the screen, after which the tests check the record or the database file.
class WaypointFieldScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // stored() reads the database through the sqlite3 shell, so without that tool the tests
        // are skipped.
        SKIP_WITHOUT_TOOL("sqlite3");
        { TestWaypointDatabase(harness.device().useOwnResources() + "/UserDatabase.sql"); }
        // The inner braces above end the TestWaypointDatabase object first, so loading starts when
        // it is done with the file.
        databases->loadDatabase(nullptr);
        // No "id" is set here; the record gets one from its first save in saveWith().
        WaypointRecord::setText(aerodrome.get(), "waypoint_id", "LSXX");
        WaypointRecord::setText(aerodrome.get(), "waypoint_name", "Home field");
        WaypointRecord::setInteger(aerodrome.get(), "waypoint_type", 1);
        WaypointRecord::setDouble(aerodrome.get(), "waypoint_latitude", 46.5);
        WaypointRecord::setDouble(aerodrome.get(), "waypoint_longitude", 6.6);
    }
    void TearDown() override { harness.leave(); }

    // Saved with these frequencies and read back, as the editor has it.
    void saveWith(std::vector<Ref<NSMutableDictionary>> frequencies)
    {
        // An empty vector is fine and saves a waypoint with an empty list.
        Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(frequencies.size());
        for (auto& f : frequencies)
            list->addObject(f);
        aerodrome->setObject(list, nsString("Frequencies"));
        Ref<NSString> rowId = store->addWaypoint(aerodrome.get());
        // A failed ASSERT in a helper returns from the helper only, so the calling test would
        // still run on.
        ASSERT_NE(rowId, nullptr);
        // With the id in the record, later saves go to this same waypoint instead of adding
        // another.
        WaypointRecord::setText(aerodrome.get(), "id", rowId->text());
        // Dropping the list first means that whatever frequencies() finds afterwards came from the
        // database, not from the list built above.
        aerodrome->removeObjectForKey(nsString("Frequencies").get());
        store->loadWaypointFrequencies(aerodrome.get());
    }
    // The screen goes on top of a blank root controller, so back() has something to return to and
    // the stack holds two controllers after this call.
    void push(Ref<UIViewController> screen)
    {
        harness.showInNavigation(makeRef<UIViewController>())->pushViewController(std::move(screen), false);
    }
    // Unanimated, so the checks can follow at once. Texts typed into a screen are looked for in
    // the record only after this call.
    void back() { harness.navigation()->popViewControllerAnimated(false); }
    // Borrowed pointer, good while aerodrome holds the list; null if the key is absent or holds
    // something else.
    NSArray* frequencies() { return dynamic_cast<NSArray*>(aerodrome->objectForKey(nsString("Frequencies").get()).get()); }
    // The index is the position in the list, which is also the row in the frequency table, and not
    // a database id.
    NSMutableDictionary* frequencyAt(std::size_t i)
    {
        return dynamic_cast<NSMutableDictionary*>(frequencies()->peekObjectAtIndex(i));
    }
    // Scrolls first because a UIKit table hands out cells only for rows that are on screen.
    UITableViewCell* row(UITableView* table, long index, long section = 0)
    {
        Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(index, section);
        table->scrollToRowAtIndexPath(path.get());
        return table->cellForRowAtIndexPath(path.get());
    }
    // Reads the file itself, read-only, so the answer does not depend on what the store holds in
    // memory. Rows are joined with ";" and sqlite3 puts "|" between columns: two rows of one
    // column give "TWR;GND", and no rows give an empty string.
    std::string stored(const std::string& sql)
    {
        std::string joined;
        for (const std::string& line :
             runReferenceTool("sqlite3 -readonly '" + WaypointDatabases::backupPath() + "'", {sql}))
            joined += (joined.empty() ? "" : ";") + line;
        return joined;
    }
    static void type(TextFieldCell* cell, const char* text) { cell->field()->setText(nsString(text)); }

    // Members are built in this order and destroyed in reverse. The store is given a pointer to
    // databases, so databases has to come before it.
    ScreenHarness harness;
    Ref<WaypointDatabases> databases = makeRef<WaypointDatabases>();
    Ref<CustomWaypointsController> store = makeRef<CustomWaypointsController>(databases.get());
    Ref<NSMutableDictionary> aerodrome = NSMutableDictionary::dictionaryWithCapacity(8);
};

TEST_F(WaypointFieldScreensTest, TheFrequencyListShowsEachServiceAndAddsAnAfisFrequency)
{
    // The second frequency is deliberately not a number: it has to survive the save, the list and
    // the editor as plain text.
    saveWith({frequency("TWR", "Tower", "121.500"), frequency("ATIS", "Information", "one two seven")});
    Ref<FrequenciesController> list = AbstractListController::tempController<FrequenciesController>(*store);
    list->setWaypoint(aerodrome);
    push(list);
    EXPECT_EQ(list->title()->text(), "Frequencies");
    // Two frequencies and the add row after them.
    ASSERT_EQ(list->theTableView()->numberOfRowsInSection(0), 3);
    // Type and description share one label, split by a line break.
    EXPECT_EQ(row(list->theTableView(), 0)->textLabel()->text()->text(), "TWR\nTower");
    EXPECT_EQ(row(list->theTableView(), 0)->detailTextLabel()->text()->text(), "121.500");
    EXPECT_EQ(row(list->theTableView(), 0)->reuseIdentifier(), "freqCell");
    EXPECT_EQ(row(list->theTableView(), 2)->textLabel()->text()->text(), "Add frequency\u2026");
    EXPECT_EQ(row(list->theTableView(), 2)->reuseIdentifier(), "addCell");
    // The add row gets no delete control when the table is being edited.
    EXPECT_EQ(list->tableView_editingStyleForRowAtIndexPath(list->theTableView(), NSIndexPath::indexPathForRow(2, 0).get()),
              UITableViewCellEditingStyleNone);
    harness.snapshot("frequencies-list.png");

    // The add row appends a frequency and opens it; left unchanged it is saved as it came.
    UIDriver::selectRow(list->theTableView(), 0, 2);
    // The cast gives null if any other screen is on top, so it also proves that the tap opened the
    // editor.
    auto* editor = dynamic_cast<FrequencyEditor*>(harness.navigation()->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title()->text(), "Frequency editor");
    // A new frequency starts with this type and an empty description.
    EXPECT_EQ(editor->freqIDCell()->text(), "AFIS");
    EXPECT_EQ(editor->freqIDCell()->caption()->text()->text(), "Identifier");
    EXPECT_EQ(editor->freqNameCell()->text(), "");
    harness.snapshot("frequency-editor.png");
    back();
    // The entry is in the record's list already, before anything is saved.
    ASSERT_EQ(frequencies()->count(), 3u);
    ASSERT_NE(store->addWaypoint(aerodrome.get()), nullptr);
    // Ids follow the order of the list here, so the new row comes last; its empty description and
    // frequency leave nothing after the bars.
    EXPECT_EQ(stored("SELECT type, description, frequency_mhz FROM airports_frequencies ORDER BY id;"),
              "TWR|Tower|121.500;ATIS|Information|one two seven;AFIS||");
}

TEST_F(WaypointFieldScreensTest, TheEditorTakesAnyTextsAndOnlyTheTopScreenOpensIt)
{
    saveWith({frequency("TWR", "Tower", "121.500")});
    Ref<FrequenciesController> list = AbstractListController::tempController<FrequenciesController>(*store);
    list->setWaypoint(aerodrome);
    push(list);
    UIDriver::selectRow(list->theTableView(), 0, 0);
    auto* editor = dynamic_cast<FrequencyEditor*>(harness.navigation()->topViewController());
    ASSERT_NE(editor, nullptr);
    // Compares pointers: the editor works on the very dictionary in the list, not on a copy, so
    // its changes need no handing back.
    EXPECT_EQ(editor->frequency(), frequencyAt(0));
    EXPECT_EQ(editor->freqValueCell()->text(), "121.500");
    // A second tap while the editor is on top pushes nothing.
    list->tableView_didSelectRowAtIndexPath(list->theTableView(), NSIndexPath::indexPathForRow(0, 0).get());
    // Blank root, list and editor; a second push would make four.
    EXPECT_EQ(harness.navigation()->viewControllers().size(), 3u);
    // The texts cover an empty type, a quote character and two frequencies in one field. None may
    // be rejected or reformatted.
    type(editor->freqIDCell(), "");
    type(editor->freqNameCell(), "Tower 'north'");
    type(editor->freqValueCell(), "118.1 / 119.7 MHz");
    back();
    // text() also gives an empty string for a missing key, so this holds whether the type is
    // stored empty or removed.
    EXPECT_EQ(WaypointRecord::text(frequencyAt(0), "type"), "");
    EXPECT_EQ(WaypointRecord::text(frequencyAt(0), "description"), "Tower 'north'");
    EXPECT_EQ(WaypointRecord::text(frequencyAt(0), "frequency_mhz"), "118.1 / 119.7 MHz");
    // The empty type leaves only the line break before the description. The row also shows that
    // the list picks up the edit once the editor is gone.
    EXPECT_EQ(row(list->theTableView(), 0)->textLabel()->text()->text(), "\nTower 'north'");
}

TEST_F(WaypointFieldScreensTest, ADeletedFrequencyGoesWithTheSaveAndNotBefore)
{
    saveWith({frequency("TWR", "Tower", "121.500"), frequency("GND", "Ground", "121.900")});
    Ref<FrequenciesController> list = AbstractListController::tempController<FrequenciesController>(*store);
    list->setWaypoint(aerodrome);
    push(list);
    // The bar button puts the table into editing mode, which the deletions below rely on.
    UIBarButtonItem* edit = list->navigationItem()->rightBarButtonItem();
    ASSERT_NE(edit, nullptr);
    edit->tap();
    EXPECT_TRUE(list->theTableView()->isEditing());
    // Tried before the real deletion, while the add row is still at index 2; with one frequency
    // fewer it moves to index 1.
    EXPECT_FALSE(list->theTableView()->userDeleteRow(NSIndexPath::indexPathForRow(2, 0).get()));  // the add row
    EXPECT_TRUE(list->theTableView()->userDeleteRow(NSIndexPath::indexPathForRow(0, 0).get()));
    // The deletion changes the record's list at once, while the table in the database waits for
    // the save.
    EXPECT_EQ(frequencies()->count(), 1u);
    back();
    // Left without a save (the editor cancelled): the row is still there.
    EXPECT_EQ(stored("SELECT type FROM airports_frequencies ORDER BY id;"), "TWR;GND");
    ASSERT_NE(store->addWaypoint(aerodrome.get()), nullptr);
    // Saving under the same id makes the stored rows match the list, so the row missing from it is
    // gone.
    EXPECT_EQ(stored("SELECT type FROM airports_frequencies ORDER BY id;"), "GND");
}

TEST_F(WaypointFieldScreensTest, ANavaidKeepsTheTextsTypedAndLosesTheOnesCleared)
{
    // One round of typing and which of the two keys should be left in the record afterwards.
    struct Case {
        const char* frequency;  // typed; null leaves what is shown
        const char* channel;
        bool hasFrequency, hasChannel;
    };
    const Case cases[] = {
        {nullptr, nullptr, true, true},
        {"", "", false, false},
        {"113.90 and 114.1", "", true, false},
        {"", "86X", false, true},
    };
    for (const Case& c : cases) {
        // Each round gets a fresh record with both values set, so a key that is missing later was
        // removed by the screen.
        Ref<NSMutableDictionary> navaid = NSMutableDictionary::dictionaryWithCapacity(4);
        WaypointRecord::setText(navaid.get(), "waypoint_frequency", "116.60");
        WaypointRecord::setText(navaid.get(), "waypoint_channel", "113X");
        // This controller is made without a store; its result is looked for in the record alone.
        Ref<FrequencyController> screen = AbstractListController::tempController<FrequencyController>();
        screen->setWaypoint(navaid);
        push(screen);
        EXPECT_EQ(screen->title()->text(), "Frequency");
        EXPECT_EQ(screen->frequencyCell()->text(), "116.60");
        EXPECT_EQ(screen->channelCell()->text(), "113X");
        EXPECT_EQ(screen->channelCell()->caption()->text()->text(), "Channel");
        if (c.frequency)
            type(screen->frequencyCell(), c.frequency);
        if (c.channel)
            type(screen->channelCell(), c.channel);
        // True for the first case only, so one picture is taken, with the original values showing.
        if (!c.frequency)
            harness.snapshot("navaid-frequency.png");
        back();
        // Asks has() and not text(), which could not tell a removed key from one holding an empty
        // string.
        EXPECT_EQ(WaypointRecord::has(navaid.get(), "waypoint_frequency"), c.hasFrequency);
        EXPECT_EQ(WaypointRecord::has(navaid.get(), "waypoint_channel"), c.hasChannel);
        if (c.hasFrequency) {
            EXPECT_EQ(WaypointRecord::text(navaid.get(), "waypoint_frequency"), c.frequency ? c.frequency : "116.60");
        }
        if (c.hasChannel) {
            EXPECT_EQ(WaypointRecord::text(navaid.get(), "waypoint_channel"), c.channel ? c.channel : "113X");
        }
        // The cells are empty once the screen has been left, so their texts must have been taken
        // over before that.
        EXPECT_EQ(screen->frequencyCell()->text(), "");
    }
}

TEST_F(WaypointFieldScreensTest, AnIdentifierAnotherUserWaypointHasIsRefusedAndTheNameStillTaken)
{
    // No frequencies are needed, but the save gives the waypoint its id and puts LSXX into the
    // database.
    saveWith({});
    Ref<NSMutableDictionary> other = NSMutableDictionary::dictionaryWithDictionary(aerodrome.get());
    // The copy carries the first waypoint's id; without this the save would go to that waypoint
    // instead of adding a second one.
    other->removeObjectForKey(nsString("id").get());
    WaypointRecord::setText(other.get(), "waypoint_id", "TAKEN");
    ASSERT_NE(store->addWaypoint(other.get()), nullptr);

    // What is typed, the identifier the record should end up with, and whether an alert is
    // expected.
    struct Case {
        const char* identifier;
        const char* name;
        const char* kept;
        bool told;
    };
    const Case cases[] = {
        {"LSXX", "Home field", "LSXX", false},     // its own identifier
        {"TAKEN", "New name", "LSXX", true},       // another's: refused, the name taken
        {" lsxx2 ", "", " lsxx2 ", false},         // as typed
        {"", "Nameless", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        // The rounds share one record, so the identifier is put back each time. The name is not:
        // it carries over from the round before and is overwritten by typing.
        WaypointRecord::setText(aerodrome.get(), "waypoint_id", "LSXX");
        // Clears alerts of earlier rounds, so the count below belongs to this one.
        AlertPresenter::sharedPresenter()->reset();
        Ref<POINameIDController> screen = AbstractListController::tempController<POINameIDController>(*store);
        screen->setWaypoint(aerodrome);
        push(screen);
        EXPECT_EQ(screen->title()->text(), "Name editor");
        EXPECT_EQ(screen->identCell()->text(), "LSXX");
        type(screen->identCell(), c.identifier);
        type(screen->nameCell(), c.name);
        if (c.told)
            harness.snapshot("name-editor.png");
        back();
        // A refused identifier leaves the old one in place. " lsxx2 " shows that accepted text is
        // neither trimmed nor put into capitals.
        EXPECT_EQ(WaypointRecord::text(aerodrome.get(), "waypoint_id"), c.kept);
        // The name is taken in every round, also when the identifier is refused or the name is
        // empty.
        EXPECT_EQ(WaypointRecord::text(aerodrome.get(), "waypoint_name"), c.name);
        const std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
        // An ASSERT, since alerts[0] is read next and must exist.
        ASSERT_EQ(alerts.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(alerts[0]->title()->text(), "Duplicate identifier");
            EXPECT_NE(alerts[0]->message()->text().find("already exists"), std::string::npos);
            // The pilot taps OK, so no alert waits for the next answer.
            AlertPresenter::sharedPresenter()->pushAnswer(0);
            // Runs the main loop until it reports nothing more to do, so the answer is used up
            // before the next round.
            while (NSRunLoop::mainRunLoop()->runOnce()) {
            }
        }
        EXPECT_EQ(screen->identCell()->text(), "");
    }
}

} // namespace
