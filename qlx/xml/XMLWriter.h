// XMLWriter writes an XML text element by element as the caller goes, for
// answers too long to build as a document and print afterwards (a folder's
// WebDAV listing): each piece is appended once, at a cost that does not
// grow with what was written before, and nothing is indented.
//
// Texts and attribute values are escaped. A byte that XML cannot carry
// (a control byte other than tab, line feed and carriage return, or one
// that is not part of well-formed UTF-8) is written as U+FFFD, so one odd
// file name never makes a whole answer unreadable. Element and attribute
// names are the caller's own and written as they are. An element without
// content is written "<name />".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class XMLWriter {
public:
    // The text starts with the declaration (version "1.0").
    XMLWriter();

    // Room for this many bytes of text, ahead of the writing.
    void reserve(std::size_t length) { text_.reserve(length); }

    // Opens an element; attributes may follow until its content starts.
    void openElement(std::string_view name);
    // An attribute of the element just opened; nothing once its content
    // started or when no element is open.
    void addAttribute(std::string_view name, std::string_view value);
    // Text content of the innermost open element.
    void addText(std::string_view text);
    // Closes the innermost open element; nothing when none is open.
    void closeElement();
    // An element holding only the text.
    void addTextElement(std::string_view name, std::string_view text);
    // An element without content.
    void addEmptyElement(std::string_view name);

    // What was written; elements still open are not closed in it.
    const std::string& text() const { return text_; }

    // The text escaped as above, appended to `out`, for texts laid out by hand.
    static void appendEscaped(std::string& out, std::string_view text);

private:
    // Ends the start tag of the innermost element before its content.
    void startContent();
    void appendEscaped(std::string_view text);

    std::string text_;
    // Where the name of each open element lies in the text, innermost last:
    // its end tag copies it from there.
    struct NameSpan {
        std::size_t start;
        std::size_t length;
    };
    std::vector<NameSpan> openNames_;
    bool startTagOpen_ = false;
};
