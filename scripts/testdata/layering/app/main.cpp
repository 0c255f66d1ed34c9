/*
 * Prints one fixed status line to standard output and exits with 0.
 */
#include "app/map/MapView.h"
#include <cstdio>

int main() { std::printf("pelindor: running\n"); }
