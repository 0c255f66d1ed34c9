#include "app/store/PackageDigest.h"

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/BaseFileDigest.h"

PackageDigest::PackageDigest(BaseString* path) : file_(retainRef(BaseFile::openFile(path, BaseFileModeRead)))
{
    if (file_)
        thread_ = std::thread(&PackageDigest::digest, this);
}

PackageDigest::~PackageDigest()
{
    if (thread_.joinable())
        thread_.join();
}

const std::string& PackageDigest::hexDigest()
{
    if (thread_.joinable())
        thread_.join();
    return hexDigest_;
}

void PackageDigest::digest()
{
    BaseAutoreleasePool pool;
    if (BaseString* hex = BaseFileDigest::md5OfFile(file_.get()))
        hexDigest_.assign(hex->view());
    (void)file_->closeFile();  // opened for reading: nothing to lose
}
