/*
 * Finds the stretches of a leg that run through airspaces and gives them vertical limits in
 * metres. bands() picks the cached items whose box meets the leg and hands them to
 * bandsForAirspace(), which walks the great circle in small steps, opens a band at the first point
 * inside the outline and closes it at the next point outside. altitudeFromText() reads the limits;
 * one measured from the ground gets the terrain height from vector_ added at each step. The result
 * stays in bands_ until the endpoints change, so the terrain profile has to be set before bands()
 * is first called.
 */
#include "pelindor/profile/ElevationAirspacesSampler.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/maprender/AirspacesManager.h"
#include "pelindor/terrain/ElevationVector.h"
#include "pelindor/terrain/GreatCircleWalk.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseGeometry.h"

namespace {

constexpr double kFeet = 0.3048;
// One flight level is 100 feet: 100 × 0.3048 = 30.48 metres.
constexpr double kFlightLevel = 30.48;

// The number at the start of `text` as strtod reads a decimal one (leading
// white space, sign, digits, fraction, exponent), or 0 when there is none or
// it is not finite. strtod's "inf", "nan" and hexadecimal forms are not read:
// limit texts come from files the user imports.
double leadingDecimal(const char* text)
{
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    bool any = p > digits;
    if (*p == '.') {
        const char* fraction = ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        // Digits on one side of the point are enough: ".5" reads as 0.5 and "5." as 5, while "."
        // alone is no number.
        any = any || p > fraction;
    }
    if (!any)
        return 0;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        // Without a digit after it the exponent mark is left alone: in "3e" p stays on the "e" and
        // the number is 3.
        if (std::isdigit(static_cast<unsigned char>(*exponent))) {
            p = exponent;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
    }
    // A hexadecimal form ("0x1A") is not a decimal number.
    if (*p == 'x' || *p == 'X')
        return 0;
    // strtod gets just the scanned characters. A number too large for a double, such as "1e999",
    // comes back infinite and ends as 0.
    const std::string number(start, p);
    const double value = std::strtod(number.c_str(), nullptr);
    return std::isfinite(value) ? value : 0;
}

bool endsWith(const std::string& text, const char* suffix)
{
    const std::size_t length = std::char_traits<char>::length(suffix);
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

BaseArray* newSamples() { return new BaseArray(); }

void appendSample(BaseArray* samples, double value)
{
    // A null array stands for a limit that is not measured from the ground; its value goes into
    // the band as one number in closeBand.
    if (!samples)
        return;
    auto* number = new BaseNumber(value);
    samples->addObject(number);
    BaseObject::release(number);
}

}  // namespace

ElevationAirspacesSampler::ElevationAirspacesSampler(AirspacesCache* cache) : cache_(retain(cache)) {}

ElevationAirspacesSampler::~ElevationAirspacesSampler()
{
    release(bands_);
    release(vector_);
    // Has to come before release(cache_), which may free the cache.
    if (cache_)
        cache_->stopObservingSettings();
    release(cache_);
}

void ElevationAirspacesSampler::setElevationVector(ElevationVector* vector) { setRetained(vector_, vector); }

void ElevationAirspacesSampler::setEndpoints(double startLongitude, double startLatitude, double endLongitude,
                                             double endLatitude)
{
    // Equal endpoints keep bands_ and the array a caller got from it; a change releases that
    // array.
    if (startLongitude == startLongitude_ && startLatitude == startLatitude_ && endLongitude == endLongitude_ &&
        endLatitude == endLatitude_)
        return;
    startLongitude_ = startLongitude;
    startLatitude_ = startLatitude;
    endLongitude_ = endLongitude;
    endLatitude_ = endLatitude;
    release(bands_);
    bands_ = nullptr;
}

double ElevationAirspacesSampler::altitudeFromText(const BaseString* text, bool* groundRelative)
{
    return altitudeFromText(text ? text->cString() : "", groundRelative);
}

double ElevationAirspacesSampler::altitudeFromText(const char* text, bool* groundRelative)
{
    std::string lower(text ? text : "");
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool ground = false;
    double metres;
    // Skipping the two letters leaves " 65.5" of "fl 65.5": 65.5 × 30.48 = 1996.44. A flight level
    // is not looked at for a ground suffix.
    if (lower.rfind("fl", 0) == 0) {
        metres = leadingDecimal(lower.c_str() + 2) * kFlightLevel;
    } else {
        // "1500 agl" gives 1500 × 0.3048 = 457.2 above the ground; "sfc" has no number and gives 0
        // above the ground.
        ground = endsWith(lower, "sfc") || endsWith(lower, "agl") || endsWith(lower, "gnd") || endsWith(lower, "grd");
        metres = leadingDecimal(lower.c_str()) * kFeet;
    }
    if (groundRelative)
        *groundRelative = ground;
    return metres;
}

BaseArray* ElevationAirspacesSampler::bandsForAirspace(BaseDictionary* item)
{
    auto* result = autorelease(new BaseArray());
    if (!vector_ || !item)
        return result;
    BaseString* lowerText = item->stringForCStringKey("zone_lower", nullptr);
    BaseString* upperText = item->stringForCStringKey("zone_upper", nullptr);
    if (!lowerText || !upperText) {
        Diagnostics::reportFormat(Diagnostics::Level::warning, "pelindor.profile",
                                  "airspace %s without %s limit: no band on the profile",
                                  item->stringForCStringKey("id", nullptr)
                                      ? item->stringForCStringKey("id", nullptr)->cString()
                                      : "?",
                                  lowerText ? "an upper" : "a lower");
        return result;
    }
    bool lowerGround = false, upperGround = false;
    const double lower = altitudeFromText(lowerText, &lowerGround);
    const double upper = altitudeFromText(upperText, &upperGround);

    BasePolygon* polygon = AirspacesManager::polygonForZone(cache_ ? cache_->decodedPolygonForZone(item) : nullptr);

    BaseDictionary* band = nullptr;
    BaseArray* topSamples = nullptr;
    BaseArray* bottomSamples = nullptr;
    // Completes the open band and hands it to result. Resetting the pointers lets the walk open
    // another band when the leg enters the same outline again. A limit is stored either as samples
    // or as one number, depending on whether its array exists.
    auto closeBand = [&](BasePoint at, double f) {
        band->setDoubleForCStringKey(at.x, "elon", 0);
        band->setDoubleForCStringKey(at.y, "elat", 0);
        band->setDoubleForCStringKey(f, "endFactor", 0);
        if (topSamples)
            band->setObjectForCStringKey(topSamples, "topSamples");
        else
            band->setDoubleForCStringKey(upper, "topAlt", 0);
        if (bottomSamples)
            band->setObjectForCStringKey(bottomSamples, "bottomSamples");
        else
            band->setDoubleForCStringKey(lower, "bottomAlt", 0);
        result->addObject(band);
        release(band);
        release(topSamples);
        release(bottomSamples);
        band = nullptr;
        topSamples = bottomSamples = nullptr;
    };

    GreatCircleWalk walk(startLongitude_, startLatitude_, endLongitude_, endLatitude_);
    walk.start(kWalkStart, kWalkStep);
    double f = kWalkStart;
    // walk.next() must be called once per step of f, or point and fraction drift apart. From -0.15
    // this makes 1332 steps, and f ends at -0.15 + 1332 / 1024 = 1.15078125.
    for (; f < kWalkEnd; f += kWalkStep) {
        const BasePoint p = walk.next();
        if (polygon->containsPoint(p.x, p.y)) {
            const double terrain = vector_->valueAt(static_cast<float>(f));
            if (!band) {
                band = new BaseDictionary();
                // Copied in first, so the band's own keys, written later, win over entries of the
                // same name.
                band->addEntriesFromDictionary(item);
                band->setDoubleForCStringKey(p.x, "slon", 0);
                band->setDoubleForCStringKey(p.y, "slat", 0);
                band->setDoubleForCStringKey(f, "startFactor", 0);
                topSamples = upperGround ? newSamples() : nullptr;
                bottomSamples = lowerGround ? newSamples() : nullptr;
            }
            // The entry step is sampled and the exit step is not, so sample k belongs to
            // startFactor + k × kWalkStep.
            appendSample(topSamples, upper + terrain);
            appendSample(bottomSamples, lower + terrain);
        } else if (band) {
            closeBand(p, f);
        }
    }
    // Still inside when the walk ran out: endFactor is the f that stopped the loop, while the end
    // coordinate is taken at kOpenEnd.
    if (band)
        closeBand(GeoUtilities::intermediatePoint(startLongitude_, startLatitude_, endLongitude_, endLatitude_,
                                                  kOpenEnd),
                  f);
    return result;
}

BaseArray* ElevationAirspacesSampler::bands()
{
    // An empty result is kept too, since it is not null. The array belongs to the sampler.
    if (bands_)
        return bands_;
    auto* result = new BaseArray();
    BaseArray* items = cache_ ? cache_->copyFilteredItems() : nullptr;
    const BaseSegment leg {startLongitude_, startLatitude_, endLongitude_, endLatitude_};
    for (uint32_t i = 0; items && i < items->count(); ++i) {
        auto* item = dynamic_cast<BaseDictionary*>(items->objectAtIndex(i));
        if (!item)
            continue;
        const double minLongitude = item->doubleForCStringKey("zone_min_lon", 0);
        const double minLatitude = item->doubleForCStringKey("zone_min_lat", 0);
        const BaseRect box {minLongitude, minLatitude, item->doubleForCStringKey("zone_max_lon", 0) - minLongitude,
                            item->doubleForCStringKey("zone_max_lat", 0) - minLatitude};
        // The box test spares most distant items the long walk. leg covers fractions 0 to 1
        // without the overrun at its ends.
        if (segmentIntersectsRect(leg, box))
            result->addObjectsFromArray(bandsForAirspace(item));
    }
    bands_ = result;
    return bands_;
}
