/*
 * Builds and arranges the flight data bar for a phone or a tablet. barForLayout() picks the size
 * from the layout name, the constructor creates the labels and images without placing them, and
 * layoutSubviews() gives them their frames from the current bounds. The stored layout name also
 * decides font sizes, column width and the height of the notice band, so the three steps must
 * agree on it.
 */
#include "app/map/GPSDataBar.h"

#include <algorithm>

#include "platform/ui/UIFont.h"

// Returns null for a name that is neither layout, so callers have to check the result.
Ref<GPSDataBar> GPSDataBar::barForLayout(const std::string& layout)
{
    if (layout == kPhoneLayout)
        return Ref<GPSDataBar>(new GPSDataBar(layout, CGRectMake(0, 0, 320, 48)));
    if (layout == kTabletLayout)
        return Ref<GPSDataBar>(new GPSDataBar(layout, CGRectMake(0, 0, 768, 55)));
    return nullptr;
}

GPSDataBar::GPSDataBar(const std::string& layout, CGRect frame) : UIView(frame), layout_(layout)
{
    setBackgroundColor(UIColor::colorWithRed(0.35, 0, 0, 0.75));
    const bool tablet = layout == kTabletLayout;
    eetView_ = makeRef<UIView>(CGRectZero);
    eetView_->setBackgroundColor(UIColor::clearColor());
    // Labels created with this parent belong to the target leg; their frames are relative to
    // eetView_, so they move with it.
    UIView* panel = eetView_.get();
    speedLabel_ = makeLabel(11, false, this);
    speed_ = makeLabel(tablet ? 22 : 17, true, this);
    trackModeLabel_ = makeLabel(11, false, this);
    course_ = makeLabel(tablet ? 22 : 17, true, this);
    accuracy_ = makeLabel(11, false, this);
    altField_ = makeLabel(tablet ? 20 : 13, true, this);
    altGNDField_ = makeLabel(tablet ? 14 : 11, false, this);
    distanceLabel_ = makeLabel(tablet ? 20 : 13, true, panel);
    bearingLabel_ = makeLabel(tablet ? 20 : 13, true, panel);
    eetLabel_ = makeLabel(tablet ? 14 : 11, false, panel);
    etaLabel_ = makeLabel(tablet ? 14 : 11, false, panel);
    toWpField_ = makeLabel(tablet ? 14 : 11, false, panel);
    // Amber, above the bar, where the eye that reads the bar cannot miss it.
    sourceField_ = makeLabel(tablet ? 14 : 11, true, this);
    sourceField_->setTextColor(UIColor::blackColor());
    sourceField_->setBackgroundColor(UIColor::colorWithRed(1, 0.65, 0, 0.9));
    sourceField_->setTextAlignment(NSTextAlignmentCenter);
    sourceField_->setHidden(true);
    accuracySymbol_ = makeRef<UIImageView>(CGRectMake(0, 0, 24, 24));
    legTypeImage_ = makeRef<UIImageView>(CGRectMake(0, 0, 24, 24));
    addSubview(accuracySymbol_);
    eetView_->addSubview(legTypeImage_);
}

// An empty name hides the band again; any other name shows it with that text.
void GPSDataBar::setSimulatedSource(const std::string& name)
{
    sourceField_->setText(NSString::stringWithUTF8String(name.c_str()));
    sourceField_->setHidden(name.empty());
}

// Adds the label to its parent and returns a reference for the member. It has no frame yet;
// layoutSubviews() sets that.
Ref<UILabel> GPSDataBar::makeLabel(double size, bool bold, UIView* parent)
{
    auto label = makeRef<UILabel>();
    label->setFont(bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size));
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    parent->addSubview(label);
    return label;
}

void GPSDataBar::layoutSubviews()
{
    const double W = bounds().size.width, H = bounds().size.height, half = H / 2;
    // Speed, course and accuracy on the left; the altitudes in the middle;
    // the target leg on the right.
    const double column = layout_ == kTabletLayout ? 120 : 64;
    // Captions take 0.6 of the upper half and values the rest: at height 55 that is 16.5 and 38.5.
    speedLabel_->setFrame(CGRectMake(4, 0, column - 8, half * 0.6));
    speed_->setFrame(CGRectMake(4, half * 0.6, column - 8, H - half * 0.6));
    trackModeLabel_->setFrame(CGRectMake(column, 0, column - 8, half * 0.6));
    course_->setFrame(CGRectMake(column, half * 0.6, column - 8, H - half * 0.6));
    accuracySymbol_->setFrame(CGRectMake(2 * column, 2, 24, 24));
    accuracy_->setFrame(CGRectMake(2 * column, half + 4, column - 4, half - 4));
    altField_->setFrame(CGRectMake(3 * column, 0, column, half));
    altGNDField_->setFrame(CGRectMake(3 * column, half, column, half));
    // Four columns come before the leg: on a tablet 768 - 480 leaves 288, three parts of 96. The
    // maximum keeps the width from turning negative in a bar narrower than its columns.
    const double leg = 4 * column, legWidth = std::max(0.0, W - leg);
    const double part = legWidth / 3;
    eetView_->setFrame(CGRectMake(leg, 0, legWidth, H));
    legTypeImage_->setFrame(CGRectMake(0, 2, 24, 24));
    // Starts right of the 24 wide leg image with a gap of 2, and ends where the third part begins.
    toWpField_->setFrame(CGRectMake(26, 0, part * 2 - 26, half));
    distanceLabel_->setFrame(CGRectMake(0, half, part, half));
    bearingLabel_->setFrame(CGRectMake(part, half, part, half));
    eetLabel_->setFrame(CGRectMake(2 * part, 0, part, half));
    etaLabel_->setFrame(CGRectMake(2 * part, half, part, half));
    const double band = layout_ == kTabletLayout ? 20 : 16;
    // The negative y puts the band outside the bar's own bounds, so it is visible only while the
    // bar does not clip its subviews.
    sourceField_->setFrame(CGRectMake(0, -band, W, band));
}
