// The folders a test or benchmark reads from and writes to: the checkout's
// sources and resources, and the build's snapshot folder (header only).
// They are found at run time from the program's own place in the build tree,
// not compiled in, so no compile carries a clone's path and the compiler
// cache serves every clone.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

class BuildFolders {
public:
    // The build tree: the nearest folder above the running program that holds
    // the build's "source-folder" file.
    static const std::filesystem::path& build()
    {
        static const std::filesystem::path folder = findBuild();
        return folder;
    }

    // The checkout the build tree was configured from.
    static const std::filesystem::path& source()
    {
        static const std::filesystem::path folder = readSource();
        return folder;
    }

    static std::string resources() { return (source() / "resources").string(); }

    // Where tests write pictures for a person to look at; made if missing.
    static std::string snapshots()
    {
        const std::filesystem::path folder = build() / "snapshots";
        std::filesystem::create_directories(folder);
        return folder.string();
    }

private:
    static constexpr const char* kSourceFile = "source-folder";

    static std::filesystem::path findBuild()
    {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            throw std::runtime_error("cannot find the running program: " + error.message());
        for (std::filesystem::path folder = program.parent_path(); !folder.empty(); folder = folder.parent_path()) {
            if (std::filesystem::exists(folder / kSourceFile))
                return folder;
            if (folder == folder.root_path())
                break;
        }
        throw std::runtime_error("no build tree (a folder with \"" + std::string(kSourceFile) + "\") above " +
                                 program.string());
    }

    static std::filesystem::path readSource()
    {
        const std::filesystem::path file = build() / kSourceFile;
        std::ifstream stream(file);
        std::string line;
        if (!std::getline(stream, line) || line.empty())
            throw std::runtime_error("no checkout named in " + file.string());
        return line;
    }
};
