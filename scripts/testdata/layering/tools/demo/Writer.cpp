/*
 * Prints the given path to standard output, as a line starting with "written".
 */
#include <cstdio>

void written(const char* path) { std::printf("written %s\n", path); }
