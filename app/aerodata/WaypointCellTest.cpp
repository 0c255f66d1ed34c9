/*
 * Checks the waypoint cell and the type vocabulary reached through it: symbols, colours and names
 * by code, the texts an update writes, and the light style. The fixture switches off the shared
 * symbol provider for the length of a test and puts it back afterwards, so the expected pictures
 * come from the type tables. The last cell test draws a picture per named type and counts pixels
 * to see that text and symbol were really painted. A separate test covers degreesToRadians.
 */
#include "app/aerodata/WaypointCell.h"

#include <gtest/gtest.h>

#include <string>

#include "app/aerodata/DegreesToRadians.h"
#include "app/testing/SnapshotFolder.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIFont.h"

namespace {

// Builds a record from key and value pairs, so a case can leave out just the keys whose absence it
// wants to try.
Ref<NSDictionary> record(std::initializer_list<std::pair<const char*, Ref<NSObject>>> entries)
{
    Ref<NSMutableDictionary> dictionary = NSMutableDictionary::dictionaryWithCapacity(entries.size());
    for (const auto& [key, value] : entries)
        dictionary->setObject(value, nsString(key));
    return dictionary;
}

std::string textOf(UILabel* label) { return label->text() ? label->text()->text() : "<none>"; }

// A null colour counts as different. The channels may be off by less than 1e-6, but the alpha must
// be exactly 1.
bool sameColor(UIColor* color, double red, double green, double blue)
{
    return color && std::abs(color->red() - red) < 1e-6 && std::abs(color->green() - green) < 1e-6
        && std::abs(color->blue() - blue) < 1e-6 && color->alpha() == 1;
}

class WaypointCellTest : public ::testing::Test {
protected:
    // The symbols of the type tables, whatever owner another test made.
    WaypointCellTest() : provider_(WaypointCell::symbolProvider())
    {
        WaypointCell::cacheSymbols();
        // The previous provider was saved in the initializer list, before this line clears it.
        WaypointCell::setSymbolProvider(nullptr);
    }
    ~WaypointCellTest() override { WaypointCell::setSymbolProvider(provider_); }
    // Declared ahead of provider_ and therefore constructed first, so it is in place before the
    // constructor body loads the symbols.
    TemporaryDevice device;
    WaypointSymbolProvider* const provider_;
};

TEST_F(WaypointCellTest, SymbolsAndColoursByTypeCode)
{
    // Codes 30 and 31 have a picture but no colour. The rows without a picture cover gaps between
    // the codes as well as values off both ends, -1 and 32.
    struct Case {
        long long code;
        const char* image;  // nullptr: none
        double red, green, blue;  // red < 0: no colour
    } cases[] = {
        {1, "airport.png", 0.5, 0, 0.5},   {2, "fix_b.png", 0, 0, 1},       {3, "waypoint_r.png", 0, 0, 0},
        {8, "waypoint_p.png", 1, 0, 0.8},  {10, "dme_o.png", 1, 0.5, 0},    {13, "ndbdme_o.png", 1, 0.5, 0},
        {16, "vortac_o.png", 1, 0.5, 0},   {30, "mount.png", -1, 0, 0},     {31, "populated_place.png", -1, 0, 0},
        {0, nullptr, -1, 0, 0},            {6, nullptr, -1, 0, 0},          {7, nullptr, -1, 0, 0},
        {9, nullptr, -1, 0, 0},            {20, nullptr, -1, 0, 0},         {-1, nullptr, -1, 0, 0},
        {32, nullptr, -1, 0, 0},
    };
    for (const Case& c : cases) {
        Ref<UIImage> image = WaypointCell::imageForType(c.code);
        if (!c.image) {
            EXPECT_FALSE(image) << c.code;
        } else {
            ASSERT_TRUE(image) << c.code;
            EXPECT_EQ(image->name(), c.image);
            EXPECT_EQ(image->size().width, 20) << c.code;
        }
        // The colour table is indexed directly, so a code outside it, such as -1, must stop here;
        // imageForType has already been tried with it.
        if (c.code < 0 || c.code >= WaypointCell::kTypeCount)
            continue;
        UIColor* color = WaypointCell::colorsLUT()[static_cast<std::size_t>(c.code)].get();
        if (c.red < 0)
            EXPECT_EQ(color, nullptr) << c.code;
        else
            EXPECT_TRUE(sameColor(color, c.red, c.green, c.blue)) << c.code;
    }
}

TEST_F(WaypointCellTest, NamesAndTheUserPickerList)
{
    Ref<NSDictionary> types = WaypointCell::types();
    EXPECT_EQ(types->count(), 14u);
    struct Case {
        long long code;
        const char* name;
    } cases[] = {{0, "Unknown"}, {2, "Reporting point"}, {3, "User Waypoint"}, {8, "IFR Waypoint"}, {13, "NDB/DME"}};
    for (const Case& c : cases) {
        auto* name = dynamic_cast<NSString*>(types->objectForKey(NSNumber::numberWithLongLong(c.code).get()).get());
        ASSERT_NE(name, nullptr) << c.code;
        EXPECT_EQ(name->text(), c.name);
    }
    // Code 30 has a symbol, as the test above shows, yet no name.
    EXPECT_FALSE(types->objectForKey(NSNumber::numberWithLongLong(30).get()));

    Ref<NSArray> values = WaypointCell::typeValues();
    std::vector<long long> codes;
    for (std::size_t i = 0; i < values->count(); ++i)
        codes.push_back(dynamic_cast<NSNumber*>(values->objectAtIndex(i).get())->longLongValue());
    // The order matters as well as the content: the user waypoint, 3, comes first. Codes 0 and 13
    // have names but are not offered.
    EXPECT_EQ(codes, (std::vector<long long>{3, 2, 1, 4, 5, 8, 10, 11, 12, 14, 15, 16}));
    // Compares pointers: a second call must return the same dictionary, not an equal copy.
    EXPECT_EQ(WaypointCell::types().get(), types.get());
}

TEST_F(WaypointCellTest, UpdateFillsNameSymbolChannelAndFrequency)
{
    // The rows cover a missing channel, a missing name, a frequency given as a number instead of a
    // text, a type without a symbol, and an empty identifier, which must read "-" just like an
    // absent one.
    struct Case {
        Ref<NSDictionary> waypoint;
        const char *name, *channel, *frequency, *image;
    } cases[] = {
        {record({{"waypoint_id", nsString("LSZB")}, {"waypoint_name", nsString("BERN BELP")},
                 {"waypoint_type", NSNumber::numberWithLongLong(1)}, {"waypoint_frequency", nsString("121.030")}}),
         "LSZB, BERN BELP", "-", "121.030", "airport.png"},
        {record({{"waypoint_id", nsString("WIL")}, {"waypoint_type", NSNumber::numberWithLongLong(16)},
                 {"waypoint_channel", nsString("86X")}, {"waypoint_frequency", NSNumber::numberWithDouble(113.9)}}),
         "WIL, -", "86X", "113.9", "vortac_o.png"},
        {record({{"waypoint_type", NSNumber::numberWithLongLong(7)}}), "-, -", "-", "-", nullptr},
        {record({{"waypoint_id", nsString("")}, {"waypoint_name", nsString("Home")}}), "-, Home", "-", "-", nullptr},
    };
    // One cell takes all the records in turn, as a reused cell would. The third row thus also
    // proves that the channel, frequency and symbol left by "WIL" are cleared.
    Ref<WaypointCell> cell = makeRef<WaypointCell>(UITableViewCellStyleDefault, "waypoint");
    for (const Case& c : cases) {
        cell->updateWithWaypoint(c.waypoint.get(), WaypointCell::types().get());
        EXPECT_EQ(textOf(cell->name()), c.name);
        EXPECT_EQ(textOf(cell->channel()), c.channel) << c.name;
        EXPECT_EQ(textOf(cell->frequency()), c.frequency) << c.name;
        UIImage* icon = cell->icon()->image();
        EXPECT_EQ(icon ? icon->name() : std::string("<none>"), c.image ? c.image : "<none>") << c.name;
        // Left to subclasses.
        EXPECT_EQ(textOf(cell->distance()), "");
    }
    // The captions are written at construction and must come through the updates unchanged.
    EXPECT_EQ(textOf(cell->typeLabel()), "Type");
    EXPECT_EQ(textOf(cell->frequencyLabel()), "Freq.");
    EXPECT_EQ(textOf(cell->channelLabel()), "Ch.");
}

TEST_F(WaypointCellTest, LightStyleRecoloursValuesAndCaptions)
{
    Ref<WaypointCell> cell = makeRef<WaypointCell>(UITableViewCellStyleDefault, "waypoint");
    // The starting look is checked first, so that the later checks prove a change and not a
    // default.
    EXPECT_TRUE(sameColor(cell->name()->textColor(), 1, 1, 1));
    EXPECT_EQ(cell->name()->font()->pointSize(), 17);
    cell->makeLightStyle();
    for (UILabel* value : {cell->name(), cell->channel(), cell->frequency(), cell->type(), cell->distance()})
        EXPECT_TRUE(sameColor(value->textColor(), 0, 0.25, 0.5));
    for (UILabel* caption : {cell->typeLabel(), cell->frequencyLabel(), cell->channelLabel()})
        EXPECT_TRUE(sameColor(caption->textColor(), 1.0 / 3, 1.0 / 3, 1.0 / 3));
    EXPECT_EQ(cell->name()->font()->pointSize(), 22);
    // The light style replaces the whole font object, so boldness has to be checked again along
    // with the size.
    EXPECT_TRUE(cell->name()->font()->isBold());
    ASSERT_NE(cell->icon()->image(), nullptr);
    EXPECT_EQ(cell->icon()->image()->name(), "logs.png");
}

TEST(DegreesToRadiansTest, SinglePrecision)
{
    EXPECT_FLOAT_EQ(degreesToRadians(180), 3.14159265f);
    EXPECT_FLOAT_EQ(degreesToRadians(-90), -1.57079633f);
    // Zero must come out exactly, so this one is compared without a tolerance.
    EXPECT_EQ(degreesToRadians(0), 0.0f);
}

// A cell of every named type, as a person checks them:
// build/snapshots/aerodata-cell-<type>.png (and the light style).
TEST_F(WaypointCellTest, CellsOfEveryTypeSnapshots)
{
    Ref<NSDictionary> types = WaypointCell::types();
    Ref<NSArray> codes = types->allKeys();
    // Runs one step past the last code on purpose: the extra round draws the light style, using
    // type 3 for its record.
    for (std::size_t i = 0; i <= codes->count(); ++i) {
        const bool light = i == codes->count();
        const long long code = light ? 3 : dynamic_cast<NSNumber*>(codes->objectAtIndex(i).get())->longLongValue();
        Ref<WaypointCell> cell = makeRef<WaypointCell>(UITableViewCellStyleDefault, "waypoint");
        // The cell needs a frame before it is drawn; 320 points at the scale of 2 give the width
        // of 640 pixels checked below.
        cell->setFrame(CGRectMake(0, 0, 320, 54));
        if (light) {
            cell->setBackgroundColor(UIColor::whiteColor());
            cell->contentView()->setBackgroundColor(UIColor::whiteColor());
        }
        // Codes below 10 get an empty frequency, which the cell shows as "-"; the channel is
        // filled for 10 and from 14 up.
        cell->updateWithWaypoint(
            record({{"waypoint_id", nsString("WP" + std::to_string(code))},
                    {"waypoint_name", nsString("SYNTHETIC POINT")},
                    {"waypoint_type", NSNumber::numberWithLongLong(code)},
                    {"waypoint_frequency", nsString(code >= 10 ? "113.900" : "")},
                    {"waypoint_channel", nsString(code == 10 || code >= 14 ? "86X" : "")}})
                .get(),
            types.get());
        // Has to follow the update, which would otherwise replace the logbook picture with the
        // symbol of type 3.
        if (light)
            cell->makeLightStyle();
        // The base class leaves type and distance alone, so they are filled by hand to make the
        // picture complete.
        cell->type()->setText(dynamic_cast<NSString*>(types->objectForKey(NSNumber::numberWithLongLong(code).get()).get()));
        cell->distance()->setText(nsString("12.5"));
        cell->layoutIfNeeded();

        std::string typeName = light ? "light" : dynamic_cast<NSString*>(types->objectForKey(NSNumber::numberWithLongLong(code).get()).get())->text();
        // Makes the type name fit for a file name: "NDB/DME" becomes "ndb-dme", since a slash
        // would be read as a folder.
        for (char& ch : typeName)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? static_cast<char>(std::tolower(ch)) : '-';
        std::unique_ptr<TestBitmap> picture = SnapshotFolder::write(cell.get(), "aerodata-cell-" + typeName + ".png", 2);
        ASSERT_TRUE(picture) << typeName;
        const PixelProbe p = picture->pixels();
        ASSERT_EQ(p.width(), 640);
        // The name's text and the symbol (where the type has one) left marks.
        const auto ink = [light](Rgba q) { return light ? q.r < 120 && q.b > 60 : q.r > 200 && q.g > 200; };
        // The area is the name label's frame in pixels, twice its points: x from 45 * 2 = 90, y
        // from 2 * 2 = 4 to 26 * 2 = 52. On black, white text passes with red and green above 200;
        // on white, the dark blue text passes with low red and a blue near 128, while the
        // background fails on its red of 255.
        EXPECT_GT(p.count(90, 4, 600, 52, ink), 200) << typeName;
        const bool hasSymbol = light || WaypointCell::imageForType(code);
        // The area is the icon's frame doubled, from (4, 6) and 32 points wide and high to 8..72
        // and 12..76. The comparison works both ways: a type without a symbol must leave this area
        // almost empty, at most 40 marked pixels.
        EXPECT_EQ(p.count(8, 12, 72, 76, [light](Rgba q) { return light ? q.r < 200 : q.r > 60 || q.g > 60 || q.b > 60; }) > 40,
                  hasSymbol)
            << typeName;
    }
}

}  // namespace
