/*
 * Reports a block given back twice as one fixed line on standard error.
 */
#include <cstdio>

void giveBack() { std::fprintf(stderr, "BaseObjectAllocator: a block given back twice\n"); }
