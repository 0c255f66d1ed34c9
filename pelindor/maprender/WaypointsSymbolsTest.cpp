/*
 * Checks the symbol tables through the public lookups, mostly with lists of type codes and
 * expected results that include codes just outside 0 to 31. Pictures are compared by pixels when
 * the question is which file is shown, and by pointer when it is which stored symbol is returned.
 * The fixture builds a fresh set of symbols for each of its tests. The tests without the fixture
 * cover the static helpers, a folder without pictures and the singleton, which loads its pictures
 * only once in the process.
 */
#include "pelindor/maprender/WaypointsSymbols.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pelindor/maprender/MapRenderTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/TestBitmap.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// A waypoint dictionary of a type, with the runway keys only when given.
BaseDictionary* waypoint(int type, std::optional<int> runwayAngle = {}, std::optional<int> orientation = {})
{
    // Owned by the surrounding pool, so each test that calls this needs one open.
    auto* dictionary = new (0) BaseDictionary();
    dictionary->setIntForCStringKey(type, "waypoint_type", 1);
    // An absent key and a stored 0 are different inputs that should lead to the same symbol; the
    // optional lets a case say which one it means.
    if (runwayAngle)
        dictionary->setIntForCStringKey(*runwayAngle, "runwayAngle", 1);
    if (orientation)
        dictionary->setIntForCStringKey(*orientation, "main_runway_orientation", 1);
    return dictionary;
}

// The picture's pixels, to tell pictures apart by what they show.
std::string pixelsOf(BaseImage* image)
{
    // The marker has six bytes and pixel strings have a multiple of four, so a missing picture can
    // never equal a loaded one. Two missing ones would be equal, which is why the table test first
    // asserts that the image is not null.
    if (!image || !image->cgImage())
        return "<none>";
    TestBitmap bitmap(image->cgImage());
    const PixelProbe p = bitmap.pixels();
    std::string bytes;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            // Four bytes a pixel, row by row, alpha included, so pictures that differ only in
            // transparency are told apart as well.
            const Rgba pixel = p.at(x, y);
            bytes += {static_cast<char>(pixel.r), static_cast<char>(pixel.g), static_cast<char>(pixel.b),
                      static_cast<char>(pixel.a)};
        }
    return bytes;
}

// Loads the file anew, independent of the copy held by the symbols, so only the contents can match
// and not the pointer.
std::string pixelsOfFile(const char* file)
{
    return pixelsOf(BaseImage::imageWithContentsOfFile(baseString(file)));
}

// The order of the members matters. The images come before the symbols, whose constructor loads
// the pictures, and the pool comes first so that it is open during construction and outlives both.
class WaypointsSymbolsTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
    BundledImages images;
    // adoptRef takes over the reference that new created, so the symbols are released when the
    // fixture ends.
    BaseRef<WaypointsSymbols> symbols = adoptRef(new WaypointsSymbols());
};

TEST_F(WaypointsSymbolsTest, EachTypeShowsTheSymbolOfItsTable)
{
    // Type 1 is absent because its picture depends on the runway; the next test covers it.
    const struct {
        int type;
        const char* file;
    } cases[] = {
        {0, "waypoint_r@2x.png"},       {2, "fix_b@2x.png"},           {3, "waypoint_r@2x.png"},
        {4, "heliport@2x.png"},         {5, "seaplane_base@2x.png"},   {6, "ulmfield@2x.png"},
        {7, "gliderfield@2x.png"},      {8, "waypoint_p@2x.png"},      {10, "dme_o@2x.png"},
        {11, "ndb_o@2x.png"},           {12, "vor_o@2x.png"},          {13, "ndbdme_o@2x.png"},
        {14, "vordme_o@2x.png"},        {15, "tacan_o@2x.png"},        {16, "vortac_o@2x.png"},
        {20, "fix_dis@2x.png"},         {21, "fix_dis@2x.png"},        {22, "fix_dis@2x.png"},
        {30, "mount@2x.png"},           {31, "populated_place@2x.png"},
        // No image of their own: the user waypoint's.
        {9, "waypoint_r@2x.png"},       {17, "waypoint_r@2x.png"},     {25, "waypoint_r@2x.png"},
        {-1, "waypoint_r@2x.png"},      {32, "waypoint_r@2x.png"},     {100000, "waypoint_r@2x.png"},
    };
    for (const auto& c : cases) {
        BaseImage* image = symbols->imageForWaypoint(waypoint(c.type));
        // Stops the test here, since a null image would only show up as the marker text in the
        // comparison below.
        ASSERT_NE(image, nullptr) << c.type;
        EXPECT_EQ(pixelsOf(image), pixelsOfFile(c.file)) << "type " << c.type << " should show " << c.file;
    }
    // Without a type the dictionary is an unknown waypoint; without a
    // dictionary too.
    EXPECT_EQ(symbols->imageForWaypoint(new (0) BaseDictionary()), symbols->imageForWaypoint(waypoint(3)));
    // Compares pointers: these inputs must reach the very object stored for the user waypoint, not
    // just a similar picture.
    EXPECT_EQ(symbols->imageForWaypoint(nullptr), symbols->imageForWaypoint(waypoint(3)));
}

TEST_F(WaypointsSymbolsTest, AnAerodromeShowsTheSymbolOfItsRunwayDirection)
{
    // Nineteen different symbols, the first the aerodrome without runway.
    std::set<BaseImage*> distinct;
    // The set holds pointers, so its size counts separate symbol objects for 0, 10 and so on up to
    // 180 degrees.
    for (int k = 0; k < WaypointsSymbols::kRunwaySymbolCount; ++k)
        distinct.insert(symbols->imageForWaypoint(waypoint(1, k * 10)));
    EXPECT_EQ(distinct.size(), 19u);
    EXPECT_EQ(pixelsOf(symbols->imageForWaypoint(waypoint(1, 0))), pixelsOfFile("airport_no_rw@2x.png"));

    // The halves pin down the rounding: 25 gives 2.5 and must become 3, where rounding to even
    // would give 2. The large and negative angles check the limits at slots 18 and 0.
    const struct {
        std::optional<int> runwayAngle, orientation;
        int symbol;
    } cases[] = {
        {94, {}, 9},    {185, {}, 18},  {4, {}, 0},     {5, {}, 1},      {15, {}, 2},    {25, {}, 3},
        {-5, {}, 0},    {-170, {}, 0},  {360, {}, 18},  {1000000, {}, 18},
        // No runway angle (or 0): the main runway's orientation.
        {{}, 120, 12},  {0, 40, 4},     {{}, {}, 0},    {0, 0, 0},       {{}, 3, 0},
        // A runway angle wins over the orientation.
        {70, 120, 7},
    };
    for (const auto& c : cases) {
        BaseImage* image = symbols->imageForWaypoint(waypoint(1, c.runwayAngle, c.orientation));
        // The expected symbol is fetched by its exact angle, so symbol 12 is what 120 degrees
        // gives. Symbol 0 asks for angle 0 without an orientation, which is the aerodrome without
        // runway.
        EXPECT_EQ(image, symbols->imageForWaypoint(waypoint(1, c.symbol * 10)))
            << "angle " << c.runwayAngle.value_or(-1) << ", orientation " << c.orientation.value_or(-1)
            << " should show symbol " << c.symbol;
    }
    // Only the airport type turns: a glider field keeps its own symbol.
    EXPECT_EQ(symbols->imageForWaypoint(waypoint(7, 90)), symbols->imageForWaypoint(waypoint(7)));
}

TEST_F(WaypointsSymbolsTest, ColoursFollowTheTypeAndCodesOutsideTheTableHaveNone)
{
    // An empty rgb means that null is expected. Type 0 expects black, which must not be confused
    // with having no colour.
    const struct {
        int type;
        std::optional<std::array<float, 3>> rgb;
    } cases[] = {
        {0, {{0, 0, 0}}},   {1, {{0.5, 0, 0.5}}}, {2, {{0, 0, 0.5}}},  {7, {{0.5, 0, 0.5}}}, {8, {{1, 0, 0.8}}},
        {10, {{1, 0.5, 0}}}, {16, {{1, 0.5, 0}}}, {20, {{0, 0, 0.5}}}, {22, {{1, 0, 0}}},    {31, {{0, 0, 0}}},
        {9, {}},             {17, {}},            {25, {}},            {29, {}},
        {-1, {}},            {32, {}},            {1 << 30, {}},
    };
    for (const auto& c : cases) {
        BaseColor* colour = symbols->colorForWaypoint(waypoint(c.type));
        if (!c.rgb) {
            EXPECT_EQ(colour, nullptr) << c.type;
            // There are no components to read from a null colour.
            continue;
        }
        ASSERT_NE(colour, nullptr) << c.type;
        float r, g, b, a;
        colour->getComponents(&r, &g, &b, &a);
        EXPECT_NEAR(r, (*c.rgb)[0], 1e-6) << c.type;
        EXPECT_NEAR(g, (*c.rgb)[1], 1e-6) << c.type;
        EXPECT_NEAR(b, (*c.rgb)[2], 1e-6) << c.type;
        // Alpha is not in the table; each colour is made fully opaque.
        EXPECT_FLOAT_EQ(a, 1) << c.type;
    }
}

TEST_F(WaypointsSymbolsTest, LabelOffsetsDependOnTheKindOfWaypoint)
{
    using Offset = WaypointsSymbols::LabelOffset;
    // Covers both ends of the navaid range, 10 and 16, and codes on either side of the whole
    // table, −1 and 32.
    const struct {
        int type;
        Offset offset;
    } cases[] = {
        {1, {13, -16}},  {4, {13, -16}},  {5, {13, -16}},  {6, {13, -16}},  {7, {13, -16}},
        {10, {-38, -16}}, {12, {-38, -16}}, {16, {-38, -16}},
        {8, {-48, 8}},
        {0, {13, 8}},    {2, {13, 8}},    {3, {13, 8}},    {9, {13, 8}},    {17, {13, 8}},
        {30, {13, 8}},   {31, {13, 8}},   {-1, {13, 8}},   {32, {13, 8}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WaypointsSymbols::labelOffsetForType(c.type), c.offset) << c.type;
        // No type has the offset 0, 0, so a call that left the argument untouched would fail. This
        // also checks that the offsets stored at construction agree with the static function.
        Offset handed {0, 0};
        (void)symbols->labelForType(c.type, &handed);
        EXPECT_EQ(handed, c.offset) << c.type;
    }
}

TEST_F(WaypointsSymbolsTest, LabelsCarryTheTypeStyleAndAreNewForEachCaller)
{
    // Type 12 stands for the coloured types: its orange fill is easy to tell from the white
    // stroke.
    WaypointsSymbols::LabelOffset offset {};
    BaseDrawString* vor = symbols->labelForType(12, &offset);
    ASSERT_NE(vor, nullptr);
    EXPECT_EQ(textOf(vor->text()), "");
    EXPECT_EQ(textOf(vor->font()->name()), "Futura-CondensedExtraBold");
    EXPECT_DOUBLE_EQ(vor->font()->size(), 15.5);
    float r, g, b, a;
    vor->fillStyle()->color()->getComponents(&r, &g, &b, &a);
    // These components are exact in binary floating point, so they can be compared without a
    // tolerance.
    EXPECT_EQ((std::array {r, g, b, a}), (std::array {1.0f, 0.5f, 0.0f, 1.0f}));
    vor->strokeStyle()->color()->getComponents(&r, &g, &b, &a);
    EXPECT_EQ((std::array {r, g, b, a}), (std::array {1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(vor->strokeStyle()->lineWidth(), 1);

    // A second caller's text does not reach the first one's label.
    BaseDrawString* other = symbols->labelForType(12, &offset);
    // Two calls for one type must give two objects; the texts set next would otherwise overwrite
    // each other.
    ASSERT_NE(other, vor);
    vor->setText(baseString("TRA"));
    other->setText(baseString("KLO"));
    EXPECT_EQ(textOf(vor->text()), "TRA");
    // A third label, taken after both texts were set, is still empty: the changes did not reach
    // the stored style either.
    EXPECT_EQ(textOf(symbols->labelForType(12, &offset)->text()), "");

    // A type without a colour has a label without fill colour.
    BaseDrawString* unnamed = symbols->labelForType(9, &offset);
    // The label itself exists, because 9 is inside the table; only its fill colour is missing.
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->fillStyle()->color(), nullptr);
}

TEST_F(WaypointsSymbolsTest, CodesOutsideTheTablesGiveNoLabelAndTheDefaultOffset)
{
    // The lowest int is written as a subtraction because the literal 2147483648 does not fit in an
    // int. The extremes would index far outside the arrays if the range check were lost.
    for (const int type : {-1, 32, -2147483647 - 1, 2147483647}) {
        // Starts from a value that no type uses, so the default offset must really have been
        // written although the label is null.
        WaypointsSymbols::LabelOffset offset {99, 99};
        EXPECT_EQ(symbols->labelForType(type, &offset), nullptr) << type;
        EXPECT_EQ(offset, (WaypointsSymbols::LabelOffset {13, 8})) << type;
    }
    // Callers that need no offset pass none.
    EXPECT_NE(symbols->labelForType(1, nullptr), nullptr);
}

TEST_F(WaypointsSymbolsTest, LabelsTakenOnSeveralThreadsKeepTheirOwnText)
{
    std::vector<std::thread> threads;
    // One counter for each thread, so the threads write to separate elements and need no lock.
    // They are read only after the joins.
    std::array<int, 4> mismatches {};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The index is captured by value, since the loop goes on changing it while the threads
            // run; the rest is captured by reference and outlives the joins.
            const std::string name = "T" + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                // Drains in each round, so the 200 labels of a thread do not pile up until it
                // ends.
                BaseAutoreleasePool threadPool;
                WaypointsSymbols::LabelOffset offset {};
                // Runs through codes 1 to 16, all inside the table, so the label is not null; the
                // threads work on the same stored styles at the same time.
                BaseDrawString* label = symbols->labelForType(1 + i % 16, &offset);
                label->setText(baseString(name));
                (void)label->size();
                mismatches[static_cast<std::size_t>(t)] += textOf(label->text()) != name ? 1 : 0;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Compared on the main thread, so a mismatch is reported once with the counts of all four
    // threads.
    EXPECT_EQ(mismatches, (std::array<int, 4> {}));
}

TEST_F(WaypointsSymbolsTest, TypePredicates)
{
    const std::set<int> airfields {1, 4, 5, 6, 7}, runwayAirfields {1, 6, 7}, navaids {10, 11, 12, 13, 14, 15, 16};
    // Goes two codes past each end of the table, and checks each code in between against the sets,
    // so a range that is one too wide or too narrow is noticed.
    for (int type = -2; type <= 33; ++type) {
        EXPECT_EQ(WaypointsSymbols::isAirfieldType(type), airfields.count(type) == 1) << type;
        EXPECT_EQ(WaypointsSymbols::isRunwayAirfieldType(type), runwayAirfields.count(type) == 1) << type;
        EXPECT_EQ(WaypointsSymbols::isNavaidType(type), navaids.count(type) == 1) << type;
    }
}

TEST(WaypointsSymbolsNamesTest, IcaoLocationIndicatorsAreFourCapitalLetters)
{
    BaseAutoreleasePool pool;
    // '@' and '[' are the ASCII neighbours of 'A' and 'Z' and test the ends of the range. The last
    // case is four bytes but three characters; its literal is split because a following D would be
    // read as part of the hex escape.
    const struct {
        const char* text;
        bool indicator;
    } cases[] = {
        {"EDDF", true}, {"LSZH", true}, {"AZZA", true}, {"EDD", false}, {"EDDFX", false}, {"eddf", false},
        {"EDdF", false}, {"ED1F", false}, {"1234", false}, {"", false}, {"ED F", false}, {"[DDF", false},
        {"@DDF", false}, {"\xc3\x89" "DD", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WaypointsSymbols::isIcaoLocationIndicator(baseString(c.text)), c.indicator) << c.text;
    // The explicit length keeps the zero byte in the text. As a plain C string it would end after
    // two bytes and be refused for its length, not for its contents.
    EXPECT_FALSE(WaypointsSymbols::isIcaoLocationIndicator(baseString(std::string_view("ED\0F", 4))));
    EXPECT_FALSE(WaypointsSymbols::isIcaoLocationIndicator(nullptr));
}

TEST(WaypointsSymbolsNamesTest, TypeNamesAndUnknownCodes)
{
    // Includes gaps inside the table, 9, 17 and 25, as well as codes outside it: both kinds must
    // give "Unknown" by their different ways through the function.
    const struct {
        int type;
        const char* name;
    } cases[] = {
        {0, "Unknown"},   {1, "Airport"},        {2, "Fix"},       {3, "Waypoint"},      {4, "Helipad"},
        {5, "Seaplane base"}, {6, "ULM field"},  {7, "Glider field"}, {8, "Significant point"}, {9, "Unknown"},
        {10, "DME"},      {11, "NDB"},           {12, "VOR"},      {13, "NDB DME"},      {14, "VOR DME"},
        {15, "TACAN"},    {16, "VORTAC"},        {17, "Unknown"},  {20, "Holding left"}, {21, "Holding right"},
        {22, "Obstacle"}, {25, "Unknown"},       {30, "Mountain"}, {31, "Locality"},     {32, "Unknown"},
        {-1, "Unknown"},  {-2147483647 - 1, "Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(WaypointsSymbols::waypointTypeName(c.type)), c.name) << c.type;
    // The table is kept: the same name object every time.
    EXPECT_EQ(WaypointsSymbols::waypointTypeName(12), WaypointsSymbols::waypointTypeName(12));
}

TEST(WaypointsSymbolsLoadingTest, MissingPicturesAreReportedAndFallBackToNothing)
{
    BaseAutoreleasePool pool;
    TemporaryFolder empty("waypoint-symbols");
    BundledImages restore;
    // Must follow BundledImages and precede the symbols, so that their constructor looks in the
    // empty folder. The diagnostics are also set up before that constructor, because it is what
    // reports the missing files.
    StoragePaths::setImagesPath(baseString(empty.path().c_str()));
    CapturingDiagnostics diagnostics;
    auto symbols = adoptRef(new WaypointsSymbols());
    // The lookup falls back to the user waypoint's picture, which is missing as well, so null
    // comes out.
    EXPECT_EQ(symbols->imageForWaypoint(waypoint(12)), nullptr);
    const std::string warnings = diagnostics.text(Diagnostics::Level::warning, "pelindor.maprender");
    EXPECT_NE(warnings.find("\"vor_o@2x.png\""), std::string::npos) << warnings;
    // This file is only the source of the turned symbols and is not in the type table, so its
    // warning shows that the constructor reports that load too.
    EXPECT_NE(warnings.find("\"airport@2x.png\""), std::string::npos) << warnings;
    // The rest still answers.
    EXPECT_NE(symbols->colorForWaypoint(waypoint(12)), nullptr);
    EXPECT_EQ(WaypointsSymbols::labelOffsetForType(12), (WaypointsSymbols::LabelOffset {-38, -16}));
}

TEST(WaypointsSymbolsSharedTest, OneInstanceForEveryThread)
{
    BaseAutoreleasePool pool;
    BundledImages images;
    // Each thread writes its own element, and the array is read after the joins, so no lock is
    // needed.
    std::array<WaypointsSymbols*, 8> seen {};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] { seen[t] = WaypointsSymbols::sharedInstance(); });
    for (std::thread& thread : threads)
        thread.join();
    // Checked first, since eight null pointers would also be equal to one another.
    ASSERT_NE(seen[0], nullptr);
    for (WaypointsSymbols* instance : seen)
        EXPECT_EQ(instance, seen[0]);
    EXPECT_EQ(WaypointsSymbols::sharedInstance(), seen[0]);
    // 90 degrees leads to slot 9, one of the turned symbols, so the shared instance has been
    // through its constructor's turning loop.
    EXPECT_NE(seen[0]->imageForWaypoint(waypoint(1, 90)), nullptr);
}

} // namespace
