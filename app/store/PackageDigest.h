// PackageDigest: the MD5 of a downloaded file, computed on a thread of its
// own while the installer unpacks or moves the same file, so that the file
// is read once beside the install rather than once before it. The file is
// opened when the object is made: moving or deleting its path during the
// install does not change what is digested. The thread is joined before the
// object goes.
#pragma once

#include <string>
#include <thread>

#include "qlx/core/BaseRef.h"

class BaseFile;
class BaseString;

class PackageDigest {
public:
    explicit PackageDigest(BaseString* path);
    ~PackageDigest();
    PackageDigest(const PackageDigest&) = delete;
    PackageDigest& operator=(const PackageDigest&) = delete;

    // The lower-case hexadecimal MD5 of the whole file, waiting for it;
    // empty when the file could not be opened or read.
    const std::string& hexDigest();

private:
    void digest();

    BaseRef<BaseFile> file_;
    std::string hexDigest_;
    std::thread thread_;
};
