// Tile pictures read back as pixels, and the background setting, for the map
// sources' tests (header only).
#pragma once

#include "app/map/MapTile.h"
#include "app/map/TileCanvas.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/PixelProbe.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

#include <vector>

// The picture's pixels, premultiplied RGBA from the top left.
class PicturePixels {
public:
    explicit PicturePixels(const Ref<UIImage>& image)
        : width_(image ? int(CGImageGetWidth(image->CGImage())) : 0),
          height_(image ? int(CGImageGetHeight(image->CGImage())) : 0),
          pixels_(image ? TileCanvas::pixelsOf(image->CGImage(), width_, height_) : std::vector<uint8_t>())
    {
    }
    int width() const { return width_; }
    int height() const { return height_; }
    Rgba at(int x, int y) const { return probe().at(x, y); }
    PixelProbe probe() const { return PixelProbe(pixels_.data(), width_, height_, std::size_t(width_) * 4); }

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
};

// Sets "noBackgroundColor" and has the background colour rebuilt from it.
inline void setBackgroundSetting(long long value)
{
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(value),
                                                      NSString::stringWithUTF8String("noBackgroundColor"));
    MapTile::setDefaultBackgroundColor(nullptr);
}
