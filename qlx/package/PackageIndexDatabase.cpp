/*
 * Turns a stored file's attributes into a path and adds path, offset and size as one row, with the
 * values bound and not put into the SQL text.
 */
#include "qlx/package/PackageIndexDatabase.h"

#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

constexpr const char* kInsertEntry = "INSERT INTO files (filepath,fo_pk,fa_size) VALUES (?,?,?);";

BaseString* textOrNull(BaseObject* object)
{
    // A value of another class counts as missing.
    return BaseObject::hasClassName(object, "BaseString") ? static_cast<BaseString*>(object) : nullptr;
}

}  // namespace

bool PackageIndexDatabase::addEntry(SQLWrapper* database, const char* path, int64_t offset, int64_t size)
{
    SQLTypedArgument values[] = {SQLTypedArgument::cString(path), SQLTypedArgument::int64(offset),
                                 SQLTypedArgument::int64(size)};
    // One letter per value, in the order of the columns; without a database the result is false.
    return database && database->query(kInsertEntry, "TLL", values, 3);
}

BaseString* PackageIndexDatabase::storedPath(BaseDictionary* attributes)
{
    BaseString* name = textOrNull(BaseDictionary::objectForKey(attributes, &kFileAttributeName));
    if (!name)
        return nullptr;
    BaseString* context = textOrNull(attributes->objectForKey(&kFileAttributeContext));
    // "/8/46" and "/8/46/" both give "/8/46/a.png"; no context gives "/a.png".
    const bool slashed = context && context->hasSuffix("/");
    return BaseString::stringWithFormat("%s%s%S", context ? context->cString() : "", slashed ? "" : "/", name);
}
