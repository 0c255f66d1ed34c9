/*
 * Draws a text badge into an image of its own: a rounded, filled box with a white outline and
 * white text, over an optional offset shadow. The text is measured first, because its size decides
 * the size of the context. Painting then runs from back to front, and is skipped when the context
 * can't be created.
 */
#include "kit/ui/BadgeImage.h"

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseFont.h"
#include "qlx/draw/BaseGeometry.h"
#include "qlx/draw/BaseStyle.h"

BadgeImage::BadgeImage(BaseString* text, double fontSize, BaseColor* fillColor, bool shadow)
{
    BaseAutoreleasePool pool;
    BaseColor* white = BaseColor::colorWithRGBA(1, 1, 1, 1);
    BaseColor* shadowColor = BaseColor::colorWithRGBA(0.2f, 0.2f, 0.2f, 0.8f);
    // A null fill colour falls back to opaque red.
    BaseColor* fill = fillColor ? fillColor : BaseColor::colorWithRGBA(1, 0, 0, 1);
    auto* string = new BaseDrawString(text, BaseFont::helveticaFont(fontSize));
    const BaseSize textSize = string->size();
    // Leaves 10 on each side and 4 above and below: text of 30 by 12 gives a badge of 50 by 20.
    const BaseRect badge{0, 0, textSize.width + 20, textSize.height + 8};
    const BaseRect textRect = rectInset(badge, 10, 4);

    if (createContext(static_cast<int32_t>(badge.width), static_cast<int32_t>(badge.height))) {
        CGContextRef c = context();
        const BaseRect outline = rectInset(badge, 2, 2);
        // Stroked before the fill, which then covers the part of the shadow lying inside the box.
        if (shadow) {
            auto* path = new BaseDrawPath();
            path->addRoundedRect({outline.x + 1, outline.y - 1, outline.width, outline.height}, 12);
            path->stroke(c, BaseStyle::styleWithColor(shadowColor, 1.5f, 0));
            BaseObject::release(path);
        }
        auto* path = new BaseDrawPath();
        path->addRoundedRect(outline, 12);
        path->fill(c, BaseStyle::styleWithColor(fill, 1, 0));
        path->stroke(c, BaseStyle::styleWithColor(white, 1.5f, 0));
        BaseObject::release(path);

        string->setFillColor(white);
        string->setStrokeColor(white, 1);
        string->drawInImage(this, textRect.x, textRect.y, textRect.width, textRect.height);
        cgImage();
    }
    // Created before the context, so it is released whether or not drawing took place.
    BaseObject::release(string);
}
