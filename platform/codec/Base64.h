// Base64 of RFC 4648 (standard alphabet, "=" fill characters, no line
// breaks), on plain bytes and text: the data elements of property lists and
// the base library's Base64 of buffers share this one codec.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class Base64 {
public:
    static std::string encode(const void* bytes, std::size_t length);
    // Characters outside the alphabet (fill characters and line breaks
    // included) are skipped; a last group of a single character carries no
    // whole byte and is dropped.
    static std::string decode(std::string_view text);
};
