/*
 * Checks paths in two stages: relativeFilePath and isNormalRelativePath look at the text alone,
 * component by component, and isFreeOfLinks looks at what lies on disk. A caller joins folder and
 * name first, then gives the folder part of the result to isFreeOfLinks, which does not look for
 * ".." itself. Nothing on disk is created or changed here.
 */
#include "pelindor/store/PackagePath.h"

#include <errno.h>
#include <fcntl.h>

#include <string>
#include <string_view>

#include "platform/posix/FileDescriptor.h"

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"

BaseString* PackagePath::relativeFilePath(const BaseString* context, const BaseString* name)
{
    if (!BaseFile::isPlainName(name))
        return nullptr;
    auto* path = new (0) BaseString();
    if (context) {
        const std::string_view text = context->view();
        // A NUL is refused because a C string made from the joined path would end there and name
        // another file.
        if (text.starts_with('/') || text.find('\0') != std::string_view::npos)
            return nullptr;
        for (BaseObject* item : BaseArray::ConstIterator(context->componentsSeparatedByString("/"))) {
            auto* component = static_cast<BaseString*>(item);
            if (component->view() == "..")
                return nullptr;
            if (component->isEmpty() || component->view() == ".")
                continue;
            // With the folder "a/./b//" and the name "c.txt" this builds "a/", then "a/b/", and
            // the result is "a/b/c.txt".
            path->appendString(component);
            path->appendBytes("/", 1);
        }
    }
    path->appendString(name);
    return path;
}

bool PackagePath::isNormalRelativePath(const BaseString* path)
{
    if (!path || path->isEmpty())
        return false;
    for (BaseObject* component : BaseArray::ConstIterator(path->componentsSeparatedByString("/")))
        if (!BaseFile::isPlainName(static_cast<BaseString*>(component)))
            return false;
    return true;
}

bool PackagePath::isFreeOfLinks(const BaseString* folder, const BaseString* relativeFolder)
{
    if (!folder || !relativeFolder)
        return false;
    if (relativeFolder->isEmpty())
        return true;
    FileDescriptor current(::open(folder->cString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.isValid())
        return errno == ENOENT;  // made later, with everything below it
    for (BaseObject* item : BaseArray::ConstIterator(relativeFolder->componentsSeparatedByString("/"))) {
        const std::string name(static_cast<BaseString*>(item)->view());
        // O_NOFOLLOW guards only the last component of a path, so the walk opens one name at a
        // time, relative to the descriptor of the folder just checked.
        FileDescriptor next(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.isValid())
            return errno == ENOENT;  // a link (ELOOP) or a file (ENOTDIR) is refused
        current = std::move(next);
    }
    return true;
}
