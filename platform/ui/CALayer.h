#pragma once

#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGContext.h"
#include "platform/ui/MainThreadCheck.h"
#include "platform/ui/UIColor.h"
#include "platform/graphics/CGGeometry.h"

class CALayer;
class UIImage;

// Draws a layer's content; a view is the delegate of its own layer.
class CALayerDelegate {
public:
    virtual ~CALayerDelegate() = default;
    virtual void drawLayerInContext(CALayer* layer, CGContextRef context) = 0;
};

// One node of the tree that renders the screen: geometry, look and sublayers.
// The frame is derived from position, anchor point and bounds; the affine
// transform turns the layer about its anchor point and is left out of the frame.
class CALayer : public NSObject {
public:
    static Ref<CALayer> layer();
    // Sublayers that outlive their layer are left without a superlayer.
    ~CALayer() override;

    CGRect frame() const;
    void setFrame(CGRect frame);
    CGRect bounds() const noexcept { return bounds_; }
    void setBounds(CGRect bounds) noexcept { assertMainThread(); bounds_ = bounds; }
    CGPoint position() const noexcept { return position_; }
    void setPosition(CGPoint position) noexcept { assertMainThread(); position_ = position; }
    CGPoint anchorPoint() const noexcept { return anchorPoint_; }
    void setAnchorPoint(CGPoint anchorPoint) noexcept { assertMainThread(); anchorPoint_ = anchorPoint; }
    CGAffineTransform affineTransform() const noexcept { return transform_; }
    void setAffineTransform(CGAffineTransform transform) noexcept { assertMainThread(); transform_ = transform; }

    UIColor* backgroundColor() const noexcept { return backgroundColor_.get(); }
    void setBackgroundColor(Ref<UIColor> color) noexcept { assertMainThread(); backgroundColor_ = std::move(color); }
    UIColor* borderColor() const noexcept { return borderColor_.get(); }
    void setBorderColor(Ref<UIColor> color) noexcept { assertMainThread(); borderColor_ = std::move(color); }
    double borderWidth() const noexcept { return borderWidth_; }
    void setBorderWidth(double width) noexcept { assertMainThread(); borderWidth_ = width; }
    double cornerRadius() const noexcept { return cornerRadius_; }
    void setCornerRadius(double radius) noexcept { assertMainThread(); cornerRadius_ = radius; }
    bool masksToBounds() const noexcept { return masksToBounds_; }
    void setMasksToBounds(bool masks) noexcept { assertMainThread(); masksToBounds_ = masks; }
    float opacity() const noexcept { return opacity_; }
    void setOpacity(float opacity) noexcept { assertMainThread(); opacity_ = opacity; }
    bool isHidden() const noexcept { return hidden_; }
    void setHidden(bool hidden) noexcept { assertMainThread(); hidden_ = hidden; }
    // A picture stretched over the bounds, drawn under the delegate's drawing.
    UIImage* contents() const noexcept { return contents_.get(); }
    void setContents(Ref<UIImage> image);

    // Pixels per point of the contents picture the layer draws into.
    double contentsScale() const noexcept { return contentsScale_; }
    void setContentsScale(double scale) noexcept { assertMainThread(); contentsScale_ = scale; }
    // What a change of each key does, by key ("position", "transform" …); a
    // null object for a key makes its changes immediate. Changes are always
    // immediate here, so this is kept for the owners to read back.
    NSDictionary* actions() const noexcept { return actions_.get(); }
    void setActions(Ref<NSDictionary> actions);

    CALayer* superlayer() const noexcept { return superlayer_; }
    const std::vector<Ref<CALayer>>& sublayers() const noexcept { return sublayers_; }
    void addSublayer(Ref<CALayer> layer);
    void insertSublayer(Ref<CALayer> layer, std::size_t index);
    void removeFromSuperlayer();

    CALayerDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(CALayerDelegate* delegate) noexcept { assertMainThread(); delegate_ = delegate; }

    bool needsDisplay() const noexcept { return needsDisplay_; }
    void setNeedsDisplay() noexcept
    {
        assertMainThread();
        markNeedsDisplay(bounds_);
    }
    // Marks only a part of the bounds as out of date; the marks of one round
    // add up to the smallest rectangle holding them all.
    void setNeedsDisplayInRect(CGRect rect) noexcept;
    // What the next drawing renews, in bounds coordinates; null when nothing.
    // A layer that keeps its drawing renews only this much of it.
    CGRect needsDisplayRect() const noexcept { return needsDisplayRect_; }
    // The farthest visible descendant (or the layer itself) containing the
    // point, given in the superlayer's coordinates; null when none does. The
    // affine transform is not applied.
    CALayer* hitTest(CGPoint point);
    // Whether the point, in the layer's bounds coordinates, lies within its bounds.
    bool containsPoint(CGPoint point) const noexcept;
    // The layer's own content, in its bounds' coordinates (y down); the
    // delegate paints it, subclasses paint more. Clears needsDisplay and its rectangle.
    virtual void drawInContext(CGContextRef context);
    // Whether the layer keeps its drawing between frames in a picture of its
    // own: the compositor then renews only the marked rectangle of that
    // picture (all of it at first and when the bounds' size changes) and lays
    // the picture down, instead of drawing the whole layer every frame.
    bool keepsDrawing() const noexcept { return keepsDrawing_; }
    void setKeepsDrawing(bool keeps);
    // The layer's own content into the context: drawInContext straight, or
    // through the kept picture.
    void displayInContext(CGContextRef context);
    // The layer and its sublayers, composited into the context, whose user
    // space is the layer's bounds' coordinates.
    void renderInContext(CGContextRef context);

protected:
    CALayer() = default;

private:
    void markNeedsDisplay(CGRect rect) noexcept;

    CGPoint position_{};
    CGRect bounds_{};
    CGPoint anchorPoint_{0.5, 0.5};
    CGAffineTransform transform_ = CGAffineTransformIdentity;
    Ref<UIColor> backgroundColor_;
    Ref<UIColor> borderColor_ = UIColor::blackColor();
    double borderWidth_ = 0;
    double cornerRadius_ = 0;
    bool masksToBounds_ = false;
    float opacity_ = 1;
    bool hidden_ = false;
    bool needsDisplay_ = false;
    CGRect needsDisplayRect_ = CGRectNull;
    bool keepsDrawing_ = false;
    CGContextRef keptDrawing_ = nullptr;  // owned; made at the first display
    CGSize keptSize_{};
    Ref<UIImage> contents_;
    double contentsScale_ = 1;
    Ref<NSDictionary> actions_;
    CALayer* superlayer_ = nullptr;
    std::vector<Ref<CALayer>> sublayers_;
    CALayerDelegate* delegate_ = nullptr;
};
