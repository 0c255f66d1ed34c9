// BaseFileDigest: the MD5 digest of a file's whole content. It lives with the
// files, which already digest their slices, so that the digest itself knows
// nothing of files.
#pragma once

class BaseFile;
class BaseMD5;
class BaseString;

class BaseFileDigest {
public:
    // Feeds the file's whole content from its start (opened read-only when it
    // is not open, and then closed again; a file the caller opened stays
    // open). False when it cannot be opened or read.
    [[nodiscard]] static bool updateWithFile(BaseMD5* md5, BaseFile* file);
    // The hexadecimal digest, pool-owned; null when the file cannot be read.
    static BaseString* md5OfFile(BaseFile* file);
};
