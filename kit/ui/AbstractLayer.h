#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIImage.h"

// Root of the instrument layer kit: a fixed-size layer that never animates
// (every key has the null action), masks to its bounds and draws at the
// screen's scale. The guarded setters are how the kit's owners turn and move
// layers: a value that is not a finite number is refused, so a NaN from the
// poles or a weak field never reaches the layer tree.
class AbstractLayer : public CALayer {
public:
    static Ref<AbstractLayer> layerWithHeight(double height, double width);
    // Sized to the picture's points and showing it.
    static Ref<AbstractLayer> layerFromImage(UIImage* image);
    // The shared null actions of the instruments' layers.
    static NSDictionary* nullActions();

    // Null actions; frame and bounds 0, 0, width, height; the picture's
    // bitmap as contents (none for nil); at 0, 0; masks to bounds.
    void setupWithHeight(double height, double width, UIImage* image);

    // The layer's "transform.rotation.z"; false (and the last value kept)
    // when the angle is not finite.
    static bool setLayerRotation(CALayer* layer, double radians);
    // The rotation the layer's transform holds, in (−π, π].
    static double layerRotation(const CALayer* layer);
    // false (and the last position kept) when either coordinate is not finite.
    static bool setLayerPosition(CALayer* layer, CGPoint position);

protected:
    AbstractLayer() = default;
};
