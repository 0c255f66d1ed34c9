#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The engine's small text helpers. Paths are std::string, so no length limit
// can cut one short or overflow a buffer.

// The path with every backslash turned into a slash.
std::string NormalisePath(const std::string& path);
// The part of the path up to and including its last slash; empty without one.
std::string DirectoryOf(const std::string& path);
// -1, 0 or 1 by unsigned byte order; 0 when either text is null.
int StrCompare(const char* a, const char* b);
// Copies at most n - 1 bytes of source and terminates the copy.
void StrCopyN(char* destination, const char* source, size_t n);
// For v > 0 the position of its highest set bit plus one; 0 for 0; 1 for v < 0.
int BitWidth(int64_t v);
