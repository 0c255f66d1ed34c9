/*
 * Escapes and unescapes tags through BaseString and splits file names at the last slash and the
 * last dot.
 */
#include "app/aerodata/VirtualFileName.h"

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

std::string withoutFolders(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

std::string VirtualFileName::escaped(const std::string& tag)
{
    BaseAutoreleasePool pool;
    // The result is copied into a std::string before the pool is destroyed, so it does not depend
    // on the pooled strings.
    return std::string(BaseString::stringWithCString(tag.c_str())->stringByAddingPercentEscapes()->view());
}

std::string VirtualFileName::unescaped(const std::string& text)
{
    BaseAutoreleasePool pool;
    return std::string(BaseString::stringWithCString(text.c_str())->stringByRemovingPercentEscapes()->view());
}

std::string VirtualFileName::baseName(const std::string& name)
{
    // Folders go first, so a dot in a folder name is not taken for the extension: "a.b/points"
    // gives "points".
    const std::string file = withoutFolders(name);
    const std::size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

std::string VirtualFileName::extension(const std::string& name)
{
    const std::string file = withoutFolders(name);
    const std::size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? std::string() : file.substr(dot + 1);
}
