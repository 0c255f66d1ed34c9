/*
 * Turns positions into text and typed text back into positions, in one current coordinate mode.
 * The mode is an index into the JSON table, which supplies names, areas, field labels and input
 * ranges, and the same number picks the branch in formatCoordinate, parseGeographic and parseGrid,
 * so table order and case numbers must change together. Formatting tests the mode's area first;
 * parsing checks the component count, then reads the fields and has GridConversions do the grid
 * arithmetic. Parsers return 0 or the 1-based number of the field at fault, with a reason. A
 * manager built with a settings key also keeps its mode in step with the user defaults.
 */
#include "pelindor/aerodata/CoordinatesManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pelindor/aerodata/GridConversions.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseCLocale.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/formats/JSONParser.h"

namespace {

// The coordinate modes in mode order: names, areas [south, north, west,
// east] and entry fields, with the ranges the parser enforces.
constexpr const char* kDefinitionsText = R"JSON(
[
{"name":"Degrees, minutes and seconds","abbr":"DD:MM:SS","areas":[[-90,90,-180,180]],"fields":[{"label":"Latitude","abbr":"LAT","components":[{}]},{"label":"Longitude","abbr":"LON","components":[{}]}]},
{"name":"Degrees & decimal","abbr":"Decimal","areas":[[-90,90,-180,180]],"fields":[{"label":"Latitude","abbr":"LAT","components":[{}]},{"label":"Longitude","abbr":"LON","components":[{}]}]},
{"name":"Degrees, minutes & decimal","abbr":"DD:MM.mm","areas":[[-90,90,-180,180]],"fields":[{"label":"Latitude","abbr":"LAT","components":[{}]},{"label":"Longitude","abbr":"LON","components":[{}]}]},
{"name":"Standard UTM","abbr":"UTM std","areas":[[-80,84,-180,180]],"fields":[{"label":"Zone","abbr":"Z","components":[{}]},{"label":"Easting","abbr":"E","components":[{"min":125000,"max":840000}]},{"label":"Northing","abbr":"N","components":[{"min":0,"max":9999999}]}]},
{"name":"UTM with bands","abbr":"UTM band","areas":[[-80,84,-180,180]],"fields":[{"label":"Zone","abbr":"Z","components":[{}]},{"label":"Easting","abbr":"E","components":[{"min":125000,"max":840000}]},{"label":"Northing","abbr":"N","components":[{"min":0,"max":9999999}]}]},
{"name":"UPS","abbr":"UPS","areas":[[-90,-79.5,-180,180],[83.5,90,-180,180]],"fields":[{"label":"Zone","abbr":"Z","components":[{}]},{"label":"Easting","abbr":"E","components":[{"min":500000,"max":3500000}]},{"label":"Northing","abbr":"N","components":[{"min":500000,"max":3500000}]}]},
{"name":"MGRS 100 m","abbr":"MGRS100","areas":[[-90,90,-180,180]],"fields":[{"label":"MGRS100","abbr":"","components":[{}]}]},
{"name":"MGRS 10 m","abbr":"MGRS10","areas":[[-90,90,-180,180]],"fields":[{"label":"MGRS10","abbr":"","components":[{}]}]},
{"name":"MGRS 1 m","abbr":"MGRS1","areas":[[-90,90,-180,180]],"fields":[{"label":"MGRS1","abbr":"","components":[{}]}]},
{"name":"Irish grid without zone","abbr":"Irish","areas":[[51.3,55.5,-10.7,-5]],"fields":[{"label":"Eastings","abbr":"E","components":[{"min":0,"max":499999}]},{"label":"Northings","abbr":"N","components":[{"min":0,"max":499999}]}]},
{"name":"Irish grid with zone","abbr":"IR+zone","areas":[[51.3,55.5,-10.7,-5]],"fields":[{"label":"Zone","abbr":"Z","components":[{}]},{"label":"Eastings","abbr":"E","components":[{"min":0,"max":99999}]},{"label":"Northings","abbr":"N","components":[{"min":0,"max":99999}]}]},
{"name":"NZ Grid 1949","abbr":"NZGD1949","areas":[[-47.5,-34,166,179]],"fields":[{"label":"Easting","abbr":"E","components":[{"min":1860000,"max":3070000}]},{"label":"Northing","abbr":"N","components":[{"min":5270000,"max":6810000}]}]},
{"name":"NZ Grid 2000","abbr":"NZGD2000","areas":[[-47.5,-34,166,179]],"fields":[{"label":"Easting","abbr":"E","components":[{"min":950000,"max":2160000}]},{"label":"Northing","abbr":"N","components":[{"min":4710000,"max":6240000}]}]},
{"name":"Swiss grid","abbr":"Swiss","areas":[[45.5,48,5.5,11]],"fields":[{"label":"East","abbr":"E","components":[{"min":448000,"max":879000}]},{"label":"North","abbr":"N","components":[{"min":38000,"max":323000}]}]},
{"name":"UK Grid without zone","abbr":"UK","areas":[[49.9,54,-7,2],[54,61,-8,2]],"fields":[{"label":"Eastings","abbr":"E","components":[{"min":0,"max":699999}]},{"label":"Northings","abbr":"N","components":[{"min":0,"max":1299999}]}]},
{"name":"UK Grid with zone","abbr":"UK+zone","areas":[[49.9,54,-7,2],[54,61,-8,2]],"fields":[{"label":"Zone","abbr":"Z","components":[{}]},{"label":"Eastings","abbr":"E","components":[{"min":0,"max":99999}]},{"label":"Northings","abbr":"N","components":[{"min":0,"max":99999}]}]},
{"name":"Swedish grid RT90","abbr":"RT90","areas":[[55,69.5,10.5,24.5]],"fields":[{"label":"Northing","abbr":"X","components":[{"min":6090000,"max":7740000}]},{"label":"Easting","abbr":"Y","components":[{"min":1156000,"max":2060000}]}]},
{"name":"Swedish grid SWEREF99TM","abbr":"SWEREF99TM","areas":[[55,69.5,10.5,24.5]],"fields":[{"label":"Northing","abbr":"N","components":[{"min":6090000,"max":7740000}]},{"label":"Easting","abbr":"E","components":[{"min":210000,"max":1110000}]}]}
])JSON";

}  // namespace

namespace {

// Reads typed text the way the scanf forms of the formats do, in the "C"
// locale, never past the text's end: numbers skip leading blanks, literal
// marks must follow directly.
class TypedText {
public:
    // Keeps a pointer into the string's own bytes, so the string must not be null and must outlive
    // the reader.
    explicit TypedText(const BaseString* text) : p_(text->cString()) {}

    // Takes the next byte as it is, blanks included; at the terminator it fails without moving.
    bool character(char& c)
    {
        if (!*p_)
            return false;
        c = *p_++;
        return true;
    }
    // The "C" locale fixes the point as decimal mark whatever the user's language. strtod also
    // accepts words such as "nan" and "inf", so callers must check the range afterwards.
    bool number(double& value)
    {
        char* end = nullptr;
        value = strtod_l(p_, &end, baseCLocale());
        if (end == p_)
            return false;
        p_ = end;
        return true;
    }
    // A whole number, saturated far beyond any zone.
    bool integer(int& value)
    {
        // Works on a copy of the position, so a failed read leaves p_ where it was.
        const char* p = p_;
        // The range from tab to carriage return, with the space, is what the "C" locale counts as
        // blank.
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        if (*p < '0' || *p > '9')
            return false;
        // The cap is applied at every digit, so n * 10 + 9 never exceeds 10,000,009 and a long run
        // of digits cannot overflow, yet is still consumed whole.
        long long n = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            n = std::min(n * 10 + (*p - '0'), 1000000LL);
        value = int(negative ? -n : n);
        p_ = p;
        return true;
    }
    // Compares byte by byte, so a mark of several bytes such as the degree sign works too. The
    // terminator matches no mark, which stops the loop at the text's end.
    bool literal(const char* text)
    {
        const char* p = p_;
        for (; *text; ++text, ++p) {
            if (*p != *text)
                return false;
        }
        p_ = p;
        return true;
    }

private:
    // The next unread byte; it moves only when a read succeeds.
    const char* p_;
};

}  // namespace

namespace {

// The key the shared manager's mode is stored under; with another text, modes users have already
// saved would no longer be found.
BaseString kCoordinateModeKey("coordinateMode"_lit);

// A null message means that the caller does not want the reason.
void writeMessage(BaseString* message, const std::string& text)
{
    if (message)
        message->setBytes(text.data(), int(text.size()));
}

// Null when the object at the index is not a string.
BaseString* componentAt(const BaseArray* components, uint32_t index)
{
    return dynamic_cast<BaseString*>(components->objectAtIndex(index));
}

// Typed grid values: decimal numbers, anything else reads as 0.
double gridValue(const BaseArray* components, uint32_t index)
{
    return BaseObject::doubleFromObject(componentAt(components, index), 0.0);
}

// Missing and empty text both give 0, the latter through its terminator.
char firstCharacter(const BaseString* text)
{
    return text ? text->cString()[0] : 0;
}

std::string hemisphereMessage(char letter, const char* letters)
{
    return std::string("hemisphere letter (") + letter + ") must be " + letters;
}

// The hemisphere letter applied to a value: 0, or the field at fault with
// the value made not-a-number.
int applyHemisphere(char letter, double& value, bool latitude, int field, std::string* message)
{
    // Only the upper-case letters count. S and W negate, so 12.5 with S becomes -12.5.
    if (letter == (latitude ? 'N' : 'E'))
        return 0;
    if (letter == (latitude ? 'S' : 'W')) {
        value = -value;
        return 0;
    }
    // Not-a-number keeps a refused value from passing for a real position.
    value = NAN;
    *message = hemisphereMessage(letter, latitude ? "N or S" : "W or E");
    return field;
}

}  // namespace

CoordinatesManager* CoordinatesManager::sharedManager()
{
    static std::atomic<CoordinatesManager*> shared {nullptr};
    return createSingleton(shared, &CoordinatesManager::createShared);
}

// Mode 0, degrees, minutes and seconds, holds until the user defaults have a mode of their own.
CoordinatesManager* CoordinatesManager::createShared()
{
    return new CoordinatesManager(&kCoordinateModeKey, 0);
}

// Without a settings key the manager stands alone: it takes defaultMode and neither reads, writes
// nor observes any defaults. With a key, a valid stored mode wins over defaultMode, and a null
// store means the standard user defaults.
CoordinatesManager::CoordinatesManager(BaseString* settingsKey, int defaultMode, BaseUserDefaults* store)
{
    // What the factories below return is only held by this pool, so whatever the object keeps has
    // to be retained before the constructor ends.
    BaseAutoreleasePool pool;
    // The text must stay valid JSON with an array at its top, since definition() and the methods
    // built on it rely on definitions_ being set.
    definitions_ = dynamic_cast<BaseArray*>(parseJson(BaseString::stringWithCString(kDefinitionsText)));
    if (definitions_)
        BaseObject::retain(definitions_);
    // Clamped before it is narrowed: -1 becomes 0, where a bare cast to uint8_t would give 255.
    mode_ = uint8_t(std::clamp(defaultMode, 0, kModeCount - 1));
    if (!settingsKey)
        return;
    settingsKey_ = BaseString::stringWithString(settingsKey);
    BaseObject::retain(settingsKey_);
    store_ = store ? store : BaseUserDefaults::standardUserDefaults(1);
    BaseObject::retain(store_);
    // A stored number outside the table is ignored and stays in the store, and the default
    // applies. Only a missing key gets the default written to it.
    if (store_->hasValueForKey(settingsKey_)) {
        const int stored = store_->integerForKey(settingsKey_);
        if (stored >= 0 && stored < kModeCount)
            mode_ = uint8_t(stored);
    } else {
        store_->setIntegerForKey(mode_, settingsKey_);
        store_->synchronize();
    }
    // Registered last, so the write of the default above is not reported back to an object still
    // being built.
    store_->addObserver(this, settingsKey_);
}

// Pairs each retain of the constructor; the key and the store are absent in a manager built
// without a key.
CoordinatesManager::~CoordinatesManager()
{
    if (definitions_)
        BaseObject::release(definitions_);
    if (settingsKey_)
        BaseObject::release(settingsKey_);
    if (store_)
        BaseObject::release(store_);
}

const char* CoordinatesManager::className() const
{
    return "CoordinatesManager";
}

// Takes over mode changes that others make in the store. Notices for other keys are ignored.
void CoordinatesManager::didChangeValueForKey(BaseString* key, BaseObject* value, int, BaseObject*)
{
    if (!settingsKey_ || !BaseObject::areEqual(key, settingsKey_))
        return;
    // A mode outside the table keeps the current one.
    const int mode = BaseObject::intFromObject(value, -1);
    // The fallback of -1 above fails this test, so a value that gives no number changes nothing
    // either.
    if (mode >= 0 && mode < kModeCount)
        mode_ = uint8_t(mode);
}

// An index outside the table is ignored. With store false the mode changes for this object alone
// and the saved choice stays as it is.
void CoordinatesManager::setMode(int mode, bool store)
{
    if (mode < 0 || mode >= kModeCount)
        return;
    if (store && store_) {
        store_->setIntegerForKey(mode, settingsKey_);
        store_->synchronize();
    }
    // Set here in every case, because a manager without a store, or a call with store false, gets
    // no notice through didChangeValueForKey.
    mode_ = uint8_t(mode);
}

// mode_ can index without a check because the constructor, setMode and didChangeValueForKey let
// only values below kModeCount in.
BaseDictionary* CoordinatesManager::definition() const
{
    return dynamic_cast<BaseDictionary*>(definitions_->objectAtIndex(mode_));
}

// An index past the mode's fields gives null, which fieldLabel and checkFields handle.
BaseDictionary* CoordinatesManager::field(uint32_t index) const
{
    BaseArray* fields = dynamic_cast<BaseArray*>(definition()->objectForCStringKey("fields"));
    return fields && index < fields->count() ? dynamic_cast<BaseDictionary*>(fields->objectAtIndex(index)) : nullptr;
}

uint32_t CoordinatesManager::fieldCount() const
{
    BaseArray* fields = dynamic_cast<BaseArray*>(definition()->objectForCStringKey("fields"));
    return fields ? fields->count() : 0;
}

// An abbreviation can be empty rather than null, as for the MGRS modes.
BaseString* CoordinatesManager::fieldLabel(uint32_t index, bool abbreviated) const
{
    BaseDictionary* f = field(index);
    return f ? dynamic_cast<BaseString*>(f->objectForCStringKey(abbreviated ? "abbr" : "label")) : nullptr;
}

// The names come in table order, so a position in the result is a valid argument for setMode.
BaseArray* CoordinatesManager::modeNames(bool abbreviated) const
{
    BaseArray* names = new (0) BaseArray();
    for (BaseObject* item : BaseArray::Iterator(definitions_))
        names->addObject(static_cast<BaseDictionary*>(item)->objectForCStringKey(abbreviated ? "abbr" : "name"));
    return names;
}

// The borders belong to the area, and one matching box is enough. UPS has two, one for each pole:
// latitude 84 misses -90 to -79.5 but lies within 83.5 to 90. Not-a-number fails every comparison
// and is in no area.
bool CoordinatesManager::isInArea(double latitude, double longitude) const
{
    BaseArray* areas = dynamic_cast<BaseArray*>(definition()->objectForCStringKey("areas"));
    for (BaseObject* item : BaseArray::Iterator(areas)) {
        BaseArray* box = static_cast<BaseArray*>(item);
        const double south = BaseObject::doubleFromObject(box->objectAtIndex(0), 0);
        const double north = BaseObject::doubleFromObject(box->objectAtIndex(1), 0);
        const double west = BaseObject::doubleFromObject(box->objectAtIndex(2), 0);
        const double east = BaseObject::doubleFromObject(box->objectAtIndex(3), 0);
        if (south <= latitude && latitude <= north && west <= longitude && longitude <= east)
            return true;
    }
    return false;
}

namespace {

// The texts show a rounded angle: it is rounded once, to the unit of its
// last printed digit, and split in whole units, so that what rounds up
// carries into the next field (59.96'' reads 1'00.0'', 10°59.9999' reads
// 11°00.000) instead of printing 60.

// Degrees, minutes and seconds of an angle, to a tenth of a second.
void splitSeconds(double angle, double& degrees, double& minutes, double& seconds)
{
    // There are 36000 tenths of a second in a degree and 600 in a minute. 59.96'' is 599.6 tenths
    // and rounds to 600, which leaves 0 seconds and 600 / 600 = 1 minute. The sign is dropped; the
    // caller prints it as a letter.
    const auto tenths = static_cast<long long>(std::floor(std::fabs(angle) * 36000 + 0.5));
    seconds = static_cast<double>(tenths % 600) / 10;
    minutes = static_cast<double>(tenths / 600 % 60);
    degrees = static_cast<double>(tenths / 36000);
}

// Degrees and decimal minutes of an angle, to a thousandth of a minute.
void splitMinutes(double angle, double& degrees, double& minutes)
{
    // There are 60000 thousandths of a minute in a degree. 10°59.9999' is 659999.9 of them and
    // rounds to 660000, which splits into 11 degrees and 0 minutes.
    const auto thousandths = static_cast<long long>(std::floor(std::fabs(angle) * 60000 + 0.5));
    minutes = static_cast<double>(thousandths % 60000) / 1000;
    degrees = static_cast<double>(thousandths / 60000);
}

}  // namespace

// Returns null when the position is outside the mode's area or its grid conversion refuses it. The
// parts come in the order of the mode's fields in the table, with the separator between them, so
// that they can be split and parsed again.
BaseString* CoordinatesManager::formatCoordinate(double latitude, double longitude, const BaseString* separator) const
{
    // Brings the longitude into -180 up to but not including 180: 190 becomes -170, and 180
    // becomes -180 and so reads as west. Latitude is not wrapped; one beyond 90 fails the area
    // test.
    longitude -= std::floor((longitude + 180) / 360) * 360;
    if (!isInArea(latitude, longitude))
        return nullptr;
    const int mode = mode_;
    // Taken from the unrounded value, since the split functions lose the sign. A latitude of
    // -0.00001 therefore reads S with all zeros, and exactly 0 reads N.
    const char latitudeLetter = latitude >= 0 ? 'N' : 'S';
    const char longitudeLetter = longitude >= 0 ? 'E' : 'W';
    BaseString* text = new (0) BaseString();
    double easting = 0, northing = 0;
    switch (mode) {
    case 0: {
        double d1, m1, s1, d2, m2, s2;
        splitSeconds(latitude, d1, m1, s1);
        splitSeconds(longitude, d2, m2, s2);
        // The widths count the point and the decimal, so 5 seconds print as 05.0.
        text->appendFormat("%c %03.0f°%02.0f'%04.1f''%S%c %03.0f°%02.0f'%04.1f''", latitudeLetter, d1, m1, s1, separator,
            longitudeLetter, d2, m2, s2);
        break;
    }
    case 1:
        // The only angle form with signed numbers instead of letters; parseGeographic likewise
        // expects no letter here.
        text->appendFormat("%.5f%S%.5f", latitude, separator, longitude);
        break;
    case 2: {
        double d1, m1, d2, m2;
        splitMinutes(latitude, d1, m1);
        splitMinutes(longitude, d2, m2);
        text->appendFormat("%c %03.0f°%06.3f%S%c %03.0f°%06.3f", latitudeLetter, d1, m1, separator, longitudeLetter,
            d2, m2);
        break;
    }
    case 3:
    case 4: {
        int zone = 0;
        char letter = 0;
        if (!GridConversions::utmFromLatLon(latitude, longitude, mode == 4, zone, letter, easting, northing))
            return nullptr;
        // Mode 3 puts the hemisphere letter before the zone, as in N 32, and mode 4 puts the band
        // letter after it, as in 32U. parseGrid reads them in the same orders.
        if (mode == 3)
            text->appendFormat("%c %d%S%06.0f%S%07.0f", letter, zone, separator, easting, separator, northing);
        else
            text->appendFormat("%d%c%S%06.0f%S%07.0f", zone, letter, separator, easting, separator, northing);
        break;
    }
    case 5: {
        char letter = 0;
        GridConversions::upsFromLatLon(latitude, longitude, letter, easting, northing);
        text->appendFormat("%c%S%07.0f%S%07.0f", letter, separator, easting, separator, northing);
        break;
    }
    case 6:
    case 7:
    case 8:
        // mode - 3 gives 3, 4 or 5 digits per axis, for squares of 100 m, 10 m and 1 m. The result
        // is a single component, so the separator is not used.
        text->appendBytes(GridConversions::mgrsFromLatLon(latitude, longitude, mode - 3).c_str());
        break;
    case 9:
        GridConversions::irishFromLatLon(latitude, longitude, easting, northing);
        text->appendFormat("%06.0f%S%06.0f", easting, separator, northing);
        break;
    case 10: {
        char letter = 0;
        // The area boxes are coarser than the lettered squares, so a position that passed isInArea
        // can still be refused here.
        if (!GridConversions::irishSquareFromLatLon(latitude, longitude, letter, easting, northing))
            return nullptr;
        text->appendFormat("%c%S%05.0f%S%05.0f", letter, separator, easting, separator, northing);
        break;
    }
    case 11:
    case 12:
        if (mode == 11)
            GridConversions::nzmgFromLatLon(latitude, longitude, easting, northing);
        else
            GridConversions::nztmFromLatLon(latitude, longitude, easting, northing);
        text->appendFormat("%07.0f%S%07.0f", easting, separator, northing);
        break;
    case 13:
        GridConversions::swissFromLatLon(latitude, longitude, easting, northing);
        text->appendFormat("%06.0f%S%06.0f", easting, separator, northing);
        break;
    case 14:
        GridConversions::britishFromLatLon(latitude, longitude, easting, northing);
        // Northings here go up to 1299999 and eastings only to 699999, hence the different widths.
        text->appendFormat("%06.0f%S%07.0f", easting, separator, northing);
        break;
    case 15: {
        std::string letters;
        if (!GridConversions::britishSquareFromLatLon(latitude, longitude, letters, easting, northing))
            return nullptr;
        text->appendFormat("%c%c%S%05.0f%S%05.0f", letters[0], letters[1], separator, easting, separator, northing);
        break;
    }
    case 16:
        // The Swedish modes list the northing first, in the table, in this text and in the
        // arguments of the conversions.
        GridConversions::rt90FromLatLon(latitude, longitude, northing, easting);
        text->appendFormat("%07.0f%S%07.0f", northing, separator, easting);
        break;
    // Mode 17, the last of the table; mode_ holds nothing higher.
    default:
        GridConversions::swerefFromLatLon(latitude, longitude, northing, easting);
        text->appendFormat("%07.0f%S%06.0f", northing, separator, easting);
        break;
    }
    return text;
}

// Splits on "|" because no format prints that character, so each component belongs to the table
// field with the same index.
BaseArray* CoordinatesManager::componentsOfCoordinate(double latitude, double longitude) const
{
    BaseString* text = formatCoordinate(latitude, longitude, BaseString::fromLiteral("|"));
    return BaseString::componentsSeparatedByString(text, "|");
}

BaseString* CoordinatesManager::formattedCoordinate(double latitude, double longitude,
    const BaseString* labelSeparator, const BaseString* lineSeparator) const
{
    BaseArray* components = componentsOfCoordinate(latitude, longitude);
    if (!components)
        return BaseString::fromLiteral("n/a");
    BaseString* text = new (0) BaseString();
    // These texts need no labels: a single component speaks for itself, and modes 0 and 2 already
    // carry their hemisphere letters.
    if (components->count() == 1 || mode_ == 0 || mode_ == 2) {
        text->appendJoined(components, lineSeparator->cString());
        return text;
    }
    for (BaseArray::ConstIterator it(components); it; it.next()) {
        BaseString* abbreviation = fieldLabel(it.index(), true);
        // The zone is printed bare, the other fields with their label: with a blank as label
        // separator, a UTM position reads N 32, then E 500000, then N 5300000.
        if (abbreviation && std::string_view(abbreviation->cString()) != "Z") {
            text->appendString(abbreviation);
            text->appendString(labelSeparator);
        }
        text->appendString(static_cast<BaseString*>(it.object()));
        text->appendString(lineSeparator);
    }
    // The loop puts a separator after every component, so the last one is cut off again.
    text->removeLastCharacters(lineSeparator->length());
    return text;
}

// Tests typed numbers against the table's ranges and returns the first field at fault, counted
// from 1. values must hold at least count numbers.
int CoordinatesManager::checkFields(const double* values, uint32_t count, std::string* message) const
{
    for (uint32_t i = 0; i < count; ++i) {
        BaseDictionary* f = field(i);
        BaseArray* components = f ? dynamic_cast<BaseArray*>(f->objectForCStringKey("components")) : nullptr;
        BaseDictionary* range = dynamic_cast<BaseDictionary*>(BaseArray::firstObject(components));
        // Zones and MGRS texts have no min and max in the table; they are skipped, and their entry
        // in values is never looked at.
        if (!range || !range->objectForCStringKey("min") || !range->objectForCStringKey("max"))
            continue;
        if (int faulty = GridConversions::checkRange(values[i], range->doubleForCStringKey("min", 0),
                range->doubleForCStringKey("max", 0), fieldLabel(i, false)->cString(), int(i + 1), message))
            return faulty;
    }
    return 0;
}

// Both texts must be non-null, which parseComponents sees to. The outputs are written field by
// field and may hold a refused value, so they count only when 0 is returned.
int CoordinatesManager::parseGeographic(const BaseString* latitudeText, const BaseString* longitudeText,
    double& latitude, double& longitude, std::string* message) const
{
    const int mode = mode_;
    const BaseString* texts[2] = {latitudeText, longitudeText};
    double* outputs[2] = {&latitude, &longitude};
    for (int i = 0; i < 2; ++i) {
        const bool isLatitude = i == 0;
        const int field = i + 1;
        TypedText text(texts[i]);
        double degrees = 0, minutes = 0, seconds = 0;
        if (mode == 1) {
            if (!text.number(degrees)) {
                *message = isLatitude ? "latitude must be a number between -90 and 90"
                                      : "longitude must be a number between -180 and 180";
                return field;
            }
            *outputs[i] = degrees;
            continue;
        }
        char letter = 0;
        // Stops at the first part that does not fit. `N 12°34'56''` gives N, 12, 34 and 56, hence
        // 12 + 34/60 + 56/3600 = 12.58222; the closing marks are not read.
        bool complete = text.character(letter) && text.number(degrees) && text.literal("°") && text.number(minutes);
        if (mode == 0)
            complete = complete && text.literal("'") && text.number(seconds);
        if (!complete) {
            const char* form = mode == 0 ? "like `N 12°34'56''`" : "like `N 12°34.567'`";
            *message = std::string(isLatitude ? "latitude" : "longitude") + " must be " + form;
            return field;
        }
        *outputs[i] = degrees + minutes / 60 + seconds / 3600;
        // The sign is applied to the finished sum, so that minutes and seconds are negated along
        // with the degrees.
        if (int faulty = applyHemisphere(letter, *outputs[i], isLatitude, field, message))
            return faulty;
    }
    // Out-of-range and non-finite values are refused, never wrapped.
    if (!(std::fabs(longitude) <= 180)) {
        *message = "longitude must be a number between -180 and 180";
        return 2;
    }
    // Written as a negated <= because not-a-number fails every comparison: a plain > 90 would let
    // a typed "nan" through.
    if (!(std::fabs(latitude) <= 90)) {
        *message = "latitude must be a number between -90 and 90";
        return 1;
    }
    return 0;
}

// Expects as many components as the mode has fields, which parseComponents has checked.
int CoordinatesManager::parseGrid(const BaseArray* components, double& latitude, double& longitude,
    std::string* message) const
{
    const int mode = mode_;
    BaseString* first = componentAt(components, 0);
    // No mode has more than three fields. Where the first one is a zone it is read from its text,
    // and values[0] goes unused.
    double values[3] = {};
    for (uint32_t i = 0; i < components->count() && i < 3; ++i)
        values[i] = gridValue(components, i);
    switch (mode) {
    case 3:
    case 4: {
        TypedText text(first);
        int zone = 0;
        char letter = 0;
        if (mode == 3) {
            if (!text.character(letter) || !text.integer(zone)) {
                *message = "zone must contain N or S followed by a number 1-60";
                return 1;
            }
            if (letter != 'N' && letter != 'S') {
                *message = hemisphereMessage(letter, "N or S");
                return 1;
            }
            // latLonFromUtm takes a band letter, so the hemisphere is turned into one from its
            // half: X is northern, C southern. Passed on as it is, S would mean a northern band.
            letter = letter == 'N' ? 'X' : 'C';
        } else if (!text.integer(zone) || !text.character(letter)) {
            *message = "zone must contain a number 1-60 and a letter";
            return 1;
        }
        // Checks easting and northing only. The zone number goes on as typed, and latLonFromUtm
        // can still refuse it with a message of its own.
        if (int faulty = checkFields(values, 3, message))
            return faulty;
        return GridConversions::latLonFromUtm(zone, letter, values[1], values[2], latitude, longitude, message);
    }
    case 5:
        return GridConversions::latLonFromUps(firstCharacter(first), values[1], values[2], latitude, longitude, message);
    case 6:
    case 7:
    case 8:
        return GridConversions::latLonFromMgrs(first->cString(), mode - 3, latitude, longitude, message);
    }
    // For the remaining grids a number outside the table's range stops here: an Irish easting of
    // 500000 exceeds 499999 and returns 1.
    if (int faulty = checkFields(values, components->count(), message))
        return faulty;
    switch (mode) {
    case 9:
        return GridConversions::latLonFromIrish(values[0], values[1], latitude, longitude, message);
    case 10:
        return GridConversions::latLonFromIrishSquare(firstCharacter(first), values[1], values[2], latitude, longitude,
            message);
    case 11:
        return GridConversions::latLonFromNzmg(values[0], values[1], latitude, longitude, message);
    case 12:
        // This conversion gets no message to fill, so the range check above is the only thing that
        // can refuse input in this mode; the same holds for modes 13, 16 and 17.
        GridConversions::latLonFromNztm(values[0], values[1], latitude, longitude);
        return 0;
    case 13:
        GridConversions::latLonFromSwiss(values[0], values[1], latitude, longitude);
        return 0;
    case 14:
        return GridConversions::latLonFromBritish(values[0], values[1], latitude, longitude, message);
    case 15:
        // The square has two letters, so the whole text is passed instead of its first character.
        return GridConversions::latLonFromBritishSquare(first->cString(), values[1], values[2], latitude, longitude,
            message);
    case 16:
        // values[0] is the northing here and in mode 17, following the field order of the table.
        GridConversions::latLonFromRt90(values[0], values[1], latitude, longitude);
        return 0;
    default:
        GridConversions::latLonFromSweref(values[0], values[1], latitude, longitude);
        return 0;
    }
}

// Returns 0 on success, otherwise the number of the field at fault from 1; a wrong number of
// components is reported as field 1. On failure latitude and longitude must not be used.
int CoordinatesManager::parseComponents(const BaseArray* components, double& latitude, double& longitude,
    BaseString* message) const
{
    // Frees the temporary strings on return. The reason is held in a std::string and written into
    // the caller's message, so it outlasts the pool.
    BaseAutoreleasePool pool;
    std::string reason;
    const uint32_t count = fieldCount();
    const uint32_t given = components ? components->count() : 0;
    // After this the parsers can index every field of the mode. Null components count as none
    // given and are refused, as every mode has at least one field.
    if (given != count) {
        writeMessage(message, "coordinates must have " + std::to_string(count) + " compments, " + std::to_string(given)
            + " provided");
        return 1;
    }
    // Every component must be text; the first is read in upper case.
    BaseArray* texts = new (0) BaseArray();
    for (BaseArray::ConstIterator it(components); it; it.next()) {
        BaseString* text = dynamic_cast<BaseString*>(it.object());
        if (!text)
            text = BaseString::fromLiteral("");
        // Lets a first component typed as "n 32" be read as "N 32". Text that was no string has
        // become empty, so later components keep their index and fail as their own field.
        texts->addObject(it.index() == 0 ? text->uppercaseString() : text);
    }
    // Modes 0 to 2 are angles with exactly two fields; all others are grids.
    const int field = mode_ <= 2
        ? parseGeographic(componentAt(texts, 0), componentAt(texts, 1), latitude, longitude, &reason)
        : parseGrid(texts, latitude, longitude, &reason);
    // On success the message is left as the caller passed it.
    if (field)
        writeMessage(message, reason);
    return field;
}
