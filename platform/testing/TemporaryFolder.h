// A fresh folder for one test, removed with everything in it however the test
// ends (header only).
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// Made under `parent` (the system's temporary folder, $TMPDIR, by default)
// with a unique name that starts with `prefix`. One that cannot be made
// throws with the path and the reason, so a test never writes beside an
// empty path instead.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "pelindor-test",
                             const std::filesystem::path& parent = std::filesystem::temp_directory_path())
    {
        std::string pattern = (parent / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "cannot make a temporary folder " + pattern);
        path_ = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The names of the entries in the folder, sorted, hidden ones included.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A parent on another file system than the system's temporary folder
    // (the shared-memory one), for copies between two file systems; empty
    // when this machine has none.
    static std::filesystem::path otherFileSystem()
    {
        const std::filesystem::path shared = "/dev/shm";
        struct stat ours, theirs;
        if (::stat(std::filesystem::temp_directory_path().c_str(), &ours) != 0 ||
            ::stat(shared.c_str(), &theirs) != 0 || !S_ISDIR(theirs.st_mode) || ::access(shared.c_str(), W_OK) != 0 ||
            ours.st_dev == theirs.st_dev)
            return {};
        return shared;
    }

    static void write(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};
