#include "tools/airspaces/SyntheticAirspaces.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "pelindor/aerodata/AirspaceDatabaseSchema.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/OpenAirParser.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

// How each zone of the set says its class in both formats.
struct ClassForm {
    const char* token;  // after "AC "
    int openAirClass;
    const char* tnpLine;  // a TYPE or CLASS line; "" for none
    bool tnpBeforeTitle;  // the line comes before the TITLE (after the previous outline)
    int tnpClass;         // -1: TNP drops the zone
};

constexpr std::array<ClassForm, 24> kClassForms {{
    {"A", 1, "CLASS=A", false, 1},          {"B", 2, "CLASS=B", true, 2},
    {"C", 3, "CLASS=C", false, 3},          {"D", 4, "CLASS=D", true, 4},
    {"E", 5, "CLASS=E", false, 5},          {"F", 6, "CLASS=F", true, 6},
    {"G", 7, "CLASS=G", false, 7},
    // CLASS=X says nothing: the zone takes the class of the one before it.
    {"Z", 8, "CLASS=X", false, 7},
    {"Q", 16, "TYPE=DANGER", true, 16},     {"R", 17, "TYPE=RESTRICTED", false, 17},
    {"P", 18, "TYPE=PROHIBITED", true, 18}, {"GP", 19, "TYPE=GLIDER PROHIBITED", false, -1},
    {"CTR", 20, "CLASS=D\nTYPE=CTA/CTR", true, 20}, {"ctr", 20, "TYPE=CTR", false, 20},
    {"TMZ", 21, "TYPE=TMZ", true, 21},      {"tmz", 21, "TYPE=TRANSPONDER", false, 21},
    {"W", 22, "TYPE=GSEC", true, 22},       {"TSA", 23, "TYPE=TSA", false, -1},
    {"TRA", 24, "TYPE=TRA", true, -1},      {"MIL", 25, "TYPE=MATZ", false, 25},
    {"RCT", 26, "TYPE=RCT", true, -1},      {"NR", 27, "TYPE=NR", false, -1},
    {"RMZ", 0, "TYPE=RMZ", true, -1},       {"FIR", 28, "TYPE=BOUNDARY", true, 28},
}};

// Lower and upper limits, in every form the import reads.
constexpr std::array<std::pair<const char*, const char*>, 9> kLimits {{
    {"SFC", "FL 95"}, {"GND", "UNL"}, {"1500 m MSL", "FL95"}, {"1500m", "FL 75"}, {"1000ft AGL", "3500 ft"},
    {"2500", "1500 M"}, {"3000 ft ALT", "FL 65"}, {"300M AGL", "4500ft MSL"}, {"0", "1000ft AGL"},
}};

// The limit forms OpenAir readers share (ground, unlimited, flight levels,
// feet or metres above sea level or ground): the sized files, which other
// readers are measured against, keep to them.
constexpr std::array<std::pair<const char*, const char*>, 6> kSharedLimits {{
    {"GND", "FL 95"}, {"GND", "UNL"}, {"1500 m AMSL", "FL95"}, {"1500m AMSL", "FL 75"}, {"1000ft AGL", "3500 ft AMSL"},
    {"300M AGL", "4500ft AMSL"},
}};

constexpr double kWest = SyntheticAirspaces::kRegion.west, kEast = SyntheticAirspaces::kRegion.east,
                 kSouth = SyntheticAirspaces::kRegion.south, kNorth = SyntheticAirspaces::kRegion.north;
constexpr int kColumns = 8, kRows = 6;

// A position in whole seconds of arc, multiples of 6 (so decimal minutes
// have three exact decimals); TNP writes whole seconds.
struct Position {
    long lat, lon;
};

Position position(double lat, double lon)
{
    return {std::lround(lat * 600) * 6, std::lround(lon * 600) * 6};
}

Position moved(Position centre, double metres, double bearing)
{
    const BasePoint point = GeoUtilities::destinationPoint(metres, bearing, centre.lon / 3600.0, centre.lat / 3600.0);
    return position(point.y, point.x);
}

enum class Notation { degreesMinutesSeconds, decimalMinutes, fractionalSeconds };

std::string openAirHalf(long seconds, int degreeDigits, Notation notation)
{
    const long degrees = seconds / 3600, minutes = seconds % 3600 / 60, rest = seconds % 60;
    char text[64];
    switch (notation) {
    case Notation::degreesMinutesSeconds:
        std::snprintf(text, sizeof text, "%0*ld:%02ld:%02ld", degreeDigits, degrees, minutes, rest);
        break;
    case Notation::decimalMinutes:
        std::snprintf(text, sizeof text, "%0*ld:%06.3f", degreeDigits, degrees, minutes + rest / 60.0);
        break;
    case Notation::fractionalSeconds:
        // A fraction TNP cannot write: the twin is off by 0.58″ (18 m).
        std::snprintf(text, sizeof text, "%0*ld:%02ld:%05.2f", degreeDigits, degrees, minutes, rest + 0.58);
        break;
    }
    return text;
}

std::string openAir(Position p, Notation notation)
{
    return openAirHalf(p.lat, 2, notation) + " N " + openAirHalf(p.lon, 3, notation) + " E";
}

std::string tnp(Position p)
{
    char text[64];
    std::snprintf(text, sizeof text, "N%02ld%02ld%02ld E%03ld%02ld%02ld", p.lat / 3600, p.lat % 3600 / 60, p.lat % 60,
                  p.lon / 3600, p.lon % 3600 / 60, p.lon % 60);
    return text;
}

// One zone written into both files.
class ZoneWriter {
public:
    ZoneWriter(std::string& openAirText, std::string& tnpText, Notation notation)
        : openAir_(openAirText), tnp_(tnpText), notation_(notation)
    {
    }

    void point(Position p)
    {
        openAir_ += "DP " + openAir(p, notation_) + "\n";
        tnp_ += "POINT=" + tnp(p) + "\n";
    }
    void centre(Position c) { openAir_ += "V X=" + openAir(c, notation_) + "\n"; }
    void direction(bool clockwise) { openAir_ += clockwise ? "V D=+\n" : "V D=-\n"; }
    // The TNP arc from the outline's last point.
    void tnpArc(Position c, double radiusNM, Position end, bool clockwise)
    {
        char radius[16];
        std::snprintf(radius, sizeof radius, "%.1f", radiusNM);
        tnp_ += std::string(clockwise ? "CLOCKWISE" : "ANTI-CLOCKWISE") + " RADIUS=" + radius + " CENTRE=" + tnp(c)
            + " TO=" + tnp(end) + "\n";
    }
    void circle(Position c, double radiusNM)
    {
        char radius[16];
        std::snprintf(radius, sizeof radius, "%g", radiusNM);
        centre(c);
        openAir_ += std::string("DC ") + radius + "\n";
        tnp_ += std::string("CIRCLE RADIUS=") + radius + " CENTRE=" + tnp(c) + "\n";
    }
    std::string openAirPosition(Position p) const { return openAir(p, notation_); }
    std::string& openAirText() { return openAir_; }

private:
    std::string& openAir_;
    std::string& tnp_;
    Notation notation_;
};

// Outlines end where they start, as OpenAir readers that check geometry want.
void writeOutline(ZoneWriter& zone, int shape, Position c)
{
    const double nm = 1852;
    switch (shape) {
    case 0:  // a polygon
        for (double bearing : {30.0, 100.0, 170.0, 240.0, 310.0, 30.0})
            zone.point(moved(c, 3 * nm, bearing));
        break;
    case 1: {  // points and an arc by angles, counter-clockwise across north
        zone.point(moved(c, 3 * nm, 160));
        zone.point(moved(c, 3 * nm, 200));
        const Position start = moved(c, 3 * nm, 20), end = moved(c, 3 * nm, 300);
        zone.point(start);
        zone.centre(c);
        zone.direction(false);
        zone.openAirText() += "DA 3,20,300\n";
        zone.tnpArc(c, 3, end, false);
        zone.point(moved(c, 3 * nm, 250));
        zone.point(moved(c, 3 * nm, 160));
        break;
    }
    case 2: {  // arcs by end points: the direction set once holds for two (past a
               // repeated centre), then turns
        const std::array<Position, 4> ends {moved(c, 3 * nm, 200), moved(c, 3 * nm, 160), moved(c, 3 * nm, 100),
                                            moved(c, 3 * nm, 130)};
        zone.point(moved(c, 5 * nm, 240));
        zone.point(ends[0]);
        zone.centre(c);
        zone.direction(false);
        for (std::size_t i = 1; i < ends.size(); ++i) {
            if (i > 1)
                zone.centre(c);
            if (i == 3)
                zone.direction(true);
            zone.openAirText() += "DB " + zone.openAirPosition(ends[i - 1]) + ", " + zone.openAirPosition(ends[i]) + "\n";
            zone.tnpArc(c, 3, ends[i], i == 3);
        }
        zone.point(moved(c, 5 * nm, 60));
        zone.point(moved(c, 5 * nm, 240));
        break;
    }
    default:  // a circle
        zone.circle(c, 2.5);
        break;
    }
}

}  // namespace

SyntheticAirspaces::Files SyntheticAirspaces::make(int size)
{
    Files files;
    const int count = size > 0 ? size : static_cast<int>(kClassForms.size());
    files.openAir = "* Invented airspaces over the demo region: synthetic, not for navigation.\n*\n";
    files.tnp = "# Invented airspaces over the demo region: synthetic, not for navigation.\n#\n";
    for (int i = 0; i < count; ++i) {
        // The circular FIR closes the set; a large set repeats the set over the region.
        const ClassForm& form = kClassForms[i % kClassForms.size()];
        const bool fir = form.openAirClass == 28;
        const auto [lower, upper] = size > 0 ? kSharedLimits[i % kSharedLimits.size()] : kLimits[i % kLimits.size()];
        char name[96];
        std::snprintf(name, sizeof name, "%s %d (synthetic, not for navigation)", form.token, i + 1);
        files.zones.push_back({name, form.openAirClass, form.tnpClass});

        const int cell = i % (kColumns * kRows), round = i / (kColumns * kRows);
        const double jitter = (round % 7) * 0.004;
        const Position c = fir ? position((kSouth + kNorth) / 2, (kWest + kEast) / 2)
                               : position(kSouth + 0.05 + (cell / kColumns + 0.5) * (kNorth - kSouth - 0.1) / kRows + jitter,
                                          kWest + 0.05 + (cell % kColumns + 0.5) * (kEast - kWest - 0.1) / kColumns + jitter);
        const Notation notation = static_cast<Notation>(i % 3);

        files.openAir += std::string("AC ") + form.token + "\nAN " + name + "\nAL " + lower + "\nAH " + upper + "\n";
        if (i % 5 == 0)
            files.openAir += "SP 0,1,255,0,0\nSB 255,200,200\n";
        if (i % 2 == 0)
            files.openAir += "AT " + openAir(moved(c, 500, 45), notation) + "\n";
        if (form.tnpBeforeTitle)
            files.tnp += std::string(form.tnpLine) + "\n";
        files.tnp += std::string("TITLE=") + name + "\n";
        if (!form.tnpBeforeTitle)
            files.tnp += std::string(form.tnpLine) + "\n";
        files.tnp += std::string("BASE=") + lower + "\nTOPS=" + upper + "\n";

        ZoneWriter zone(files.openAir, files.tnp, notation);
        if (fir)
            zone.circle(c, 25);
        else
            writeOutline(zone, i % 4, c);
        files.openAir += "*\n";
        files.tnp += "#\n";
    }
    return files;
}

bool SyntheticAirspaces::writeDatabase(const std::string& openAirPath, const std::string& databasePath,
                                       double bakeTimestamp, std::string& error)
{
    BaseAutoreleasePool pool;
    unlink(databasePath.c_str());
    BaseRef<SQLWrapper> database = adoptRef(new SQLWrapper(BaseString::stringWithCString(databasePath.c_str()),
                                                           0x6 | SQLWrapper::kOpenAtConstruction,
                                                           AirspaceDatabaseSchema::airspaceDatabaseScript()));
    OpenAirParser parser;
    if (!parser.parseFile(openAirPath, database.get(), "airspaces")) {
        error = parser.failureReason().empty() ? "cannot import " + openAirPath : parser.failureReason();
        return false;
    }
    auto* parameters = new (0) BaseArray();
    parameters->addObject(new (0) BaseNumber(static_cast<long long>(bakeTimestamp)));
    if (!database->execBound("INSERT INTO bake (timestamp) VALUES (?)", parameters, nullptr)) {
        error = "cannot write the bake timestamp";
        return false;
    }
    return true;
}
