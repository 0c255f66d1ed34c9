/*
 * Chooses the trust file: a set path is returned without looking at the disk, while the bundle's
 * file must be readable.
 */
#include "platform/foundation/CurlTrustFile.h"

#include <unistd.h>

#include <mutex>

#include "platform/foundation/NSBundle.h"

namespace {

std::mutex lock;
std::string setFile;

}  // namespace

void CurlTrustFile::setPath(const std::string& path)
{
    std::lock_guard guard(lock);
    setFile = path;
}

std::string CurlTrustFile::path()
{
    {
        // Held just for the set path, not during the bundle lookup.
        std::lock_guard guard(lock);
        if (!setFile.empty())
            return setFile;
    }
    Ref<NSString> folder = NSBundle::mainBundle()->resourcePath();
    if (!folder)
        return std::string();
    std::string bundled = folder->text() + "/cacert.pem";
    return ::access(bundled.c_str(), R_OK) == 0 ? bundled : std::string();
}
