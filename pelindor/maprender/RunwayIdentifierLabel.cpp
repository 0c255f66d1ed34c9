#include "pelindor/maprender/RunwayIdentifierLabel.h"

#include <algorithm>
#include <cmath>

#include "pelindor/aerodata/MagneticDeclinationManager.h"
#include "pelindor/maprender/DropLabel.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseStyle.h"

namespace {

struct RunwayNumbers {
    int low = 0, high = 0;
};

// The two numbers of "rw_id", both from 1 to 36; false otherwise.
bool runwayNumbers(BaseDictionary* runway, RunwayNumbers& numbers)
{
    BaseString* id = BaseDictionary::stringForCStringKey(runway, "rw_id", nullptr);
    BaseTypedArray<BaseString>* parts = BaseString::componentsSeparatedByString(id, "/");
    if (!parts || parts->count() != 2)
        return false;
    const int a = parts->objectAtIndex(0)->intValue(), b = parts->objectAtIndex(1)->intValue();
    if (a < 1 || a > 36 || b < 1 || b > 36)
        return false;
    numbers = {std::min(a, b), std::max(a, b)};
    return true;
}

int surfaceOf(BaseObject* runway)
{
    return BaseDictionary::intForCStringKey(dynamic_cast<BaseDictionary*>(runway), "sfc_ty", 0);
}

} // namespace

BaseArray* coalesceRunways(BaseArray* runways)
{
    if (!runways || runways->count() < 2)
        return runways;
    auto* groups = BaseObject::autorelease(new BaseDictionary());
    auto* order = BaseObject::autorelease(new BaseArray());
    for (BaseArray::ConstIterator it(runways); it; it.next()) {
        auto* runway = dynamic_cast<BaseDictionary*>(it.object());
        RunwayNumbers numbers;
        if (!runwayNumbers(runway, numbers))
            continue;
        BaseString* key = BaseString::stringWithFormat("%02i/%02i", numbers.low, numbers.high);
        auto* group = dynamic_cast<BaseArray*>(groups->objectForKey(key));
        if (!group) {
            group = BaseObject::autorelease(new BaseArray());
            groups->setObjectForKey(group, key);
            order->addObject(key);
        }
        group->addObject(runway);
    }
    auto* result = new BaseArray();
    for (BaseArray::ConstIterator it(order); it; it.next()) {
        auto* group = static_cast<BaseArray*>(groups->objectForKey(static_cast<BaseString*>(it.object())));
        BaseObject* smallest = group->objectAtIndex(0);
        for (BaseArray::ConstIterator member(group); member; member.next())
            if (surfaceOf(member.object()) < surfaceOf(smallest))
                smallest = member.object();
        result->addObject(smallest);
    }
    return BaseObject::autorelease(result);
}

RunwayIdentifierLabel* RunwayIdentifierLabel::labelForWaypoint(BaseDictionary* waypoint)
{
    if (!waypoint)
        return nullptr;
    // The label goes to the caller's pool: no pool of its own here.
    auto* now = autorelease(new BaseDate());
    const double declination = MagneticDeclinationManager::sharedManager()->declinationAt(
        waypoint->doubleForCStringKey("waypoint_longitude", 0), waypoint->doubleForCStringKey("waypoint_latitude", 0), now);
    auto* label = new RunwayIdentifierLabel(waypoint, declination);
    if (!label->isReady()) {
        release(label);
        return nullptr;
    }
    return autorelease(label);
}

RunwayIdentifierLabel::RunwayIdentifierLabel(BaseDictionary* waypoint, double declination)
    : declination_(std::isnan(declination) ? 0 : declination)
{
    BaseAutoreleasePool pool;
    auto* runways = dynamic_cast<BaseArray*>(BaseDictionary::objectForCStringKey(waypoint, "waypoint_runways"));
    BaseArray* drawn = runways && runways->count() ? coalesceRunways(runways) : nullptr;
    if (!drawn || !drawn->count())
        return;
    bool any = false;
    for (BaseArray::ConstIterator it(drawn); it; it.next()) {
        RunwayNumbers numbers;
        any = any || runwayNumbers(dynamic_cast<BaseDictionary*>(it.object()), numbers);
    }
    // Records none of which names a runway give no label.
    if (!any || !createContext(static_cast<int32_t>(size_), static_cast<int32_t>(size_)))
        return;
    for (BaseArray::ConstIterator it(drawn); it; it.next())
        drawRunway(dynamic_cast<BaseDictionary*>(it.object()));
    cgImage();
    ready_ = true;
}

int RunwayIdentifierLabel::runwayAngle(int lowNumber, double declination)
{
    const double angle = lowNumber * 10 + (std::isfinite(declination) ? declination : 0);
    return static_cast<int>(angle);
}

BaseColor* RunwayIdentifierLabel::surfaceColor(int surface)
{
    switch (surface) {
    case 3:
        return BaseColor::colorWithRGBA(0, 0.5f, 0.25f, 1);
    case 4:
    case 5:
    case 6:
        return BaseColor::colorWithRGBA(0.66f, 0.33f, 0.25f, 1);
    case 7:
    case 8:
        return BaseColor::colorWithRGBA(0.87f, 1, 1, 1);
    case 9:
        return BaseColor::colorWithRGBA(0, 0.5f, 1, 1);
    default:
        return BaseColor::colorWithRGBA(0.3f, 0.3f, 0.3f, 1);
    }
}

void RunwayIdentifierLabel::drawRunway(BaseDictionary* runway)
{
    RunwayNumbers numbers;
    if (!runwayNumbers(runway, numbers))
        return;
    BaseAutoreleasePool pool;
    const double s = size_;
    const int surface = surfaceOf(runway);
    auto* bar = autorelease(new BaseImage());
    if (!bar->createContext(static_cast<int32_t>(s), static_cast<int32_t>(s)))
        return;
    auto* low = autorelease(new DropLabel(BaseString::stringWithFormat("%02i", numbers.low), 36.0, nullptr, nullptr, false));
    auto* high = autorelease(new DropLabel(BaseString::stringWithFormat("%02i", numbers.high), 36.0, nullptr, nullptr, false));
    auto* turnedHigh = autorelease(new BaseImage());
    if (turnedHigh->createContext(static_cast<int32_t>(high->width()), static_cast<int32_t>(high->height())))
        turnedHigh->drawRotated(180, high);

    BaseDrawPath* line = autorelease(new BaseDrawPath());
    line->moveTo(s * 0.5, 32.0);
    line->lineTo(s * 0.5, s - 32);
    line->stroke(bar->context(), BaseStyle::styleWithColor(BaseColor::whiteColor(), 20.0f, 0));
    line->stroke(bar->context(), BaseStyle::styleWithColor(surfaceColor(surface), 16.0f, 0));
    if (hasCentreLine(surface)) {
        BaseStyle* dashed = BaseStyle::styleWithColor(BaseColor::whiteColor(), 3.5f, 0);
        const float dashes[] = {8.0f, 8.0f};
        dashed->setLineDash(dashes, 2);
        line->stroke(bar->context(), dashed);
    }
    low->drawInRect(s * 0.5 - 32, 16, 64, 64, bar->context());
    turnedHigh->drawInRect(s * 0.5 - 32, s - 16 - 64, 64, 64, bar->context());
    drawRotated(static_cast<float>(runwayAngle(numbers.low, declination_)), bar);
}
