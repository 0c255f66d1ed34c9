/*
 * Measures a text, makes a bitmap a little larger than it, and paints the whole label there in the
 * constructor: optional shade, halo, tip, box and then the text. Each layer can cover part of the
 * one before, so the order of the drawing calls shapes the result.
 */
#include "pelindor/maprender/DropLabel.h"

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseFont.h"
#include "qlx/draw/BaseStyle.h"

DropLabel::DropLabel(BaseString* text, double fontSize, BaseColor* textColor, BaseColor* fillColor, bool shadow)
{
    BaseAutoreleasePool pool;
    BaseColor* ink = textColor ? textColor : BaseColor::colorWithRGBA(0, 0, 0, 1);
    BaseColor* fill = fillColor ? fillColor : BaseColor::colorWithRGBA(1, 1, 1, 1);
    auto* string = autorelease(new BaseDrawString(text, BaseFont::helveticaFont(fontSize)));
    const BaseSize size = string->size();
    const double w = size.width, h = size.height;
    // The casts drop fractions: a text of 30.6 by 12.2 gives 50 by 32 pixels. If no context can be
    // made, the constructor ends here with nothing drawn.
    if (!createContext(static_cast<int32_t>(w + 20), static_cast<int32_t>(h + 20)))
        return;
    const BaseRect body {6, 6, w + 8, h + 8};
    CGContextRef context = this->context();
    if (shadow) {
        BaseDrawPath* shade = autorelease(new BaseDrawPath());
        shade->addRoundedRect({body.x + 1, body.y - 1, body.width, body.height}, 20.0);
        shade->stroke(context, BaseStyle::styleWithColor(BaseColor::colorWithRGBA(0.2f, 0.2f, 0.2f, 0.8f), 1.5f, 0));
    }
    BaseDrawPath* tip = autorelease(new BaseDrawPath());
    tip->moveTo(body.x + body.width * 0.5, body.y + body.height + 6);
    tip->lineTo(body.x + 12, body.y + body.height - 1);
    tip->lineTo(body.x + body.width - 12, body.y + body.height - 1);
    tip->closePath();
    BaseDrawPath* box = autorelease(new BaseDrawPath());
    box->addRoundedRect(body, 20.0);

    BaseStyle* fillStyle = BaseStyle::styleWithColor(fill, 1.0f, 0);
    BaseStyle* lineStyle = BaseStyle::styleWithColor(ink, 1.5f, 0);
    BaseStyle* haloStyle = BaseStyle::styleWithColor(fill, 6.0f, 0);
    // Both halos go down before either outline, so the box's halo cannot cover the tip's ink. The
    // box is filled after the tip and hides the tip's base, which reaches 1 point into it.
    tip->stroke(context, haloStyle);
    box->stroke(context, haloStyle);
    tip->fill(context, lineStyle);
    tip->stroke(context, lineStyle);
    box->fill(context, fillStyle);
    box->stroke(context, lineStyle);

    string->setFillColor(ink);
    string->setStrokeColor(ink, 1.0);
    string->drawInImage(this, 10, 10, w, h);
    cgImage();
}
