// MimeSupport: a fixed table of MIME types and file extensions, looked up
// both ways, with a document icon per type. The web servers keep their own
// table; nothing else shares this one.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Ref.h"

class UIImage;

class MimeSupport {
public:
    // MIME type to extension, one extension per type (the last pair of the
    // table wins: PowerPoint keeps "ppt").
    static const std::map<std::string, std::string>& mimesToExt();
    // The first type, in the table's (sorted) order, whose extension is the
    // argument in lower case: "vcf" answers "text/vcard". None when unknown.
    static std::optional<std::string> extToMime(const std::string& extension);
    static const std::vector<std::string>& supportedTypes();
    // The application image named after the type's extension ("pdf.png"),
    // none for an unknown type or a missing image.
    static Ref<UIImage> imageForType(const std::string& mimeType);
};
