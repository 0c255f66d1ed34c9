#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// One package the tool writes: its file name, index mode, header entries and
// stored files, before the writer turns them into a package file.
struct PackagePlan {
    using Value = std::variant<std::string, double, std::vector<int>>;
    struct File {
        std::string context;  // "fa_ctx": the folder inside the package
        std::string name;     // "fa_name"
        std::vector<uint8_t> bytes;
        // The stored path: the folder, one "/" and the name.
        std::string path() const
        {
            return context + (!context.empty() && context.back() == '/' ? "" : "/") + name;
        }
    };

    std::string fileName;
    int indexMode = 0;  // 0 none, 1 binary index at the end, 2 ".pidx" side file
    std::vector<std::pair<std::string, Value>> header;
    std::vector<File> files;
};
