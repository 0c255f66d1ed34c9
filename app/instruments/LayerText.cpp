#include "app/instruments/LayerText.h"

#include <cmath>

#include "platform/graphics/TextDrawing.h"

namespace {

CTFontRef fontNamed(const char* name, double size)
{
    if (CTFontRef font = CTFontCreateWithName(name, size))
        return font;
    return CTFontCreateSystemFont(size, false);
}

}  // namespace

void LayerText::showText(CGContextRef c, std::string_view text, const char* fontName, double size, double x, double y)
{
    if (text.empty())
        return;
    CTFontRef font = fontNamed(fontName, size);
    if (!font)
        return;
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, x, y);
    CGContextScaleCTM(c, 1, -1);  // the text lays out downwards, upright in y-down space
    const double ascent = CTFontGetAscent(font);
    drawTextInRect(c, text, font, CGRectMake(0, -ascent, 4096, font->lineHeight()), kTextLineBreakClip,
                   kTextAlignmentLeft);
    CGContextRestoreGState(c);
    CTFontRelease(font);
}

double LayerText::widthForString(std::string_view text, const char* fontName, double size)
{
    CTFontRef font = fontNamed(fontName, size);
    if (!font)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        sum = std::trunc(sum + font->advance(text.substr(i, length)));
        i += length;
    }
    CTFontRelease(font);
    return sum;
}

std::string LayerText::upperCase(std::string_view text)
{
    std::string upper(text);
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return upper;
}

void LayerText::drawLabel(CGContextRef c, const std::string& label, const char* fontName, double size, CGSize box,
                          double drop)
{
    if (label.empty())
        return;
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextSetTextDrawingMode(c, kCGTextFill);
    const double width = widthForString(label, fontName, size);
    showText(c, label, fontName, size, box.width / 2 - 0.65 * width, box.height / 2 - drop);
}
