// StoragePathCodec, how both sides of the desktop synchronisation name a
// place in the application's ten data folders without knowing each other's
// file system: the folder of kind k (0 to 9) is written "/k", so a route
// a.nav in the routes folder travels as "/7/a.nav".
//
// Peer paths never leave these folders: `resolvePeerPath` and
// `resolveInFolder` give a path only when it lies inside one of them once
// decoded, with no ".." component and no link leading out.
#pragma once

#include <cstdint>

class BaseString;

class StoragePathCodec {
public:
    static constexpr int32_t kKindCount = 10;
    // The kind of a transaction that has none yet.
    static constexpr int32_t kNoKind = 10;

    // The folder of the kind (pool-owned), or null for a kind outside 0-9
    // or a folder that is not set.
    static BaseString* folderForKind(int32_t kind);
    // "Map Packages", "Airspaces", ...; null outside 0-9.
    static const char* categoryName(int32_t kind);

    // Replaces, for the first kind whose folder occurs in the path, every
    // occurrence of the folder by "/k"; false (path unchanged) when no folder
    // occurs.
    static bool encodeStoragePath(BaseString* path);
    // A path "/k/..." with k from 0 to 9 (text that is no number reads as
    // 0): every "/k" becomes the kind's folder. False, path unchanged, for a
    // kind above 9 or a path without its two slashes.
    static bool decodeStoragePath(BaseString* path);

    // A peer's path (coded, or absolute inside a data folder) as a full path
    // inside one of the data folders, pool-owned; null otherwise.
    static BaseString* resolvePeerPath(const BaseString* path);
    // A path relative to the folder (a leading "/" allowed) as a full path
    // inside it, pool-owned; null when it would leave it.
    static BaseString* resolveInFolder(const BaseString* folder, const BaseString* relative);
    // The kind of the data folder that holds the full path, or -1.
    static int32_t kindOfPath(const BaseString* path);
};
