// Temporary folders and a temporary simulated device for tests (header only,
// not part of the library). Every folder a test makes is one of these owners,
// so it goes with the owner, also when the test fails early or throws.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/keychain/KeychainFile.h"

// A fresh folder under the system's temporary folder ($TMPDIR, else /tmp),
// removed with everything in it when the owner goes. When no folder can be
// made it throws (the test fails), rather than let the test write elsewhere.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const char* prefix = "pelindor-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder " + pattern);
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
    std::string file(const char* name) const { return path_ + "/" + name; }
    // The names of the entries in the folder, sorted.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

// A temporary simulated device for one test: a fresh folder holding the
// device home, the keychain file beside it and, when asked, a resources
// folder of the test's own. Everything goes back to the defaults, and the
// folder goes, with the owner.
class TemporaryDevice {
public:
    TemporaryDevice()
    {
        DeviceHome::setPath(home());
        KeychainFile::setPath(keychain());
    }
    ~TemporaryDevice()
    {
        DeviceHome::setPath("");
        KeychainFile::setPath("");
        NSBundle::setResourcePath("");
    }
    TemporaryDevice(const TemporaryDevice&) = delete;
    TemporaryDevice& operator=(const TemporaryDevice&) = delete;

    const std::string& root() const { return folder_.path(); }
    std::string home() const { return root() + "/home"; }
    std::string keychain() const { return root() + "/keychain/keychain.plist"; }

    // Makes the bundle's resources folder a fresh "resources" folder here.
    std::string useOwnResources()
    {
        std::string folder = root() + "/resources";
        std::filesystem::create_directories(folder);
        NSBundle::setResourcePath(folder);
        return folder;
    }

    static void writeFile(const std::string& path, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    TemporaryFolder folder_ {"pelindor-device"};
};
