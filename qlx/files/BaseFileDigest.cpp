#include "qlx/files/BaseFileDigest.h"

#include "qlx/core/BaseRef.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/files/BaseFile.h"

namespace {

constexpr uint32_t kReadSize = 4096;

}  // namespace

bool BaseFileDigest::updateWithFile(BaseMD5* md5, BaseFile* file)
{
    if (!file)
        return false;
    bool opened = !file->isOpen();
    if (!file->open(true))
        return false;
    bool ok = file->seek(0);
    const char* block;
    while (ok) {
        uint32_t n = file->readChunk(kReadSize, block);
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
