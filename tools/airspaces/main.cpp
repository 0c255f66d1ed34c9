// airspaces DIR [--size N] [--timestamp T]: writes the invented airspaces of
// the demo region into DIR: "airspaces.txt" (OpenAir), its TNP twin
// "airspaces.air", and "airspaces.db" imported from the OpenAir file with
// the bake date T (seconds since 1970; now when not given). With --size the
// files hold N zones (for load measurements) instead of the set that uses
// every line form.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "tools/airspaces/SyntheticAirspaces.h"

namespace {

int usage(const char* program)
{
    std::fprintf(stderr, "usage: %s DIR [--size N] [--timestamp T]\n", program);
    return 2;
}

bool number(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0;
}

bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage(argv[0]);
    const std::string folder = argv[1];
    double size = 0, timestamp = static_cast<double>(std::time(nullptr));
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc)
            return usage(argv[0]);
        double* value = std::strcmp(argv[i], "--size") == 0 ? &size : std::strcmp(argv[i], "--timestamp") == 0 ? &timestamp : nullptr;
        if (!value || !number(argv[i + 1], *value))
            return usage(argv[0]);
    }
    const SyntheticAirspaces::Files files = SyntheticAirspaces::make(static_cast<int>(size));
    const std::string openAir = folder + "/airspaces.txt";
    if (!writeText(openAir, files.openAir) || !writeText(folder + "/airspaces.air", files.tnp)) {
        std::fprintf(stderr, "airspaces: cannot write into %s\n", folder.c_str());
        return 1;
    }
    std::string error;
    if (!SyntheticAirspaces::writeDatabase(openAir, folder + "/airspaces.db", timestamp, error)) {
        std::fprintf(stderr, "airspaces: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
