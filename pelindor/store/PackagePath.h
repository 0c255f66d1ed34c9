// PackagePath, the paths a package names for its files, made safe to join to
// the folder it is unpacked into: a package comes from outside, and neither
// its names, nor a record of them read back later, nor a folder link already
// lying in that folder may reach a file outside it.
#pragma once

class BaseString;

class PackagePath {
public:
    // The relative folder ("fa_ctx", may be null or empty) and the file name
    // ("fa_name") joined with "/", the folder normalised: empty and "."
    // components dropped. Null, pool-owned otherwise, when the folder is
    // absolute or holds a ".." component or a NUL byte, or when the name is
    // not one plain component (empty, ".", "..", a "/" or a NUL).
    static BaseString* relativeFilePath(const BaseString* context, const BaseString* name);
    // The path is already relative and normal: plain components joined by
    // single "/" characters, at least one of them.
    static bool isNormalRelativePath(const BaseString* path);
    // Whether every component of the normal relative folder path (empty:
    // none) that already exists below the folder is a folder itself, not a
    // link nor a file, so that what is written there stays below the folder;
    // the components are opened one by one without following links. Those
    // that do not exist yet are made later as plain folders.
    static bool isFreeOfLinks(const BaseString* folder, const BaseString* relativeFolder);
};
