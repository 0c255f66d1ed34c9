/*
 * Small path, text and integer helpers that share no state.
 */
#include "terrain_engine/support/EngineStrings.h"

#include <algorithm>

std::string NormalisePath(const std::string& path)
{
    std::string normalised = path;
    std::replace(normalised.begin(), normalised.end(), '\\', '/');
    return normalised;
}

std::string DirectoryOf(const std::string& path)
{
    // Only a forward slash separates here: "a/b/c" gives "a/b/", and a backslash is an ordinary
    // character.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int StrCompare(const char* a, const char* b)
{
    // A null text equals any other, so callers that must tell them apart check for null first.
    if (!a || !b)
        return 0;
    for (;; ++a, ++b) {
        auto ca = static_cast<unsigned char>(*a);
        auto cb = static_cast<unsigned char>(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

void StrCopyN(char* destination, const char* source, size_t n)
{
    if (!destination || !source || n == 0)
        return;
    size_t i = 0;
    // With n = 4, "abcdef" becomes "abc"; a shorter source leaves the rest of the buffer
    // untouched.
    for (; i + 1 < n && source[i]; ++i)
        destination[i] = source[i];
    destination[i] = 0;
}

int BitWidth(int64_t v)
{
    if (v < 0)
        return 1;
    int width = 0;
    // 5 shifts to 2, 1 and 0, so its width is 3.
    for (auto u = static_cast<uint64_t>(v); u; u >>= 1)
        ++width;
    return width;
}
