// The four-character codes of the desktop synchronisation's transactions.
#pragma once

#include "qlx/distant/DistantCodes.h"

constexpr int32_t kSyncCreateFolders = fourCharCode("dmak");
constexpr int32_t kSyncCreateFiles = fourCharCode("fmak");
constexpr int32_t kSyncDelete = fourCharCode("fdlt");
constexpr int32_t kSyncDownload = fourCharCode("fdld");
constexpr int32_t kSyncUpload = fourCharCode("fuld");
constexpr int32_t kSyncFolder = fourCharCode("syn1");
constexpr int32_t kSyncStorageFolder = fourCharCode("syn2");
constexpr int32_t kSyncHandshake = fourCharCode("hdsh");
constexpr int32_t kSyncFinalize = fourCharCode("fnsn");
