/*
 * Writes one fixed line to standard output; puts adds the line break, and its result is returned.
 */
#include <cstdio>

int report() { return std::puts("zone"); }
