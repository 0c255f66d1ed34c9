#include "qlx/files/BaseFileDigest.h"

#include "qlx/core/BaseRef.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/files/BaseFile.h"

namespace {

// Large reads: packages of tens of megabytes are digested whole; a smaller
// file is read in one piece of its own size.
constexpr uint32_t kReadSize = 1 << 20;

}  // namespace

bool BaseFileDigest::updateWithFile(BaseMD5* md5, BaseFile* file)
{
    if (!file)
        return false;
    bool opened = !file->isOpen();
    if (!file->open(true))
        return false;
    bool ok = file->seek(0);
    const int64_t size = file->size();
    const uint32_t piece = size > 0 && size < kReadSize ? static_cast<uint32_t>(size) : kReadSize;
    const char* block;
    while (ok) {
        uint32_t n = file->readChunk(piece, block);
        if (n == 0)
            break;
        md5->update(block, n);
    }
    ok = ok && !file->readFailed();
    if (opened)
        (void)file->closeFile();  // opened for reading: nothing to lose
    return ok;
}

BaseString* BaseFileDigest::md5OfFile(BaseFile* file)
{
    BaseRef<BaseMD5> md5 = adoptRef(BaseMD5::create());
    return updateWithFile(md5.get(), file) ? md5->hexDigest() : nullptr;
}
