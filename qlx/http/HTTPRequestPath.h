// HTTPRequestPath, the paths that HTTP peers name: request targets, WebDAV
// destinations and the file names of uploads. Every such path is
// percent-decoded (a "+" stays a "+": paths are not form data), cut before its
// query, normalised, and refused when it would leave the folder it is served
// from, by ".." or through a symbolic link.
#pragma once

#include <cstdint>

class BaseString;

class HTTPRequestPath {
public:
    HTTPRequestPath() = delete;

    // The path of a request target (origin form "/a/b?q", or absolute form
    // "http://host/a/b"): the part before "?" or "#", percent-decoded and
    // normalised. Null when it is refused, with the status that says why in
    // `refusal` (when given): 400 for a target that is not a path, a broken
    // escape or an escaped NUL byte; 403 for a path whose ".." segments
    // would climb above the top. A new pool-owned string.
    static BaseString* pathFromTarget(const BaseString* target, int* refusal = nullptr);
    // Each "%" followed by two hexadecimal digits becomes that byte; every
    // other byte is kept. Null when a "%" is not followed by two hexadecimal
    // digits or a NUL byte would result. A new pool-owned string.
    static BaseString* percentDecoded(const char* bytes, uint32_t length);
    // An absolute path with empty and "." segments dropped and each ".."
    // removing the segment before it; a path that named a folder ("/" at the
    // end, or a last "." or ".." segment) keeps its final "/". Null when the
    // path does not begin with "/" or a ".." would climb above the top. A new
    // pool-owned string.
    static BaseString* normalizedPath(const BaseString* path);
    // The file name under which an upload is stored: the last component of
    // the percent-decoded name after "/" or "\" (browsers on some systems send
    // whole paths). Null when nothing usable is left: empty, "." or "..", or
    // a control byte. A new pool-owned string.
    static BaseString* uploadFileName(const BaseString* name);
    // True when the path, its symbolic links resolved, is the root or lies
    // inside it (the root resolved too). A path that does not exist is judged
    // by its nearest existing ancestor; an entry that exists but cannot be
    // resolved (a dangling link) is refused.
    static bool isInsideRoot(const BaseString* root, const BaseString* path);
    // isInsideRoot for the folder open as the descriptor, wherever it is
    // now: what was opened is what is judged, however its path changed
    // since. False for a folder that was removed.
    static bool isOpenFolderInsideRoot(const BaseString* root, int descriptor);
};
