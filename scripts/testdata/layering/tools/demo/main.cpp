/*
 * Prints a usage line to standard error and exits with 0, whatever the arguments.
 */
#include <cstdio>

int main() { std::fprintf(stderr, "usage: demo <folder>\n"); }
