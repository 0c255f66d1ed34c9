/*
 * Draws a text box with a pointed side into a temporary image, then transfers that image into the
 * label itself. The outline, fill and text share one set of measurements taken from the string's
 * size, so a change to a margin has to be carried through all of them.
 */
#include "pelindor/maprender/VectorLabel.h"

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseFont.h"
#include "qlx/draw/BaseStyle.h"

VectorLabel::VectorLabel(BaseString* text, int direction, double fontSize, BaseColor* fillColor)
{
    BaseAutoreleasePool pool;
    auto* string = autorelease(new BaseDrawString(text, BaseFont::helveticaFont(fontSize)));
    const BaseSize size = string->size();
    // Direction 0 puts the box at 10 to w + 10 and its tip at w + 19, one point inside the
    // picture. Direction 1 puts the tip at 10 and the body at 19 to w + 19.
    const double x = 10, y = 4, w = size.width, h = size.height;
    const auto pictureWidth = static_cast<int32_t>(w + 20);
    const auto pictureHeight = static_cast<int32_t>(h + 8);
    auto* drawing = autorelease(new BaseImage());
    if (!drawing->createContext(pictureWidth, pictureHeight))
        return;
    BaseDrawPath* outline = autorelease(new BaseDrawPath());
    if (direction == 1) {
        outline->moveTo(x + w + 9, y);
        outline->lineTo(x + w + 9, y + h);
        outline->lineTo(x + 9, y + h);
        outline->lineTo(x, y + h * 0.5);
        outline->lineTo(x + 9, y);
    } else {
        outline->moveTo(x, y);
        outline->lineTo(x, y + h);
        outline->lineTo(x + w, y + h);
        outline->lineTo(x + w + 9, y + h * 0.5);
        outline->lineTo(x + w, y);
    }
    outline->closePath();
    outline->fill(drawing->context(), BaseStyle::styleWithColor(fillColor ? fillColor : BaseColor::whiteColor(), 1.0f, 0));
    outline->stroke(drawing->context(), BaseStyle::styleWithColor(BaseColor::colorWithRGBA(0, 0, 0, 1), 1.0f, 0));
    string->setFillColor(BaseColor::colorWithRGBA(0, 0, 0, 1));
    string->setStrokeColor(BaseColor::colorWithRGBA(0, 0, 0, 0), 1);
    // The text starts past the 9 point tip for direction 1, and 1 point in from the left edge
    // otherwise.
    string->drawInImage(drawing, direction == 1 ? x + 9 : x + 1, 4, w, h);

    // The same size as the temporary image: a half turn keeps width and height, so the turned
    // picture fits exactly.
    if (!createContext(pictureWidth, pictureHeight))
        return;
    if (direction == 1)
        drawRotated(180, drawing);
    else
        drawing->drawIntoImage(this, kCGBlendModeNormal, 0);
    cgImage();
}
