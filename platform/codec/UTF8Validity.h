// Whether bytes are well-formed UTF-8 as Unicode defines it: no overlong
// forms, no surrogates, nothing above U+10FFFF, no truncated sequences.
// Readers of outside text use it to tell UTF-8 from older encodings.
#pragma once

#include <string_view>

bool isValidUTF8(std::string_view text);
