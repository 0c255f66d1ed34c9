#include "app/terrain/LandingAreaTopo.h"

#include "app/aerodata/WaypointVocabulary.h"
#include "platform/foundation/NSLog.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIStringDrawing.h"

namespace {

constexpr unsigned kHeight = 32;
constexpr const char* kFont = "Futura-CondensedExtraBold";

std::size_t characterCount(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char byte : text)
        count += (byte & 0xC0) != 0x80;
    return count;
}

void setLabelPens(CGContextRef context, double lineWidth)
{
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextSetRGBStrokeColor(context, 0, 0, 0, 1);
    CGContextSetTextDrawingMode(context, kCGTextFillStroke);
    CGContextSetLineWidth(context, lineWidth);
}

}  // namespace

unsigned LandingAreaTopo::requestedWidth(std::size_t characters)
{
    const std::size_t width = 16 * characters;
    return width < 177 ? static_cast<unsigned>(width) + 32 : 224;
}

Ref<LandingAreaTopo> LandingAreaTopo::topoWithWaypoint(const NSDictionary* waypoint)
{
    Ref<LandingAreaTopo> topo(new LandingAreaTopo());
    topo->waypoint_ = const_cast<NSDictionary*>(waypoint);
    topo->allocateFor(requestedWidth(characterCount(topo->identifier())), kHeight);
    topo->setWaypoint(waypoint);
    return topo;
}

std::string LandingAreaTopo::identifier() const
{
    if (!waypoint_)
        return {};
    Ref<NSString> key = NSString::stringWithUTF8String("waypoint_id");
    Ref<NSObject> value = waypoint_->objectForKey(key.get());
    auto* text = dynamic_cast<NSString*>(value.get());
    return text ? text->text() : std::string();
}

void LandingAreaTopo::setWaypoint(const NSDictionary* waypoint)
{
    waypoint_ = const_cast<NSDictionary*>(waypoint);
    image_ = WaypointVocabulary::symbolForWaypoint(waypoint);
}

void LandingAreaTopo::setInformationString(const NSString* information)
{
    if (information && infoString_ && information->text() == infoString_->text())
        return;
    infoString_ = const_cast<NSString*>(information);
    render();
}

void LandingAreaTopo::render()
{
    CGContextRef c = context();
    if (!c)
        return;
    UIGraphicsPushContext(c);
    const double side = uHeight();
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, 0, height());
    CGContextScaleCTM(c, 1, -1);
    CGContextClearRect(c, CGRectMake(0, 0, width(), height()));
    if (image_)
        image_->drawInRect(CGRectMake(0, 0, side, side));
    setLabelPens(c, 1.25);
    CGContextRestoreGState(c);

    CGContextSaveGState(c);
    setLabelPens(c, 1.25);
    Ref<UIFont> large = UIFont::fontWithName(kFont, 20);
    const std::string id = identifier();
    UIStringDrawing::drawInRect(id, CGRectMake(40, 0, width(), UIStringDrawing::sizeWithFont(id, large.get()).height),
                                large.get(),
                                NSLineBreakByTruncatingMiddle, NSTextAlignmentLeft);
    if (infoString_ && !infoString_->text().empty()) {
        CGContextSetLineWidth(c, 0.75);
        Ref<UIFont> small = UIFont::fontWithName(kFont, 13);
        UIStringDrawing::drawAtPoint(infoString_->text(), CGPointMake(40, 18), small.get());
    }
    CGContextRestoreGState(c);
    UIGraphicsPopContext();
    updateUsableArea();
}

void LandingAreaTopo::updateUsableArea()
{
    const uint8_t* pixels = bitmapData();
    unsigned usable = 0;
    for (unsigned row = 0; pixels && row < height(); ++row) {
        const uint8_t* line = pixels + static_cast<std::size_t>(row) * bitmapBytesPerRow();
        for (unsigned column = width(); column-- > usable;) {
            const uint8_t* pixel = line + column * 4;
            if (pixel[0] | pixel[1] | pixel[2] | pixel[3]) {
                usable = column;
                break;
            }
        }
    }
    setUWidth(usable);
    NSLog("Topo %s, usable width %i", identifier().c_str(), static_cast<int>(usable));
}
