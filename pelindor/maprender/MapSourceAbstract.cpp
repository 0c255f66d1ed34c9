/*
 * Gives a tile source its neutral behaviour: no tiles, no bounds, a placeholder name and a fixed
 * level list made on first request. Subclasses replace what they can answer and inherit the
 * activity flag and the level search.
 */
#include "pelindor/maprender/MapSourceAbstract.h"

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

MapSourceAbstract::~MapSourceAbstract()
{
    release(path_);
    release(name_);
    release(levels_);
}

BaseImage* MapSourceAbstract::requestTile(const BaseString*, BaseImage** mask)
{
    if (mask)
        *mask = nullptr;
    return nullptr;
}

BaseImage* MapSourceAbstract::requestDecodedTile(const BaseString* key, BaseImage** mask)
{
    // The qualified call skips any override, so a subclass that replaces only requestTile still
    // answers null here.
    return MapSourceAbstract::requestTile(key, mask);
}

bool MapSourceAbstract::open()
{
    return false;
}

bool MapSourceAbstract::getBounds()
{
    return false;
}

BaseString* MapSourceAbstract::getName()
{
    return BaseString::constantString("?");
}

BaseArray* MapSourceAbstract::availableLODS()
{
    if (!levels_) {
        levels_ = new BaseArray();
        for (const int code : {4, 16, 64})
            levels_->addObject(new (0) BaseNumber(code));
    }
    return levels_;
}

BaseImage* MapSourceAbstract::makeImageFromUpperLOD(const BaseString*, BaseImage** mask)
{
    if (mask)
        *mask = nullptr;
    return nullptr;
}

bool MapSourceAbstract::setActive(bool flag)
{
    // Pairs with the acquire load in isActive().
    active_.store(flag, std::memory_order_release);
    return true;
}

bool MapSourceAbstract::hasLevel(int code)
{
    const BaseArray* levels = availableLODS();
    // An override may answer null, which counts as no levels. The fallback -2 stands in for
    // unreadable entries.
    for (uint32_t i = 0, n = levels ? levels->count() : 0; i < n; ++i)
        if (levels->intAtIndex(i, -2) == code)
            return true;
    return false;
}

const char* MapSourceAbstract::className() const
{
    return "MapSourceAbstract";
}
