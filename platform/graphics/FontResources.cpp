#include "platform/graphics/FontResources.h"

#include "platform/graphics/FontMatching.h"

namespace {

struct FontResource {
    const char* name;
    const char* type;
    const char* family;
    int weight;
};

const FontResource fontResources[] = {
    {"Diavlo_MEDIUM_II_37", "otf", "B612", FC_WEIGHT_REGULAR},
};

} // namespace

std::string pathForFontResource(const std::string& name, const std::string& type)
{
    for (const FontResource& resource : fontResources) {
        if (name != resource.name || type != resource.type)
            continue;
        FcPattern* match = matchInstalledFace(resource.family, resource.weight, FC_WIDTH_NORMAL);
        if (!match)
            return {};
        FcChar8* file = nullptr;
        std::string path;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
        return path;
    }
    return {};
}
