/*
 * Draws the elevation profile of a route into one image: terrain, airspace bands, aircraft, height
 * scale and texts. setRoute() turns the waypoints into legs plus a lead-in and a lead-out, using
 * the airspaces source in force at that moment, so the source has to be set first. Setters that
 * change the picture drop image_, and image() renders it again on demand. render() first has
 * computeScales() work out lengths, heights and both scales; the drawing steps rely on these, and
 * drawAircraft() also on the aircraftX_ that drawLegs() leaves behind.
 */
#include "pelindor/profile/ElevationComposer.h"

#include <cmath>

#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/maprender/AirspacesStyle.h"
#include "pelindor/profile/ElevationLeg.h"
#include "pelindor/terrain/ElevationSampler.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseFont.h"
#include "qlx/draw/BaseGradientColor.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"

namespace {

BaseString kAirspacesOnElevationKey("airspacesOnElevation"_lit);
constexpr double kMetresPerNauticalMile = 1852.0;
// Least distance in pixels between two lines of the height scale.
constexpr float kMinimumScaleGap = 24;
constexpr const char* kMissingDataWarning = "WARNING : MISSING ELEVATION DATA, ELEVATION GRAPH MAY BE INCORRECT";

// The caller owns the style and has to release it; the gradient is released here once the style
// has it.
BaseStyle* newGradientStyle(float r1, float g1, float b1, float r2, float g2, float b2)
{
    auto* gradient = new BaseGradientColor(BaseColor::colorWithRGBA255(r1, g1, b1, 255),
                                           BaseColor::colorWithRGBA255(r2, g2, b2, 255));
    auto* style = new BaseStyle();
    style->setGradient(gradient);
    BaseObject::release(gradient);
    return style;
}

// A label in white with a clear outline of width 1.
BaseDrawString* newLabel(BaseString* text, BaseFont* font, BaseColor* fill)
{
    auto* label = new BaseDrawString(text, font);
    label->setFillColor(fill);
    label->setStrokeColor(BaseColor::clearColor(), 1);
    return label;
}

// Draws the label in a rectangle of its own size whose lower left corner is (x, y).
void drawLabel(BaseImage* image, BaseDrawString* label, double x, double y)
{
    const BaseSize size = label->size();
    label->drawInImage(image, x, y, size.width, size.height);
}

}  // namespace

// Builds a waypoint under the keys makeLeg() reads. A coordinate missing there reads as 0, so the
// names must match on both sides.
BaseDictionary* makeElevationWaypoint(BaseString* identifier, double longitude, double latitude,
                                      double plannedAltitude, int type)
{
    auto* waypoint = new (0) BaseDictionary();
    waypoint->setObjectForCStringKey(identifier, "waypoint_id");
    waypoint->setDoubleForCStringKey(longitude, "waypoint_longitude", 0);
    waypoint->setDoubleForCStringKey(latitude, "waypoint_latitude", 0);
    waypoint->setDoubleForCStringKey(plannedAltitude, "planned_altitude", 0);
    waypoint->setIntForCStringKey(type, "waypoint_type", 0);
    return waypoint;
}

ElevationComposer::ElevationComposer(ElevationSampler* sampler, unsigned width, unsigned height, unsigned fontSize)
    : width_(width), height_(height), fontSize_(fontSize), airspacesStyle_(new AirspacesStyle()),
      sampler_(retain(sampler)), legs_(new BaseArray())
{
    BaseUserDefaults* settings = BaseUserDefaults::standardUserDefaults(1);
    // Read once here, because the observer method runs for later changes and the flag needs a
    // value before the first one.
    airspacesShown_ = settings->boolForKey(&kAirspacesOnElevationKey);
    settings->addObserver(this, &kAirspacesOnElevationKey);
    observing_ = true;
}

ElevationComposer::~ElevationComposer()
{
    // Comes first, so that no change of the setting reaches an object whose members are already
    // released.
    stopObservingSettings();
    release(image_);
    release(title_);
    release(terrainStyle_);
    release(backgroundStyle_);
    release(scaleStyle_);
    release(altitudeStyle_);
    release(aircraftImage_);
    airspacesStyle_->stopObservingSettings();
    release(airspacesStyle_);
    release(sampler_);
    release(airspacesSource_);
    release(legs_);
    release(leadIn_);
    release(leadOut_);
}

void ElevationComposer::stopObservingSettings()
{
    // The flag makes a second call harmless: an owner may stop the observation early, and the
    // destructor calls this again.
    if (!observing_)
        return;
    observing_ = false;
    BaseUserDefaults::standardUserDefaults(1)->removeObserver(this, &kAirspacesOnElevationKey);
}

void ElevationComposer::didChangeValueForKey(BaseString*, BaseObject*, int, BaseObject*)
{
    // The arguments are ignored and the setting is read afresh; the next image() then draws with
    // or without the bands.
    airspacesShown_ = BaseUserDefaults::standardUserDefaults(1)->boolForKey(&kAirspacesOnElevationKey);
    dropImage();
}

// Read by makeLeg() alone, so existing legs keep what they were built with until the next
// setRoute().
void ElevationComposer::setAirspacesSource(AirspacesCache* source) { setRetained(airspacesSource_, source); }

void ElevationComposer::dropImage()
{
    // An image that image() returned earlier may be freed here; a caller that wants to keep it
    // needs its own reference.
    release(image_);
    image_ = nullptr;
}

// Builds a leg with an airspace cache of its own. Half the leg's length serves as radius around
// its middle, so the box spans the leg: for 111120 metres the radius is 55560 / 1852 = 30 nautical
// miles. intermediatePoint() takes longitude first, while distanceBetween() and rectAroundCenter()
// take latitude first.
ElevationLeg* ElevationComposer::makeLeg(BaseDictionary* from, BaseDictionary* to)
{
    const double fromLongitude = BaseDictionary::doubleForCStringKey(from, "waypoint_longitude", 0);
    const double fromLatitude = BaseDictionary::doubleForCStringKey(from, "waypoint_latitude", 0);
    const double toLongitude = BaseDictionary::doubleForCStringKey(to, "waypoint_longitude", 0);
    const double toLatitude = BaseDictionary::doubleForCStringKey(to, "waypoint_latitude", 0);
    const BasePoint mid = GeoUtilities::intermediatePoint(fromLongitude, fromLatitude, toLongitude, toLatitude, 0.5);
    const double radius =
        GeoUtilities::distanceBetween(fromLatitude, fromLongitude, mid.y, mid.x) / kMetresPerNauticalMile;
    const AreaCacheBox box = AreaCache::rectAroundCenter(mid.y, mid.x, radius);

    auto* cache = new AirspacesCache(true, true, -1.0);
    AirspacesCache* source = airspacesSource_ ? airspacesSource_ : AirspacesCache::sharedCache();
    // Copied when the source covers the whole box, so a leg does not show a part of its airspaces
    // as if it were complete.
    if (source->containsRect(box))
        cache->copyFromCache(source);
    auto* leg = new ElevationLeg(sampler_, cache, airspacesStyle_);
    release(cache);
    leg->setWaypoints(from, to);
    // Autoreleased: setRoute() must add or retain the leg before its pool ends.
    return autorelease(leg);
}

void ElevationComposer::setRoute(BaseArray* waypoints)
{
    // Frees the temporary objects of the whole rebuild at the end; the legs survive through legs_,
    // leadIn_ and leadOut_.
    BaseAutoreleasePool pool;
    legs_->removeAllObjects();
    release(leadIn_);
    release(leadOut_);
    leadIn_ = leadOut_ = nullptr;
    const uint32_t n = waypoints ? waypoints->count() : 0;
    // With fewer than two waypoints there is no leg; the old ones are gone by now, and the next
    // picture shows an empty route.
    if (n >= 2) {
        double total = 0;
        for (uint32_t i = 1; i < n; ++i) {
            ElevationLeg* leg = makeLeg(dynamic_cast<BaseDictionary*>(waypoints->objectAtIndex(i - 1)),
                                        dynamic_cast<BaseDictionary*>(waypoints->objectAtIndex(i)));
            legs_->addObject(leg);
            total += leg->length();
        }
        // Route length per pixel times kLeadPixels. The leads add to the total length later, so
        // they come out narrower than kLeadPixels. A later setSize() does not rebuild them.
        const double lead = total / width_ * kLeadPixels;

        auto* first = static_cast<ElevationLeg*>(legs_->firstObject());
        const BasePoint start = first->startCoordinate();
        // The new point lies before the start, and after the end for the lead-out. Both leads are
        // ordinary legs, so they show terrain and airspaces too.
        const BasePoint before = GeoUtilities::destinationPoint(lead, first->bearing(1), start.x, start.y);
        auto* leadInStart = new (0) BaseDictionary();
        leadInStart->setDoubleForCStringKey(before.x, "waypoint_longitude", 0);
        leadInStart->setDoubleForCStringKey(before.y, "waypoint_latitude", 0);
        // Ends in the first leg's own start waypoint, so the two join without a gap.
        leadIn_ = retain(makeLeg(leadInStart, first->fromWaypoint()));

        auto* last = static_cast<ElevationLeg*>(legs_->lastObject());
        const BasePoint end = last->endCoordinate();
        const BasePoint after = GeoUtilities::destinationPoint(lead, last->bearing(0), end.x, end.y);
        auto* leadOutEnd = new (0) BaseDictionary();
        leadOutEnd->setDoubleForCStringKey(after.x, "waypoint_longitude", 0);
        leadOutEnd->setDoubleForCStringKey(after.y, "waypoint_latitude", 0);
        leadOut_ = retain(makeLeg(last->toWaypoint(), leadOutEnd));
    }
    dropImage();
}

void ElevationComposer::setSize(unsigned width, unsigned height)
{
    // Zero is turned down because both scales divide by or multiply with these sides; an oversized
    // or unchanged size is ignored as well, and the image stays.
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide ||
        (width == width_ && height == height_))
        return;
    dropImage();
    width_ = width;
    height_ = height;
    if (!stylesCreated_)
        createStyles();
    // The gradients run over the full height of the picture, so their axis follows a new height.
    // The styles have to exist by now, hence the call above.
    backgroundStyle_->gradient()->setAxis(height_, 0);
    terrainStyle_->gradient()->setAxis(height_, 0);
}

void ElevationComposer::setAltitude(float altitude)
{
    // Compared with the last accepted altitude and not the last one offered, so a slow climb made
    // of small changes still leads to a new picture once they add up.
    if (std::fabs(altitude - altitude_) <= kAltitudeDeadBand)
        return;
    altitude_ = altitude;
    dropImage();
}

void ElevationComposer::setAircraftImage(BaseImage* image)
{
    setRetained(aircraftImage_, image);
    dropImage();
}

// Leaves the current image as it is; the title appears with the next render.
void ElevationComposer::setTitle(BaseString* title) { setRetained(title_, title); }

void ElevationComposer::createStyles()
{
    // Both setSize() and render() call this, whichever comes first; a second run would lose the
    // styles already held.
    if (stylesCreated_)
        return;
    stylesCreated_ = true;
    terrainStyle_ = newGradientStyle(56, 192, 55, 18, 55, 18);
    backgroundStyle_ = newGradientStyle(255, 255, 255, 64, 54, 255);
    terrainStyle_->gradient()->setAxis(height_, 0);
    backgroundStyle_->gradient()->setAxis(height_, 0);
    // styleWithColor() gives a style this object does not own, so it is retained;
    // newGradientStyle() already hands over a reference. The destructor can thus release the four
    // alike.
    scaleStyle_ = retain(BaseStyle::styleWithColor(BaseColor::colorWithRGBA(1, 1, 1, 1), 1.5f, 0));
    altitudeStyle_ = retain(BaseStyle::styleWithColor(BaseColor::colorWithRGBA(1, 0, 0, 1), 2.0f, 0));
    const float dashes[] = {4, 3};
    altitudeStyle_->setLineDash(dashes, 2);
}

// Returns null when no drawing context could be made, and then tries again at the next call. The
// image belongs to the composer.
BaseImage* ElevationComposer::image()
{
    if (!image_)
        render();
    return image_;
}

// Finds the spacing of the height scale in the displayed unit by doubling until two lines are
// kMinimumScaleGap apart. With factor 3.28084 and 0.05 pixels per metre, 1000 is 304.8 metres or
// 15.24 pixels, too close; 2000 gives 30.48 and is taken. The upper bound ends the loop for a tiny
// scale before the unsigned step could wrap.
unsigned ElevationComposer::scaleStep(double heightFactor, double verticalScale)
{
    unsigned step = heightFactor > 1 ? 1000 : 500;
    while (step / heightFactor * verticalScale < kMinimumScaleGap && step < (1u << 30))
        step *= 2;
    return step;
}

void ElevationComposer::computeScales()
{
    missingData_ = false;
    totalLength_ = 0;
    // kNone is the starting value for fmax; when it is still there afterwards, drawTexts() writes
    // "Max n/a".
    maximumTerrain_ = kNone;
    double highest = kNone;
    auto account = [&](ElevationLeg* leg) {
        if (!leg)
            return;
        bool missing = false;
        totalLength_ += leg->length();
        maximumTerrain_ = std::fmax(maximumTerrain_, leg->maxElevation(&missing));
        missingData_ = missingData_ || missing;
        highest = std::fmax(highest, leg->maxHeight());
    };
    account(leadIn_);
    for (uint32_t i = 0; i < legs_->count(); ++i)
        account(static_cast<ElevationLeg*>(legs_->objectAtIndex(i)));
    account(leadOut_);

    float top = static_cast<float>(highest);
    if (altitude_ > top)
        top = altitude_;
    // The scale grows at once but shrinks slowly, so the picture does not jump with small changes.
    // With a base of 3000 and a top of 1400, half the base exceeds the top and the base becomes
    // 2400; at the next render 1200 does not, and it stays.
    if (top > scaleBase_)
        scaleBase_ = top;
    else if (scaleBase_ * 0.5f > top)
        scaleBase_ = scaleBase_ / 1.25f;
    // Leaves a fifth of the height free above the base: base 3000 makes the view 3750 high, and
    // 375 pixels then give 0.1 pixels per metre.
    viewTop_ = scaleBase_ * 1.25f;
    verticalScale_ = static_cast<float>(height_) / viewTop_;
    // An empty route would otherwise divide by zero below.
    if (totalLength_ == 0)
        totalLength_ = 1;
    horizontalScale_ = static_cast<float>(1.0 / (totalLength_ / width_));
}

void ElevationComposer::render()
{
    BaseAutoreleasePool pool;
    // Needed here because a composer whose size was not changed has no styles yet.
    createStyles();
    const double heightFactor = GeoUtilities::sharedInstance()->heightFactor();
    auto* picture = new BaseImage();
    // image_ stays null, so nothing half drawn is handed out.
    if (!picture->createContext(static_cast<int32_t>(width_), static_cast<int32_t>(height_))) {
        release(picture);
        return;
    }
    computeScales();
    auto* background = new BaseDrawPath();
    background->addRect({0, 0, static_cast<double>(width_), static_cast<double>(height_)});
    background->fill(picture->context(), backgroundStyle_);
    release(background);

    // The order decides what covers what: the dimming in drawAircraft() lies over terrain and
    // bands, while scale and texts come after it and keep their brightness.
    drawLegs(picture);
    drawAircraft(picture);
    drawHeightScale(picture, heightFactor);
    drawTexts(picture);
    image_ = picture;
}

void ElevationComposer::drawLegs(BaseImage* picture)
{
    // Runs along the route in units of length, so legs line up side by side; the horizontal scale
    // turns it into pixels.
    double offset = 0;
    aircraftX_ = 0;
    auto place = [&](ElevationLeg* leg) {
        if (!leg)
            return;
        const float x = static_cast<float>(horizontalScale_ * offset);
        const float width = static_cast<float>(horizontalScale_ * leg->length());
        // The layout has to be set before the leg draws its terrain or makes its airspaces image.
        leg->setLayout(x, width, static_cast<float>(height_), horizontalScale_, verticalScale_);
        leg->drawTerrain(picture->context(), terrainStyle_);
        // While touching_ is set the bands are left out, and airspacesImage() is not called.
        if (airspacesShown_ && !touching_)
            if (BaseImage* bands = leg->airspacesImage())
                bands->drawInRect(x, 0, width, height_, picture->context());
        offset += leg->length();
    };
    place(leadIn_);
    // The lead-in is placed by now, so this is where the route begins; without a lead-in it is 0.
    aircraftX_ = horizontalScale_ * offset;
    for (uint32_t i = 0; i < legs_->count(); ++i)
        place(static_cast<ElevationLeg*>(legs_->objectAtIndex(i)));
    place(leadOut_);
}

void ElevationComposer::drawAircraft(BaseImage* picture)
{
    if (!aircraftImage_ || altitude_ == kNone)
        return;
    CGContextRef context = picture->context();
    const double y = altitude_ * verticalScale_;
    auto* behind = new BaseDrawPath();
    // Darkens the part left of the aircraft, which is the lead-in.
    behind->addRect({0, 0, aircraftX_, static_cast<double>(height_)});
    auto* dim = BaseStyle::styleWithColor(BaseColor::colorWithRGBA(0, 0, 0, 0.5f), 1, 0);
    behind->fill(context, dim);
    release(behind);

    auto* line = new BaseDrawPath();
    line->moveTo(0.0, y);
    line->lineTo(static_cast<double>(width_), y);
    line->stroke(context, altitudeStyle_);
    release(line);

    const double w = height_ * 0.5;
    // Keeps the proportions of the picture: at a height of 300, a 200 by 100 image becomes 150 by
    // 75. A width of 0 gives height 0 instead of a division by zero.
    const double h = aircraftImage_->width() ? w * aircraftImage_->height() / aircraftImage_->width() : 0;
    aircraftImage_->drawInRect(aircraftX_ - w / 2, y - h / 2, w, h, context);
}

void ElevationComposer::drawHeightScale(BaseImage* picture, double heightFactor)
{
    const unsigned step = scaleStep(heightFactor, verticalScale_);
    auto* font = new BaseFont(BaseString::fromLiteral("Helvetica"), fontSize_);
    auto* lines = new BaseDrawPath();
    for (unsigned v = step;; v += step) {
        const double y = v / heightFactor * verticalScale_;
        auto* label = newLabel(BaseString::stringWithFormat("%u", v), font, BaseColor::whiteColor());
        drawLabel(picture, label, 0, y);
        release(label);
        // One pixel beyond both sides, so the ends of the line lie outside the picture.
        lines->moveTo(-1.0, y);
        lines->lineTo(width_ + 1.0, y);
        if (y >= height_)
            break;
    }
    lines->stroke(picture->context(), scaleStyle_);
    release(lines);
    release(font);
}

void ElevationComposer::drawTexts(BaseImage* picture)
{
    GeoUtilities* units = GeoUtilities::sharedInstance();
    auto* font = new BaseFont(BaseString::fromLiteral("Helvetica-Bold"), fontSize_ + 2);
    // The position is a function of the text's size, because right-aligned and centred texts need
    // a size that is known once the label exists. It returns the lower left corner.
    auto place = [&](BaseString* text, BaseColor* colour, auto position) {
        auto* label = newLabel(text, font, colour);
        const BaseSize size = label->size();
        const BasePoint at = position(size.width, size.height);
        label->drawInImage(picture, at.x, at.y, size.width, size.height);
        release(label);
    };
    BaseColor* white = BaseColor::whiteColor();
    const double w = width_, h = height_;
    place(units->formattedDistance(totalLength_, 1), white,
          [&](double tw, double th) { return BasePoint {w - tw, h - th}; });
    BaseString* maximum = maximumTerrain_ == kNone
                              ? BaseString::fromLiteral("Max n/a")
                              : BaseString::stringWithFormat("Max %s", units->formattedHeight(maximumTerrain_, 1)->cString());
    place(maximum, white, [&](double tw, double) { return BasePoint {w - tw, 0}; });
    if (title_)
        place(title_, white, [&](double tw, double th) { return BasePoint {std::floor(w / 2) - tw / 2, h - th}; });
    // Placed last and in the middle, so no other text covers it.
    if (missingData_)
        place(BaseString::stringWithCString(kMissingDataWarning), BaseColor::colorWithRGBA(1, 0, 0, 1),
              [&](double tw, double th) { return BasePoint {std::floor(w / 2) - std::floor(tw / 2), std::floor(h / 2) - std::floor(th / 2)}; });
    release(font);
}
