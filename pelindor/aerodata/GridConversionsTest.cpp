/*
 * Tests the coordinate conversions of GridConversions in both directions, partly against the
 * command-line tools GeoConvert and cct and partly against fixed values. The comparison tests turn
 * points into text, run the tool, and split its answer into words. They feed the tool's own grid
 * values, not the converter's, into the reverse conversion, so an error in one direction cannot
 * hide or cause one in the other. Those tests are skipped without their tool, while the tests of
 * letters, limits and refusal messages run without one. The national grids share one test that
 * runs over a table of PROJ pipelines paired with the matching functions.
 */
#include "pelindor/aerodata/GridConversions.h"

#include <cmath>
#include <functional>

#include "pelindor/aerodata/ReferenceToolTestSupport.h"

namespace {

// Degrees, latitude first as GeoConvert takes them. PROJ wants longitude first, so the order is
// turned when input for cct is written.
struct LatLon {
    double latitude;
    double longitude;
};

// Fixed notation, because the result goes into tool input as well as into failure traces. Nine
// decimals of a degree are about 0.1 mm on the ground, a tenth of the tolerance used below, so
// rounding here cannot fail a comparison.
std::string text(double value, int decimals = 9)
{
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// One millimetre of latitude in degrees, about.
constexpr double kMillimetreDegrees = 1e-8;

// UTM over zone edges, band edges, the Norway and Svalbard exceptions and both hemispheres.
const std::vector<LatLon> kUtmPoints = {
    {48.856614, 2.352222}, {60.0, 5.0}, {61.5, 2.9}, {78.0, 20.0}, {83.9, 8.9}, {72.5, 41.9},
    {-79.9, 100.3}, {-0.00001, 17.9}, {0.000001, 18.00001}, {45.0, 5.9999999}, {-33.92, 18.42},
    {35.68, 139.76}, {-54.8, -68.3}, {64.1, -21.9}, {10.0, -179.99}, {-10.0, 179.99}, {56.0, 3.0},
};

TEST(GridConversionsTest, UtmMatchesGeoConvertBothWays)
{
    SKIP_WITHOUT_TOOL("GeoConvert");
    // Both modes run over the same points because they can disagree on the zone: 60 N 5 E lies in
    // zone 31 by the six degree rule but in zone 32 with bands.
    for (const bool bands : {false, true}) {
        for (const LatLon& p : kUtmPoints) {
            SCOPED_TRACE(text(p.latitude) + " " + text(p.longitude) + (bands ? " bands" : ""));
            int zone = 0;
            char letter = 0;
            double easting = 0, northing = 0;
            ASSERT_TRUE(GridConversions::utmFromLatLon(p.latitude, p.longitude, bands, zone, letter, easting, northing));
            const std::string position = text(p.latitude) + " " + text(p.longitude);
            // Without bands the exceptional zones do not apply, so the tool's own choice of zone
            // would be the wrong yardstick there.
            if (bands) {
                // The standard zone, Norway and Svalbard included.
                const auto standard = runReferenceTool("GeoConvert -u -s", {position});
                ASSERT_EQ(standard.size(), 1u);
                EXPECT_EQ(std::stoi(wordsOf(standard[0])[0]), zone);
            }
            // Zone and hemisphere are forced on the tool so that both sides measure from the same
            // central meridian and the same false northing. Left to itself it would answer in zone
            // 32 for 60 N 5 E, and the plain zone 31 easting could not be compared.
            const char hemisphere = p.latitude >= 0 ? 'n' : 's';
            const auto reference = runReferenceTool(
                "GeoConvert -u -p 3 -z " + std::to_string(zone) + hemisphere, {position});
            ASSERT_EQ(reference.size(), 1u);
            const auto words = wordsOf(reference[0]);
            const double referenceEasting = std::stod(words[1]), referenceNorthing = std::stod(words[2]);
            EXPECT_NEAR(easting, referenceEasting, 0.001);
            // The northing is cut toward zero to whole metres.
            EXPECT_NEAR(northing, std::trunc(referenceNorthing), 1.0);
            // The 1.0 above is wide because a northing close to a whole metre may be cut to either
            // neighbour. This bound then rules out rounding up: for 5410950.7 a result of 5410951
            // would pass the line above but fails here. The 0.001 covers the three decimals the
            // tool prints.
            EXPECT_LE(northing, referenceNorthing + 0.001);

            double latitude = 0, longitude = 0;
            std::string message;
            // The reverse conversion takes a latitude band, not a hemisphere. A plain 'S' would be
            // read as the band from 32 to 40 north, so it is replaced by 'C', a southern band, and
            // 'N' by 'X', a northern one. The points are far from those bands, so only the
            // hemisphere may count.
            const char band = bands ? letter : (letter == 'N' ? 'X' : 'C');
            // The tool's northing is used because the converter's own is cut to metres. That could
            // shift the latitude by up to about 1e-5 degrees, a thousand times the tolerance.
            ASSERT_EQ(GridConversions::latLonFromUtm(zone, band, referenceEasting, referenceNorthing, latitude,
                longitude, &message), 0) << message;
            EXPECT_NEAR(latitude, p.latitude, kMillimetreDegrees);
            // A degree of longitude shrinks with the cosine of the latitude, so the same
            // millimetre is more degrees further north: at 60 degrees the tolerance doubles to
            // 2e-8.
            EXPECT_NEAR(longitude, p.longitude, kMillimetreDegrees / std::cos(p.latitude * M_PI / 180));
        }
    }
}

TEST(GridConversionsTest, UtmBandsAndExceptionalZones)
{
    struct Case {
        double latitude, longitude;
        bool bands;
        int zone;
        char letter;
    };
    // The pairs show where the band mode changes the zone. 78 N 20 E would be zone 34 by the six
    // degree rule, floor(200 / 6) + 1, but Svalbard makes it 33. Both limits, 84 and -80, still
    // belong to the grid. Longitude 190 wraps to -170, which gives floor(10 / 6) + 1 = 2, and -180
    // opens zone 1.
    const Case cases[] = {
        {48.85, 2.35, true, 31, 'U'}, {60.0, 5.0, true, 32, 'V'}, {60.0, 5.0, false, 31, 'N'},
        {78.0, 20.0, true, 33, 'X'}, {84.0, 20.0, true, 33, 'X'}, {-80.0, 0.0, true, 31, 'C'},
        {-1.0, 190.0, false, 2, 'S'}, {1.0, -180.0, false, 1, 'N'},
    };
    for (const Case& c : cases) {
        int zone = 0;
        char letter = 0;
        double easting = 0, northing = 0;
        ASSERT_TRUE(GridConversions::utmFromLatLon(c.latitude, c.longitude, c.bands, zone, letter, easting, northing));
        EXPECT_EQ(zone, c.zone) << c.latitude << " " << c.longitude;
        EXPECT_EQ(letter, c.letter) << c.latitude << " " << c.longitude;
    }
    int zone = 0;
    char letter = 0;
    double easting = 0, northing = 0;
    EXPECT_FALSE(GridConversions::utmFromLatLon(84.0001, 0, true, zone, letter, easting, northing));
    EXPECT_FALSE(GridConversions::utmFromLatLon(-80.0001, 0, false, zone, letter, easting, northing));
    // NaN compares false with everything, so a range test written as "below the minimum or above
    // the maximum" would let it through. It needs a case of its own, as does an infinite
    // longitude.
    EXPECT_FALSE(GridConversions::utmFromLatLon(NAN, 0, false, zone, letter, easting, northing));
    EXPECT_FALSE(GridConversions::utmFromLatLon(10, INFINITY, true, zone, letter, easting, northing));
    // MGRS has no flag to return, so an empty string is the refusal. Latitude 91 is used here
    // rather than 84.0001, because beyond the UTM limits MGRS carries on with the polar grid.
    EXPECT_EQ(GridConversions::mgrsFromLatLon(NAN, 0, 5), "");
    EXPECT_EQ(GridConversions::mgrsFromLatLon(91, 0, 5), "");
    EXPECT_EQ(GridConversions::mgrsFromLatLon(0, NAN, 5), "");
}

TEST(GridConversionsTest, UtmReverseRefusals)
{
    struct Case {
        int zone;
        char band;
        double easting, northing;
        int field;
        const char* message;
    };
    // Zone and band count together as field 1, easting is field 2 and northing field 3. Each case
    // has one faulty field, so the order of the checks is not tested. The messages are compared
    // character by character, so a change of wording in the converter has to be made here too.
    const Case cases[] = {
        {0, 'U', 500000, 5000000, 1, "UTM zone must be between 1 and 60"},
        {61, 'U', 500000, 5000000, 1, "UTM zone must be between 1 and 60"},
        {31, 'I', 500000, 5000000, 1, "UTM zone must finish with a letter from C to X, exluding I and O"},
        {31, 'Y', 500000, 5000000, 1, "UTM zone must finish with a letter from C to X, exluding I and O"},
        {31, 'B', 500000, 5000000, 1, "UTM zone must finish with a letter from C to X, exluding I and O"},
        {31, 'U', 100000, 5000000, 2, "'Easting' cannot be smaller than 125000"},
        {31, 'U', 840001, 5000000, 2, "'Easting' cannot be bigger than 840000"},
        {31, 'U', 500000, -1, 3, "'Northing' cannot be smaller than 0"},
        {31, 'U', 500000, 10000000, 3, "'Northing' cannot be bigger than 9999999"},
    };
    for (const Case& c : cases) {
        // The start value -1 cannot come from these inputs by chance, so finding it again
        // afterwards shows that a refusal left the latitude untouched.
        double latitude = -1, longitude = -1;
        std::string message;
        EXPECT_EQ(GridConversions::latLonFromUtm(c.zone, c.band, c.easting, c.northing, latitude, longitude, &message),
            c.field);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(latitude, -1);
    }
    double latitude = 0, longitude = 0;
    // The lower edges themselves are accepted, and a null message pointer is allowed. Northing 0
    // lies on the equator, far from band U, so the reverse conversion does not compare the
    // northing with the band.
    EXPECT_EQ(GridConversions::latLonFromUtm(31, 'U', 125000, 0, latitude, longitude, nullptr), 0);
}

// Points beyond the UTM limits at both ends, on both sides of the 0 and 180 degree meridians. The
// poles themselves are left out because longitude means nothing there and the cosine in the
// longitude tolerance would go to zero; they have a test of their own.
const std::vector<LatLon> kPolarPoints = {
    {85.0, 10.0}, {89.9, -120.0}, {-85.0, -10.0}, {-80.5, 170.0}, {-89.99, 0.0}, {84.5, 0.0},
    {86.0, -90.0}, {88.0, 179.9}, {-83.0, -179.9},
};

TEST(GridConversionsTest, UpsMatchesGeoConvertBothWays)
{
    SKIP_WITHOUT_TOOL("GeoConvert");
    for (const LatLon& p : kPolarPoints) {
        SCOPED_TRACE(text(p.latitude) + " " + text(p.longitude));
        char letter = 0;
        double easting = 0, northing = 0;
        GridConversions::upsFromLatLon(p.latitude, p.longitude, letter, easting, northing);
        // Zone 0 makes GeoConvert answer in UPS. Unlike the UTM northing, this northing is not cut
        // to metres, so both coordinates must agree to a millimetre.
        const auto reference = runReferenceTool("GeoConvert -u -p 3 -z 0", {text(p.latitude) + " " + text(p.longitude)});
        ASSERT_EQ(reference.size(), 1u);
        const auto words = wordsOf(reference[0]);
        EXPECT_NEAR(easting, std::stod(words[1]), 0.001);
        EXPECT_NEAR(northing, std::stod(words[2]), 0.001);

        double latitude = 0, longitude = 0;
        std::string message;
        ASSERT_EQ(GridConversions::latLonFromUps(letter, std::stod(words[1]), std::stod(words[2]), latitude,
            longitude, &message), 0) << message;
        EXPECT_NEAR(latitude, p.latitude, kMillimetreDegrees);
        EXPECT_NEAR(longitude, p.longitude, kMillimetreDegrees / std::cos(p.latitude * M_PI / 180));
    }
}

TEST(GridConversionsTest, UpsPolesLettersAndRefusals)
{
    char letter = 0;
    double easting = 0, northing = 0;
    // Both coordinates have a false origin of 2000000 at the pole. The letter gives the hemisphere
    // and the half: Y and Z are west and east in the north, A and B in the south.
    GridConversions::upsFromLatLon(90, 0, letter, easting, northing);
    EXPECT_EQ(letter, 'Z');
    EXPECT_NEAR(easting, 2000000, 1e-6);
    EXPECT_NEAR(northing, 2000000, 1e-6);
    GridConversions::upsFromLatLon(-85, -1, letter, easting, northing);
    EXPECT_EQ(letter, 'A');

    double latitude = 0, longitude = 0;
    std::string message;
    ASSERT_EQ(GridConversions::latLonFromUps('A', 2000000, 2000000, latitude, longitude, &message), 0);
    // Only the latitude is compared, and exactly: at the centre of the grid the distance from the
    // pole is zero. The longitude there is arbitrary.
    EXPECT_EQ(latitude, -90);
    // Easting exactly 2000000 goes with either letter of its hemisphere.
    for (const char c : {'Y', 'Z'}) {
        ASSERT_EQ(GridConversions::latLonFromUps(c, 2000000, 1500000, latitude, longitude, &message), 0);
        EXPECT_GT(latitude, 84);
    }
    EXPECT_EQ(GridConversions::latLonFromUps('C', 2000000, 2000000, latitude, longitude, &message), 1);
    EXPECT_EQ(message, "letter zone 'C' must be in the set `ABYZ`");
    // Z stands for the eastern half, so an easting below 2000000 contradicts it, just as one above
    // contradicts A further down. The mismatch is reported against the letter, field 1, not
    // against the easting.
    EXPECT_EQ(GridConversions::latLonFromUps('Z', 1900000, 2000000, latitude, longitude, &message), 1);
    EXPECT_EQ(message, "the letter zone does not match easting value");
    EXPECT_EQ(GridConversions::latLonFromUps('A', 2100000, 2000000, latitude, longitude, &message), 1);
}

TEST(GridConversionsTest, MgrsMatchesGeoConvertBothWays)
{
    SKIP_WITHOUT_TOOL("GeoConvert");
    // One MGRS function covers the UTM zones and the polar caps, so both lists go through the same
    // loop.
    std::vector<LatLon> points = kUtmPoints;
    points.insert(points.end(), kPolarPoints.begin(), kPolarPoints.end());
    for (const int precision : {3, 4, 5}) {
        for (const LatLon& p : points) {
            const std::string position = text(p.latitude) + " " + text(p.longitude);
            SCOPED_TRACE(position + " precision " + std::to_string(precision));
            const std::string mgrs = GridConversions::mgrsFromLatLon(p.latitude, p.longitude, precision);
            // GeoConvert counts MGRS precision from one metre: 5 digits become 0, and 3 digits, a
            // 100 m cell, become -2.
            const auto reference = runReferenceTool("GeoConvert -m -p " + std::to_string(precision - 5), {position});
            ASSERT_EQ(reference.size(), 1u);
            // GeoConvert writes zones below 10 with a leading zero.
            EXPECT_EQ(mgrs, reference[0].substr(reference[0].size() > 1 && reference[0][0] == '0' ? 1 : 0));

            // Read back: the centre of the cell, as GeoConvert gives it.
            const auto centre = runReferenceTool("GeoConvert -g -p 9", {reference[0]});
            ASSERT_EQ(centre.size(), 1u);
            const auto words = wordsOf(centre[0]);
            double latitude = 0, longitude = 0;
            std::string message;
            // The tool's text is read back with its leading zero, so the zone must be accepted as
            // "01" as well as "1".
            ASSERT_EQ(GridConversions::latLonFromMgrs(reference[0], precision, latitude, longitude, &message), 0)
                << message;
            EXPECT_NEAR(latitude, std::stod(words[0]), kMillimetreDegrees);
            EXPECT_NEAR(longitude, std::stod(words[1]), kMillimetreDegrees / std::cos(p.latitude * M_PI / 180));
        }
    }
}

TEST(GridConversionsTest, MgrsCellCentreAndRefusals)
{
    // 100 m reference: the cell's centre lies 50 m inside its corner.
    double latitude = 0, longitude = 0, cornerLatitude = 0, cornerLongitude = 0;
    std::string message;
    // Column D of zone 31 starts at 400000, so 524 in units of 100 m gives 452400. Row Q with 109
    // gives 5410900. The centre is therefore expected at 452450 and 5410950, the latter within a
    // metre because the forward northing is cut.
    ASSERT_EQ(GridConversions::latLonFromMgrs("31UDQ524109", 3, latitude, longitude, &message), 0) << message;
    ASSERT_EQ(GridConversions::latLonFromUtm(31, 'U', 452400, 5410900, cornerLatitude, cornerLongitude, &message), 0);
    int zone = 0;
    char letter = 0;
    double easting = 0, northing = 0;
    ASSERT_TRUE(GridConversions::utmFromLatLon(latitude, longitude, true, zone, letter, easting, northing));
    EXPECT_NEAR(easting, 452450, 0.01);
    EXPECT_NEAR(northing, 5410950, 1.0);

    // The last 1 m cell south of the equator: its centre lies past the
    // northing's cap and still reads back.
    const std::string southEdge = GridConversions::mgrsFromLatLon(-0.000001, 17.9, 5);
    ASSERT_EQ(GridConversions::latLonFromMgrs(southEdge, 5, latitude, longitude, &message), 0) << message;
    EXPECT_NEAR(latitude, -0.000001, 1e-5);

    struct Case {
        const char* text;
        const char* message;
    };
    // The cases run at precision 3, so six digits are expected. The very long one must be refused
    // by its length before the digits are turned into a number. Y after a zone number is judged by
    // the polar letters, which lack D. Zone 31 has columns A to H only, so K is a valid letter in
    // the wrong zone.
    const Case cases[] = {
        {"31UDQ", "valid form has 1-2 digits followed by 3 letters and 6 digits"},
        {"31U", "valid form has 1-2 digits followed by 3 letters and 6 digits"},
        {"", "valid form has 1-2 digits followed by 3 letters and 6 digits"},
        {"31UD123456", "third letter must be A-Z excluding I and O"},
        {"31UDQ1234567", "Too many trailing digits, must have 6"},
        {"31UDQ99999999999999999999999999", "Too many trailing digits, must have 6"},
        {"31IDQ123456", "first letter must be C-X excluding I and O"},
        {"31YDQ123456", "second letter (D) must be within `ABCFGHJKLPQRSTUXYZ`"},
        {"31UIQ123456", "second letter must be A-Z excluding I and O"},
        {"31UOQ123456", "second letter must be A-Z excluding I and O"},
        {"31UDW123456", "third letter must be A-Z excluding I and O"},
        {"31UKQ123456", "second letter K inconsistent with zone 31"},
        {"61UDQ123456", "UTM zone must be between 1 and 60"},
        {"ZDB123456", "second letter (D) must be within `ABCFGHJKLPQRSTUXYZ`"},
        {"ZAI123456", "third letter must be A-Z excluding I and O"},
    };
    for (const Case& c : cases) {
        message.clear();
        EXPECT_EQ(GridConversions::latLonFromMgrs(c.text, 3, latitude, longitude, &message), 1) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
}

// A PROJ pipeline: WGS 84 through the given shift to another ellipsoid, then a projection.
struct ProjGrid {
    const char* name;
    std::string forward;   // pipeline from WGS 84 longitude, latitude to easting, northing
    std::string reverse;   // pipeline back, the shift with its values negated
    std::vector<LatLon> points;
    double tolerance;      // metres, both ways
    // Both functions have easting before northing, whatever the order in GridConversions; the
    // adapters in projGrids() see to that. The int of fromGrid is 0 or the number of the refused
    // field.
    std::function<void(double, double, double&, double&)> toGrid;     // easting, northing out
    std::function<int(double, double, double&, double&)> fromGrid;    // easting, northing in
};

// Turns latitude, longitude and height on an ellipsoid into geocentric X, Y, Z, the form in which
// a datum shift is applied. The leading space lets the pieces be joined without separators.
std::string cart(const char* ellipsoid)
{
    return std::string(" +step +proj=cart ") + ellipsoid;
}

std::string inverseCart(const char* ellipsoid)
{
    return std::string(" +step +inv +proj=cart ") + ellipsoid;
}

// The convention fixes the sense of the rotations; under the opposite one the same rx, ry and rz
// would turn the other way. With translations alone it makes no difference.
std::string helmert(const char* values)
{
    return std::string(" +step +proj=helmert ") + values + " +convention=position_vector";
}

// Returns the forward pipeline and writes the reverse one, with the steps in opposite order, into
// `reverse`. The negated shift is not the exact inverse of the forward one. With a scale of
// 20.4894 ppm, (1 + s)(1 - s) falls short of 1 by 4.2e-10, which is 2.7 mm over the earth's radius
// and more than the 1 mm tolerance. Inverting the forward step instead would therefore change what
// is compared.
std::string shiftedPipelines(const char* source, const char* target, const char* shift, const char* reverseShift,
    const std::string& projection, std::string& reverse)
{
    reverse = "+proj=pipeline +step +inv " + projection + " " + target + cart(target) + helmert(reverseShift)
        + inverseCart(source);
    return "+proj=pipeline" + cart(source) + helmert(shift) + inverseCart(target) + " +step " + projection + " "
        + target;
}

// The corners and middle of a box.
void addBox(std::vector<LatLon>& points, double south, double north, double west, double east)
{
    points.insert(points.end(), {{south, west}, {south, east}, {north, west}, {north, east},
        {(south + north) / 2, (west + east) / 2}});
}

// Each grid is declared with empty pipelines and no points, filled in, and only then copied into
// the list, so a later change to the local variable would have no effect. The negated shift is
// written out by hand and must be changed together with the forward one.
std::vector<ProjGrid> projGrids()
{
    const char* wgs84 = "+a=6378137 +b=6356752.314245179";
    const char* airy = "+a=6377563.396 +b=6356256.909237285";
    const char* airyModified = "+a=6377340.189 +b=6356034.447458584";
    const char* bessel = "+a=6377397.155 +b=6356078.963";
    const char* international = "+a=6378388 +b=6356911.9461279465";
    std::vector<ProjGrid> grids;
    // Gives functions that cannot refuse the signature of fromGrid by always returning 0. The
    // function pointer is captured by value because the lambda outlives this call.
    auto toLatLon = [](void (*f)(double, double, double&, double&)) {
        return [f](double e, double n, double& lat, double& lon) { f(e, n, lat, lon); return 0; };
    };
    auto checked = [](int (*f)(double, double, double&, double&, std::string*)) {
        return [f](double e, double n, double& lat, double& lon) { return f(e, n, lat, lon, nullptr); };
    };

    ProjGrid british {"British National Grid", "", "", {}, 0.001, GridConversions::britishFromLatLon,
        checked(GridConversions::latLonFromBritish)};
    british.forward = shiftedPipelines(wgs84, airy,
        "+x=-446.448 +y=125.157 +z=-542.06 +s=20.4894 +rx=-0.1502 +ry=-0.247 +rz=-0.8421",
        "+x=446.448 +y=-125.157 +z=542.06 +s=-20.4894 +rx=0.1502 +ry=0.247 +rz=0.8421",
        "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000", british.reverse);
    // Two boxes, because the grid narrows in degrees towards the south. Eight degrees west is six
    // from the central meridian: at latitude 54 about 393 km, within the false easting of 400 km,
    // but at 49.9 about 431 km, which would make the easting negative.
    addBox(british.points, 49.9, 54, -7, 2);
    addBox(british.points, 54, 61, -8, 2);
    grids.push_back(british);

    ProjGrid irish {"Irish Grid", "", "", {}, 0.001, GridConversions::irishFromLatLon,
        checked(GridConversions::latLonFromIrish)};
    irish.forward = shiftedPipelines(wgs84, airyModified,
        "+x=-482.53 +y=130.596 +z=-564.557 +s=-8.15 +rx=1.042 +ry=0.214 +rz=0.631",
        "+x=482.53 +y=-130.596 +z=564.557 +s=8.15 +rx=-1.042 +ry=-0.214 +rz=-0.631",
        "+proj=tmerc +lat_0=53.5 +lon_0=-8 +k=1.000035 +x_0=200000 +y_0=250000", irish.reverse);
    addBox(irish.points, 51.3, 55.5, -10.7, -5);
    grids.push_back(irish);

    // RT90 and SWEREF 99 TM give the northing first.
    auto swapped = [](void (*f)(double, double, double&, double&)) {
        return [f](double lat, double lon, double& e, double& n) { f(lat, lon, n, e); };
    };
    auto swappedBack = [](void (*f)(double, double, double&, double&)) {
        return [f](double e, double n, double& lat, double& lon) { f(n, e, lat, lon); return 0; };
    };
    ProjGrid rt90 {"RT90", "", "", {}, 0.001, swapped(GridConversions::rt90FromLatLon),
        swappedBack(GridConversions::latLonFromRt90)};
    rt90.forward = shiftedPipelines(wgs84, bessel,
        "+x=-414.0978567149 +y=-41.3381489658 +z=-603.0627177516 +s=0 +rx=0.8550434314 +ry=-2.1413465185 "
        "+rz=7.0227209516",
        "+x=414.0978567149 +y=41.3381489658 +z=603.0627177516 +s=0 +rx=-0.8550434314 +ry=2.1413465185 "
        "+rz=-7.0227209516",
        "+proj=tmerc +lat_0=0 +lon_0=15.808278 +k=1 +x_0=1500000 +y_0=0", rt90.reverse);
    addBox(rt90.points, 55, 69.5, 10.5, 24.5);
    grids.push_back(rt90);

    ProjGrid sweref {"SWEREF 99 TM", "", "", {}, 0.001, swapped(GridConversions::swerefFromLatLon),
        swappedBack(GridConversions::latLonFromSweref)};
    // No datum shift is applied, so the forward string is a single projection on the WGS 84 axes,
    // and the reverse needs only its inverse.
    sweref.forward = std::string("+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 +y_0=0 ") + wgs84;
    sweref.reverse = "+proj=pipeline +step +inv " + sweref.forward;
    addBox(sweref.points, 55, 69.5, 10.5, 24.5);
    grids.push_back(sweref);

    ProjGrid nztm {"NZTM2000", "", "", {}, 0.001, GridConversions::nztmFromLatLon,
        toLatLon(GridConversions::latLonFromNztm)};
    nztm.forward = std::string("+proj=tmerc +lat_0=0 +lon_0=173 +k=0.9996 +x_0=1600000 +y_0=10000000 ") + wgs84;
    nztm.reverse = "+proj=pipeline +step +inv " + nztm.forward;
    addBox(nztm.points, -47.5, -34, 166, 179);
    grids.push_back(nztm);

    ProjGrid nzmg {"NZMG", "", "", {}, 0.001, GridConversions::nzmgFromLatLon, checked(GridConversions::latLonFromNzmg)};
    nzmg.forward = shiftedPipelines(wgs84, international,
        "+x=-59.47 +y=5.04 +z=-187.44 +s=4.5993 +rx=-0.47 +ry=0.1 +rz=-1.024",
        "+x=59.47 +y=-5.04 +z=187.44 +s=-4.5993 +rx=0.47 +ry=-0.1 +rz=1.024",
        "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150", nzmg.reverse);
    // The series of the map grid hold on the islands, not at the box's far corners.
    nzmg.points = {{-36.85, 174.76}, {-41.29, 174.78}, {-43.53, 172.64}, {-45.87, 170.5}, {-46.6, 168.35},
        {-34.43, 172.68}, {-39.06, 174.08}, {-44.0, 168.5}};
    grids.push_back(nzmg);

    // The Swiss formulas approximate the projection on CH1903, and the
    // reference's three-parameter shift is good to a metre or so: 2.5 m.
    ProjGrid swiss {"CH1903", "", "", {}, 2.5, GridConversions::swissFromLatLon, toLatLon(GridConversions::latLonFromSwiss)};
    // The origin is 46°57'08.66" north and 7°26'22.50" east in decimal degrees. With translations
    // only, the negated shift further down is an exact inverse, unlike those of the
    // seven-parameter grids.
    swiss.forward = std::string("+proj=pipeline") + cart(wgs84) + helmert("+x=-674.374 +y=-15.056 +z=-405.346")
        + inverseCart("+ellps=bessel") + " +step +proj=somerc +lat_0=46.95240555555556 +lon_0=7.439583333333333 "
        "+k_0=1 +x_0=600000 +y_0=200000 +ellps=bessel";
    swiss.reverse = std::string("+proj=pipeline +step +inv +proj=somerc +lat_0=46.95240555555556 ")
        + "+lon_0=7.439583333333333 +k_0=1 +x_0=600000 +y_0=200000 +ellps=bessel" + cart("+ellps=bessel")
        + helmert("+x=674.374 +y=15.056 +z=405.346") + inverseCart(wgs84);
    swiss.points = {{46.95, 7.44}, {47.37, 8.54}, {46.2, 6.15}, {46.0, 8.95}, {47.56, 7.59}, {46.5, 10.2},
        {45.9, 7.0}, {47.7, 9.6}};
    grids.push_back(swiss);
    return grids;
}

TEST(GridConversionsTest, NationalGridsMatchProjBothWays)
{
    SKIP_WITHOUT_TOOL("cct");
    for (const ProjGrid& grid : projGrids()) {
        SCOPED_TRACE(grid.name);
        std::vector<std::string> input;
        // cct reads longitude, latitude, height and time, hence the swapped order and the two
        // zeros.
        for (const LatLon& p : grid.points)
            input.push_back(text(p.longitude) + " " + text(p.latitude) + " 0 0");
        const auto projected = runReferenceTool("cct -d 6 " + grid.forward, input);
        // The results are matched to the points by index, so a missing line must stop the test
        // before the loop reads past the end or compares the wrong pairs.
        ASSERT_EQ(projected.size(), grid.points.size());
        std::vector<std::string> gridInput;
        for (size_t i = 0; i < grid.points.size(); ++i) {
            const auto words = wordsOf(projected[i]);
            gridInput.push_back(words[0] + " " + words[1] + " 0 0");
            double easting = 0, northing = 0;
            grid.toGrid(grid.points[i].latitude, grid.points[i].longitude, easting, northing);
            EXPECT_NEAR(easting, std::stod(words[0]), grid.tolerance) << input[i];
            EXPECT_NEAR(northing, std::stod(words[1]), grid.tolerance) << input[i];
        }
        // Ten decimals, because the output is now in degrees: six would resolve only about 0.1 m,
        // while the tolerance of 0.001 m is 9e-9 degrees.
        const auto geographic = runReferenceTool("cct -d 10 " + grid.reverse, gridInput);
        ASSERT_EQ(geographic.size(), grid.points.size());
        for (size_t i = 0; i < grid.points.size(); ++i) {
            const auto words = wordsOf(geographic[i]);
            const auto values = wordsOf(gridInput[i]);
            double latitude = 0, longitude = 0;
            ASSERT_EQ(grid.fromGrid(std::stod(values[0]), std::stod(values[1]), latitude, longitude), 0) << gridInput[i];
            const double metresPerDegree = 111000;
            EXPECT_NEAR(latitude, std::stod(words[1]), grid.tolerance / metresPerDegree) << gridInput[i];
            EXPECT_NEAR(longitude, std::stod(words[0]),
                grid.tolerance / metresPerDegree / std::cos(latitude * M_PI / 180)) << gridInput[i];
        }
    }
}

TEST(GridConversionsTest, SquareLettersAndRefusals)
{
    // Ben Nevis and Dublin, with their 100 km squares.
    std::string letters;
    double easting = 0, northing = 0;
    ASSERT_TRUE(GridConversions::britishSquareFromLatLon(56.7969, -5.0036, letters, easting, northing));
    EXPECT_EQ(letters, "NN");
    char letter = 0;
    ASSERT_TRUE(GridConversions::irishSquareFromLatLon(53.3498, -6.2603, letter, easting, northing));
    EXPECT_EQ(letter, 'O');
    // France lies outside the British squares.
    EXPECT_FALSE(GridConversions::britishSquareFromLatLon(43.6, 1.44, letters, easting, northing));
    EXPECT_FALSE(GridConversions::britishSquareFromLatLon(NAN, 0, letters, easting, northing));
    // 48 N is 5.5 degrees south of the Irish origin, about 612 km, which the false northing of 250
    // km does not make up for. The northing is negative and no square fits.
    EXPECT_FALSE(GridConversions::irishSquareFromLatLon(48.0, -8.0, letter, easting, northing));
    EXPECT_FALSE(GridConversions::irishSquareFromLatLon(53.0, NAN, letter, easting, northing));

    double latitude = 0, longitude = 0;
    std::string message;
    EXPECT_EQ(GridConversions::latLonFromBritishSquare("ZZ", 1, 1, latitude, longitude, &message), 1);
    EXPECT_EQ(message, "invalid zone code 'ZZ'");
    // A pair across two entries of the table is not a pair.
    EXPECT_EQ(GridConversions::latLonFromBritishSquare("VS", 1, 1, latitude, longitude, &message), 1);
    // A single letter must be refused as an unknown pair, although N does begin valid ones.
    EXPECT_EQ(GridConversions::latLonFromBritishSquare("N", 1, 1, latitude, longitude, &message), 1);
    // 100000 already belongs to the next square, so 99999 is the largest value within one.
    EXPECT_EQ(GridConversions::latLonFromBritishSquare("NN", 100000, 1, latitude, longitude, &message), 2);
    EXPECT_EQ(message, "'Eastings' cannot be bigger than 99999");
    EXPECT_EQ(GridConversions::latLonFromIrishSquare('I', 1, 1, latitude, longitude, &message), 1);
    EXPECT_EQ(message, "letter zone (I) must be A-Z");
    EXPECT_EQ(GridConversions::latLonFromIrishSquare('O', 1, -1, latitude, longitude, &message), 3);
    // Without a square letter the fields are counted from the easting, so easting is 1 and
    // northing 2 here, against 2 and 3 in the square forms above.
    EXPECT_EQ(GridConversions::latLonFromNzmg(1000000, 6000000, latitude, longitude, &message), 1);
    EXPECT_EQ(message, "'Easting' cannot be smaller than 1860000");
    EXPECT_EQ(GridConversions::latLonFromNzmg(2500000, 7000000, latitude, longitude, &message), 2);
    EXPECT_EQ(message, "'Northing' cannot be bigger than 6810000");

    // With letters and without: the same place.
    double plainLatitude = 0, plainLongitude = 0;
    // Square NN has its corner at 200000, 700000, so 16667 and 71283 within it are 216667 and
    // 771283 on the whole grid. Sums of whole numbers this size are exact in a double, which is
    // why the results are compared without a tolerance.
    ASSERT_EQ(GridConversions::latLonFromBritishSquare("NN", 16667, 71283, latitude, longitude, &message), 0);
    ASSERT_EQ(GridConversions::latLonFromBritish(216667, 771283, plainLatitude, plainLongitude, &message), 0);
    EXPECT_EQ(latitude, plainLatitude);
    EXPECT_EQ(longitude, plainLongitude);
}

}  // namespace
