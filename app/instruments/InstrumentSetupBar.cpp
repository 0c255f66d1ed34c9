#include "app/instruments/InstrumentSetupBar.h"

#include "app/instruments/AbstractInstrumentView.h"
#include "platform/ui/UIFont.h"

InstrumentSetupBar::InstrumentSetupBar(const std::string& layout, AbstractInstrumentView* owner)
    : UIView(CGRectMake(0, 0, 320, 54)), layout_(layout)
{
    setBackgroundColor(UIColor::blackColor());
    const bool waypoint = layout.starts_with("VORSetupView") || layout == "InstrumentSetupView";
    if (waypoint) {
        selectButton_ = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        selectButton_->setTitle(NSString::stringWithUTF8String("WPT"), UIControlStateNormal);
        selectButton_->addTarget(this, [owner](UIControl*) { owner->selectPOI(); }, UIControlEventTouchUpInside);
        addSubview(selectButton_);
        poiName_ = makeLabel(17, true, NSTextAlignmentLeft);
        poiFullName_ = makeLabel(11, false, NSTextAlignmentLeft);
        poiDistance_ = makeLabel(20, true, NSTextAlignmentRight);
    } else if (layout == "CompassSetupView") {
        speedLabel_ = makeLabel(17, true, NSTextAlignmentLeft);
        trackModeLabel_ = makeLabel(11, false, NSTextAlignmentRight);
        trackLabel_ = makeLabel(22, true, NSTextAlignmentLeft);
        accuracyLabel_ = makeLabel(11, false, NSTextAlignmentRight);
    } else {
        if (layout == "SpeedMeterSetupView")
            speedLabel_ = makeLabel(13, false, NSTextAlignmentLeft);
        poiDistance_ = makeLabel(24, true, NSTextAlignmentCenter);
    }
    gpsAccuracySymbol_ = makeRef<UIImageView>(CGRectMake(0, 0, 24, 24));
    addSubview(gpsAccuracySymbol_);
}

Ref<UILabel> InstrumentSetupBar::makeLabel(double size, bool bold, NSTextAlignment alignment)
{
    auto label = makeRef<UILabel>();
    label->setFont(bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size));
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(alignment);
    addSubview(label);
    return label;
}

void InstrumentSetupBar::setText(UILabel* label, const std::string& text)
{
    if (label)
        label->setText(NSString::stringWithUTF8String(text.c_str()));
}

std::string InstrumentSetupBar::text(const UILabel* label)
{
    return label && label->text() ? label->text()->text() : std::string();
}

void InstrumentSetupBar::layoutSubviews()
{
    const double W = bounds().size.width, H = bounds().size.height, half = H / 2;
    gpsAccuracySymbol_->setFrame(CGRectMake(W - 28, (H - 24) / 2, 24, 24));
    const double right = W - 32;
    if (selectButton_) {
        selectButton_->setFrame(CGRectMake(4, (H - 28) / 2, 52, 28));
        poiName_->setFrame(CGRectMake(62, 0, 110, H > 40 ? half : H));
        poiFullName_->setFrame(CGRectMake(62, half, 150, H > 40 ? half : 0));
        poiDistance_->setFrame(CGRectMake(170, 0, right - 170, H));
    } else if (trackLabel_) {
        speedLabel_->setFrame(CGRectMake(8, 0, 100, H));
        trackModeLabel_->setFrame(CGRectMake(108, 0, 40, H));
        trackLabel_->setFrame(CGRectMake(152, 0, 70, H));
        accuracyLabel_->setFrame(CGRectMake(222, 0, right - 222, H));
    } else {
        if (speedLabel_)
            speedLabel_->setFrame(CGRectMake(8, 0, 50, H));
        poiDistance_->setFrame(CGRectMake(60, 0, right - 60, H));
    }
}
