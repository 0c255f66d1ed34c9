// sounds FOLDER: writes the audio cues' samples into FOLDER.
#include <cstdio>
#include <filesystem>

#include "tools/sounds/SoundSynthesis.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sounds FOLDER\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (!SoundSynthesis::writeAll(argv[1])) {
        std::fprintf(stderr, "sounds: cannot write the samples into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
