/*
 * Drives the country picker on a real navigation stack, over a country list the fixture writes
 * into the device's own resources. open() pushes a new picker for whatever `record` holds at that
 * moment, and back() pops it, which is when the picker writes its choice into the record and the
 * user defaults. The tests then look at the record, the defaults and a further picker opened on
 * them. The list must be written before the countries controller is made, and the screens left
 * before the fixture's members go.
 */
#include "app/aerodata/CountryController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/aerodata/WaypointRecord.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"

namespace {

Ref<NSString> text(const std::string& value) { return NSString::stringWithUTF8String(value.c_str()); }

class CountryControllerTest : public ::testing::Test {
protected:
    CountryControllerTest()
    {
        // Three countries for each letter from C on, so the list is taller than the screen.
        std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>"
                            "<string>Austria</string><string>Albania</string><string>Belgium</string>";
        // 24 letters with three names each give 72, and the three names above make 75 rows.
        for (char letter = 'C'; letter <= 'Z'; ++letter) {
            for (int n = 1; n <= 3; ++n)
                plist += "<string>" + std::string(1, letter) + "land " + std::to_string(n) + "</string>";
        }
        TemporaryDevice::writeFile(harness.device().useOwnResources() + "/Countries.plist", plist + "</array></plist>");
        countries = makeRef<ActiveCountriesController>();
    }
    ~CountryControllerTest() override { harness.leave(); }

    // Each call builds a new stack and a new picker, so a choice reaches the next picker only
    // through `record` or the user defaults. The record and the key are set before the push brings
    // the view up, because the picker opens at the country it finds there.
    Ref<CountryController> open()
    {
        Ref<CountryController> picker =
            AbstractListController::tempController<CountryController>(*countries);
        picker->setWaypoint(record);
        picker->setTheKey("waypoint_country");
        harness.showInNavigation(makeRef<UIViewController>())->pushViewController(picker, false);
        return picker;
    }
    // Popping without animation lets the picker's closing work finish within the call, so a test
    // can check the record on the next line.
    void back() { harness.navigation()->popViewControllerAnimated(false); }
    // The ticked rows' texts among those on screen.
    static std::vector<std::string> ticked(UITableView* table)
    {
        std::vector<std::string> names;
        // Rows scrolled out of sight have no cell to ask, so a ticked row must be in view to be
        // counted.
        for (UITableViewCell* cell : table->visibleCells()) {
            if (cell->accessoryType() == UITableViewCellAccessoryCheckmark)
                names.push_back(cell->textLabel()->text()->text());
        }
        return names;
    }
    static std::string lastCountry()
    {
        Ref<NSObject> last = NSUserDefaults::standardUserDefaults()->objectForKey(
            text(CountryController::kLastSelectedCountryKey).get());
        return last ? last->description() : "";
    }

    ScreenHarness harness;
    Ref<ActiveCountriesController> countries;
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(4);
};

TEST_F(CountryControllerTest, CountriesFallUnderTheirFirstLetterInTheOrderMet)
{
    Ref<CountryController> picker = open();
    ASSERT_GE(picker->sections().size(), 3u);
    EXPECT_EQ(picker->sections()[0], "A");
    EXPECT_EQ(picker->sections()[1], "B");
    EXPECT_EQ(picker->theTableView()->sectionIndexTitles(), picker->sections());

    // A list of its own: letters as met, names in list order, a lower-case first letter upper-cased.
    Ref<NSMutableArray> names = NSMutableArray::arrayWithCapacity(4);
    // B is met before A here, and A gets both cases of its letter: Austria opens section 1,
    // albania joins it as row 1, and Bhutan joins Belgium in section 0.
    for (const char* name : {"Belgium", "Austria", "albania", "Bhutan"})
        names->addObject(text(name));
    picker->setContent(names);
    picker->sortCountriesInSections();
    EXPECT_EQ(picker->sections(), (std::vector<std::string> {"B", "A"}));
    EXPECT_EQ(picker->theTableView()->headerTitleForSection(1), "A");
    struct Case {
        const char* name;
        long section, row;  // -1: none
    };
    // The lookup wants the name exactly as listed: "albania" is found, while "Albania" leads to
    // section A but matches no name in it. "Chad" has no section in this list, and the empty
    // string has no first letter.
    for (const Case& c : {Case {"Belgium", 0, 0}, Case {"Bhutan", 0, 1}, Case {"albania", 1, 1},
                          Case {"Austria", 1, 0}, Case {"Albania", -1, -1}, Case {"Chad", -1, -1},
                          Case {"", -1, -1}}) {
        Ref<NSIndexPath> path = picker->indexPathForContentValue(c.name);
        EXPECT_EQ(path ? path->section() : -1, c.section) << c.name;
        EXPECT_EQ(path ? path->row() : -1, c.row) << c.name;
        if (path) {
            EXPECT_EQ(picker->contentAtIndexPath(path.get()), c.name);
        }
    }
    picker->viewDidUnload();
    EXPECT_TRUE(picker->sections().empty());
    EXPECT_EQ(picker->content(), nullptr);
}

TEST_F(CountryControllerTest, AChoiceIsWrittenAndRememberedAndOpensTheNextPickerThere)
{
    // Without a country and nothing remembered: the top, nothing ticked; leaving changes nothing.
    Ref<CountryController> picker = open();
    EXPECT_EQ(picker->theTableView()->contentOffset().y, 0);
    EXPECT_TRUE(ticked(picker->theTableView()).empty());
    back();
    EXPECT_FALSE(WaypointRecord::has(record.get(), "waypoint_country"));
    EXPECT_EQ(lastCountry(), "");

    // A choice far down the list.
    picker = open();
    // The path stays good for the later pickers, which list the same countries in the same order.
    // Xland 3 and the Y and Z rows follow, so there is room to bring this row to the middle of the
    // table.
    Ref<NSIndexPath> far = picker->indexPathForContentValue("Xland 2");
    ASSERT_NE(far, nullptr);
    picker->theTableView()->scrollToRowAtIndexPath(far.get());
    UIDriver::selectRow(picker->theTableView(), far->section(), far->row());
    back();
    EXPECT_EQ(WaypointRecord::text(record.get(), "waypoint_country"), "Xland 2");
    EXPECT_EQ(lastCountry(), "Xland 2");
    // Written to storage at once: a fresh read of the file holds it.
    EXPECT_NE(TemporaryDevice::readFile(NSUserDefaults::standardUserDefaults()->filePath()).find("Xland 2"),
              std::string::npos);

    // The same record opens ticked on its country, the row in the middle of the table.
    picker = open();
    UITableView* table = picker->theTableView();
    const CGRect row = table->rectForRowAtIndexPath(far.get());
    // Subtracting the scroll offset gives the row's middle as seen from the table's top edge,
    // which must be half the table's height to within one point.
    EXPECT_NEAR(CGRectGetMidY(row) - table->contentOffset().y, table->bounds().size.height / 2, 1);
    EXPECT_EQ(ticked(table), std::vector<std::string> {"Xland 2"});
    back();

    // Another waypoint without country opens there too, with nothing ticked, and stays without country.
    record = NSMutableDictionary::dictionaryWithCapacity(4);
    picker = open();
    // This record has no country, so an offset above 0 can come only from the remembered one.
    EXPECT_GT(picker->theTableView()->contentOffset().y, 0);
    EXPECT_TRUE(ticked(picker->theTableView()).empty());
    back();
    EXPECT_FALSE(WaypointRecord::has(record.get(), "waypoint_country"));
}

} // namespace
