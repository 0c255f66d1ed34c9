/*
 * Appends XML to one string and keeps two pieces of state beside it: a stack of where the open
 * names lie, and whether the last start tag still lacks its '>'. That '>' is held back so that
 * attributes can follow and an element closed at once can end in " />"; content writes it first.
 * Texts and values go through one escaping loop, which copies runs of unchanged bytes whole.
 */
#include "qlx/xml/XMLWriter.h"

#include <array>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at the start of the text
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF) of a
// character XML allows (not U+FFFE or U+FFFF), or 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Read without a check, so the text must not be empty; the escaping loop calls only with a
    // byte at hand.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // The range allowed for the second byte. E0 and F0 raise its low end against overlong forms,
    // ED lowers its high end against surrogates, and F4 does so against values above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut short is never read past its end.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    if (lead == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE)
        return 0;
    return length;
}

// What a byte of a text needs.
enum class ByteKind : unsigned char { plain, escaped, sequence };

constexpr std::array<ByteKind, 256> kByteKinds = [] {
    std::array<ByteKind, 256> kinds {};
    for (std::size_t c = 0; c < kinds.size(); ++c) {
        if (c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
            kinds[c] = ByteKind::escaped;
        else if (c >= 0x80)
            kinds[c] = ByteKind::sequence;
    }
    return kinds;
}();

// The text of a byte that is not written as it is.
std::string_view escapeOf(unsigned char c)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    // As references, so that a parser keeps them as they are.
    case '\t': return "&#x09;";
    case '\n': return "&#x0A;";
    case '\r': return "&#x0D;";
    default: return kReplacement;
    }
}

}  // namespace

XMLWriter::XMLWriter()
{
    text_ = "<?xml version=\"1.0\" ?>";
}

void XMLWriter::openElement(std::string_view name)
{
    startContent();
    text_ += '<';
    // An offset stays valid when the string grows and moves its storage; a pointer or view would
    // not.
    openNames_.push_back({text_.size(), name.size()});
    text_ += name;
    startTagOpen_ = true;
}

void XMLWriter::addAttribute(std::string_view name, std::string_view value)
{
    if (!startTagOpen_)
        return;
    text_ += ' ';
    text_ += name;
    text_ += "=\"";
    appendEscaped(value);
    text_ += '"';
}

void XMLWriter::addText(std::string_view text)
{
    if (openNames_.empty())
        return;
    // Even an empty text ends the start tag, so the element closes as "<a></a>" and not as "<a
    // />".
    startContent();
    appendEscaped(text);
}

void XMLWriter::closeElement()
{
    if (openNames_.empty())
        return;
    if (startTagOpen_) {
        text_ += " />";
        startTagOpen_ = false;
    } else {
        const NameSpan name = openNames_.back();
        text_ += "</";
        text_.append(text_, name.start, name.length);
        text_ += '>';
    }
    openNames_.pop_back();
}

void XMLWriter::addTextElement(std::string_view name, std::string_view text)
{
    openElement(name);
    addText(text);
    closeElement();
}

void XMLWriter::addEmptyElement(std::string_view name)
{
    openElement(name);
    closeElement();
}

void XMLWriter::startContent()
{
    if (startTagOpen_) {
        text_ += '>';
        startTagOpen_ = false;
    }
}

void XMLWriter::appendEscaped(std::string_view text)
{
    appendEscaped(text_, text);
}

void XMLWriter::appendEscaped(std::string& out, std::string_view text)
{
    std::size_t plain = 0;  // start of the bytes not yet appended
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const ByteKind kind = kByteKinds[c];
        if (kind == ByteKind::plain) {
            ++i;
            continue;
        }
        if (kind == ByteKind::sequence) {
            if (const std::size_t length = utf8SequenceLength(text.substr(i))) {
                // A well-formed sequence stays in the pending run and is copied with it.
                i += length;
                continue;
            }
        }
        // For "a&b", the stop at index 1 appends "a" and then "&amp;", plain becomes 2, and the
        // append after the loop adds "b".
        out.append(text, plain, i - plain);
        out += escapeOf(c);
        // Moves on by one byte even after a broken sequence, so each of its bytes is judged
        // afresh: E2 82 at the end gives two replacements.
        plain = ++i;
    }
    out.append(text, plain, text.size() - plain);
}
