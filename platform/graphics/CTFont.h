#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGFont.h"
#include "platform/graphics/CGGeometry.h"

#include <string>
#include <string_view>

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;

// A font face at a size in points, found through fontconfig. The platform's
// names map to installed faces: "Helvetica" and the system font to DejaVu
// Sans, "Helvetica-Bold" and the bold system font to DejaVu Sans Bold,
// "Futura-CondensedExtraBold" to DejaVu Sans Condensed Bold (or Bold where
// the condensed face is not installed). Measuring and drawing use the same
// unhinted face, so a measured size is the drawn size at any scale.
class CTFont : public NSObject {
public:
    CTFont(std::string name, CGFloat size, cairo_font_face_t* face);
    ~CTFont() override;

    const std::string& name() const { return name_; }
    CGFloat size() const { return size_; }
    cairo_font_face_t* face() const { return face_; }
    CGFloat ascent() const { return ascent_; }
    CGFloat descent() const { return descent_; }
    // Ascent, descent and the gap between lines.
    CGFloat lineHeight() const { return lineHeight_; }
    // The advance of one line of valid UTF-8.
    CGFloat advance(std::string_view line) const;

private:
    std::string name_;
    CGFloat size_;
    cairo_font_face_t* face_;
    cairo_scaled_font_t* scaled_;
    CGFloat ascent_ = 0, descent_ = 0, lineHeight_ = 0;
};

using CTFontRef = CTFont*;

// Null when no installed face has that name.
CTFontRef CTFontCreateWithName(const std::string& name, CGFloat size);
CTFontRef CTFontCreateSystemFont(CGFloat size, bool bold);
// The graphics font's face at a size; a size of 0 (or less) is the platform's
// default of 12 points. Null for a null font.
CTFontRef CTFontCreateWithGraphicsFont(CGFontRef font, CGFloat size);
// The same face and name at another size; null for a null font or a size
// that is not positive.
CTFontRef CTFontCreateCopyWithSize(CTFontRef font, CGFloat size);
CTFontRef CTFontRetain(CTFontRef font);
void CTFontRelease(CTFontRef font);
CGFloat CTFontGetSize(CTFontRef font);
CGFloat CTFontGetAscent(CTFontRef font);
CGFloat CTFontGetDescent(CTFontRef font);
