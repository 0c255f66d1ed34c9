/*
 * Turns a text item and a style dictionary into a label image, giving null when the item is not a
 * string or the style names no font.
 */
#include "pelindor/maprender/MapToponymsRasterFactory.h"

#include <mutex>

#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseFont.h"
#include "qlx/draw/BaseImage.h"

BaseImage* MapToponymsRasterFactory::renderRaster(BaseString*, BaseObject* item, BaseDictionary* style)
{
    auto* text = dynamic_cast<BaseString*>(item);
    BaseString* fontName = BaseDictionary::stringForCStringKey(style, "font", nullptr);
    if (!text || !fontName)
        return nullptr;
    const double fontSize = BaseDictionary::doubleForCStringKey(style, "fontSize", 0);
    // Held until the raster is finished, so setting up the string and drawing it form one step for
    // other threads using this mutex.
    std::lock_guard<std::recursive_mutex> textLock(BaseDrawString::textDrawingMutex());
    auto* string = autorelease(new BaseDrawString(text, BaseFont::fontWithName(fontName, fontSize)));
    // Colours are optional: a missing entry, or one of another type, leaves the draw string's own
    // setting.
    if (auto* fill = dynamic_cast<BaseColor*>(BaseDictionary::objectForCStringKey(style, "fillColor")))
        string->setFillColor(fill);
    if (auto* stroke = dynamic_cast<BaseColor*>(BaseDictionary::objectForCStringKey(style, "strokeColor")))
        string->setStrokeColor(stroke, 1.0);
    return rasterOfDrawString(string);
}
