// Where and why a reader of outside text gave up: the line and column of the
// fault, both from 1 (the column counts bytes, a tab as one), and a short
// message saying what was expected there. Readers fill one, when asked,
// beside the null result that tells their callers the text was refused.
#pragma once

#include <cstdint>
#include <string>

struct ParseError {
    uint32_t line = 0;
    uint32_t column = 0;
    std::string message;
};
