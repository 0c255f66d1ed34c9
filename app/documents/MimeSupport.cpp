#include "app/documents/MimeSupport.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/ui/UIImage.h"

namespace {

std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

const std::map<std::string, std::string>& MimeSupport::mimesToExt()
{
    static const std::map<std::string, std::string> table = [] {
        const std::pair<const char*, const char*> pairs[] = {
            {"application/msword", "doc"},
            {"application/vnd.ms-excel", "xls"},
            {"application/vnd.ms-powerpoint", "pps"},
            {"application/vnd.ms-powerpoint", "ppt"},
            {"application/pdf", "pdf"},
            {"audio/mpeg", "mp3"},
            {"image/bmp", "bmp"},
            {"image/gif", "gif"},
            {"image/jpeg", "jpg"},
            {"image/png", "png"},
            {"text/html", "html"},
            {"text/plain", "txt"},
            {"text/vcard", "vcf"},
            {"text/x-vcard", "vcf"},
            {"audio/aiff", "aiff"},
            {"video/x-m4v", "m4v"},
            {"application/xml", "xml"},
            {"application/vnd.google-earth.kml+xml", "kml"},
            {"text/x-vnd.webloc", "webloc"},
        };
        std::map<std::string, std::string> built;
        for (const auto& [mime, extension] : pairs)
            built[mime] = extension;
        return built;
    }();
    return table;
}

std::optional<std::string> MimeSupport::extToMime(const std::string& extension)
{
    const std::string wanted = lowercase(extension);
    for (const auto& [mime, known] : mimesToExt()) {
        if (known == wanted)
            return mime;
    }
    return std::nullopt;
}

const std::vector<std::string>& MimeSupport::supportedTypes()
{
    static const std::vector<std::string> types = [] {
        std::vector<std::string> keys;
        for (const auto& entry : mimesToExt())
            keys.push_back(entry.first);
        return keys;
    }();
    return types;
}

Ref<UIImage> MimeSupport::imageForType(const std::string& mimeType)
{
    const auto found = mimesToExt().find(lowercase(mimeType));
    if (found == mimesToExt().end())
        return {};
    return UIImage::imageNamed(found->second + ".png");
}
