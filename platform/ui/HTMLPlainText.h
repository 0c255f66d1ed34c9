#pragma once

#include <string>
#include <string_view>

// The visible text of an HTML page as a plain reader shows it, without a
// layout engine: the head, styles, scripts and comments are left out, tags
// are dropped, runs of white space become one blank, line breaks and block
// elements (paragraphs, list items, headings, table rows …) start new lines
// and character references are decoded. Lines come without trailing blanks;
// a "<br>" on an empty line gives an empty line.
class HTMLPlainText {
public:
    static std::string fromHTML(std::string_view html);
};
