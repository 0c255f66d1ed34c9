// TextParser, what the JSON and property-list readers share: the text being
// read, one read position into it, the nesting depth, and the scanning steps
// both use. Readers restore the position themselves when a construct fails,
// and note why it failed.
#pragma once

#include <cstdint>
#include <string_view>

#include "qlx/core/BaseObject.h"
#include "qlx/formats/ParseError.h"

class BaseNumber;
class BaseString;

class TextParser : public BaseObject {
public:
    // Deeper texts are refused rather than read by ever deeper recursion.
    static constexpr int kMaximumDepth = 512;

    TextParser(const TextParser&) = delete;
    TextParser& operator=(const TextParser&) = delete;

    // Why the reading failed: the failure noted furthest into the text, or
    // an empty message when none was noted.
    ParseError failure() const;

protected:
    // Retains the text for the parser's life (null reads as empty).
    explicit TextParser(const BaseString* text);
    ~TextParser() override;

    // Counts one level of nesting for its scope; `entered` is false when the
    // level is beyond kMaximumDepth.
    class Nesting {
    public:
        explicit Nesting(TextParser& parser) : parser_(parser) { entered_ = ++parser_.depth_ <= kMaximumDepth; }
        ~Nesting() { --parser_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        bool entered() const { return entered_; }

    private:
        TextParser& parser_;
        bool entered_;
    };

    bool atEnd() const { return position_ >= length_; }
    // The byte at the position, 0 at the end.
    char peek() const { return atEnd() ? 0 : bytes_[position_]; }
    // The text from the position to the end.
    std::string_view rest() const
    {
        return atEnd() ? std::string_view() : std::string_view(bytes_ + position_, length_ - position_);
    }
    // Tab, line feed, form feed, carriage return and space (not vertical tab).
    static bool isWhiteSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
    void skipWhiteSpace()
    {
        while (position_ < length_ && isWhiteSpace(bytes_[position_]))
            ++position_;
    }
    // Consumes the text when the rest begins with it.
    [[nodiscard]] bool skipText(std::string_view text);
    // The C library's string-to-double conversion from the position, in the
    // "C" locale whatever the process locale: a new double-kind number owned
    // by the caller, the position moved past what was converted; null (the
    // position unchanged) when nothing was.
    BaseNumber* readNumber();
    // Notes why the reading fails, at the position or at `offset`. The one
    // furthest into the text is kept (the first of those at one place):
    // alternatives tried and given up fail nearer the start than the
    // construct that was really broken.
    void fail(const char* message) { fail(position_, message); }
    void fail(uint32_t offset, const char* message);

    const char* bytes_;
    uint32_t length_;
    uint32_t position_ = 0;

private:
    const BaseString* text_;
    int depth_ = 0;
    const char* failureMessage_ = nullptr;
    uint32_t failureOffset_ = 0;
};
