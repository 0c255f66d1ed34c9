#include "pelindor/aerodata/GridConversions.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pelindor/aerodata/DatumShift.h"
#include "pelindor/aerodata/TransverseMercator.h"

namespace {

constexpr double kDegree = M_PI / 180.0;

constexpr char kBandLetters[] = "CDEFGHJKLMNPQRSTUVWXX";
constexpr char kSvalbardZones[] = "11133335555777";
constexpr char kMgrsLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr char kUpsZones[] = "ABYZ";
constexpr char kUpsColumnLetters[] = "ABCFGHJKLPQRSTUXYZ";
constexpr char kBritishSquares[] =
    "SVSWSXSYSZTVTWSQSRSSSTSUTQTRSLSMSNSOSPTLTMSFSGSHSJSKTFTGSASBSCSDSETATBNVNWNXNYNZOVOWNQNRNSNTNUOQORNLNMNNNONPOLOM"
    "NFNGNHNJNKOFOGNANBNCNDNEOAOBHVHWHXHYHZJVJWHQHRHSHTHUJQJRHLHMHNHOHPJLJM";
constexpr char kIrishSquares[] = "VWXYZQRSTULMNOPFGHJKABCDE";

// One band of MGRS northings, the mean length of 8° of latitude.
constexpr double kBandHeight = 887570.060938781;

const TransverseMercator& utmGrid()
{
    static const TransverseMercator grid(kWGS84, 0, 3, 500000, 0, 0.9996);
    return grid;
}

const TransverseMercator& britishGrid()
{
    static const TransverseMercator grid(kAiry1830, 49, -2, 400000, -100000, 0.9996012717);
    return grid;
}

const TransverseMercator& irishGrid()
{
    static const TransverseMercator grid(kAiryModified1849, 53.5, -8, 200000, 250000, 1.000035);
    return grid;
}

const TransverseMercator& rt90Grid()
{
    static const TransverseMercator grid(kBessel1841, 0, 15.808278, 1500000, 0, 1.0);
    return grid;
}

const TransverseMercator& swerefGrid()
{
    static const TransverseMercator grid(kWGS84, 0, 15, 500000, 0, 0.9996);
    return grid;
}

const TransverseMercator& nztmGrid()
{
    static const TransverseMercator grid(kWGS84, 0, 173, 1600000, 10000000, 0.9996);
    return grid;
}

int fail(std::string* message, int field, const char* format, ...) __attribute__((format(printf, 3, 4)));

int fail(std::string* message, int field, const char* format, ...)
{
    if (message) {
        char text[256];
        va_list arguments;
        va_start(arguments, format);
        vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        *message = text;
    }
    return field;
}

// The index of `c` in `letters`, or -1 (also for the terminating zero).
int indexIn(const char* letters, char c)
{
    const char* found = c ? std::strchr(letters, c) : nullptr;
    return found ? int(found - letters) : -1;
}

double normalisedLongitude(double longitude)
{
    return longitude - std::floor((longitude + 180.0) / 360.0) * 360.0;
}

bool isBandLetter(char c)
{
    const int index = indexIn(kMgrsLetters, c);
    return index >= 2 && index <= 21;
}

}  // namespace

int GridConversions::checkRange(double value, double min, double max, const char* label, int field,
    std::string* message)
{
    if (value < min)
        return fail(message, field, "'%s' cannot be smaller than %.15g", label, min);
    if (value > max)
        return fail(message, field, "'%s' cannot be bigger than %.15g", label, max);
    return 0;
}

// ---- UTM and UPS ------------------------------------------------------------------

bool GridConversions::utmFromLatLon(double latitude, double longitude, bool bands, int& zone, char& letter,
    double& easting, double& northing)
{
    if (!(latitude <= 84 && latitude >= -80) || !std::isfinite(longitude))
        return false;
    longitude = normalisedLongitude(longitude);
    zone = int(std::floor(longitude / 6)) + 31;
    if (bands) {
        const int band = int(std::floor((latitude + 80) * 0.125));
        letter = kBandLetters[band];
        if (band == 17 && zone == 31 && longitude >= 3)
            zone = 32;
        else if (letter == 'X' && zone >= 31 && zone <= 37)
            zone = kSvalbardZones[int(std::floor(longitude / 3))] - '0' + 30;
    } else {
        letter = latitude >= 0 ? 'N' : 'S';
    }
    utmGrid().withCentralMeridian(6.0 * zone - 183, latitude < 0 ? 10000000 : 0)
        .forward(latitude, longitude, easting, northing);
    northing = std::min(std::trunc(northing), 9999999.0);
    return true;
}

int GridConversions::latLonFromUtm(int zone, char band, double easting, double northing, double& latitude,
    double& longitude, std::string* message)
{
    if (zone < 1 || zone > 60)
        return fail(message, 1, "UTM zone must be between 1 and 60");
    if (!isBandLetter(band))
        return fail(message, 1, "UTM zone must finish with a letter from C to X, exluding I and O");
    if (int field = checkRange(easting, 125000, 840000, "Easting", 2, message))
        return field;
    if (int field = checkRange(northing, 0, 9999999, "Northing", 3, message))
        return field;
    utmGrid().withCentralMeridian(6.0 * zone - 183, band < 'N' ? 10000000 : 0)
        .inverse(easting, northing, latitude, longitude);
    return 0;
}

namespace {

constexpr double kUpsEccentricity = 0.081819190842622;
constexpr double kUpsRho0 = 12637318.498257402;

}  // namespace

void GridConversions::upsFromLatLon(double latitude, double longitude, char& letter, double& easting,
    double& northing)
{
    longitude = normalisedLongitude(longitude);
    letter = kUpsZones[2 * (latitude > 0) + (longitude >= 0)];
    const double phi = std::fabs(latitude) * kDegree, lambda = longitude * kDegree;
    const double es = kUpsEccentricity * std::sin(phi);
    const double t = std::tan(M_PI / 4 - phi / 2) * std::pow((1 + es) / (1 - es), kUpsEccentricity / 2);
    const double rho = kUpsRho0 * t;
    easting = 2000000 + rho * std::sin(lambda);
    northing = latitude > 0 ? 2000000 - rho * std::cos(lambda) : 2000000 + rho * std::cos(lambda);
}

int GridConversions::latLonFromUps(char letter, double easting, double northing, double& latitude,
    double& longitude, std::string* message)
{
    const int zone = indexIn(kUpsZones, letter);
    if (zone < 0)
        return fail(message, 1, "letter zone '%c' must be in the set `%s`", letter, kUpsZones);
    const bool east = zone % 2 == 1;
    if (easting != 2000000 && east != (easting > 2000000))
        return fail(message, 1, "the letter zone does not match easting value");
    const double x = easting - 2000000, y = northing - 2000000;
    const double s = zone >= 2 ? 1.0 : -1.0;
    if (x == 0 && y == 0) {
        latitude = s * 90;
        longitude = 0;
        return 0;
    }
    const double lambda = y == 0 ? std::copysign(M_PI / 2, x) : std::atan2(x, -s * y);
    const double rho = x == 0 ? std::fabs(y) : std::fabs(x / std::sin(lambda));
    const double chi = M_PI / 2 - 2 * std::atan(rho / kUpsRho0);
    const double phi = chi + 0.003356551468879704 * std::sin(2 * chi) + 6.571872710795402e-6 * std::sin(4 * chi)
        + 1.7645643387020514e-8 * std::sin(6 * chi) + 5.3284784447523605e-11 * std::sin(8 * chi);
    latitude = s * phi / kDegree;
    longitude = lambda / kDegree;
    return 0;
}

// ---- MGRS ----------------------------------------------------------------------------

std::string GridConversions::mgrsFromLatLon(double latitude, double longitude, int precision)
{
    if (!(std::fabs(latitude) <= 90) || !std::isfinite(longitude))
        return {};
    char s[48];
    char letter = 0, column = 0, row = 0;
    int zone = 0;
    double easting = 0, northing = 0;
    if (utmFromLatLon(latitude, longitude, true, zone, letter, easting, northing)) {
        snprintf(s, sizeof s, "%07.0f%07.0f%d", std::floor(easting), std::floor(northing), zone);
        column = kMgrsLetters[(s[1] - '0') - 1 + 8 * ((zone - 1) % 3)];
        row = kMgrsLetters[(int(std::floor(northing / 100000)) + 5 * ((zone - 1) % 2)) % 20];
    } else {
        upsFromLatLon(latitude, longitude, letter, easting, northing);
        const bool west = letter == 'A' || letter == 'Y';
        const double columnOrigin = west ? 200000 : 2000000;
        const double rowOrigin = letter == 'A' || letter == 'B' ? 800000 : 1300000;
        snprintf(s, sizeof s, "%07.0f%07.0f", std::floor(easting), std::floor(northing));
        column = kUpsColumnLetters[int(std::floor((easting - columnOrigin) / 100000))];
        row = kMgrsLetters[int(std::floor((northing - rowOrigin) / 100000))];
    }
    std::string result(s + 14);
    result += letter;
    result += column;
    result += row;
    result.append(s + 2, precision);
    result.append(s + 9, precision);
    return result;
}

int GridConversions::latLonFromMgrs(const std::string& text, int precision, double& latitude, double& longitude,
    std::string* message)
{
    // Zone digits (none for the polar zones), three letters, then the digits
    // of both coordinates run together.
    const char* c = text.c_str();
    const char* end = c + text.size();
    int zone = 0;
    for (; c < end && *c >= '0' && *c <= '9'; ++c)
        zone = std::min(zone * 10 + (*c - '0'), 1000);
    const double scale = std::pow(10.0, precision);
    const double limit = scale * scale;
    double digits = 0;
    const char* digitStart = c + 3;
    if (end - c < 4 || digitStart >= end || *digitStart < '0' || *digitStart > '9')
        return fail(message, 1, "valid form has 1-2 digits followed by 3 letters and %d digits", 2 * precision);
    const char first = c[0], second = c[1], third = c[2];
    for (c = digitStart; c < end && *c >= '0' && *c <= '9'; ++c) {
        digits = digits * 10 + (*c - '0');
        if (digits >= limit)
            return fail(message, 1, "Too many trailing digits, must have %d", 2 * precision);
    }
    const double east = std::floor(digits / scale), north = std::fmod(digits, scale);
    const double eastOffset = east * 100000 / scale + 50000 / scale;
    const double northOffset = north * 100000 / scale + 50000 / scale;

    if (indexIn(kUpsZones, first) >= 0) {
        const int columnIndex = indexIn(kUpsColumnLetters, second);
        if (columnIndex < 0)
            return fail(message, 1, "second letter (%c) must be within `%s`", second, kUpsColumnLetters);
        const int rowIndex = indexIn(kMgrsLetters, third);
        if (rowIndex < 0)
            return fail(message, 1, "third letter must be A-Z excluding I and O");
        const bool west = first == 'A' || first == 'Y';
        const double easting = (west ? 200000 : 2000000) + columnIndex * 100000 + eastOffset;
        const double northing = (first == 'A' || first == 'B' ? 800000 : 1300000) + rowIndex * 100000 + northOffset;
        return latLonFromUps(first, easting, northing, latitude, longitude, message) ? 1 : 0;
    }
    if (!isBandLetter(first))
        return fail(message, 1, "first letter must be C-X excluding I and O");
    const int columnIndex = indexIn(kMgrsLetters, second);
    if (columnIndex < 0)
        return fail(message, 1, "second letter must be A-Z excluding I and O");
    const int rowIndex = indexIn(kMgrsLetters, third);
    if (rowIndex < 0 || rowIndex >= 20)
        return fail(message, 1, "third letter must be A-Z excluding I and O");
    if (zone < 1 || zone > 60)
        return fail(message, 1, "UTM zone must be between 1 and 60");
    if ((zone - 1) % 3 != columnIndex / 8)
        return fail(message, 1, "second letter %c inconsistent with zone %d", second, zone);
    const double easting = (columnIndex % 8 + 1) * 100000 + eastOffset;
    double northing = ((rowIndex + 15 * ((zone - 1) % 2)) % 20) * 100000 + northOffset;

    const int band = indexIn(kMgrsLetters, first) - 2;
    const double reference = band >= 10 ? (band - 10 + 0.5) * kBandHeight : 10000000 - (9 - band + 0.5) * kBandHeight;
    northing += 2000000 * std::floor((reference - northing) / 2000000 + 0.5);
    // The centre of the last cell south of the equator lies past the cap of
    // UTM northings, which its own reference must not be refused for.
    northing = std::min(northing, 9999999.0);
    return latLonFromUtm(zone, first, easting, northing, latitude, longitude, message) ? 1 : 0;
}

// ---- Irish Grid and British National Grid ---------------------------------------------

namespace {

// A datum shift from WGS 84 followed by a Transverse Mercator grid.
void shiftedForward(const DatumShift& shift, const TransverseMercator& grid, double latitude, double longitude,
    double& easting, double& northing)
{
    double lat = 0, lon = 0;
    shift.forward(latitude, longitude, lat, lon);
    grid.forward(lat, lon, easting, northing);
}

void shiftedInverse(const DatumShift& shift, const TransverseMercator& grid, double easting, double northing,
    double& latitude, double& longitude)
{
    double lat = 0, lon = 0;
    grid.inverse(easting, northing, lat, lon);
    shift.reverse(lat, lon, latitude, longitude);
}

// The typed full values tested against the grid's fields (1 and 2, from 0
// to their maximum), then the grid's inverse and the shift back to WGS 84.
int checkedShiftedInverse(const DatumShift& shift, const TransverseMercator& grid, double easting, double northing,
    double maxEasting, double maxNorthing, double& latitude, double& longitude, std::string* message)
{
    if (int field = GridConversions::checkRange(easting, 0, maxEasting, "Eastings", 1, message))
        return field;
    if (int field = GridConversions::checkRange(northing, 0, maxNorthing, "Northings", 2, message))
        return field;
    shiftedInverse(shift, grid, easting, northing, latitude, longitude);
    return 0;
}

// The values typed within a 100 km square, fields 2 and 3.
int checkSquareValues(double easting, double northing, std::string* message)
{
    if (int field = GridConversions::checkRange(easting, 0, 99999, "Eastings", 2, message))
        return field;
    return GridConversions::checkRange(northing, 0, 99999, "Northings", 3, message);
}

// Easting and northing within a 100 km square, as written with its letters;
// false outside the columns and rows of the letter table.
bool splitSquare(double& easting, double& northing, int columns, int rows, int& column, int& row)
{
    easting += 0.5;
    northing += 0.5;
    const double x = std::floor(easting / 100000), y = std::floor(northing / 100000);
    if (!(x >= 0 && x < columns && y >= 0 && y < rows))
        return false;
    column = int(x);
    row = int(y);
    easting = std::floor(std::fmod(easting, 100000));
    northing = std::floor(std::fmod(northing, 100000));
    return true;
}

}  // namespace

void GridConversions::irishFromLatLon(double latitude, double longitude, double& easting, double& northing)
{
    shiftedForward(kWGS84ToAiryModified, irishGrid(), latitude, longitude, easting, northing);
}

int GridConversions::latLonFromIrish(double easting, double northing, double& latitude, double& longitude,
    std::string* message)
{
    return checkedShiftedInverse(kWGS84ToAiryModified, irishGrid(), easting, northing, 499999, 499999, latitude,
        longitude, message);
}

bool GridConversions::irishSquareFromLatLon(double latitude, double longitude, char& letter, double& easting,
    double& northing)
{
    irishFromLatLon(latitude, longitude, easting, northing);
    int column = 0, row = 0;
    if (!splitSquare(easting, northing, 5, 5, column, row))
        return false;
    letter = kIrishSquares[column + 5 * row];
    return true;
}

int GridConversions::latLonFromIrishSquare(char letter, double easting, double northing, double& latitude,
    double& longitude, std::string* message)
{
    if (int field = checkSquareValues(easting, northing, message))
        return field;
    const int index = indexIn(kIrishSquares, letter);
    if (index < 0)
        return fail(message, 1, "letter zone (%c) must be A-Z", letter);
    return latLonFromIrish(easting + index % 5 * 100000, northing + index / 5 * 100000, latitude, longitude, message);
}

void GridConversions::britishFromLatLon(double latitude, double longitude, double& easting, double& northing)
{
    shiftedForward(kWGS84ToAiry1830, britishGrid(), latitude, longitude, easting, northing);
}

int GridConversions::latLonFromBritish(double easting, double northing, double& latitude, double& longitude,
    std::string* message)
{
    return checkedShiftedInverse(kWGS84ToAiry1830, britishGrid(), easting, northing, 699999, 1299999, latitude,
        longitude, message);
}

bool GridConversions::britishSquareFromLatLon(double latitude, double longitude, std::string& letters,
    double& easting, double& northing)
{
    britishFromLatLon(latitude, longitude, easting, northing);
    int column = 0, row = 0;
    if (!splitSquare(easting, northing, 7, 13, column, row))
        return false;
    letters.assign(kBritishSquares + 2 * (7 * row + column), 2);
    return true;
}

int GridConversions::latLonFromBritishSquare(const std::string& letters, double easting, double northing,
    double& latitude, double& longitude, std::string* message)
{
    if (int field = checkSquareValues(easting, northing, message))
        return field;
    int index = -1;
    if (letters.size() == 2) {
        for (int i = 0; kBritishSquares[2 * i]; ++i) {
            if (letters.compare(0, 2, kBritishSquares + 2 * i, 2) == 0) {
                index = i;
                break;
            }
        }
    }
    if (index < 0)
        return fail(message, 1, "invalid zone code '%s'", letters.c_str());
    return latLonFromBritish(easting + index % 7 * 100000, northing + index / 7 * 100000, latitude, longitude,
        message);
}

// ---- New Zealand ----------------------------------------------------------------------

namespace {

using Complex = std::complex<double>;

constexpr double kNzmgA[] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879, -0.0055161,
    0.0026906, -0.001333, 0.00067, -0.00034};
const Complex kNzmgB[] = {{0.7557853228, 0}, {0.249204646, 0.003371507}, {-0.001541739, 0.04105856},
    {-0.10162907, 0.01727609}, {-0.26623489, -0.36249218}, {-0.6870983, -1.1651967}};
const Complex kNzmgC[] = {{1.3231270439, 0}, {-0.577245789, -0.007809598}, {0.508307513, -0.112208952},
    {-0.15094762, 0.18200602}, {1.01418179, 1.64497696}, {1.9660549, 2.5127645}};
constexpr double kNzmgD[] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594, 0.007317, 0.0122,
    0.00394, -0.0013};
constexpr double kNzmgRadius = 6378388;
constexpr double kNzmgFalseNorthing = 6023150;
constexpr double kNzmgFalseEasting = 2510000;

}  // namespace

void GridConversions::nzmgFromLatLon(double latitude, double longitude, double& easting, double& northing)
{
    double lat = 0, lon = 0;
    kNZGD49ToWGS84.reverse(latitude, longitude, lat, lon);
    const double dphi = (lat + 41) * 0.036;
    double psi = 0, power = 1;
    for (double a : kNzmgA) {
        power *= dphi;
        psi += a * power;
    }
    const Complex theta(psi, (lon - 173) * kDegree);
    Complex z = 0, thetaPower = 1;
    for (const Complex& b : kNzmgB) {
        thetaPower *= theta;
        z += b * thetaPower;
    }
    northing = kNzmgFalseNorthing + kNzmgRadius * z.real();
    easting = kNzmgFalseEasting + kNzmgRadius * z.imag();
}

int GridConversions::latLonFromNzmg(double easting, double northing, double& latitude, double& longitude,
    std::string* message)
{
    if (int field = checkRange(easting, 1860000, 3070000, "Easting", 1, message))
        return field;
    if (int field = checkRange(northing, 5270000, 6810000, "Northing", 2, message))
        return field;
    const Complex z((northing - kNzmgFalseNorthing) / kNzmgRadius, (easting - kNzmgFalseEasting) / kNzmgRadius);
    Complex theta = 0, zPower = 1;
    for (const Complex& c : kNzmgC) {
        zPower *= z;
        theta += c * zPower;
    }
    for (int step = 0; step < 2; ++step) {
        Complex numerator = z, denominator = 0, thetaPower = 1;
        for (int n = 1; n <= 6; ++n) {
            denominator += double(n) * kNzmgB[n - 1] * thetaPower;
            thetaPower *= theta;
            numerator += double(n - 1) * kNzmgB[n - 1] * thetaPower;
        }
        theta = numerator / denominator;
    }
    double dphi = 0, power = 1;
    for (double d : kNzmgD) {
        power *= theta.real();
        dphi += d * power;
    }
    kNZGD49ToWGS84.forward(-41 + dphi / 0.036, 173 + theta.imag() / kDegree, latitude, longitude);
    return 0;
}

void GridConversions::nztmFromLatLon(double latitude, double longitude, double& easting, double& northing)
{
    nztmGrid().forward(latitude, longitude, easting, northing);
}

void GridConversions::latLonFromNztm(double easting, double northing, double& latitude, double& longitude)
{
    nztmGrid().inverse(easting, northing, latitude, longitude);
}

// ---- Switzerland and Sweden ----------------------------------------------------------

void GridConversions::swissFromLatLon(double latitude, double longitude, double& east, double& north)
{
    const double p = (latitude * 3600 - 169028.66) / 10000;
    const double l = (longitude * 3600 - 26782.5) / 10000;
    east = 600072.37 + 211455.93 * l - 10938.51 * l * p - 0.36 * l * p * p - 44.54 * l * l * l;
    north = 200147.07 + 308807.95 * p + 3745.25 * l * l + 76.63 * p * p - 194.56 * l * l * p + 119.79 * p * p * p;
}

void GridConversions::latLonFromSwiss(double east, double north, double& latitude, double& longitude)
{
    const double y = (east - 600000) / 1e6;
    const double x = (north - 200000) / 1e6;
    longitude = (2.6779094 + 4.728982 * y + 0.791484 * y * x + 0.1306 * y * x * x - 0.0436 * y * y * y) * 100 / 36;
    latitude = (16.9023892 + 3.238272 * x - 0.270978 * y * y - 0.002528 * x * x - 0.0447 * y * y * x
        - 0.0140 * x * x * x) * 100 / 36;
}

void GridConversions::rt90FromLatLon(double latitude, double longitude, double& northing, double& easting)
{
    shiftedForward(kWGS84ToBessel1841, rt90Grid(), latitude, longitude, easting, northing);
}

void GridConversions::latLonFromRt90(double northing, double easting, double& latitude, double& longitude)
{
    shiftedInverse(kWGS84ToBessel1841, rt90Grid(), easting, northing, latitude, longitude);
}

void GridConversions::swerefFromLatLon(double latitude, double longitude, double& northing, double& easting)
{
    swerefGrid().forward(latitude, longitude, easting, northing);
}

void GridConversions::latLonFromSweref(double northing, double easting, double& latitude, double& longitude)
{
    swerefGrid().inverse(easting, northing, latitude, longitude);
}
