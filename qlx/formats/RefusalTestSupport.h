// The readers' refusals checked through both their entry points, for the
// tests of qlx/formats (header only, not part of the library).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qlx/core/BaseString.h"
#include "qlx/formats/ParseError.h"
#include "qlx/io/BaseBuffer.h"

// A text a reader must refuse, where it must say it gave up and a part of
// what it must say it expected.
struct RefusalCase {
    std::string text;
    uint32_t line;
    uint32_t column;
    const char* message;
};

// Each text is refused through the reader's text and buffer entry points
// alike: null, at the case's place, with the same message from both.
template <class FromText, class FromBuffer>
void expectRefusals(const std::vector<RefusalCase>& cases, FromText fromText, FromBuffer fromBuffer)
{
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.text);
        BaseString text(c.text.data(), static_cast<int>(c.text.size()));
        ParseError error;
        EXPECT_EQ(fromText(&text, &error), nullptr);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;

        BaseBuffer buffer(c.text.data(), static_cast<uint32_t>(c.text.size()));
        ParseError fromBufferError;
        EXPECT_EQ(fromBuffer(&buffer, &fromBufferError), nullptr);
        EXPECT_EQ(fromBufferError.line, c.line);
        EXPECT_EQ(fromBufferError.column, c.column);
        EXPECT_EQ(fromBufferError.message, error.message);
    }
}
