#include "pelindor/store/PackagePath.h"

#include <string_view>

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
        if (text.starts_with('/') || text.find('\0') != std::string_view::npos)
            return nullptr;
        for (BaseObject* item : BaseArray::ConstIterator(context->componentsSeparatedByString("/"))) {
            auto* component = static_cast<BaseString*>(item);
            if (component->view() == "..")
                return nullptr;
            if (component->isEmpty() || component->view() == ".")
                continue;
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
