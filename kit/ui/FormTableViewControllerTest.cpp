// A form of every row kind over a plain map as its model, driven as a person
// would: what it shows after a load, the changes the user makes (told once
// each, kept from the model until a save), numbers in the region and the
// shown unit, and rows declared again from inside the listener. Writes
// build/snapshots/kit-form-rows.png.
#include "kit/ui/FormTableViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/ui/FormCellTestSupport.h"
#include "kit/ui/UITextInputCell.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UIViewSnapshot.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

// Turns the base unit, litres, into gallons: 113.562 stored litres show as 113.562 * 0.264172052 =
// 30 gal, and a typed 25 gal is stored as 25 / 0.264172052, about 94.635 litres.
constexpr double kGallonsPerLitre = 0.264172052;

using Section = FormTableViewController::Section;
using Texts = std::vector<std::string>;

class FormTableViewControllerTest : public FormCellTest {
protected:
    FormTableViewControllerTest() : FormCellTest(nullptr)
    {
        form = makeRef<FormTableViewController>();
        form->setTitle(nsString("Aircraft"));
        // The model is the `store` map. A key it lacks reads as an empty value, which is how a row
        // without data is loaded; each write is also noted in `written`, so that tests can check
        // which rows were saved and in what order.
        form->setModel(
            [this](const FormRow& row) {
                auto found = store.find(row.key);
                return found == store.end() ? FormValue() : found->second;
            },
            [this](const FormRow& row, const FormValue& value) {
                store[row.key] = value;
                written.push_back(row.key);
            });
        form->setListener([this](const FormRow& row) { told.push_back(row.key); });
        // Declared but not loaded: a test starts with empty rows and calls load() itself, after
        // filling the store and choosing region and unit.
        form->setSections(rows());
        navigation = makeRef<UINavigationController>(form);
        window->setRootViewController(navigation);
    }
    // Releases the navigation controller before the form it was built around, while the store and
    // lists that the form's closures reach through `this` still exist; the members are destroyed
    // only after this body.
    ~FormTableViewControllerTest() override
    {
        navigation.reset();
        form.reset();
    }

    // A fresh set of declarations on each call, so a test can declare the rows again. The helpers
    // below address cells by position and depend on this order: (0, 0) recorder, (0, 1)
    // registration, section 1 the fuel options, (2, 0) capacity, (2, 1) tanks. The choice is one
    // row but takes three table lines.
    std::vector<Section> rows()
    {
        return {
            {"", {FormRow::switchRow("recorder", "Flight recorder"), FormRow::text("registration", "Registration")}},
            {"Fuel type", {FormRow::choice("fuelType", {"AVGAS 100LL", "Jet A-1", "MOGAS"})}},
            {"Tanks", {FormRow::number("capacity", "Capacity", volume), FormRow::disclosure("tanks", "Tanks")}},
        };
    }
    // Values must have the kind their row uses, since FormValue compares kind as well as content:
    // hence the explicit std::string and the long 1L. The choice holds a zero-based option index,
    // so 1 is "Jet A-1", and the capacity is in litres: 30 gal is about 113.562.
    void fillStore()
    {
        store = {{"recorder", true},
                 {"registration", std::string("F-GKQB")},
                 {"fuelType", 1L},
                 {"capacity", 30 / kGallonsPerLitre},
                 {"tanks", std::string("2 tanks")}};
    }
    // Sets the locale on the shared current device. Call it before load(), which writes the
    // numbers into the fields.
    void useRegion(const char* identifier)
    {
        UIDeviceProfile profile = UIDeviceProfile::phone();
        profile.localeIdentifier = identifier;
        UIDevice::currentDevice()->setProfile(profile);
    }

    UITableView* table() { return form->tableView(); }
    // Scrolls first because a table view only hands out cells for rows that are on screen. Reading
    // a cell therefore moves the table.
    UITableViewCell* cell(long section, long row)
    {
        Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(row, section);
        table()->scrollToRowAtIndexPath(path.get());
        return table()->cellForRowAtIndexPath(path.get());
    }
    // The casts in these three helpers give null when the position holds another kind of cell, so
    // they follow the order in rows().
    UISwitch* recorderSwitch() { return dynamic_cast<UISwitch*>(cell(0, 0)->accessoryView()); }
    UITextInputCell* registration() { return dynamic_cast<UITextInputCell*>(cell(0, 1)); }
    UITextInputCell* capacity() { return dynamic_cast<UITextInputCell*>(cell(2, 0)); }
    static std::string fieldText(UITextInputCell* input) { return textOf(input->textField()->text()); }
    // The options of the choice, " ✓" after the checked one.
    Texts fuelTypes()
    {
        Texts texts;
        // Each option is a table line of its own with its own cell, so the checkmark is read line
        // by line.
        for (long row = 0; row < table()->numberOfRowsInSection(1); ++row) {
            UITableViewCell* option = cell(1, row);
            texts.push_back(textOf(option->textLabel()->text()) +
                            (option->accessoryType() == UITableViewCellAccessoryCheckmark ? " \u2713" : ""));
        }
        return texts;
    }
    // A person taps the field, clears it, types and presses return.
    static void enter(UITextInputCell* input, const std::string& text)
    {
        // A failed ASSERT here leaves only this helper, not the test that called it; the macro
        // also requires the helper to return void.
        ASSERT_TRUE(UIDriver::tap(input->textField()));
        input->textField()->setText(nsString(""));
        // An empty text skips the typing, so return is pressed on a cleared field: this is how a
        // test empties a row.
        if (!text.empty()) {
            ASSERT_TRUE(UIDriver::type(text));
        }
        ASSERT_TRUE(UIDriver::pressReturn());
    }
    // Throws when the key is missing or the stored value is not a double, for instance after an
    // empty number was saved.
    double storedCapacity() { return std::get<double>(store.at("capacity")); }

    // Declared first among the members, so it is destroyed after the controllers and values below.
    BaseAutoreleasePool pool;
    // Index into the units of `volume`: 0 is litres, 1 gallons. The group asks for it through a
    // closure, so a test switches units by assigning here and loading again.
    std::size_t unit = 1;
    FormRow::UnitGroup volume{{{"l", 1}, {"gal", kGallonsPerLitre}}, [this] { return unit; }};
    std::map<std::string, FormValue> store;
    Texts written;
    Texts told;
    Ref<FormTableViewController> form;
    Ref<UINavigationController> navigation;
};

// Follows the rows from empty to loaded, then loads once more in another unit and saves without
// any change by the user.
TEST_F(FormTableViewControllerTest, RowsShowWhatTheModelHoldsOnLoad)
{
    ASSERT_EQ(table()->numberOfSections(), 3);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table()->numberOfRowsInSection(1), 3);
    EXPECT_EQ(table()->numberOfRowsInSection(2), 2);
    EXPECT_EQ(table()->headerTitleForSection(0), "");
    EXPECT_EQ(table()->headerTitleForSection(1), "Fuel type");
    // Nothing loaded yet: every row empty.
    EXPECT_FALSE(recorderSwitch()->isOn());
    EXPECT_EQ(fuelTypes(), Texts({"AVGAS 100LL", "Jet A-1", "MOGAS"}));
    EXPECT_EQ(fieldText(capacity()), "");

    fillStore();
    form->load();
    EXPECT_TRUE(recorderSwitch()->isOn());
    EXPECT_EQ(fieldText(registration()), "F-GKQB");
    EXPECT_EQ(fuelTypes(), Texts({"AVGAS 100LL", "Jet A-1 \u2713", "MOGAS"}));
    EXPECT_EQ(fieldText(capacity()), "30");
    EXPECT_EQ(textOf(capacity()->postfix()->text()), "gal");
    EXPECT_EQ(textOf(cell(2, 1)->detailTextLabel()->text()), "2 tanks");
    EXPECT_EQ(cell(2, 1)->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
    EXPECT_EQ(form->value("fuelType"), FormValue(1L));
    EXPECT_EQ(form->value("unknown"), FormValue());

    // The checks above scrolled the table through cell(), so it goes back to the top for the
    // picture.
    table()->setContentOffset({0, 0});
    EXPECT_TRUE(UIViewSnapshot::writePNG(window.get(), BuildFolders::snapshots() + "/kit-form-rows.png", 2));

    // The unit is asked again on every load; the stored number stays as it was.
    unit = 0;
    form->load();
    // The same 30 / 0.264172052 = 113.56235... litres, now with factor 1 and written with three
    // decimals.
    EXPECT_EQ(fieldText(capacity()), "113.562");
    EXPECT_EQ(textOf(capacity()->postfix()->text()), "l");
    form->save();
    // The save must write the value kept at load and not the rounded field text: 113.562 read back
    // would differ from 113.56235... and fail this comparison.
    EXPECT_DOUBLE_EQ(storedCapacity(), 30 / kGallonsPerLitre);
    EXPECT_EQ(store.at("registration"), FormValue(std::string("F-GKQB")));
    EXPECT_TRUE(told.empty());
}

// Seven actions, of which two repeat the value already set (MOGAS again, 25 again), so the
// listener hears five.
TEST_F(FormTableViewControllerTest, EachChangeIsToldOnceAndReachesTheModelOnSave)
{
    fillStore();
    form->load();

    ASSERT_TRUE(UIDriver::tap(recorderSwitch()));
    UIDriver::selectRow(table(), 1, 2);
    UIDriver::selectRow(table(), 1, 2);
    enter(capacity(), "25");
    enter(capacity(), "25");
    enter(registration(), "D-EABC");
    UIDriver::selectRow(table(), 2, 1);

    EXPECT_EQ(told, Texts({"recorder", "fuelType", "capacity", "registration", "tanks"}));
    EXPECT_EQ(fuelTypes(), Texts({"AVGAS 100LL", "Jet A-1", "MOGAS \u2713"}));
    // A tapped row does not stay selected.
    EXPECT_EQ(table()->indexPathForSelectedRow(), nullptr);
    EXPECT_FALSE(recorderSwitch()->isOn());
    // Nothing reaches the model before the save.
    EXPECT_EQ(store.at("recorder"), FormValue(true));
    EXPECT_TRUE(written.empty());

    form->save();
    EXPECT_EQ(store.at("recorder"), FormValue(false));
    EXPECT_EQ(store.at("fuelType"), FormValue(2L));
    // Compared with a tolerance, since the typed 25 gal went through a conversion to litres.
    EXPECT_NEAR(storedCapacity(), 25 / kGallonsPerLitre, 1e-9);
    EXPECT_EQ(store.at("registration"), FormValue(std::string("D-EABC")));
    // A disclosure only shows what the model holds.
    EXPECT_EQ(written, Texts({"recorder", "registration", "fuelType", "capacity"}));
    EXPECT_EQ(store.at("tanks"), FormValue(std::string("2 tanks")));
}

// Typed and shown numbers follow the locale's separators, while the value stays a plain double in
// litres.
TEST_F(FormTableViewControllerTest, NumbersAreTypedInTheRegionAndTheShownUnit)
{
    useRegion("de_DE");
    unit = 0;
    store["capacity"] = 1234.5;
    form->load();
    // German grouping uses a point and the decimal sign is a comma; in litres the factor is 1, so
    // 1234.5 is shown as stored.
    EXPECT_EQ(fieldText(capacity()), "1.234,5");

    unit = 1;
    form->load();
    enter(capacity(), "2,5");
    // 2.5 gal / 0.264172052 is about 9.464 litres.
    EXPECT_NEAR(std::get<double>(form->value("capacity")), 2.5 / kGallonsPerLitre, 1e-9);
    EXPECT_EQ(fieldText(capacity()), "2,5");

    // What reads as no number leaves the row empty.
    enter(capacity(), "abc");
    EXPECT_EQ(form->value("capacity"), FormValue());
    EXPECT_EQ(fieldText(capacity()), "");
    enter(capacity(), "");
    // The two notices come from "2,5" and "abc". The last entry leaves an already empty row empty,
    // which is no change.
    EXPECT_EQ(told, Texts({"capacity", "capacity"}));
    form->save();
    // An empty value is saved like any other and replaces the 1234.5 in the store.
    EXPECT_EQ(store.at("capacity"), FormValue());
}

TEST_F(FormTableViewControllerTest, SavingEndsTheTypingInProgress)
{
    fillStore();
    form->load();
    ASSERT_TRUE(UIDriver::tap(registration()->textField()));
    // Typed at the end of the loaded text, without return, so the field is still being edited when
    // the save begins.
    ASSERT_TRUE(UIDriver::type("-X"));
    form->save();
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
    // The change is told during save(), before the row is written; otherwise the store would still
    // hold "F-GKQB".
    EXPECT_EQ(told, Texts({"registration"}));
    EXPECT_EQ(store.at("registration"), FormValue(std::string("F-GKQB-X")));
}

// The listener replaces the rows while the form is still reporting a change in one of them, so the
// form must not rely on the old row after the call.
TEST_F(FormTableViewControllerTest, TheListenerMayDeclareOtherRows)
{
    fillStore();
    store["altitude"] = 1500.0;
    form->setListener([this](const FormRow& row) {
        // The key is copied before setSections() replaces the rows, since `row` may refer to one
        // of them.
        told.push_back(row.key);
        std::vector<Section> more = rows();
        more.push_back({"Cruise", {FormRow::number("altitude", "Altitude")}});
        form->setSections(more);
        form->load();
    });
    form->load();
    ASSERT_TRUE(UIDriver::tap(recorderSwitch()));
    ASSERT_EQ(table()->numberOfSections(), 4);
    EXPECT_EQ(fieldText(dynamic_cast<UITextInputCell*>(cell(3, 0))), "1,500");
    // The new rows read the model again: the change was not saved.
    EXPECT_TRUE(recorderSwitch()->isOn());

    // Typing into a row that has since been replaced changes nothing.
    ASSERT_TRUE(UIDriver::tap(registration()->textField()));
    ASSERT_TRUE(UIDriver::type("-X"));
    // Declares the rows again while the old registration field is still being edited, then ends
    // that edit.
    form->setSections(rows());
    UIDriver::pressReturn();
    EXPECT_EQ(told, Texts({"recorder"}));
    // Empty because the new rows were not loaded; the text typed into the old field must not turn
    // up here either.
    EXPECT_EQ(form->value("registration"), FormValue());
}

TEST_F(FormTableViewControllerTest, ChecksTickByTapAndMovableRowsLandWhereDropped)
{
    // The move handler keeps a reference to this local, so rows may be moved only while this test
    // body runs.
    std::vector<std::pair<std::size_t, std::size_t>> moves;
    FormRow pictured = FormRow::check("vor", "VOR");
    pictured.image = "00_300ftLightedObstacle";
    form->setSections({{"Types", {FormRow::check("ndb", "NDB"), pictured, FormRow::check("dme", "DME")},
                        [&](std::size_t from, std::size_t to) { moves.emplace_back(from, to); }},
                       {"", {FormRow::switchRow("recorder", "Flight recorder")}}});
    // "dme" is left out on purpose to cover a check whose value is missing.
    store = {{"ndb", true}, {"vor", false}};
    form->load();
    const auto ticks = [this] {
        Texts texts;
        for (long row = 0; row < table()->numberOfRowsInSection(0); ++row)
            texts.push_back(textOf(cell(0, row)->textLabel()->text()) +
                            (cell(0, row)->accessoryType() == UITableViewCellAccessoryCheckmark ? " \u2713" : ""));
        return texts;
    };
    EXPECT_EQ(ticks(), Texts({"NDB \u2713", "VOR", "DME"})) << "a missing value is unticked";
    EXPECT_NE(cell(0, 1)->imageView()->image(), nullptr);
    EXPECT_EQ(cell(0, 0)->imageView()->image(), nullptr);

    UIDriver::selectRow(table(), 0, 0);
    UIDriver::selectRow(table(), 0, 2);
    // Checks are independent, unlike the options of a choice: ticking DME leaves the others alone,
    // and tapping the ticked NDB clears it.
    EXPECT_EQ(ticks(), Texts({"NDB", "VOR", "DME \u2713"}));
    EXPECT_EQ(told, Texts({"ndb", "dme"}));
    EXPECT_EQ(store.at("ndb"), FormValue(true)) << "kept from the model until a save";

    // Only the rows of a section with a handler move, and only while the table edits.
    EXPECT_FALSE(UIDriver::moveRow(table(), 0, 0, 0, 2));
    form->setEditing(true, false);
    EXPECT_FALSE(UIDriver::moveRow(table(), 1, 0, 1, 0));
    // Taking row 0 out and putting it at 2 turns NDB, VOR, DME into VOR, DME, NDB.
    ASSERT_TRUE(UIDriver::moveRow(table(), 0, 0, 0, 2));
    EXPECT_EQ(ticks(), Texts({"VOR", "DME \u2713", "NDB"}));
    // A drop proposed below the last row lands last.
    form->tableView_moveRowAtIndexPath(table(), NSIndexPath::indexPathForRow(0, 0).get(),
                                       NSIndexPath::indexPathForRow(3, 0).get());
    // The move was made by calling the form directly, so the table has not rearranged its cells
    // and must ask for them again.
    table()->reloadData();
    EXPECT_EQ(ticks(), Texts({"DME \u2713", "NDB", "VOR"}));
    // The second drop was proposed at 3 but the handler is told 2, the last place in a section of
    // three rows.
    EXPECT_EQ(moves, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {0, 2}}));

    // The screen takes a value back without being told, and can lock a row.
    form->setValue("dme", false);
    form->setValue("recorder", true);
    form->setEnabled("recorder", false);
    EXPECT_EQ(ticks(), Texts({"DME", "NDB", "VOR"}));
    EXPECT_EQ(told, Texts({"ndb", "dme"}));
    auto* recorder = dynamic_cast<UISwitch*>(cell(1, 0)->accessoryView());
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->isOn());
    // The tap's result is not asserted; what counts is that the locked switch stays on and no one
    // is told.
    UIDriver::tap(recorder);
    EXPECT_TRUE(recorder->isOn());
    EXPECT_FALSE(recorder->isEnabled());
    EXPECT_EQ(told, Texts({"ndb", "dme"}));
}

}  // namespace
