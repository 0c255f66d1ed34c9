// A temporary simulated device for one test (header only, not part of the
// library): a fresh folder holding the device home, the keychain file beside
// it and, when asked, a resources folder of the test's own. Everything goes
// back to the defaults, and the folder goes, with the fixture.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/keychain/KeychainFile.h"

class TemporaryDevice {
public:
    TemporaryDevice()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelindor-device-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            root_ = pattern;
        DeviceHome::setPath(home());
        KeychainFile::setPath(keychain());
    }
    ~TemporaryDevice()
    {
        DeviceHome::setPath("");
        KeychainFile::setPath("");
        NSBundle::setResourcePath("");
        std::error_code ignored;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ignored);
    }
    TemporaryDevice(const TemporaryDevice&) = delete;
    TemporaryDevice& operator=(const TemporaryDevice&) = delete;

    const std::string& root() const { return root_; }
    std::string home() const { return root_ + "/home"; }
    std::string keychain() const { return root_ + "/keychain/keychain.plist"; }

    // Makes the bundle's resources folder a fresh "resources" folder here.
    std::string useOwnResources()
    {
        std::string folder = root_ + "/resources";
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
    std::string root_;
};
