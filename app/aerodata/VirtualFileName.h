// VirtualFileName: the names of the user data files offered to the transfer
// page. A file id is a tag percent-escaped in UTF-8 followed by an extension
// that names what the file holds ("abc%20x.waypoints"); an uploaded file's
// name gives the tag its rows are imported under.
#pragma once

#include <string>

class VirtualFileName {
public:
    // The tag with its characters percent-escaped as UTF-8 bytes.
    static std::string escaped(const std::string& tag);
    // Percent escapes resolved; the text as it is where they are not UTF-8.
    static std::string unescaped(const std::string& text);
    // The name without folders and without its extension.
    static std::string baseName(const std::string& name);
    // What follows the last dot of the name without folders ("" without one).
    static std::string extension(const std::string& name);
};
