#include "app/map/GeoGridLabelCocoa.h"

#include <cmath>

#include "kit/ui/PLDLayer.h"
#include "pelindor/maprender/ToponymImage.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"

GeoGridLabelCocoa::GeoGridLabelCocoa(ToponymImage* raster) : GeoGridLabel(raster), layer_(CALayer::layer())
{
    const double width = raster ? raster->width() : 0, height = raster ? raster->height() : 0;
    layer_->setFrame(CGRectMake(0, 0, width, height));
    layer_->setPosition(CGPointMake(0, 0));
    layer_->setAnchorPoint(CGPointMake(0.5, 0.5));
    layer_->setContentsScale(UIScreen::mainScreen()->scale());
    layer_->setActions(PLDLayer::nullActions());
    if (raster)
        layer_->setContents(UIImage::imageWithCGImage(raster->cgImage()));
    setRotation(0);
}

GeoGridLabelCocoa::~GeoGridLabelCocoa() { removeLayer(); }

const char* GeoGridLabelCocoa::className() const { return "GeoGridLabelCocoa"; }

void GeoGridLabelCocoa::removeLayer()
{
    if (!layer_)
        return;
    layer_->removeFromSuperlayer();
    layer_ = nullptr;
}

void GeoGridLabelCocoa::detach()
{
    GeoGridLabel::detach();
    removeLayer();
}

void GeoGridLabelCocoa::setPixelPosition(double x, double y)
{
    GeoGridLabel::setPixelPosition(x, y);
    if (layer_)
        layer_->setPosition(CGPointMake(static_cast<float>(x), static_cast<float>(y)));
}

void GeoGridLabelCocoa::setRotation(float angle)
{
    if (!layer_)
        return;
    // Half a turn about the card's vertical axis (a mirror across it in the
    // plane), then the map's angle about the view axis.
    const CGAffineTransform mirror = CGAffineTransformMakeScale(-1, 1);
    const CGAffineTransform turn = CGAffineTransformMakeRotation(static_cast<float>(angle * 0.017453292519943295));
    layer_->setAffineTransform(CGAffineTransformConcat(mirror, turn));
}
