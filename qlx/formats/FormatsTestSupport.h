// Helpers shared by the tests of qlx/formats (header only, not part of the
// library): texts written by Python's json and plistlib, and the base values'
// texts compared in one compact form.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/TextReaderSupport.h"
#include "qlx/formats/ParseError.h"

// Runs a Python program (callers skip first when pythonInterpreter() is
// empty); the output is what it wrote.
inline ToolRun runPython(const std::string& program)
{
    TemporaryTextFile file(program);
    return runTool(pythonInterpreter() + " '" + file.path() + "'");
}

// The value in the compact quoted property-list form, which tells the value
// kinds apart where JSON does not: BaseNull is "nil", NaN "nan", infinity
// "inf". "<null>" when there is no value.
inline std::string compactText(const BaseObject* object)
{
    if (!object)
        return "<null>";
    return std::string(object->toString(BaseFormatQuotedPropertyList | BaseFormatCompact)->view());
}

// The bytes of a string value; "<not a string>" for anything else.
inline std::string bytesOf(const BaseObject* object)
{
    auto* string = static_cast<const BaseString*>(object);
    return BaseObject::hasClassName(object, "BaseString") ? std::string(string->view()) : "<not a string>";
}

// `leaf` inside `depth` levels of `open` … `close`.
inline std::string nested(const char* open, const std::string& leaf, const char* close, int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += leaf;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// A small deterministic generator for mutation tests.
class MutationSource {
public:
    explicit MutationSource(uint32_t seed) : state_(seed) {}
    uint32_t next(uint32_t bound)
    {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % bound;
    }

private:
    uint32_t state_;
};

// The text with `count` bytes replaced by bytes of the generator's choice,
// a third of them taken from the text itself (so that marks such as quotes,
// brackets and tags move around) and the others any byte.
inline std::string mutated(const std::string& text, MutationSource& source, int count)
{
    std::string result = text;
    for (int i = 0; i < count; ++i) {
        uint32_t at = source.next(static_cast<uint32_t>(result.size()));
        if (source.next(3) == 0)
            result[at] = text[source.next(static_cast<uint32_t>(text.size()))];
        else
            result[at] = static_cast<char>(source.next(256));
    }
    return result;
}

// What is wrong with a reader's failure on the text: empty when it says what
// was expected and names a line and column of the text (the column after a
// line's last byte counts: the fault is at its end), else what is wrong.
// Also used by the fuzz targets of the readers.
inline std::string misplacedFailure(std::string_view text, const ParseError& error)
{
    if (error.message.empty())
        return "no message";
    if (error.line < 1 || error.column < 1)
        return "no place";
    std::size_t start = 0;
    for (uint32_t line = 1; line < error.line; ++line) {
        std::size_t next = text.find('\n', start);
        if (next == std::string_view::npos)
            return "line " + std::to_string(error.line) + " past the text's last";
        start = next + 1;
    }
    std::size_t end = std::min(text.find('\n', start), text.size());
    if (error.column > end - start + 1)
        return "column " + std::to_string(error.column) + " past the end of line " + std::to_string(error.line);
    return "";
}
