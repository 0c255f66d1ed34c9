#include "app/store/PackageDigest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/BaseMD5.h"

namespace {

// Large reads: a package is tens of megabytes, read once from start to end.
constexpr std::size_t kReadSize = std::size_t(1) << 20;

}  // namespace

PackageDigest::PackageDigest(const std::string& path) : file_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    if (file_.isValid())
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
    (void)::posix_fadvise(file_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    BaseRef<BaseMD5> md5 = adoptRef(BaseMD5::create());
    std::vector<char> block(kReadSize);
    for (;;) {
        const ssize_t count = ::read(file_.get(), block.data(), block.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return;  // unreadable: no digest rather than the digest of a part
        if (count == 0)
            break;
        md5->update(block.data(), static_cast<std::size_t>(count));
    }
    if (BaseString* hex = md5->hexDigest())
        hexDigest_.assign(hex->view());
}
