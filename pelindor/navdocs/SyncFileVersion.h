// SyncFileVersion, one version of a file as a synchronisation listing holds
// it: absent, or present with its content digest, modification date and size.
#pragma once

#include <cstdint>
#include <string>

struct SyncFileVersion {
    bool present = false;
    // Lower-case hexadecimal MD5 of the content.
    std::string md5;
    // Seconds since 1970.
    int64_t modificationDate = 0;
    int64_t size = 0;
};
