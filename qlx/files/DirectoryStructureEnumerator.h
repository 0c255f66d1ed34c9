// DirectoryStructureEnumerator, a depth-first walk of a folder tree.
//
// A folder's entry comes before its content; entries come in the order the
// system lists them. Entries are described without following symbolic links
// (see BaseFile), so a link is a special entry and a linked folder is never
// walked: the walk stays inside the tree. One thread at a time.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseFile;
class BaseString;

// Flags.
constexpr int DirectoryIgnoreDotEntries = 2;  // "." and ".." are ignored names
constexpr int DirectorySkipHidden = 4;         // names starting with "." are neither listed nor walked
constexpr int DirectorySkipFolders = 8;        // folders are walked but not returned
constexpr int DirectorySkipRegularFiles = 16;  // regular files are not returned
constexpr int DirectorySkipSpecial = 32;       // other entries (links included) are not returned

class DirectoryStructureEnumerator : public BaseObject {
public:
    // An empty walk unless the root is a folder.
    DirectoryStructureEnumerator(const BaseString* root, int flags);
    ~DirectoryStructureEnumerator() override;

    DirectoryStructureEnumerator(const DirectoryStructureEnumerator&) = delete;
    DirectoryStructureEnumerator& operator=(const DirectoryStructureEnumerator&) = delete;

    // Entries with this name (compared in Unicode form C) are not returned;
    // a folder of that name is still walked.
    void addIgnoredName(BaseString* name);
    // The next accepted entry as a new pool-owned file (mode 0), or null at
    // the end of the walk.
    BaseFile* nextPath();

private:
    // The entries of the folder on top of the stack, read from disk.
    void listTop();
    bool accepts(BaseFile* entry) const;

    BaseArray* stack_;
    BaseArray* entries_ = nullptr;
    uint32_t index_ = 0;
    BaseDictionary* ignored_;
    int flags_;
};
