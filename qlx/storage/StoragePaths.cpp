/*
 * Keeps one process-wide table of folder and file paths under text keys, and derives folder
 * listings, database lists and rebased paths from it. The setters all go through setPathForKey and
 * the getters through pathForKey, and both hold the lock of the single Paths object for each
 * access. A listing starts in entriesOfType, which reads and sorts a folder; filesAtPath then
 * filters by suffix, and namesOrPaths turns names into full paths where wanted. The setters must
 * run before createAllFolders and the file lists, since these look the paths up at the time of the
 * call.
 */
#include "qlx/storage/StoragePaths.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <vector>

#include "platform/foundation/NSString.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/files/BaseFile.h"
#include "qlx/storage/StoragePathsObjc.h"

// The texts must stay distinct: all path keys share one Paths dictionary, so two keys with the
// same text would overwrite each other's path.
BaseString kStoragePathKeyHome("sp_path_key_home"_lit);
BaseString kStoragePathKeyPrivate("sp_path_key_private"_lit);
BaseString kStoragePathKeyDocuments("sp_path_key_documents"_lit);
BaseString kStoragePathKeyResources("sp_path_key_resources"_lit);
BaseString kStoragePathKeyImages("sp_path_key_images"_lit);
BaseString kStoragePathKeyTemp("sp_path_key_temp"_lit);
BaseString kStoragePathKeyMaps("pld_sp_path_key_maps"_lit);
BaseString kStoragePathKeyAirspaces("pld_sp_path_key_airspaces"_lit);
BaseString kStoragePathKeyWaypoints("pld_sp_path_key_waypoints"_lit);
BaseString kStoragePathKeyObstacles("pld_sp_path_key_obstacles"_lit);
BaseString kStoragePathKeyUserAirspaces("pld_sp_path_key_user_airspaces"_lit);
BaseString kStoragePathKeyUserWaypoints("pld_sp_path_key_user_waypoints"_lit);
BaseString kStoragePathKeyUserObstacles("pld_sp_path_key_user_obstacles"_lit);
// Differs from kStoragePathKeyDocuments by the "pld_" prefix alone, so documentsPath and
// userDocumentsPath read two separate entries.
BaseString kStoragePathKeyAppDocuments("pld_sp_path_key_documents"_lit);
BaseString kStoragePathKeyPrivateDocuments("pld_sp_path_key_private_documents"_lit);
BaseString kStoragePathKeyElevation("pld_sp_path_key_elevation"_lit);
BaseString kStoragePathKeyPackages3D("pld_sp_path_key_3D_packages"_lit);
BaseString kStoragePathKeyVisualApproachDocuments("pld_sp_path_key_visual_approach_documents"_lit);
BaseString kStoragePathKeyInstrumentApproachDocuments("pld_sp_path_key_instrument_approach_documents"_lit);
BaseString kStoragePathKeyRoutes("pld_sp_path_key_routes"_lit);
BaseString kStoragePathKeyMissions("pld_sp_path_key_missions"_lit);
BaseString kStoragePathKeyBriefings("pld_sp_path_key_briefings"_lit);
BaseString kStoragePathKeyFlightPlans("pld_sp_path_key_flight_plans"_lit);
BaseString kStoragePathKeyProfiles("pld_sp_path_key_profiles"_lit);
BaseString kStoragePathKeyCrew("pld_sp_path_key_crew"_lit);
BaseString kStoragePathKeyInstalledResources("pld_sp_path_key_installed_resources"_lit);
BaseString kStoragePathKeyInstalledDownloadsQueue("pld_sp_path_key_installed_downloads_queue"_lit);
// Names a user default, not an entry of Paths; airspaceDatabaseFiles reads it through
// BaseUserDefaults.
BaseString kActiveDatabaseSetting("activeDB"_lit);

namespace {

// Null until Paths::sharedPaths first runs; atomic because several threads may ask for the object
// at the same moment.
std::atomic<StoragePaths::Paths*> sharedPaths {nullptr};

// The "/"-separated components of a path, empty ones left out.
std::vector<std::string_view> components(std::string_view path)
{
    // The views point into the caller's text, so that text must outlive them. "/a//b/" gives "a"
    // and "b": the leading and doubled slashes yield empty parts that are skipped, and after the
    // trailing one nothing is left to read.
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty())
            parts.push_back(part);
        // With no further slash the rest becomes empty and the loop ends. npos + 1 would wrap to 0
        // and read the same text again without end.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return parts;
}

// "." dropped and ".." resolved; false when ".." would climb above the root.
bool normalise(const std::vector<std::string_view>& parts, std::vector<std::string_view>& out)
{
    // Emptied first, so out must not be the same vector as parts. {a, ., b, .., c} gives {a, c}.
    // After a false result it holds only what was gathered so far.
    out.clear();
    for (std::string_view part : parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (out.empty())
                return false;
            out.pop_back();
        } else {
            out.push_back(part);
        }
    }
    return true;
}

bool startsWith(const std::vector<std::string_view>& parts, const std::vector<std::string_view>& prefix)
{
    // The size test comes first because std::equal reads prefix.size() elements of parts. Whole
    // components are compared, so "/home/ab" does not count as lying under "/home/a". An empty
    // prefix, the root, matches every path.
    return parts.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

BaseString* joinedPath(const std::vector<std::string_view>& parts)
{
    // Each part gets a slash before it, so {a, b} becomes "/a/b" with none at the end. No parts
    // leave the string empty, which means the root and is returned as "/".
    auto* path = new (0) BaseString();
    for (std::string_view part : parts) {
        path->appendBytes("/", 1);
        path->appendBytes(part.data(), static_cast<int>(part.size()));
    }
    return path->isEmpty() ? BaseString::stringWithCString("/") : path;
}

bool nameMatches(const BaseString* name, const BaseString* suffix, int ignoreCase)
{
    // Only the value 1 ignores case; any other number compares with case.
    return !suffix || name->hasSuffixString(suffix, ignoreCase == 1 ? 1 : 0);
}

// Entries of the folder of the given type, sorted by name; null when the
// folder is not a folder.
BaseArray* entriesOfType(const BaseString* folder, const BaseString* type, bool skipHidden)
{
    // pathForKey gives null for an unset key and the list methods hand that straight on, so a null
    // folder has to end here, before a BaseFile is made from it.
    if (!folder)
        return nullptr;
    BaseRef<BaseFile> directory = adoptRef(new BaseFile(folder, BaseFileModeExisting));
    if (!directory->isDirectory())
        return nullptr;
    auto* names = new (0) BaseArray();
    for (BaseObject* item : BaseArray::ConstIterator(directory->contentsAttributes(skipHidden ? 1 : 0))) {
        auto* attributes = static_cast<BaseDictionary*>(item);
        BaseString* name = attributes->stringForKey(&kFileAttributeName, nullptr);
        if (name && BaseObject::areEqual(attributes->objectForKey(&kFileAttributeType), type))
            names->addObject(name);
    }
    // Callers that take lastObject depend on this order; without it the chosen database would vary
    // with the order in which the file system lists its entries.
    names->sort();
    return names;
}

BaseArray* namesOrPaths(const BaseArray* names, const BaseString* folder, int fullPaths)
{
    // The same array comes back here, not a copy, so changing the result changes the argument.
    // Both callers pass an array built during their own call.
    if (fullPaths != 1)
        return const_cast<BaseArray*>(names);
    auto* paths = new (0) BaseArray();
    for (BaseObject* name : BaseArray::ConstIterator(names))
        paths->addObject(folder->stringByAppendingPathComponent(static_cast<BaseString*>(name)));
    return paths;
}

// The result is never null, since filesAtPath answers a missing folder with an empty array, so
// callers can append to it or take its last object without a test.
BaseArray* filesOf(const BaseString* folder, const char* suffix)
{
    return StoragePaths::filesAtPath(folder, suffix, 1, 0);
}

}  // namespace

StoragePaths::Paths::Paths() : BaseDictionary(0) {}

StoragePaths::Paths* StoragePaths::Paths::sharedPaths()
{
    // The leading :: is needed: inside this method the bare name sharedPaths means the method
    // itself, not the pointer above.
    return createSingleton(::sharedPaths, [] { return new Paths(); });
}

BaseString* StoragePaths::pathForKey(const BaseString* key)
{
    Paths* paths = Paths::sharedPaths();
    BaseCollectionLocker locker(paths);
    // The string is retained while the lock is still held, because the locker goes out of scope
    // only after the return value is built. Without that, another thread could replace the path
    // right after the unlock and free the string while the caller uses it.
    return BaseObject::autorelease(BaseObject::retain(paths->stringForKey(key, nullptr)));
}

// Takes the same lock as pathForKey, so a reader gets either the old path or the new one. A caller
// that kept an earlier result still holds the old path.
void StoragePaths::setPathForKey(BaseString* path, BaseString* key)
{
    Paths* paths = Paths::sharedPaths();
    BaseCollectionLocker locker(paths);
    paths->setObjectForKey(path, key);
}

// ---- named keys --------------------------------------------------------------------------

BaseString* StoragePaths::homePath() { return pathForKey(&kStoragePathKeyHome); }
BaseString* StoragePaths::privatePath() { return pathForKey(&kStoragePathKeyPrivate); }
BaseString* StoragePaths::userDocumentsPath() { return pathForKey(&kStoragePathKeyDocuments); }
BaseString* StoragePaths::resourcesPath() { return pathForKey(&kStoragePathKeyResources); }
BaseString* StoragePaths::imagesPath() { return pathForKey(&kStoragePathKeyImages); }
BaseString* StoragePaths::tempPath() { return pathForKey(&kStoragePathKeyTemp); }
void StoragePaths::setHomePath(BaseString* path) { setPathForKey(path, &kStoragePathKeyHome); }
void StoragePaths::setPrivatePath(BaseString* path) { setPathForKey(path, &kStoragePathKeyPrivate); }
void StoragePaths::setUserDocumentsPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyDocuments); }
void StoragePaths::setResourcesPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyResources); }
void StoragePaths::setImagesPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyImages); }
void StoragePaths::setTempPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyTemp); }

BaseString* StoragePaths::mapsPath() { return pathForKey(&kStoragePathKeyMaps); }
BaseString* StoragePaths::airspacesPath() { return pathForKey(&kStoragePathKeyAirspaces); }
BaseString* StoragePaths::waypointsPath() { return pathForKey(&kStoragePathKeyWaypoints); }
BaseString* StoragePaths::obstaclesPath() { return pathForKey(&kStoragePathKeyObstacles); }
BaseString* StoragePaths::elevationPath() { return pathForKey(&kStoragePathKeyElevation); }
BaseString* StoragePaths::packages3DPath() { return pathForKey(&kStoragePathKeyPackages3D); }
BaseString* StoragePaths::routesPath() { return pathForKey(&kStoragePathKeyRoutes); }
BaseString* StoragePaths::profilesPath() { return pathForKey(&kStoragePathKeyProfiles); }
BaseString* StoragePaths::visualApproachDocumentsPath() { return pathForKey(&kStoragePathKeyVisualApproachDocuments); }
BaseString* StoragePaths::instrumentApproachDocumentsPath()
{
    return pathForKey(&kStoragePathKeyInstrumentApproachDocuments);
}
BaseString* StoragePaths::installedResourcesPath() { return pathForKey(&kStoragePathKeyInstalledResources); }
BaseString* StoragePaths::briefingsPath() { return pathForKey(&kStoragePathKeyBriefings); }
BaseString* StoragePaths::flightPlansPath() { return pathForKey(&kStoragePathKeyFlightPlans); }
BaseString* StoragePaths::documentsPath() { return pathForKey(&kStoragePathKeyAppDocuments); }
BaseString* StoragePaths::privateDocumentsPath() { return pathForKey(&kStoragePathKeyPrivateDocuments); }
BaseString* StoragePaths::installedDownloadsQueuePath() { return pathForKey(&kStoragePathKeyInstalledDownloadsQueue); }

void StoragePaths::setMapsPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyMaps); }
void StoragePaths::setAirspacesPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyAirspaces); }
void StoragePaths::setWaypointsPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyWaypoints); }
void StoragePaths::setObstaclesPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyObstacles); }
// Holds the path of a database file, not of a folder: airspaceDatabaseFiles puts it into its list
// as it stands, without checking that the file exists.
void StoragePaths::setUserAirspacesPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyUserAirspaces); }
void StoragePaths::setUserWaypointsPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyUserWaypoints); }
void StoragePaths::setUserObstaclesPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyUserObstacles); }
void StoragePaths::setDocumentsPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyAppDocuments); }
void StoragePaths::setPrivateDocumentsPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyPrivateDocuments); }
void StoragePaths::setElevationPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyElevation); }
void StoragePaths::setPackages3DPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyPackages3D); }
void StoragePaths::setVisualApproachDocumentsPath(BaseString* path)
{
    setPathForKey(path, &kStoragePathKeyVisualApproachDocuments);
}
void StoragePaths::setInstrumentApproachDocumentsPath(BaseString* path)
{
    setPathForKey(path, &kStoragePathKeyInstrumentApproachDocuments);
}
void StoragePaths::setRoutesPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyRoutes); }
void StoragePaths::setMissionsPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyMissions); }
void StoragePaths::setBriefingsPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyBriefings); }
void StoragePaths::setFlightPlansPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyFlightPlans); }
void StoragePaths::setProfilesPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyProfiles); }
void StoragePaths::setCrewPath(BaseString* path) { setPathForKey(path, &kStoragePathKeyCrew); }
void StoragePaths::setInstalledResourcesPath(BaseString* path)
{
    setPathForKey(path, &kStoragePathKeyInstalledResources);
}
void StoragePaths::setInstalledDownloadsQueuePath(BaseString* path)
{
    setPathForKey(path, &kStoragePathKeyInstalledDownloadsQueue);
}

// ---- folders -------------------------------------------------------------------------------

BaseArray* StoragePaths::subfoldersAtPath(const BaseString* folder, int fullPaths)
{
    // The null for a missing folder is passed on, so a caller can tell it from a folder without
    // sub-folders, which gives an empty array. filesAtPath makes no such distinction.
    BaseArray* names = entriesOfType(folder, &kFileTypeDirectory, true);
    return names ? namesOrPaths(names, folder, fullPaths) : nullptr;
}

BaseArray* StoragePaths::filesAtPath(const BaseString* folder, const char* suffix, int fullPaths, int ignoreCase)
{
    // Hidden files are kept, unlike hidden folders in subfoldersAtPath, so ".x.db" matches the
    // suffix "db".
    BaseArray* files = entriesOfType(folder, &kFileTypeRegular, false);
    if (!files)
        return new (0) BaseArray();
    // No dot is implied: "db" matches "a.db" and also "adb".
    BaseString* ending = suffix ? BaseString::stringWithCString(suffix) : nullptr;
    auto* matching = new (0) BaseArray();
    for (BaseObject* name : BaseArray::ConstIterator(files))
        if (nameMatches(static_cast<BaseString*>(name), ending, ignoreCase))
            matching->addObject(name);
    return namesOrPaths(matching, folder, fullPaths);
}

BaseString* StoragePaths::subfolderPath(const BaseString* name, const BaseString* parent, int create)
{
    if (!name || !parent)
        return nullptr;
    BaseString* path = parent->stringByAppendingPathComponent(name);
    BaseRef<BaseFile> entry = adoptRef(new BaseFile(path, BaseFileModeAny));
    if (entry->isDirectory())
        return path;
    // Tested before the creation, so that a file already at the path is left alone and never
    // handed to createDirectoryAtPath.
    if (entry->exists() || create != 1)
        return nullptr;
    return BaseFile::createDirectoryAtPath(path, true) ? path : nullptr;
}

BaseString* StoragePaths::resourcePathForName(const BaseString* name)
{
    BaseString* resources = resourcesPath();
    if (!resources || !name)
        return nullptr;
    BaseString* path = resources->stringByAppendingPathComponent(name);
    // Existence is the only test, so a folder inside the resources passes as well as a file.
    return BaseFile::existsAtPath(path) ? path : nullptr;
}

// With the home "/var/new", the saved path "/var/old/docs/a.txt" does not start with {var, new};
// its first two components are dropped and the rest goes below the home, giving
// "/var/new/docs/a.txt". Only the number of the old components counts, not their names.
BaseString* StoragePaths::rebaseToCurrentHome(const BaseString* path)
{
    BaseString* home = homePath();
    if (!home || !path || !path->hasPrefix("/"))
        return nullptr;
    std::vector<std::string_view> homeParts;
    // The home is normalised before the comparisons, which go component by component: a home
    // written "/var/./new" would otherwise not match "/var/new/x".
    if (!normalise(components(home->view()), homeParts))
        return nullptr;
    // These vectors hold views into home and path, so both strings must stay alive until
    // joinedPath has built the result.
    std::vector<std::string_view> parts = components(path->view());
    if (!startsWith(parts, homeParts)) {
        // The old home had as many folders as this one: what follows them
        // goes below this home.
        std::vector<std::string_view> rebased = homeParts;
        // A path no longer than the home has nothing to carry over: "/var" or "/var/old" gives the
        // home itself. The test also keeps the iterator below from running past the end of parts.
        if (parts.size() > homeParts.size())
            rebased.insert(rebased.end(), parts.begin() + static_cast<std::ptrdiff_t>(homeParts.size()), parts.end());
        parts = std::move(rebased);
    }
    std::vector<std::string_view> normalised;
    // The prefix is tested again because the first test saw ".." unresolved. "/var/new/../x"
    // passes that one but becomes {var, x} and gives null; "/var/old/../../../x" climbs above the
    // root and fails in normalise.
    if (!normalise(parts, normalised) || !startsWith(normalised, homeParts))
        return nullptr;
    return joinedPath(normalised);
}

bool StoragePaths::createAllFolders()
{
    // Each path is looked up when its turn comes. A failure leaves the folders made so far in
    // place. The documents, private documents and downloads queue paths are not in the list.
    for (BaseString* (*folder)() : {mapsPath, airspacesPath, waypointsPath, obstaclesPath, elevationPath,
                                    packages3DPath, routesPath, profilesPath, visualApproachDocumentsPath,
                                    instrumentApproachDocumentsPath, installedResourcesPath, briefingsPath,
                                    flightPlansPath})
        if (!BaseFile::createDirectoryAtPath(folder(), true))
            return false;
    return true;
}

void StoragePaths::excludeFromBackup(const BaseArray* paths)
{
    // An entry that yields no NSString is passed over, and a failure on one path does not keep the
    // later ones from being marked.
    for (BaseObject* path : BaseArray::ConstIterator(paths))
        if (Ref<NSString> text = nsStringFromBaseString(dynamic_cast<BaseString*>(path), true))
            (void)StoragePathsObjc::addSkipBackupAttributeToItemAtPath(text.get());  // logs a failure
}

// ---- file lists ----------------------------------------------------------------------------

BaseString* StoragePaths::builtInWaypointsDatabasePath()
{
    // Of several matches the last in name order wins: with "1_waypoints.db" and "2_waypoints.db"
    // the second is returned.
    return static_cast<BaseString*>(BaseArray::lastObject(filesOf(resourcesPath(), "waypoints.db")));
}

BaseString* StoragePaths::builtInAirspacesDatabasePath()
{
    // An unset resources path gives an empty list, and so null.
    return static_cast<BaseString*>(BaseArray::lastObject(filesOf(resourcesPath(), "airspaces.db")));
}

BaseArray* StoragePaths::mapPackageFiles()
{
    // filesOf builds a new array on each call, so appending here changes nothing shared. Each
    // group is sorted on its own: "z.hpk" comes before "a.vpk".
    BaseArray* files = filesOf(mapsPath(), "hpk");
    files->addObjectsFromArray(filesOf(mapsPath(), "vpk"));
    return files;
}

BaseArray* StoragePaths::airspaceDatabaseFiles()
{
    BaseString* user = pathForKey(&kStoragePathKeyUserAirspaces);
    auto* files = new (0) BaseArray();
    if (BaseUserDefaults::standardUserDefaults(1)->integerForKey(&kActiveDatabaseSetting) == 0) {
        files->addObjectsFromArray(filesOf(airspacesPath(), "db"));
        files->addObjectsFromArray(filesOf(airspacesPath(), "sql"));
    }
    // The user database goes last whatever its name, while waypointDatabaseFiles puts it first, so
    // code that relies on position cannot treat the two lists alike.
    files->addObject(user);
    return files;
}

BaseArray* StoragePaths::waypointDatabaseFiles()
{
    auto* files = new (0) BaseArray();
    // The "activeDB" setting is not consulted here: the waypoints folder is listed whatever its
    // value.
    files->addObject(pathForKey(&kStoragePathKeyUserWaypoints));
    files->addObjectsFromArray(filesOf(waypointsPath(), "db"));
    return files;
}

BaseArray* StoragePaths::obstacleDatabaseFiles()
{
    // The user obstacle database, kept under its own key, is not part of this list.
    return filesOf(obstaclesPath(), "db");
}

BaseArray* StoragePaths::elevationTerrainFiles()
{
    // A missing folder and a folder without terrain files look the same to the caller: both give
    // an empty array.
    return filesOf(elevationPath(), "zr3");
}

BaseArray* StoragePaths::packages3DTerrainFiles()
{
    return filesOf(packages3DPath(), "zr3");
}
