#include "platform/graphics/FontMatching.h"

#include <strings.h>

FcPattern* matchInstalledFace(const std::string& family, int weight, int width, int slant)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_WIDTH, width);
    FcPatternAddInteger(pattern, FC_SLANT, slant);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* matched = nullptr;
    // Fontconfig always offers some face; only one of the asked family will do.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch &&
        strcasecmp(reinterpret_cast<const char*>(matched), family.c_str()) == 0)
        return match;
    if (match)
        FcPatternDestroy(match);
    return nullptr;
}
