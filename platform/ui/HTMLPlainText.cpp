#include "platform/ui/HTMLPlainText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace {

constexpr std::array kBlockElements = {"p",  "div", "li", "ul", "ol", "h1", "h2", "h3",      "h4",     "h5",   "h6",
                                       "tr", "table", "dl", "dt", "dd", "hr", "pre", "blockquote", "section", "body"};
// Elements whose content is not shown.
constexpr std::array kHiddenElements = {"head", "style", "script", "title"};

template <std::size_t N>
bool among(const std::array<const char*, N>& names, std::string_view name)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

void appendUTF8(std::string& out, unsigned long code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character a reference stands for, or none when it is not one we know
// (then the "&" stays as it is written).
bool decodeReference(std::string_view ref, std::string& out)
{
    static constexpr std::pair<const char*, unsigned long> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}, {"deg", 0xB0},
    };
    if (ref.size() > 1 && ref[0] == '#') {
        const bool hex = ref[1] == 'x' || ref[1] == 'X';
        std::string_view digits = ref.substr(hex ? 2 : 1);
        unsigned long code = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return false;
        appendUTF8(out, code);
        return true;
    }
    for (const auto& [name, code] : named)
        if (ref == name) {
            appendUTF8(out, code);
            return true;
        }
    return false;
}

class Writer {
public:
    void text(char c)
    {
        if (std::isspace(static_cast<unsigned char>(c))) {
            pendingBlank_ = !line_.empty();
            return;
        }
        flushBlank();
        line_ += c;
    }
    void characters(const std::string& s)
    {
        for (char c : s) {
            // A decoded line feed or tab ("&#10;") is white space like a
            // written one; only a decoded blank is kept as it stands.
            if (c != ' ' && std::isspace(static_cast<unsigned char>(c))) {
                text(c);
                continue;
            }
            flushBlank();
            line_ += c;
        }
    }
    // A "<br>": ends the line, even an empty one.
    void lineBreak()
    {
        // A decoded blank ("&nbsp;", "&#32;") may end the line.
        while (!line_.empty() && line_.back() == ' ')
            line_.pop_back();
        out_ += line_;
        out_ += '\n';
        line_.clear();
        pendingBlank_ = false;
    }
    // A block's edge: ends a line that has text.
    void blockEdge()
    {
        if (!line_.empty())
            lineBreak();
        pendingBlank_ = false;
    }
    std::string finish()
    {
        blockEdge();
        while (!out_.empty() && out_.back() == '\n')
            out_.pop_back();
        return out_;
    }

private:
    void flushBlank()
    {
        if (pendingBlank_)
            line_ += ' ';
        pendingBlank_ = false;
    }

    std::string out_;
    std::string line_;
    bool pendingBlank_ = false;
};

std::string lowerName(std::string_view tag)
{
    std::size_t i = tag.front() == '/' ? 1 : 0;
    std::string name;
    for (; i < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[i]))); ++i)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i])));
    return name;
}

}  // namespace

std::string HTMLPlainText::fromHTML(std::string_view html)
{
    Writer writer;
    std::string hiddenUntil;  // the end tag that closes hidden content
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            if (html.substr(i, 4) == "<!--") {
                const std::size_t end = html.find("-->", i + 4);
                i = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            const std::size_t end = html.find('>', i + 1);
            if (end == std::string_view::npos)
                break;  // an unfinished tag at the end shows nothing
            const std::string_view tag = html.substr(i + 1, end - i - 1);
            i = end + 1;
            if (tag.empty() || tag.front() == '!' || tag.front() == '?')
                continue;
            const bool closing = tag.front() == '/';
            const std::string name = lowerName(tag);
            if (!hiddenUntil.empty()) {
                if (closing && name == hiddenUntil)
                    hiddenUntil.clear();
                continue;
            }
            if (!closing && among(kHiddenElements, name) && tag.back() != '/')
                hiddenUntil = name;
            else if (name == "br")
                writer.lineBreak();
            else if (among(kBlockElements, name))
                writer.blockEdge();
            continue;
        }
        ++i;
        if (!hiddenUntil.empty())
            continue;
        if (c == '&') {
            const std::size_t semicolon = html.find(';', i);
            std::string decoded;
            if (semicolon != std::string_view::npos && semicolon - i <= 10 &&
                decodeReference(html.substr(i, semicolon - i), decoded)) {
                writer.characters(decoded);
                i = semicolon + 1;
                continue;
            }
        }
        writer.text(c);
    }
    return writer.finish();
}
