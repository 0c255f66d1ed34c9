#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Base64 of RFC 4648 (standard alphabet, "=" fill characters, no line
// breaks): the data elements of property lists and the base library's
// enciphered settings use it.
std::string base64Encode(const void* bytes, std::size_t length);
// Characters outside the alphabet (fill characters and line breaks
// included) are skipped; a last group of a single character carries no
// whole byte and is dropped.
std::string base64Decode(std::string_view text);
