#include "pelindor/navdocs/PelindorDocuments.h"

#include <filesystem>
#include <mutex>
#include <string>

#include "pelindor/aerodata/WaypointsCache.h"
#include "pelindor/aerodata/WaypointsLoader.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr const char* kPathDidChange = "PATH_DID_CHANGE";
constexpr const char* kApproachChartsFolderName = "Airport charts";

// The text of the first code point.
BaseString* firstCharacter(BaseString* value)
{
    uint32_t index = 0;
    (void)value->nextCharacter(index);
    return new (0) BaseString(value->cString(), static_cast<int>(index));
}

}  // namespace

PelindorDocuments::PelindorDocuments(BaseString* databasePath, WaypointsLoader* loader)
    : DocumentsDatasource(databasePath), loader_(loader ? loader : WaypointsCache::sharedCache()->loader()),
      columns_(new BaseArray()), watchedFolders_(new BaseArray())
{
    columns_->addObject(baseString("waypoint_name"));
    columns_->addObject(baseString("waypoint_country"));
    NotificationCenter::defaultCenter()->addObserver(this, baseString(kPathDidChange));
}

PelindorDocuments::~PelindorDocuments()
{
    NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
    release(columns_);
    release(watchedFolders_);
}

const char* PelindorDocuments::className() const { return "PelindorDocuments"; }

BaseString* PelindorDocuments::aerodromeIdentifierFromFolderName(BaseString* name)
{
    const int hash = name->indexOf("#");
    return hash < 0 ? name : name->substring(0, hash);
}

BaseString* PelindorDocuments::userDocumentsFolder()
{
    return StoragePaths::userDocumentsPath()->stringByAppendingPathComponent("Documents");
}

BaseString* PelindorDocuments::userApproachChartsFolder()
{
    return userDocumentsFolder()->stringByAppendingPathComponent(kApproachChartsFolderName);
}

void PelindorDocuments::registerDefaultFolders()
{
    BaseAutoreleasePool pool;
    auto* watched = new BaseArray();
    for (BaseString* folder : {userApproachChartsFolder(), StoragePaths::visualApproachDocumentsPath(),
                               StoragePaths::instrumentApproachDocumentsPath()}) {
        if (folder)
            watched->addObject(folder);
    }
    {
        std::lock_guard<std::recursive_mutex> guard(datasourceLock());
        setRetained(watchedFolders_, watched);
    }
    release(watched);

    BaseString* user = baseString(kUserDocumentsSection);
    addSection(user, baseString("*"));
    BaseString* documents = userDocumentsFolder();
    for (BaseArray::ConstIterator it(StoragePaths::subfoldersAtPath(documents, 0)); it; it.next()) {
        auto* name = static_cast<BaseString*>(it.object());
        BaseString* folder = documents->stringByAppendingPathComponent(name);
        if (!folder->hasSuffix(kApproachChartsFolderName))
            registerContainer(folder, name, baseString(""), user);
    }
    invalidateCaches();
    for (BaseArray::ConstIterator it(watched); it; it.next())
        indexPathInBackground(static_cast<BaseString*>(it.object()));
}

void PelindorDocuments::containerInfoForPath(BaseString* folder, BaseString** name, BaseString** details,
                                             BaseString** section)
{
    BaseString* identifier = aerodromeIdentifierFromFolderName(folder->lastPathComponent(1));
    BaseDictionary* row = loader_ ? loader_->findWaypointWithIdent(identifier, columns_) : nullptr;
    BaseString* found = row ? row->stringForCStringKey("waypoint_name", nullptr) : nullptr;
    *name = found && found->length() > 0 ? found : identifier;
    BaseString* country = row ? row->stringForCStringKey("waypoint_country", nullptr) : nullptr;
    *details = country ? country : baseString("");
    *section = (*name)->length() > 0 ? firstCharacter((*name)->stringByRemovingDiacritics())->uppercaseString()
                                      : baseString("");
}

void PelindorDocuments::didIndexPath(BaseString*) {}

BaseObject* PelindorDocuments::handleRequest(BaseString* name, BaseObject* object, BaseObject*)
{
    auto* data = dynamic_cast<BaseDictionary*>(object);
    if (name && name->view() == kPathDidChange && data) {
        if (BaseString* changed = data->stringForCStringKey("PATH_DID_CHANGE_PATH", nullptr))
            pathDidChange(changed);
    }
    return nullptr;
}

// The chart folder is the first component below the watched folder: a file
// written or removed in it, the folder itself, or anything deeper all
// re-index that one folder (gone, it leaves the index).
void PelindorDocuments::pathDidChange(BaseString* changed)
{
    std::lock_guard<std::recursive_mutex> guard(datasourceLock());
    const std::string path = std::filesystem::path(std::string(changed->view())).lexically_normal().string();
    for (BaseArray::ConstIterator it(watchedFolders_); it; it.next()) {
        auto* watched = static_cast<BaseString*>(it.object());
        std::string prefix(watched->view());
        if (!prefix.ends_with('/'))
            prefix += '/';
        if (!path.starts_with(prefix))
            continue;
        const std::string rest = path.substr(prefix.size());
        const std::string folderName = rest.substr(0, rest.find('/'));
        if (folderName.empty() || folderName == "." || folderName == "..")
            continue;
        (void)refreshPath(watched->stringByAppendingPathComponent(folderName.c_str()));
        invalidateCaches();
    }
}
