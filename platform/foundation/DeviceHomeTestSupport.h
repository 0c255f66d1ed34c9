// A temporary simulated device for tests (header only, not part of the
// library). Every folder a test makes is a TemporaryFolder, so it goes with
// its owner, also when the test fails early or throws.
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
#include "platform/testing/TemporaryFolder.h"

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
