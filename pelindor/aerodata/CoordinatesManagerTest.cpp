/*
 * Exercises coordinate formatting, parsing, area checks and mode storage on a real manager and
 * settings store that are built afresh for each test. Tests select a mode first, since what the
 * manager formats, parses or accepts depends on it, and then compare exact text, field numbers or
 * positions. Typed input is expected to give 0, or the 1-based number of the faulty field with a
 * reason. The round-trip test joins both directions by feeding the manager's own components back
 * to its parser. Exact message texts are compared, so rewording one in the parser means changing
 * it here as well.
 */
#include "pelindor/aerodata/CoordinatesManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pelindor/aerodata/GridConversions.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Builds the input for parseComponents with one string per entry field. The number of strings is
// not checked here, so a test can pass too few on purpose.
BaseArray* components(const std::vector<const char*>& values)
{
    BaseArray* array = new (0) BaseArray();
    for (const char* value : values)
        array->addObject(baseString(value));
    return array;
}

// A manager bound to "coordinateMode" of a settings store of its own, on a temporary device.
class CoordinatesManagerTest : public ::testing::Test {
protected:
    // The key string and the store need the pool and the device, which are declared earlier and
    // therefore already exist. Constructing the manager also writes mode 0 under the key, because
    // the new store has no value there.
    CoordinatesManagerTest()
        : store(new BaseUserDefaults(1))
        , manager(new CoordinatesManager(baseString("coordinateMode"), 0, store))
    {
    }
    // The manager is removed as observer while it is still alive, so the store is not left
    // pointing at a released object. This body runs before the pool and device members are
    // destroyed.
    ~CoordinatesManagerTest() override
    {
        store->removeObserver(manager, baseString("coordinateMode"));
        BaseObject::release(manager);
        BaseObject::release(store);
    }

    // Passing false to setMode keeps the mode change out of the settings store. A position without
    // text comes back as "<null>", which the case tables use as the expected value.
    std::string format(int mode, double latitude, double longitude)
    {
        manager->setMode(mode, false);
        return textOf(manager->formatCoordinate(latitude, longitude, baseString(" / ")));
    }

    // Declaration order matters from here on: members are built top to bottom and destroyed in
    // reverse, so the device outlives the pool, and both outlive the two raw pointers released in
    // the destructor.
    TemporaryDevice device;
    BaseAutoreleasePool pool;
    BaseUserDefaults* store;
    CoordinatesManager* manager;
};

TEST_F(CoordinatesManagerTest, FormatsEachNotation)
{
    struct Case {
        int mode;
        double latitude, longitude;
        const char* expected;
    };
    // For latitude 48.856614, 0.856614 x 60 = 51.39684 minutes and 0.39684 x 60 = 23.81 seconds,
    // printed as 51'23.8''. Longitude 190 is wrapped to -170 before printing. Modes 6 and 8 drop
    // the 100 km digits and cut instead of rounding: easting 452484 becomes 524 in mode 6 and
    // 52484 in mode 8. North of the UTM limit, mode 6 switches to the polar form beginning with Z,
    // while mode 3 gives no text.
    const Case cases[] = {
        {0, 48.856614, 2.352222, "N 048°51'23.8'' / E 002°21'08.0''"},
        {0, -33.5, 190.0, "S 033°30'00.0'' / W 170°00'00.0''"},
        {1, 48.856614, 2.352222, "48.85661 / 2.35222"},
        {1, 10.0, 190.0, "10.00000 / -170.00000"},
        {2, 48.856614, 2.352222, "N 048°51.397 / E 002°21.133"},
        {3, 48.856614, 2.352222, "N 31 / 452484 / 5411718"},
        {4, 48.856614, 2.352222, "31U / 452484 / 5411718"},
        {3, 85.0, 10.0, "<null>"},
        {5, 85.0, 10.0, "Z / 2096454 / 1452981"},
        {5, 45.0, 10.0, "<null>"},
        {6, 48.856614, 2.352222, "31UDQ524117"},
        {8, 48.856614, 2.352222, "31UDQ5248411718"},
        {6, 85.0, 10.0, "ZAB964529"},
        {14, 46.0, 2.0, "<null>"},
        {15, 56.7969, -5.0036, "NN / 16672 / 71287"},
        {13, 20.0, 8.0, "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c.mode, c.latitude, c.longitude), c.expected) << "mode " << c.mode;
}

// A value that rounds up to the next whole second, minute or degree at the
// printed precision carries into it, on both sides of zero and up to the
// borders; no field ever reads 60.
TEST_F(CoordinatesManagerTest, RoundingUpCarriesIntoTheNextField)
{
    struct Case {
        int mode;
        double latitude, longitude;
        const char* expected;
    };
    // A billionth of a degree is about 0.1 mm on the ground, far below the last printed digit of
    // modes 0, 1 and 2, so these values must print as the whole degree.
    const double tiny = 1e-9;
    // Pairs of rows sit on either side of the rounding limit: 59.96 seconds prints as the next
    // minute but 59.94 stays at 59.9, and 59.9996 minutes becomes the next degree but 59.9994
    // stays at 59.999. In the fourth row the longitude carries twice, from seconds to minutes to
    // degrees. Values that round to 180 keep their sign and are not wrapped to the other side.
    const Case cases[] = {
        {0, 11 - tiny, 1 - tiny, "N 011°00'00.0'' / E 001°00'00.0''"},
        {0, -(11 - tiny), -(1 - tiny), "S 011°00'00.0'' / W 001°00'00.0''"},
        {0, 10 + 59.96 / 3600, -(10 + 59.96 / 3600), "N 010°01'00.0'' / W 010°01'00.0''"},
        {0, 10 + (29 + 59.97 / 60) / 60, 10 + (59 + 59.99 / 60) / 60, "N 010°30'00.0'' / E 011°00'00.0''"},
        {0, -(45 + 59.95 / 3600), 7 + 59.94 / 3600, "S 045°01'00.0'' / E 007°00'59.9''"},
        {0, 90 - tiny, 180 - tiny, "N 090°00'00.0'' / E 180°00'00.0''"},
        {0, -(90 - tiny), -(180 - tiny), "S 090°00'00.0'' / W 180°00'00.0''"},
        {1, 11 - tiny, -(180 - tiny), "11.00000 / -180.00000"},
        {1, -(90 - tiny), 180 - tiny, "-90.00000 / 180.00000"},
        {2, 11 - tiny, 1 - tiny, "N 011°00.000 / E 001°00.000"},
        {2, -(11 - tiny), -(1 - tiny), "S 011°00.000 / W 001°00.000"},
        {2, 10 + 59.9996 / 60, -(10 + 59.9996 / 60), "N 011°00.000 / W 011°00.000"},
        {2, 10 + 30.9996 / 60, -(10 + 30.9996 / 60), "N 010°31.000 / W 010°31.000"},
        {2, 10 + 59.9994 / 60, 10 + 59.9994 / 60, "N 010°59.999 / E 010°59.999"},
        {2, 90 - tiny, 180 - tiny, "N 090°00.000 / E 180°00.000"},
        {2, -(90 - tiny), -(180 - tiny), "S 090°00.000 / W 180°00.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c.mode, c.latitude, c.longitude), c.expected) << "mode " << c.mode << " " << c.latitude;

    // The grid squares round the same way: a position a few decimetres short
    // of a square's edge lies, as printed, at the start of the next square.
    double latitude = 0, longitude = 0;
    // Easting 199999.7 rounds to 200000, the western edge of square NN. Rounding has to come
    // before the square is chosen; otherwise the letters would name the square to the west while
    // the digits had already rolled over.
    ASSERT_EQ(GridConversions::latLonFromBritish(199999.7, 771283.2, latitude, longitude, nullptr), 0);
    EXPECT_EQ(format(15, latitude, longitude), "NN / 00000 / 71283");
    ASSERT_EQ(GridConversions::latLonFromIrish(299999.6, 234567.1, latitude, longitude, nullptr), 0);
    EXPECT_EQ(format(9, latitude, longitude), "300000 / 234567");
    // The leading square letter is cut off, so this checks only that the digits restart: 300000
    // leaves 00000 and 234567 leaves 34567.
    EXPECT_EQ(format(10, latitude, longitude).substr(1), " / 00000 / 34567");
}

TEST_F(CoordinatesManagerTest, DisplayTextAndComponents)
{
    // In mode 3 the zone line carries no label, while easting and northing get their abbreviation
    // and the label separator. The geographic lines of mode 0 have no labels at all.
    manager->setMode(3, false);
    EXPECT_EQ(textOf(manager->formattedCoordinate(48.856614, 2.352222, baseString(": "), baseString("\n"))),
        "N 31\nE: 452484\nN: 5411718");
    BaseArray* parts = manager->componentsOfCoordinate(48.856614, 2.352222);
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->count(), 3u);
    manager->setMode(0, false);
    EXPECT_EQ(textOf(manager->formattedCoordinate(48.856614, 2.352222, baseString(": "), baseString("\n"))),
        "N 048°51'23.8''\nE 002°21'08.0''");
    manager->setMode(14, false);
    // Outside the mode's areas the display text falls back to "n/a", but the components are null,
    // so callers of componentsOfCoordinate need a null check.
    EXPECT_EQ(textOf(manager->formattedCoordinate(46.0, 2.0, baseString(": "), baseString("\n"))), "n/a");
    EXPECT_EQ(manager->componentsOfCoordinate(46.0, 2.0), nullptr);
    // Mode 7 keeps four digits per axis by cutting: northing digits 11718 give 1171, where
    // rounding would give 1172.
    manager->setMode(7, false);
    EXPECT_EQ(textOf(manager->formattedCoordinate(48.856614, 2.352222, baseString(": "), baseString("\n"))),
              "31UDQ52481171");
}

// Formatting then reading back returns the position within the notation's display precision.
TEST_F(CoordinatesManagerTest, FormattedPositionsReadBack)
{
    struct Case {
        int mode;
        double latitude, longitude;
        double metres;  // display precision
    };
    // Tolerances follow the last printed digit: 0.1 second is about 3.1 m, 0.00001 degree about
    // 1.1 m, and 0.001 minute about 1.9 m. The 71 m for mode 6 is half the diagonal of a 100 m
    // square, so reading back must not return the square's corner: easting 452484 prints as 524,
    // and the corner at 452400 would be 84 m away.
    const Case cases[] = {
        {0, 48.856614, 2.352222, 3.1}, {0, -89.99, -179.5, 3.1}, {1, -33.92, 18.42, 1.2}, {2, 60.1, -150.2, 1.9},
        {3, 48.856614, 2.352222, 1.2}, {3, -33.92, 18.42, 1.2}, {4, 78.0, 20.0, 1.2}, {4, -79.9, -0.5, 1.2},
        {5, 85.0, 10.0, 0.8}, {5, -88.0, -120.0, 0.8}, {6, 48.856614, 2.352222, 71}, {7, -45.0, 170.0, 7.1},
        {8, 60.0, 5.0, 0.8}, {8, 86.0, -30.0, 0.8}, {9, 53.35, -6.26, 0.8}, {9, 51.3, -10.7, 0.8},
        {10, 55.5, -5.0, 0.8}, {11, -41.29, 174.78, 0.8}, {11, -46.6, 168.35, 0.8}, {12, -47.5, 166.0, 0.8},
        {12, -34.0, 179.0, 0.8}, {13, 46.95, 7.44, 1.0}, {13, 47.7, 9.6, 1.0}, {14, 50.0, -5.5, 0.8},
        {14, 60.8, -0.9, 0.8}, {15, 56.7969, -5.0036, 0.8}, {15, 49.9, 1.9, 0.8}, {16, 55.0, 10.5, 0.8},
        {16, 69.5, 24.5, 0.8}, {17, 69.5, 10.5, 0.8}, {17, 55.0, 24.5, 0.8},
    };
    for (const Case& c : cases) {
        manager->setMode(c.mode, false);
        BaseArray* parts = manager->componentsOfCoordinate(c.latitude, c.longitude);
        ASSERT_NE(parts, nullptr) << "mode " << c.mode;
        double latitude = 0, longitude = 0;
        BaseString* message = baseString("");
        // Stops the test at the first refused position, because the comparisons below would
        // otherwise run on a position that was not read.
        ASSERT_EQ(manager->parseComponents(parts, latitude, longitude, message), 0)
            << "mode " << c.mode << ": " << message->cString();
        const double metresPerDegree = 111320;
        EXPECT_NEAR(latitude, c.latitude, c.metres / metresPerDegree) << "mode " << c.mode;
        // A degree of longitude shrinks with the cosine of the latitude, so the same distance
        // allows more degrees near the poles. At -89.99 the 3.1 m tolerance becomes about 0.16
        // degree.
        EXPECT_NEAR(longitude, c.longitude, c.metres / metresPerDegree / std::cos(c.latitude * M_PI / 180))
            << "mode " << c.mode;
    }
}

TEST_F(CoordinatesManagerTest, TypedGeographicPositions)
{
    struct Case {
        int mode;
        std::vector<const char*> parts;
        // 0 means accepted; otherwise the 1-based number of the field that must be blamed.
        int field;
        const char* message;
        // Compared only for accepted rows, so the values in refused rows, including NAN, are
        // placeholders.
        double latitude, longitude;
    };
    // 48°51'23.8'' reads as 48 + 51/60 + 23.8/3600 = 48.856611. When both fields are bad, the
    // first is reported, as the row of empty strings shows. In mode 1, "nan", "abc" and an empty
    // string get the same answer as a number out of range, so a range test must also reject
    // not-a-number. A wrong number of components is reported against field 1.
    const Case cases[] = {
        {0, {"n 48°51'23.8''", "E 2°21'8''"}, 0, "", 48.856611, 2.352222},
        {0, {"S 33°30'0''", "W 170°0'0''"}, 0, "", -33.5, -170.0},
        {0, {"N 48°51'23.8''", "e 2°21'8''"}, 2, "hemisphere letter (e) must be W or E", 48.856611, NAN},
        {0, {"X 48°51'23.8''", "E 2°21'8''"}, 1, "hemisphere letter (X) must be N or S", NAN, 0},
        {0, {"N 48°51", "E 2°21'8''"}, 1, "latitude must be like `N 12°34'56''`", 0, 0},
        {0, {"N 48°51'1''", "E 2"}, 2, "longitude must be like `N 12°34'56''`", 0, 0},
        {0, {"N 91°0'0''", "E 2°0'0''"}, 1, "latitude must be a number between -90 and 90", 0, 0},
        {0, {"N 45°0'0''", "E 181°0'0''"}, 2, "longitude must be a number between -180 and 180", 0, 0},
        {0, {"", ""}, 1, "latitude must be like `N 12°34'56''`", 0, 0},
        {1, {"48.5", "-2.25"}, 0, "", 48.5, -2.25},
        {1, {"91", "0"}, 1, "latitude must be a number between -90 and 90", 0, 0},
        {1, {"nan", "0"}, 1, "latitude must be a number between -90 and 90", 0, 0},
        {1, {"45", "200"}, 2, "longitude must be a number between -180 and 180", 0, 0},
        {1, {"abc", "0"}, 1, "latitude must be a number between -90 and 90", 0, 0},
        {1, {"45", ""}, 2, "longitude must be a number between -180 and 180", 0, 0},
        {2, {"N 48°51.397", "W 002°21.133"}, 0, "", 48.856617, -2.352217},
        {2, {"N 48", "W 002°21.133"}, 1, "latitude must be like `N 12°34.567'`", 0, 0},
        {2, {"N 48°51.397", "Q 002°21.133"}, 2, "hemisphere letter (Q) must be W or E", 0, 0},
        {1, {"48.5"}, 1, "coordinates must have 2 compments, 1 provided", 0, 0},
    };
    for (const Case& c : cases) {
        manager->setMode(c.mode, false);
        double latitude = 0, longitude = 0;
        BaseString* message = baseString("");
        EXPECT_EQ(manager->parseComponents(components(c.parts), latitude, longitude, message), c.field)
            << c.parts[0];
        // An accepted position must leave the message empty, as it was passed in.
        EXPECT_STREQ(message->cString(), c.message) << c.parts[0];
        if (c.field == 0) {
            EXPECT_NEAR(latitude, c.latitude, 1e-6) << c.parts[0];
            EXPECT_NEAR(longitude, c.longitude, 1e-6) << c.parts[0];
        }
    }
    // A bad hemisphere leaves not-a-number where it was found; the latitude before it stays.
    manager->setMode(0, false);
    double latitude = 0, longitude = 0;
    // The message may be null; the field number is still returned.
    EXPECT_EQ(manager->parseComponents(components({"N 10°0'0''", "x 2°0'0''"}), latitude, longitude, nullptr), 2);
    EXPECT_DOUBLE_EQ(latitude, 10.0);
    EXPECT_TRUE(std::isnan(longitude));
}

TEST_F(CoordinatesManagerTest, TypedGridReferencesRefusedWithTheirField)
{
    struct Case {
        int mode;
        std::vector<const char*> parts;
        int field;
        const char* message;
    };
    // The twenty-digit zone exceeds a 64-bit integer and must still be refused as outside 1 to 60.
    // Text without a number, such as "abc", fails the lower limit of its field. Mode 6 has a
    // single field, so each of its faults is number 1. Field order depends on the mode: 16 and 17
    // take northing first, whereas 11 and 12 take easting first, so the blamed number changes with
    // it.
    const Case cases[] = {
        {3, {"N 31", "452484"}, 1, "coordinates must have 3 compments, 2 provided"},
        {3, {"N 31", "100000", "5411718"}, 2, "'Easting' cannot be smaller than 125000"},
        {3, {"N 31", "452484", "10000000"}, 3, "'Northing' cannot be bigger than 9999999"},
        {3, {"31", "452484", "5411718"}, 1, "hemisphere letter (3) must be N or S"},
        {3, {"", "452484", "5411718"}, 1, "zone must contain N or S followed by a number 1-60"},
        {3, {"N", "452484", "5411718"}, 1, "zone must contain N or S followed by a number 1-60"},
        {3, {"Q 31", "452484", "5411718"}, 1, "hemisphere letter (Q) must be N or S"},
        {3, {"N 61", "452484", "5411718"}, 1, "UTM zone must be between 1 and 60"},
        {3, {"N 0", "452484", "5411718"}, 1, "UTM zone must be between 1 and 60"},
        {3, {"N 99999999999999999999", "452484", "5411718"}, 1, "UTM zone must be between 1 and 60"},
        {4, {"U31", "452484", "5411718"}, 1, "zone must contain a number 1-60 and a letter"},
        {4, {"31", "452484", "5411718"}, 1, "zone must contain a number 1-60 and a letter"},
        {4, {"31I", "452484", "5411718"}, 1, "UTM zone must finish with a letter from C to X, exluding I and O"},
        {4, {"31u", "abc", "5411718"}, 2, "'Easting' cannot be smaller than 125000"},
        {5, {"Q", "2000000", "2000000"}, 1, "letter zone 'Q' must be in the set `ABYZ`"},
        {5, {"z", "1900000", "2000000"}, 1, "the letter zone does not match easting value"},
        {6, {"31udq5241171"}, 1, "Too many trailing digits, must have 6"},
        {6, {"31UKQ524117"}, 1, "second letter K inconsistent with zone 31"},
        {6, {"31UDQ"}, 1, "valid form has 1-2 digits followed by 3 letters and 6 digits"},
        {9, {"500000", "1"}, 1, "'Eastings' cannot be bigger than 499999"},
        {10, {"I", "1", "1"}, 1, "letter zone (I) must be A-Z"},
        {10, {"O", "1", "100000"}, 3, "'Northings' cannot be bigger than 99999"},
        {11, {"2500000", "5000000"}, 2, "'Northing' cannot be smaller than 5270000"},
        {12, {"900000", "5000000"}, 1, "'Easting' cannot be smaller than 950000"},
        {13, {"600000", "400000"}, 2, "'North' cannot be bigger than 323000"},
        {14, {"700000", "1"}, 1, "'Eastings' cannot be bigger than 699999"},
        {15, {"zz", "1", "1"}, 1, "invalid zone code 'ZZ'"},
        {15, {"N", "1", "1"}, 1, "invalid zone code 'N'"},
        {16, {"6000000", "1500000"}, 1, "'Northing' cannot be smaller than 6090000"},
        {17, {"6500000", "1200000"}, 2, "'Easting' cannot be bigger than 1110000"},
    };
    for (const Case& c : cases) {
        manager->setMode(c.mode, false);
        double latitude = -1, longitude = -1;
        BaseString* message = baseString("");
        EXPECT_EQ(manager->parseComponents(components(c.parts), latitude, longitude, message), c.field)
            << "mode " << c.mode << " " << c.parts[0];
        EXPECT_STREQ(message->cString(), c.message) << "mode " << c.mode << " " << c.parts[0];
    }
    // UPS values are not held to the table's ranges.
    manager->setMode(5, false);
    double latitude = 0, longitude = 0;
    // Z needs an easting on its own side of 2000000, which 3600000 satisfies, so the letter check
    // passes and the missing range check is what gets tested.
    EXPECT_EQ(manager->parseComponents(components({"Z", "3600000", "2000000"}), latitude, longitude, nullptr), 0);
}

TEST_F(CoordinatesManagerTest, ModeFollowsTheSettingsStore)
{
    // The missing key was written with the default mode.
    EXPECT_EQ(store->integerForKey(baseString("coordinateMode")), 0);
    // Writing to the store reaches the manager through its observer callback before the call
    // returns, so the new mode can be read on the next line.
    store->setIntegerForKey(4, baseString("coordinateMode"));
    EXPECT_EQ(manager->mode(), 4);
    EXPECT_EQ(manager->fieldCount(), 3u);
    EXPECT_STREQ(manager->fieldLabel(1, false)->cString(), "Easting");
    EXPECT_STREQ(manager->fieldLabel(0, true)->cString(), "Z");
    EXPECT_EQ(manager->fieldLabel(3, true), nullptr);
    // A mode outside the table keeps the current one.
    store->setIntegerForKey(18, baseString("coordinateMode"));
    // The store now holds 18 while the manager stays at 4, so the two can differ until a valid
    // mode is written.
    EXPECT_EQ(manager->mode(), 4);
    manager->setMode(16, true);
    EXPECT_EQ(store->integerForKey(baseString("coordinateMode")), 16);
    EXPECT_STREQ(manager->fieldLabel(0, true)->cString(), "X");

    // The names cover all modes whatever the current one is, and the index in the array is the
    // mode number.
    BaseArray* names = manager->modeNames(true);
    ASSERT_EQ(names->count(), 18u);
    EXPECT_STREQ(static_cast<BaseString*>(names->objectAtIndex(17))->cString(), "SWEREF99TM");
    EXPECT_STREQ(static_cast<BaseString*>(manager->modeNames(false)->objectAtIndex(1))->cString(),
        "Degrees & decimal");

    // A second manager on the same key starts in the stored mode.
    CoordinatesManager* second = new CoordinatesManager(baseString("coordinateMode"), 2, store);
    // The stored 16 wins over the default of 2 passed to the constructor.
    EXPECT_EQ(second->mode(), 16);
    // Unregistered before release for the same reason as in the fixture's destructor, since the
    // store lives on.
    store->removeObserver(second, baseString("coordinateMode"));
    BaseObject::release(second);
}

TEST_F(CoordinatesManagerTest, AreasIncludeTheirEdges)
{
    manager->setMode(14, false);
    // No single latitude and longitude box could hold both of these points and leave out the
    // third, so the mode needs more than one area and each must be tested separately.
    EXPECT_TRUE(manager->isInArea(49.9, -7));
    EXPECT_TRUE(manager->isInArea(61, -8));
    EXPECT_FALSE(manager->isInArea(53, -7.5));
    manager->setMode(5, false);
    EXPECT_TRUE(manager->isInArea(-79.5, 0));
    EXPECT_FALSE(manager->isInArea(0, 0));
}

}  // namespace
