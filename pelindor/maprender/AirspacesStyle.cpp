/*
 * Builds the strokes airspaces are drawn with and hands them out by class code. The constructor
 * applies two settings and then observes them. A change arrives in didChangeValueForKey and goes
 * either to applyDesign, which releases the style tables and fills them again, or to setShading,
 * which only stores a number. The lookups read those tables directly. The tables own one reference
 * to each style, so a builder must start from slots that releaseStyles has emptied.
 */
#include "pelindor/maprender/AirspacesStyle.h"

#include <mutex>

#include "pelindor/maprender/AirspacesManager.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

BaseString kDesignKey("airspaces"_lit);
BaseString kShadingKey("airspaceShading"_lit);
BaseString kDidUpdate("AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION"_lit);

struct Rgba {
    float r, g, b, a;
};

constexpr float kBandAlpha = 0.35f;
constexpr float kDash[] = {10.0f, 3.0f};

// The codes are indexes into the style tables. Q jumps to 16, so 8 to 15 have no style, and
// counting on from there makes CTR 20 and FIR 28, which leaves slots 29 and 30 empty.
enum Class { A = 1, B, C, D, E, F, G, Q = 16, R, P, GP, CTR, TMZ, W, TSA, TRA, MIL, RCT, NR, FIR };

// The result carries a reference for the table that stores it, so the style outlives the pool
// applyDesign opens around a build. releaseStyles gives that reference up.
BaseStyle* retainedStyle(Rgba color, float width, uint8_t clipInside)
{
    return BaseObject::retain(
        BaseStyle::styleWithColor(BaseColor::colorWithRGBA(color.r, color.g, color.b, color.a), width, clipInside));
}

BaseStyle* border(Rgba color, bool dashed = false)
{
    BaseStyle* style = retainedStyle(color, 2.0f, 0);
    // The 2 is the number of entries in kDash: 10 units drawn, then 3 left open.
    if (dashed)
        style->setLineDash(kDash, 2);
    return style;
}

// Drops the colour's own alpha for kBandAlpha, so one opaque colour can serve both outline and
// band. With the inside clip, a width of 25 shows about 12.5 units.
BaseStyle* band(Rgba color, float width) { return retainedStyle({color.r, color.g, color.b, kBandAlpha}, width, 1); }

// A band painted with a pattern picture. While the picture is missing the
// band is the border colour's translucent band, so the class still shows.
BaseStyle* patternBand(BaseImage* pattern, Rgba borderColor, float width)
{
    BaseStyle* style = band(borderColor, width);
    if (pattern)
        style->setPatternImage(pattern);
    return style;
}

BaseImage* pattern(const char* name) { return BaseImage::imageWithContentsOfFile(BaseString::stringWithCString(name)); }

// The lower-limit band of class E in design 2.
int lowerLimitSlot(int feet) { return feet < 700 ? 0 : feet < 1200 ? 1 : 2; }

// Guards the table index: with 31 slots, code 30 passes while 31 and -1 do not.
bool validClass(int zoneClass) { return zoneClass >= 0 && zoneClass < AirspacesStyle::kClassSlots; }

}  // namespace

AirspacesStyle::AirspacesStyle()
{
    BaseUserDefaults* settings = BaseUserDefaults::standardUserDefaults(1);
    // design_ starts at -1, so a stored 0 still counts as a change and gets its tables built. The
    // observers are added only after both values are applied.
    applyDesign(settings->integerForKey(&kDesignKey));
    setShading(settings->integerForKey(&kShadingKey));
    observing_ = true;
    settings->addObserver(this, &kDesignKey);
    settings->addObserver(this, &kShadingKey);
}

AirspacesStyle::~AirspacesStyle()
{
    stopObservingSettings();
    releaseStyles();
}

void AirspacesStyle::stopObservingSettings()
{
    // The exchange lets one call remove the observers. A later one, such as the destructor's after
    // an explicit stop, ends here.
    if (!observing_.exchange(false))
        return;
    BaseUserDefaults* settings = BaseUserDefaults::standardUserDefaults(1);
    settings->removeObserver(this, &kDesignKey);
    settings->removeObserver(this, &kShadingKey);
}

BaseStyle* AirspacesStyle::shadingStyleFor(int zoneClass, int lowerLimitFeet) const
{
    if (!validClass(zoneClass))
        return nullptr;
    // The limit picks one of three slots: 699 ft gives 0, 700 and 1199 ft give 1, 1200 ft gives 2.
    // In the other designs the limit is ignored.
    if (design_.load() == 2 && zoneClass == E)
        return shadingByLowerLimit_[lowerLimitSlot(lowerLimitFeet)];
    return shading_[zoneClass];
}

BaseStyle* AirspacesStyle::borderStyleFor(int zoneClass, int lowerLimitFeet) const
{
    if (!validClass(zoneClass))
        return nullptr;
    if (design_.load() == 2 && zoneClass == E)
        return borderByLowerLimit_[lowerLimitSlot(lowerLimitFeet)];
    return border_[zoneClass];
}

// Nulling the slots matters as much as the release: a design fills only some of them, and the
// lookups must answer null for the rest instead of a style from the previous design.
void AirspacesStyle::releaseStyles()
{
    for (auto* slots : {shading_, border_})
        for (int i = 0; i < kClassSlots; ++i) {
            release(slots[i]);
            slots[i] = nullptr;
        }
    for (auto* slots : {shadingByLowerLimit_, borderByLowerLimit_})
        for (int i = 0; i < kLowerLimitSlots; ++i) {
            release(slots[i]);
            slots[i] = nullptr;
        }
}

void AirspacesStyle::applyDesign(int design)
{
    if (design_.load() == design)
        return;
    {
        // The worker draws a whole cell under this lock: it never sees a
        // style released here.
        std::lock_guard<std::recursive_mutex> guard(AirspacesManager::drawingLock());
        // Declared after the guard, so it drains while the lock is still held.
        BaseAutoreleasePool pool;
        releaseStyles();
        if (design == 1)
            buildDesign1();
        else if (design == 2)
            buildDesign2();
        else
            buildDesign0();
        // Stored as given, once the tables are full. A value of 5 builds design 0 but is kept as
        // 5, so another 5 is no change while a following 0 rebuilds and announces.
        design_ = design;
    }
    postDidUpdate();
}

// Compares the raw numbers, not their on/off meaning: going from 1 to 2 is announced although
// shadingEnabled stays true. No style is replaced, so the drawing lock is not taken.
void AirspacesStyle::setShading(int shading)
{
    if (shadingSwitch_.exchange(shading) == shading)
        return;
    postDidUpdate();
}

void AirspacesStyle::postDidUpdate() { NotificationCenter::defaultCenter()->postNotification(&kDidUpdate, nullptr, this, nullptr); }

void AirspacesStyle::didChangeValueForKey(BaseString* key, BaseObject* value, int, BaseObject*)
{
    Diagnostics::reportFormat(Diagnostics::Level::info, "pelindor.maprender", "Key did change : %s",
                              key ? key->cString() : "");
    const int number = intFromObject(value, 0);
    if (areEqual(key, &kDesignKey))
        applyDesign(number);
    else if (areEqual(key, &kShadingKey))
        setShading(number);
}

// Overwrites slots without releasing what they held, so it may run only after releaseStyles.
void AirspacesStyle::buildDesign0()
{
    struct Row {
        int zoneClass;
        Rgba color;
        bool dashed;
    };
    const Row rows[] = {
        {A, {1, 0, 0, 1}, false},           {B, {1, 0, 0, 1}, false},          {C, {0, 0, 1, 1}, false},
        {D, {0, 0, 1, 1}, false},           {E, {0, 0, 1, 1}, false},          {F, {0, 0, 1, 1}, false},
        {G, {1, 0.5f, 0, 1}, false},        {GP, {0.5f, 0.5f, 1, 1}, false},   {CTR, {0, 0, 1, 1}, true},
        {TMZ, {1, 0.5f, 0, 1}, false},      {W, {0.5f, 0.5f, 0.5f, 1}, false}, {TSA, {0.6f, 0.25f, 0.6f, 1}, false},
        {TRA, {0.6f, 0.25f, 0.6f, 1}, false}, {MIL, {0.6f, 0.4f, 0, 1}, false}, {RCT, {0.4f, 0.6f, 0.8f, 1}, false},
        {NR, {0.25f, 0.5f, 0, 1}, false},   {FIR, {1, 1, 0, 1}, false},
    };
    for (const Row& row : rows) {
        border_[row.zoneClass] = border(row.color, row.dashed);
        shading_[row.zoneClass] = band(row.color, 25.0f);
    }
    // Classes E and F show only their outline.
    for (int zoneClass : {E, F})
        shading_[zoneClass]->setColor(BaseColor::colorWithRGBA(0, 0, 1, 0));
    BaseImage* red = pattern("reddashpattern.png");
    for (int zoneClass : {Q, R, P}) {
        border_[zoneClass] = border({1, 0, 0, 1});
        shading_[zoneClass] = patternBand(red, {1, 0, 0, 1}, 25.0f);
    }
}

// Starts from the complete design 0, so a change to those rows shows here as well, except in the
// shading of CTR.
void AirspacesStyle::buildDesign1()
{
    buildDesign0();
    // Only the colour is set; the dashes design 0 gave this outline remain.
    border_[CTR]->setColor(BaseColor::colorWithRGBA(0, 0, 1, 1));
    shading_[CTR]->setColor(BaseColor::colorWithRGBA(0.9f, 0.3f, 0, kBandAlpha));
    // The fill is part of the style itself and does not depend on shadingSwitch_.
    shading_[CTR]->setFilled(1);
}

void AirspacesStyle::buildDesign2()
{
    struct Row {
        int zoneClass;
        Rgba color;
        float width;
        bool dashed;
    };
    const Rgba purple {0.5f, 0, 0.17f, 1}, blue {0, 0, 1, 1};
    const Row rows[] = {
        {A, blue, 28.0f, false},
        {B, blue, 15.0f, false},
        {C, purple, 15.0f, false},
        {D, blue, 28.0f, true},
        {E, purple, 28.0f, false},
        {F, {0, 0.5f, 0, 1}, 28.0f, false},
        {G, {1, 0.5f, 0, 1}, 28.0f, false},
        {GP, {0.5f, 0.5f, 1, 1}, 28.0f, false},
        {CTR, blue, 28.0f, false},
        {TMZ, {1, 0.5f, 0, 1}, 28.0f, false},
        {W, {0.5f, 0.5f, 0.5f, 1}, 28.0f, false},
        {TSA, {0.6f, 0.25f, 0.6f, 1}, 25.0f, false},
        {TRA, {0.6f, 0.25f, 0.6f, 1}, 25.0f, false},
        {MIL, {0.6f, 0.4f, 0, 1}, 25.0f, false},
        {RCT, {0.4f, 0.6f, 0.8f, 1}, 25.0f, false},
        {NR, {0.25f, 0.5f, 0, 1}, 25.0f, false},
        {FIR, {1, 1, 0, 1}, 25.0f, false},
    };
    // The row for E fills its ordinary slots too, but while design_ is 2 the lookups take class E
    // from the lower-limit tables below.
    for (const Row& row : rows) {
        border_[row.zoneClass] = border(row.color, row.dashed);
        shading_[row.zoneClass] = band(row.color, row.width);
    }
    struct PatternRow {
        int zoneClass;
        Rgba color;
        const char* picture;
    };
    const PatternRow patterns[] = {
        {Q, purple, "purpledashpattern.png"},
        {R, {0, 0.3f, 0.9f, 1}, "bluedashpattern.png"},
        {P, purple, "reddashpattern.png"},
    };
    for (const PatternRow& row : patterns) {
        border_[row.zoneClass] = border(row.color);
        shading_[row.zoneClass] = patternBand(pattern(row.picture), row.color, 28.0f);
    }
    // Class E by lower limit: below 700 ft, below 1200 ft, 1200 ft and above.
    shadingByLowerLimit_[0] = retainedStyle({0.5f, 0, 0.17f, kBandAlpha}, 0.0f, 1);
    borderByLowerLimit_[0] = border(blue, true);
    // From 700 ft up the two roles swap: the shading slot holds a thin opaque line of width 2, and
    // the border slot holds the wide translucent band, clipped inside.
    shadingByLowerLimit_[1] = retainedStyle(purple, 2.0f, 0);
    borderByLowerLimit_[1] = retainedStyle({0.5f, 0, 0.17f, kBandAlpha}, 45.0f, 1);
    shadingByLowerLimit_[2] = retainedStyle(blue, 2.0f, 0);
    borderByLowerLimit_[2] = retainedStyle({0, 0, 1, kBandAlpha}, 45.0f, 1);
}
