#include "pelindor/navdocs/SynchroDataBase.h"

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

constexpr int32_t kReadOnly = 0x1;

}  // namespace

BaseString* SynchroDataBase::databaseUuidAtPath(BaseString* path)
{
    if (!path)
        return nullptr;
    auto* entry = new (0) BaseFile(path, BaseFileModeAny);
    if (entry->isDirectory())
        entry = new (0) BaseFile(BaseString::stringWithFormat("%S%P", path, BaseString::stringWithCString(kDatabaseName)),
                                 BaseFileModeAny);
    if (!entry->isRegularFile())
        return nullptr;
    auto* database = new (0) SQLWrapper(entry->path(), kReadOnly | SQLWrapper::kOpenAtConstruction, nullptr);
    BaseArray* rows = nullptr;
    if (!database->exec("SELECT dbuuid FROM general", &rows))
        return nullptr;
    auto* row = dynamic_cast<BaseDictionary*>(BaseArray::firstObject(rows));
    BaseString* identifier = row ? row->stringForCStringKey("dbuuid", nullptr) : nullptr;
    // The rows go with the connection.
    return identifier ? BaseString::stringWithString(identifier) : nullptr;
}
