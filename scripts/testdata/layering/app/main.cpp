#include <cstdio>

int main() { std::printf("pelindor: running\n"); }
