#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGDataProvider.h"

#include <string>

typedef struct _cairo_font_face cairo_font_face_t;

// A font face without a size: made from the bytes of a font file (TrueType or
// OpenType, read by FreeType). The face keeps a copy of the bytes, so the
// provider may go at once.
class CGFont : public NSObject {
public:
    CGFont(cairo_font_face_t* face, std::string familyName);
    ~CGFont() override;

    cairo_font_face_t* face() const { return face_; }
    const std::string& familyName() const { return familyName_; }

private:
    cairo_font_face_t* face_;
    std::string familyName_;
};

using CGFontRef = CGFont*;

// Null when the bytes are not a font file FreeType reads.
CGFontRef CGFontCreateWithDataProvider(CGDataProviderRef provider);
CGFontRef CGFontRetain(CGFontRef font);
void CGFontRelease(CGFontRef font);
