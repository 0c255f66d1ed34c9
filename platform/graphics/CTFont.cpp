#include "platform/graphics/CTFont.h"

#include "platform/graphics/CGObject.h"
#include "platform/graphics/FontMatching.h"
#include "platform/graphics/GlyphRun.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <map>
#include <mutex>
#include <strings.h>
#include <utility>

namespace {

struct FaceRequest {
    std::string family;
    int weight;
    int width;
    int slant = FC_SLANT_ROMAN;
    auto operator<=>(const FaceRequest&) const = default;
};

struct NamedFace {
    const char* name;
    FaceRequest request;
};

const NamedFace platformNames[] = {
    {"Helvetica", {"DejaVu Sans", FC_WEIGHT_REGULAR, FC_WIDTH_NORMAL}},
    {"Helvetica-Bold", {"DejaVu Sans", FC_WEIGHT_BOLD, FC_WIDTH_NORMAL}},
    {"Helvetica-Oblique", {"DejaVu Sans", FC_WEIGHT_REGULAR, FC_WIDTH_NORMAL, FC_SLANT_OBLIQUE}},
    {"Futura-CondensedExtraBold", {"DejaVu Sans", FC_WEIGHT_BOLD, FC_WIDTH_CONDENSED}},
};

const FaceRequest systemFace{"DejaVu Sans", FC_WEIGHT_REGULAR, FC_WIDTH_NORMAL};
const FaceRequest boldSystemFace{"DejaVu Sans", FC_WEIGHT_BOLD, FC_WIDTH_NORMAL};

// Faces are made once per request and kept for the process: fontconfig's
// matching is slow and Cairo shares a face between sizes.
std::mutex facesLock;
std::map<FaceRequest, cairo_font_face_t*>& faces()
{
    static auto* cache = new std::map<FaceRequest, cairo_font_face_t*>;
    return *cache;
}

cairo_font_face_t* findFace(const FaceRequest& request)
{
    const std::lock_guard lock(facesLock);
    auto& cache = faces();
    if (const auto found = cache.find(request); found != cache.end())
        return found->second;
    cairo_font_face_t* face = nullptr;
    if (FcPattern* match = matchInstalledFace(request.family, request.weight, request.width, request.slant)) {
        face = cairo_ft_font_face_create_for_pattern(match);
        if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(face);
            face = nullptr;
        }
        FcPatternDestroy(match);
    }
    if (face)
        cache.emplace(request, face);
    return face;
}

FaceRequest requestFor(const std::string& name)
{
    for (const NamedFace& named : platformNames)
        if (name == named.name)
            return named.request;
    // "Family" or "Family-Bold" of an installed family.
    const auto dash = name.rfind('-');
    if (dash != std::string::npos && strcasecmp(name.c_str() + dash + 1, "Bold") == 0)
        return {name.substr(0, dash), FC_WEIGHT_BOLD, FC_WIDTH_NORMAL};
    return {name, FC_WEIGHT_REGULAR, FC_WIDTH_NORMAL};
}

cairo_font_options_t* unhinted()
{
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        return o;
    }();
    return options;
}

CTFontRef created(const std::string& name, CGFloat size, const FaceRequest& request)
{
    if (!(size > 0))
        return nullptr;
    cairo_font_face_t* face = findFace(request);
    return face ? cgCreated(new CTFont(name, size, face)) : nullptr;
}

} // namespace

CTFont::CTFont(std::string name, CGFloat size, cairo_font_face_t* face)
    : name_(std::move(name)), size_(size), face_(cairo_font_face_reference(face))
{
    cairo_matrix_t fontMatrix, identity;
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_identity(&identity);
    scaled_ = cairo_scaled_font_create(face_, &fontMatrix, &identity, unhinted());
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(scaled_, &extents);
    ascent_ = extents.ascent;
    descent_ = extents.descent;
    lineHeight_ = extents.height;
}

CTFont::~CTFont()
{
    cairo_scaled_font_destroy(scaled_);
    cairo_font_face_destroy(face_);
}

CGFloat CTFont::advance(std::string_view line) const { return GlyphRun(scaled_, line).advance(); }

CTFontRef CTFontCreateWithName(const std::string& name, CGFloat size) { return created(name, size, requestFor(name)); }

CTFontRef CTFontCreateSystemFont(CGFloat size, bool bold)
{
    return created(bold ? "System-Bold" : "System", size, bold ? boldSystemFace : systemFace);
}

CTFontRef CTFontCreateWithGraphicsFont(CGFontRef font, CGFloat size)
{
    constexpr CGFloat platformDefaultSize = 12;
    return font ? cgCreated(new CTFont(font->familyName(), size > 0 ? size : platformDefaultSize, font->face()))
                : nullptr;
}

CTFontRef CTFontCreateCopyWithSize(CTFontRef font, CGFloat size)
{
    return font && size > 0 ? cgCreated(new CTFont(font->name(), size, font->face())) : nullptr;
}

CTFontRef CTFontRetain(CTFontRef font) { return cgRetain(font); }
void CTFontRelease(CTFontRef font) { cgRelease(font); }
CGFloat CTFontGetSize(CTFontRef font) { return font ? font->size() : 0; }
CGFloat CTFontGetAscent(CTFontRef font) { return font ? font->ascent() : 0; }
CGFloat CTFontGetDescent(CTFontRef font) { return font ? font->descent() : 0; }
