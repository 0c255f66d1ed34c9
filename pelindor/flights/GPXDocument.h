// GPXDocument, the GPX 1.1 reader and writer of the routes: a file becomes a
// tree of base values (dictionaries, arrays and the unchanged texts of the
// elements and attributes) and such a tree is written back as GPX 1.1.
//
// The writer keeps every file it puts out well-formed and valid against the
// published GPX 1.1 schema: texts XML cannot carry are cleaned, a text that
// would end a CDATA section early is escaped instead, extension elements go
// in a namespace of their own, and a "bounds" missing one of its four values
// is left out. The reader takes extension elements with or without a prefix
// (by their local name), so files of either form read alike.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseDictionary;
class BaseString;

namespace tinyxml2 {
class XMLElement;
}

class GPXDocument : public BaseObject {
public:
    // The namespace of the extension elements the writer puts out.
    static constexpr char kExtensionsNamespace[] = "https://pelindor.invalid/xmlns/gpx-extensions/1";
    static constexpr char kExtensionsPrefix[] = "pelindor";

    GPXDocument();
    ~GPXDocument() override;
    GPXDocument(const GPXDocument&) = delete;

    const char* className() const override;

    // The content of the file at the path, pool-owned; null when it cannot be
    // read as GPX (see readFile).
    static BaseDictionary* load(const BaseString* path);
    // Writes a copy of the content's entries as GPX to the path.
    [[nodiscard]] static bool save(const BaseDictionary* content, const BaseString* path);

    // Empties the content and reads the file into it. False when the file
    // cannot be opened or parsed, has no "gpx" element, or that element lacks
    // "version" or "creator".
    [[nodiscard]] bool readFile(const BaseString* path);
    // Format 0 writes GPX, 1 the content as JSON text; any other fails. The
    // file is replaced whole or not at all.
    [[nodiscard]] bool writeFile(const BaseString* path, int format);

    BaseDictionary* content() const { return content_; }

private:
    tinyxml2::XMLElement* root_ = nullptr;  // during a read only
    BaseDictionary* content_;
};
