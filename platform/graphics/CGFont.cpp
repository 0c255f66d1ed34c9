#include "platform/graphics/CGFont.h"

#include "platform/graphics/CGObject.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <utility>
#include <vector>

namespace {

// FreeType's library object is not thread-safe for opening and closing faces.
std::mutex freeTypeLock;
FT_Library freeType()
{
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// What a face made from bytes owns: the FreeType face and its own copy of the
// bytes FreeType reads from; both go with the Cairo face, which Cairo's font
// caches may keep well after the last font made from it is released.
struct MemoryFace {
    std::vector<FT_Byte> bytes;
    FT_Face face = nullptr;
};

const cairo_user_data_key_t memoryFaceKey{};

void destroyMemoryFace(void* data)
{
    auto* owned = static_cast<MemoryFace*>(data);
    {
        const std::lock_guard lock(freeTypeLock);
        FT_Done_Face(owned->face);
    }
    delete owned;
}

} // namespace

CGFont::CGFont(cairo_font_face_t* face, std::string familyName)
    : face_(cairo_font_face_reference(face)), familyName_(std::move(familyName))
{
}

CGFont::~CGFont() { cairo_font_face_destroy(face_); }

CGFontRef CGFontCreateWithDataProvider(CGDataProviderRef provider)
{
    if (!provider || !provider->data() || provider->size() == 0)
        return nullptr;
    const auto* data = static_cast<const FT_Byte*>(provider->data());
    auto* owned = new MemoryFace{std::vector<FT_Byte>(data, data + provider->size())};
    {
        const std::lock_guard lock(freeTypeLock);
        if (!freeType() || FT_New_Memory_Face(freeType(), owned->bytes.data(), static_cast<FT_Long>(owned->bytes.size()),
                                              0, &owned->face) != 0) {
            delete owned;
            return nullptr;
        }
    }
    const std::string family = owned->face->family_name ? owned->face->family_name : "";
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(owned->face, 0);
    if (cairo_font_face_set_user_data(cairoFace, &memoryFaceKey, owned, destroyMemoryFace) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace);
        destroyMemoryFace(owned);
        return nullptr;
    }
    CGFontRef font = cgCreated(new CGFont(cairoFace, family));
    cairo_font_face_destroy(cairoFace);
    return font;
}

CGFontRef CGFontRetain(CGFontRef font) { return cgRetain(font); }
void CGFontRelease(CGFontRef font) { cgRelease(font); }
