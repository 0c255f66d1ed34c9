#include <cstdio>
#include <iostream>

// Inputs(...), snprintf, a file's fprintf and a printf("in a comment") are no prints.
void report(std::FILE* file, const char* path, int inputs)
{
    char line[64];
    std::snprintf(line, sizeof line, "%d", inputs);
    std::fprintf(file, "%s\n", line);
    std::printf("Warning, unable to delete file at path %s\n", path);
    puts(path);
    std::cerr << path;
    std::cout << path;
    std::fprintf(stderr, "%s\n", path);
    std::fputs(path, stdout);
    std::string text = "printf(\"quoted\") // and a comment"; // printf("cut off")
}
