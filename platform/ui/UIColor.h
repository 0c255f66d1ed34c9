#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

class CGContext;
class CGPattern;
class UIImage;

// A colour in device RGB, components 0–1, or a picture repeated (a pattern
// colour). A pattern colour answers the components the platform gives it:
// its colour space has none but the alpha, so red, green and blue read 0 and
// the alpha 1 unless changed by colorWithAlphaComponent.
class UIColor : public NSObject {
public:
    static Ref<UIColor> colorWithRed(double red, double green, double blue, double alpha);
    static Ref<UIColor> colorWithWhite(double white, double alpha);
    // Paints the picture at its size in points, repeated; nil for a picture
    // without pixels.
    static Ref<UIColor> colorWithPatternImage(Ref<UIImage> image);
    static Ref<UIColor> blackColor();
    static Ref<UIColor> whiteColor();
    static Ref<UIColor> grayColor();
    static Ref<UIColor> lightGrayColor();
    static Ref<UIColor> redColor();
    static Ref<UIColor> blueColor();
    static Ref<UIColor> yellowColor();
    static Ref<UIColor> clearColor();
    ~UIColor() override;

    double red() const noexcept { return red_; }
    double green() const noexcept { return green_; }
    double blue() const noexcept { return blue_; }
    double alpha() const noexcept { return alpha_; }
    // The repeated picture; nil for a plain colour.
    UIImage* patternImage() const noexcept { return pattern_.get(); }

    // A pattern colour stays one, its picture faded by the alpha.
    Ref<UIColor> colorWithAlphaComponent(double alpha) const;

    // The fill, the stroke or both paints of the current graphics context.
    void setFill() const;
    void setStroke() const;
    void set() const;
    // The same for a context that is not the current one. A pattern starts at
    // the origin of the user space in force now (each view's and layer's own,
    // as each has its own backing on the platform) and stands upright in the
    // y-down space UIKit draws in.
    void setFillInContext(CGContext* context) const;
    void setStrokeInContext(CGContext* context) const;

    // Pattern colours are equal when their pictures are the same object and
    // their alphas match.
    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    UIColor(double red, double green, double blue, double alpha, Ref<UIImage> pattern = nullptr);

    void paint(CGContext* context, bool fill) const;
    // A new pattern of the picture anchored at the context's user space; the
    // caller releases it.
    CGPattern* makePattern(CGContext* context) const;
    static void drawPatternCell(void* info, CGContext* cell);
    static void releasePatternInfo(void* info);

    const double red_, green_, blue_, alpha_;
    const Ref<UIImage> pattern_;
};
