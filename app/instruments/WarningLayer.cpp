#include "app/instruments/WarningLayer.h"

#include "app/instruments/GaugeStyle.h"

Ref<WarningLayer> WarningLayer::layerWithSize(double size, const std::string& warningUnit)
{
    Ref<WarningLayer> layer(new WarningLayer);
    layer->setupWithHeight(size, size, nullptr);
    layer->unit_ = warningUnit;
    layer->setWarnMode(0);
    return layer;
}

std::string WarningLayer::imageFromWarnMode(int mode)
{
    switch (mode) {
    case 2:
        return "warn_light_red.png";
    case 1:
        return "warn_light_orange.png";
    default:
        return "warn_light_gray.png";
    }
}

void WarningLayer::setWarnMode(int mode)
{
    if (mode == mode_)
        return;
    if (warnLayer_) {
        warnLayer_->setContents(UIImage::imageNamed(imageFromWarnMode(mode)));
    } else {
        warnLayer_ = boundsLayerWithImage(imageFromWarnMode(mode));
        addSublayer(warnLayer_);
        setNeedsDisplay();
    }
    if (!label_) {
        const CGSize size = bounds().size;
        label_ = GaugeStyle::gaugeTextLayer(unit_, size.width, 20, 16, GaugeStyle::valueColor(), kCAAlignmentCenter);
        label_->setFrame(CGRectMake(0, size.height / 2 - 7, size.width, 20));
        addSublayer(label_);
    }
    mode_ = mode;
}

void WarningLayer::addLogoNamed(const std::string& imageName)
{
    const CGRect b = bounds();
    Ref<CALayer> logo = boundsLayerWithImage(imageName);
    logo->setFrame(CGRectInset(b, 8, 8));
    logo->setPosition(CGPointMake(b.size.width / 2, b.size.height / 2));
    logoLayer_ = logo;
    addSublayer(logo);
}
