#include "platform/ui/UIFlatStyle.h"

#include <algorithm>
#include <numbers>

#include "platform/ui/UIFont.h"
#include "platform/ui/UIGraphics.h"

void UIFlatStyle::addRoundedRect(CGContextRef context, CGRect rect, double radius)
{
    radius = std::min({radius, rect.size.width / 2, rect.size.height / 2});
    CGContextBeginPath(context);
    if (radius <= 0) {
        CGContextAddRect(context, rect);
        return;
    }
    const double left = CGRectGetMinX(rect), right = CGRectGetMaxX(rect);
    const double top = CGRectGetMinY(rect), bottom = CGRectGetMaxY(rect);
    constexpr double quarter = std::numbers::pi / 2;
    CGContextMoveToPoint(context, left + radius, top);
    CGContextAddArc(context, right - radius, top + radius, radius, -quarter, 0, 0);
    CGContextAddArc(context, right - radius, bottom - radius, radius, 0, quarter, 0);
    CGContextAddArc(context, left + radius, bottom - radius, radius, quarter, 2 * quarter, 0);
    CGContextAddArc(context, left + radius, top + radius, radius, 2 * quarter, 3 * quarter, 0);
    CGContextClosePath(context);
}

void UIFlatStyle::fill(CGRect rect, Color color, double radius)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context)
        return;
    CGContextSetRGBFillColor(context, color.r, color.g, color.b, color.a);
    addRoundedRect(context, rect, radius);
    CGContextFillPath(context);
}

void UIFlatStyle::stroke(CGRect rect, Color color, double width, double radius)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context)
        return;
    CGContextSetRGBStrokeColor(context, color.r, color.g, color.b, color.a);
    CGContextSetLineWidth(context, width);
    addRoundedRect(context, CGRectInset(rect, width / 2, width / 2), radius);
    CGContextStrokePath(context);
}

void UIFlatStyle::text(std::string_view text, CGRect rect, UIFont* font, Color color, NSTextAlignment alignment)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context || text.empty())
        return;
    const CGSize size = UIStringDrawing::sizeWithFont(text, font);
    CGContextSetRGBFillColor(context, color.r, color.g, color.b, color.a);
    const CGRect line{{rect.origin.x, rect.origin.y + (rect.size.height - size.height) / 2},
                      {rect.size.width, size.height}};
    UIStringDrawing::drawInRect(text, line, font, NSLineBreakByTruncatingTail, alignment);
}

void UIFlatStyle::bar(CGRect rect, UIBarStyle style, UIBarEdge edge)
{
    fill(rect, style == UIBarStyleDefault ? barFill : blackBarFill);
    const double y = edge == UIBarEdge::top ? CGRectGetMaxY(rect) - 0.5 : rect.origin.y;
    fill({{rect.origin.x, y}, {rect.size.width, 0.5}}, hairline);
}

void UIFlatStyle::chevron(CGRect rect, Color color, bool pointsLeft)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context)
        return;
    const double midX = CGRectGetMidX(rect), midY = CGRectGetMidY(rect), half = 4.5;
    const double tip = pointsLeft ? midX - half / 2 : midX + half / 2, back = pointsLeft ? tip + half : tip - half;
    CGContextSetRGBStrokeColor(context, color.r, color.g, color.b, color.a);
    CGContextSetLineWidth(context, 2);
    CGContextSetLineCap(context, kCGLineCapRound);
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, back, midY - half);
    CGContextAddLineToPoint(context, tip, midY);
    CGContextAddLineToPoint(context, back, midY + half);
    CGContextStrokePath(context);
    CGContextSetLineCap(context, kCGLineCapButt);
}
