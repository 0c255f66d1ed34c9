#include "platform/ui/UIStringDrawing.h"

#include "platform/graphics/TextDrawing.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGraphics.h"

CGSize UIStringDrawing::sizeWithFont(std::string_view text, UIFont* font)
{
    CTFontRef face = font ? font->ctFont() : nullptr;
    return face ? textLineSize(text, face) : CGSize{0, 0};
}

CGSize UIStringDrawing::drawInRect(std::string_view text, CGRect rect, UIFont* font, NSLineBreakMode lineBreakMode,
                                   NSTextAlignment alignment)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    CTFontRef face = font ? font->ctFont() : nullptr;
    if (!context || !face)
        return {0, 0};
    return drawTextInRect(context, text, face, rect, static_cast<TextLineBreakMode>(lineBreakMode),
                          static_cast<TextAlignment>(alignment));
}

CGSize UIStringDrawing::drawAtPoint(std::string_view text, CGPoint point, UIFont* font)
{
    CGSize size = sizeWithFont(text, font);
    return drawInRect(text, {point, size}, font, NSLineBreakByClipping, NSTextAlignmentLeft);
}
