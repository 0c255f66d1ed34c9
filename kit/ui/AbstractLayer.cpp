/*
 * Builds fixed-size layers, either from a given height and width or from a picture's size, and
 * guards changes to rotation and position. Both factories allocate a bare layer and pass it
 * through setupWithHeight, which gives it its geometry, contents and scale. The static setters
 * work on whichever CALayer they are handed, and report and return false before touching it when
 * the input is not finite.
 */
#include "kit/ui/AbstractLayer.h"

#include <cmath>

#include "kit/ui/PLDLayer.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/ui/UIScreen.h"

namespace {

constexpr std::string_view kArea = "app.instruments";

}  // namespace

Ref<AbstractLayer> AbstractLayer::layerWithHeight(double height, double width)
{
    Ref<AbstractLayer> layer(new AbstractLayer);
    layer->setupWithHeight(height, width, nullptr);
    return layer;
}

Ref<AbstractLayer> AbstractLayer::layerFromImage(UIImage* image)
{
    Ref<AbstractLayer> layer(new AbstractLayer);
    // A null image gives a 0 by 0 layer without contents.
    CGSize size = image ? image->size() : CGSize{};
    layer->setupWithHeight(size.height, size.width, image);
    return layer;
}

NSDictionary* AbstractLayer::nullActions() { return PLDLayer::nullActions(); }

void AbstractLayer::setupWithHeight(double height, double width, UIImage* image)
{
    setActions(Ref<NSDictionary>(nullActions()));
    setFrame(CGRectMake(0, 0, width, height));
    setBounds(CGRectMake(0, 0, width, height));
    setContents(Ref<UIImage>(image));
    // Runs after setFrame, which also sets the position; this puts the anchor point at the
    // parent's origin.
    setPosition(CGPoint{});
    setMasksToBounds(true);
    setContentsScale(UIScreen::mainScreen()->scale());
}

bool AbstractLayer::setLayerRotation(CALayer* layer, double radians)
{
    if (!std::isfinite(radians)) {
        Diagnostics::report(Diagnostics::Level::debug, kArea, "a rotation that is not a number was refused");
        return false;
    }
    // A whole turn is no turn: 2π would leave a sine of 1e-16 in the matrix,
    // and the compositor resamples every pixel of a picture that is turned at all.
    layer->setAffineTransform(CGAffineTransformMakeRotation(std::remainder(radians, 2 * M_PI)));
    return true;
}

double AbstractLayer::layerRotation(const CALayer* layer)
{
    CGAffineTransform t = layer->affineTransform();
    // The matrix holds the cosine in a and the sine in b, so a turn set as 3π/2 reads back as
    // −π/2.
    return std::atan2(t.b, t.a);
}

bool AbstractLayer::setLayerPosition(CALayer* layer, CGPoint position)
{
    // Both coordinates are checked before the move, so one bad value never leaves a half-applied
    // position.
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        Diagnostics::report(Diagnostics::Level::debug, kArea, "a position that is not a number was refused");
        return false;
    }
    layer->setPosition(position);
    return true;
}
