/*
 * Keeps navigation plans as property list files in one folder and holds an index of them in
 * memory, grouped by the first character of the title. loadNavPlans builds the index anew from the
 * folder, and imports and renames end by calling it, so the files are what counts. Imported data
 * is turned into a plan dictionary and goes through savePlan, which picks a name, writes the file
 * and reloads. listLock_ guards the index and its titles, and saveLock_ spans choosing a name and
 * writing its file; methods that take listLock_ themselves must not be called while it is held.
 */
#include "app/navplan/NavPlanStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/aerodata/VirtualFileName.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/navplan/NavPlanRecord.h"
#include "app/navplan/NavPlanTexts.h"
#include "kit/communication/XMLObject.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

constexpr char kArea[] = "app.navplan";
// Seconds from 1970 to the reference date 1 January 2001 00:00:00 UTC.
constexpr double kReferenceDateSince1970 = 978307200;
// GPX gives elevations in metres, while the records made here hold feet: 500 m become 1640.4.
constexpr double kFeetPerMetre = 3.2808399200439453;
constexpr char kExtension[] = ".nav";

// Joins the name as it stands, so it must already be a plain file name. "12.3" gives "12.3.nav" in
// the folder.
Ref<NSString> planPath(const NSString* folder, const std::string& saveName)
{
    return folder->stringByAppendingPathComponent((saveName + kExtension).c_str());
}

// Whether the name can be a plan file's name directly in the folder.
bool isPlainFileName(const std::string& name)
{
    // A slash would lead into another folder, and a NUL would end the C string that planPath
    // passes on, losing the rest of the name and the extension.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Cuts at the last dot only, because generated save names contain one themselves: "12.3.nav"
// becomes "12.3". A name without a dot stays whole.
std::string withoutExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Returns false in every case, so that an import can report its message and leave in one
// statement. The caller may pass no resultLog.
bool fail(const char* key, Ref<NSString>* resultLog)
{
    if (resultLog)
        *resultLog = localizedNSString(nsString(key).get());
    return false;
}

// The first character of the title (one UTF-8 sequence), upper-cased.
Ref<NSString> sectionTitle(const NSDictionary* plan)
{
    std::string title = NavPlanRecord::text(plan, NavPlanRecord::kTitleKey);
    if (title.empty())
        title = localizedNSString(nsString("kUntitled").get())->text();
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence. "É" is C3 89, and 89 & C0 = 80, so the
    // length grows to 2; for a plain "E" it stays 1.
    std::size_t length = 1;
    while (length < title.size() && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80)
        ++length;
    return NSString::stringWithUTF8String(title.substr(0, std::min(length, title.size())).c_str())->uppercaseString();
}

// Stands in an empty text for a missing title, so that the sort in loadNavPlans has two strings to
// compare.
Ref<NSString> titleOf(const NSObject* plan)
{
    Ref<NSString> title = NavPlanRecord::string(dynamic_cast<const NSDictionary*>(plan), NavPlanRecord::kTitleKey);
    return title ? title : NSString::stringWithUTF8String("");
}

// Gives nil for an unreadable file, for data that is no property list and for a root that is not a
// mutable dictionary. It does not look at the legs; readPlan adds that check.
Ref<NSMutableDictionary> readDictionary(const NSString* path)
{
    Ref<NSData> data = NSData::dataWithContentsOfFile(path->text(), nullptr);
    if (!data)
        return nullptr;
    Ref<NSObject> value = NSPropertyListSerialization::propertyListWithData(data.get(), nullptr);
    return Ref<NSMutableDictionary>(dynamic_cast<NSMutableDictionary*>(value.get()));
}

double attributeValue(const XMLObject* point, const char* name)
{
    const NSDictionary* attributes = point->attributesDict();
    const auto* value = attributes ? dynamic_cast<const NSString*>(attributes->objectForKey(nsString(name).get()).get())
                                   : nullptr;
    // strtod gives 0 for text that does not start with a number, the same as for a missing
    // attribute. A point without "lat" therefore lies on the equator.
    return value ? std::strtod(value->UTF8String(), nullptr) : 0;
}

// The points of the first route, or else of the first track's first segment.
std::vector<Ref<XMLObject>> importedPoints(XMLObject* document)
{
    // A route without points does not end the search: the track is tried next.
    if (XMLObject* route = document->elementAtPath("gpx.rte")) {
        std::vector<Ref<XMLObject>> points = route->elementsOfName("rtept");
        if (!points.empty())
            return points;
    }
    if (XMLObject* segment = document->elementAtPath("gpx.trk.trkseg"))
        return segment->elementsOfName("trkpt");
    return {};
}

}  // namespace

NavPlanStore::NavPlanStore(WaypointDatabases& databases) : databases_(databases) {}

NavPlanStore* NavPlanStore::sharedStore()
{
    // The static is initialised once, even if several threads make the first call together.
    static NavPlanStore* const shared = keptForever(new NavPlanStore(*WaypointDatabases::sharedDatabases()));
    return shared;
}

// Creates the folder on first use. The path is returned even if that fails, after a report, and
// the reads and writes that follow then fail on their own.
Ref<NSString> NavPlanStore::savePath()
{
    Ref<NSArray> documents = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
    Ref<NSString> folder =
        Ref<NSString>(dynamic_cast<NSString*>(documents->objectAtIndex(0).get()))->stringByAppendingPathComponent("navplans");
    NSFileManager* files = NSFileManager::defaultManager();
    Ref<NSError> error;
    // The second look covers a folder that someone else created between the first look and the
    // attempt, which is no error.
    if (!files->fileExistsAtPath(folder.get()) && !files->createDirectoryAtPath(folder.get(), true, nullptr, &error) &&
        !files->fileExistsAtPath(folder.get()))
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Cannot create the plan folder %s: %s",
                                  folder->UTF8String(), error->localizedDescription().c_str());
    return folder;
}

// Names a plan after the current time in seconds since the reference date, with one decimal. At
// 12.34 s the tenths are 123 and the name is "12.3"; if "12.3.nav" exists, "12.4" is tried next.
// Nothing is reserved on disk, so savePlan holds saveLock_ until the file is written.
Ref<NSString> NavPlanStore::freshSaveName()
{
    Ref<NSString> folder = savePath();
    // Whole tenths, so that stepping to the next one is exact.
    long long tenths = std::llround((PlatformClock::current().wallSeconds() - kReferenceDateSince1970) * 10);
    for (;; ++tenths) {
        char name[40];
        std::snprintf(name, sizeof name, "%.01f", static_cast<double>(tenths) / 10);
        if (!NSFileManager::defaultManager()->fileExistsAtPath(planPath(folder.get(), name).get()))
            return NSString::stringWithUTF8String(name);
    }
}

// Turning the plan into data and writing the file can both fail; either way the reason is logged
// and the caller gets only false.
bool NavPlanStore::writePlan(const NSDictionary* plan, const NSString* path)
{
    Ref<NSError> error;
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(plan, &error);
    if (data && data->writeToFile(path->text(), 0644, &error))
        return true;
    Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Cannot save the navigation plan %s: %s",
                              path->UTF8String(), error ? error->localizedDescription().c_str() : "unknown error");
    return false;
}

Ref<NSMutableDictionary> NavPlanStore::readPlan(const NSString* path)
{
    Ref<NSMutableDictionary> plan = readDictionary(path);
    // The legs have to be a mutable array, not just any array, since loaded plans are changed in
    // place.
    if (!plan || !dynamic_cast<NSMutableArray*>(NavPlanRecord::legs(plan.get()).get()))
        return nullptr;
    // The save name is taken from the file name and replaces the stored one, so a file renamed
    // outside the app is still found under its present name.
    std::string name = path->lastPathComponent()->text();
    // Needs a path that ends in the extension, which loadNavPlans checks beforehand: "12.3.nav"
    // has 8 characters, of which the first 4 stay.
    name = name.substr(0, name.size() - std::string(kExtension).size());
    plan->setObject(NSString::stringWithUTF8String(name.c_str()), nsString(NavPlanRecord::kSaveNameKey));
    return plan;
}

Ref<NSString> NavPlanStore::planPathForID(const NSString* fileID)
{
    const std::string id = fileID ? fileID->text() : std::string();
    // The unescaping drops an escaped NUL, which would make "a%00b" name "ab".
    const std::string name = id.find("%00") == std::string::npos ? VirtualFileName::unescaped(id) : std::string();
    // The check has to follow the unescaping, because an escaped slash becomes a real one only
    // there. A null ID has turned into an empty name and is refused here too. Whether the file
    // exists is left to the caller.
    if (!isPlainFileName(name))
        return nullptr;
    return planPath(savePath().get(), name);
}

// Builds the new index in local variables and swaps it in at the end, so the lock is not held
// while files are read and a reader never meets a half-built list. The plans are new objects after
// each load: a plan fetched earlier is no longer the one in the index.
void NavPlanStore::loadNavPlans()
{
    Ref<NSString> folder = savePath();
    Ref<NSMutableDictionary> sections = NSMutableDictionary::dictionaryWithCapacity(30);
    // The list is nil if the folder cannot be read, and the index then ends up empty.
    Ref<NSArray> names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(folder.get(), nullptr);
    for (std::size_t i = 0; names && i < names->count(); ++i) {
        const auto* name = dynamic_cast<const NSString*>(names->objectAtIndex(i).get());
        if (!name || name->hasPrefix(".") || !name->hasSuffix(kExtension))
            continue;
        Ref<NSMutableDictionary> plan = readPlan(folder->stringByAppendingPathComponent(name).get());
        // A file that cannot be read as a plan is passed over and does not stop the others from
        // loading.
        if (!plan)
            continue;
        // Upper-casing puts "Bern" and "basel" into the same section "B".
        Ref<NSString> title = sectionTitle(plan.get());
        Ref<NSMutableArray> section(dynamic_cast<NSMutableArray*>(sections->objectForKey(title.get()).get()));
        if (!section) {
            section = NSMutableArray::arrayWithCapacity(8);
            sections->setObject(section, title);
        }
        section->addObject(plan);
    }
    std::vector<Ref<NSString>> titles;
    Ref<NSArray> keys = sections->allKeys();
    for (std::size_t i = 0; i < keys->count(); ++i) {
        Ref<NSString> title(dynamic_cast<NSString*>(keys->objectAtIndex(i).get()));
        titles.push_back(title);
        auto* section = dynamic_cast<NSMutableArray*>(sections->objectForKey(title.get()).get());
        std::vector<Ref<NSObject>> plans;
        for (std::size_t k = 0; k < section->count(); ++k)
            plans.push_back(section->objectAtIndex(k));
        // A stable sort keeps plans with equal titles in the order in which the folder listed
        // them.
        std::stable_sort(plans.begin(), plans.end(), [](const Ref<NSObject>& a, const Ref<NSObject>& b) {
            return titleOf(a.get())->compare(titleOf(b.get()).get()) < 0;
        });
        Ref<NSMutableArray> sorted = NSMutableArray::arrayWithCapacity(plans.size());
        for (const Ref<NSObject>& plan : plans)
            sorted->addObject(plan);
        sections->setObject(sorted, title);
    }
    std::sort(titles.begin(), titles.end(),
              [](const Ref<NSString>& a, const Ref<NSString>& b) { return a->compare(b.get()) < 0; });
    std::lock_guard<std::mutex> guard(listLock_);
    // Both members change under one lock, so a title in the list has its section in the
    // dictionary.
    sections_ = std::move(sections);
    sectionsTitles_ = std::move(titles);
}

// Loads the index on first use and returns the listed plan itself, not a copy, so changes to it
// show in the list. Gives nil if no plan has the name.
Ref<NSMutableDictionary> NavPlanStore::navPlanWithSaveName(const NSString* name)
{
    bool loaded;
    {
        // The lock is let go before loadNavPlans, which takes it again; a std::mutex must not be
        // locked twice by one thread.
        std::lock_guard<std::mutex> guard(listLock_);
        loaded = static_cast<bool>(sections_);
    }
    if (!loaded)
        loadNavPlans();
    std::lock_guard<std::mutex> guard(listLock_);
    for (const Ref<NSString>& title : sectionsTitles_) {
        const auto* section = dynamic_cast<const NSArray*>(sections_->objectForKey(title.get()).get());
        for (std::size_t i = 0; section && i < section->count(); ++i) {
            Ref<NSMutableDictionary> plan(dynamic_cast<NSMutableDictionary*>(section->objectAtIndex(i).get()));
            Ref<NSString> saveName = NavPlanRecord::string(plan.get(), NavPlanRecord::kSaveNameKey);
            if (saveName && saveName->isEqual(name))
                return plan;
        }
    }
    return nullptr;
}

// Finds the section or adds an empty one. The caller gets the array that the index holds, so plans
// added to it appear in the list.
Ref<NSMutableArray> NavPlanStore::sectionForName(const NSString* title)
{
    std::lock_guard<std::mutex> guard(listLock_);
    if (!sections_)
        sections_ = NSMutableDictionary::dictionaryWithCapacity(30);
    Ref<NSMutableArray> section(dynamic_cast<NSMutableArray*>(sections_->objectForKey(title).get()));
    if (!section) {
        section = NSMutableArray::arrayWithCapacity(8);
        Ref<NSString> key = NSString::stringWithUTF8String(title->UTF8String());
        sections_->setObject(section, key);
        // Inserting at this position keeps the titles in the order loadNavPlans sorts them: "B"
        // goes between "A" and "C".
        sectionsTitles_.insert(std::upper_bound(sectionsTitles_.begin(), sectionsTitles_.end(), key,
                                                [](const Ref<NSString>& a, const Ref<NSString>& b) {
                                                    return a->compare(b.get()) < 0;
                                                }),
                               key);
    }
    return section;
}

// Hands out the dictionary of the index, not a copy, and nil before anything was loaded. The lock
// covers only fetching it, not what the caller then does with it.
Ref<NSMutableDictionary> NavPlanStore::sections() const
{
    std::lock_guard<std::mutex> guard(listLock_);
    return sections_;
}

// Returns a copy, which the caller can walk through without the lock.
std::vector<Ref<NSString>> NavPlanStore::sectionsTitles() const
{
    std::lock_guard<std::mutex> guard(listLock_);
    return sectionsTitles_;
}

bool NavPlanStore::removePlan(const NSDictionary* plan)
{
    Ref<NSString> saveName = NavPlanRecord::string(plan, NavPlanRecord::kSaveNameKey);
    // The save name is escaped because planPathForID expects an ID and unescapes it; this way it
    // also passes the file name check.
    Ref<NSString> path = saveName ? planPathForID(nsString(VirtualFileName::escaped(saveName->text())).get()) : nullptr;
    // The file goes first. If it cannot be removed, the index is left as it was and still lists
    // the plan.
    if (!path || !NSFileManager::defaultManager()->removeItemAtPath(path.get(), nullptr))
        return false;
    std::lock_guard<std::mutex> guard(listLock_);
    auto* section = sections_ ? dynamic_cast<NSMutableArray*>(sections_->objectForKey(sectionTitle(plan).get()).get())
                              : nullptr;
    // Looks for this very object, not for an equal one. A section emptied here keeps its title
    // until the next load.
    for (std::size_t i = 0; section && i < section->count(); ++i)
        if (section->objectAtIndex(i).get() == plan) {
            section->removeObjectAtIndex(i);
            break;
        }
    return true;
}

// Writes the plan under the new name before removing the old file, so a failed write leaves the
// old file in place.
void NavPlanStore::renameFlightPlan(const NSString* oldName, const NSString* newName)
{
    Ref<NSMutableDictionary> plan = navPlanWithSaveName(oldName);
    Ref<NSString> folder = savePath();
    if (plan && isPlainFileName(newName->text())) {
        plan->setObject(NSString::stringWithUTF8String(newName->UTF8String()), nsString(NavPlanRecord::kSaveNameKey));
        // With equal names the removal would delete the file just written.
        if (writePlan(plan.get(), planPath(folder.get(), newName->text()).get()) && !oldName->isEqual(newName))
            (void)NSFileManager::defaultManager()->removeItemAtPath(planPath(folder.get(), oldName->text()).get(), nullptr);
    }
    // Runs in every case. After a failed write it also replaces the plan in memory, whose save
    // name was already changed, with the one on disk.
    loadNavPlans();
}

// Describes the files by reading the folder afresh, so it does not depend on loadNavPlans having
// run. The plans are read without the check of their legs.
Ref<NSArray> NavPlanStore::availableVirtualFiles() const
{
    Ref<NSString> folder = savePath();
    Ref<NSMutableArray> files = NSMutableArray::arrayWithCapacity(16);
    Ref<NSArray> names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(folder.get(), nullptr);
    for (std::size_t i = 0; names && i < names->count(); ++i) {
        const auto* name = dynamic_cast<const NSString*>(names->objectAtIndex(i).get());
        if (!name || !name->hasSuffix(kExtension))
            continue;
        Ref<NSMutableDictionary> plan = readDictionary(folder->stringByAppendingPathComponent(name).get());
        if (!plan)
            continue;
        Ref<NSMutableDictionary> file = NSMutableDictionary::dictionaryWithCapacity(3);
        file->setObject(titleOf(plan.get()), nsString("file_name"));
        // Escaping is undone by planPathForID, which also puts the extension back, so this ID
        // leads to the same file again.
        file->setObject(nsString(VirtualFileName::escaped(withoutExtension(name->text()))), nsString("file_id"));
        file->setObject(nsString(NavPlanTexts::legsDescription(plan.get())), nsString("file_description"));
        files->addObject(file);
    }
    return files;
}

// The caller gets the plan converted to GPX, not the property list stored in the file.
Ref<NSData> NavPlanStore::virtualItemForID(const NSString* fileID) const
{
    Ref<NSString> path = planPathForID(fileID);
    if (!path)
        return nullptr;
    Ref<NSMutableDictionary> plan = readDictionary(path.get());
    return NavPlanTexts::gpx(plan.get());
}

// Chooses the reader by the end of the name alone. The case counts: "gpx" and "GPX" are accepted,
// "Gpx" is not. A missing name is treated as empty and refused.
bool NavPlanStore::importItem(const NSData* item, const NSString* itemName, Ref<NSString>* resultLog)
{
    const std::string name = itemName ? itemName->text() : std::string();
    if (name.ends_with("gpx") || name.ends_with("GPX") || name.ends_with("uuid"))
        return importGPX(item, name, resultLog);
    if (name.ends_with("nav"))
        return importPlan(item, resultLog);
    return fail("kInvalidFileType", resultLog);
}

bool NavPlanStore::importPlan(const NSData* item, Ref<NSString>* resultLog)
{
    Ref<NSObject> value = item ? NSPropertyListSerialization::propertyListWithData(item, nullptr) : nullptr;
    Ref<NSMutableDictionary> plan(dynamic_cast<NSMutableDictionary*>(value.get()));
    // The same condition as in readPlan, so a plan that loadNavPlans would pass over is not saved
    // in the first place.
    if (!plan || !dynamic_cast<NSMutableArray*>(NavPlanRecord::legs(plan.get()).get()))
        return fail("kInvalidFileFormat", resultLog);
    // Without a save name the plan gets a fresh one, which also replaces the name stored in the
    // data, so the import does not overwrite an existing plan.
    return savePlan(plan.get(), nullptr, resultLog);
}

// Builds a plan from GPX data, replacing points near a known waypoint by that waypoint's record. A
// document without route or track points still gives a plan, with empty legs.
bool NavPlanStore::importGPX(const NSData* item, const std::string& itemName, Ref<NSString>* resultLog)
{
    Ref<NSString> saveName;
    if (itemName.ends_with("uuid")) {
        // The online account names these files; they keep that name, when it is one.
        const std::string base = withoutExtension(itemName);
        // "abc.uuid" is saved as "abc", and importing it again writes to the same file. A name
        // that fails the check is refused, not replaced by a fresh one.
        if (!isPlainFileName(base))
            return fail("kUnableSaveFile", resultLog);
        saveName = nsString(base);
    }
    Ref<XMLObject> document = XMLObject::xmlObject();
    if (!item || !document->parseData(item))
        return fail("kGpxWrongFormat", resultLog);
    NSString* routeName = document->contentAtPath("gpx.rte.name");
    Ref<NSMutableDictionary> plan = NSMutableDictionary::dictionaryWithCapacity(3);
    // Without a route name the file name serves as title: "Alps.gpx" becomes "Alps".
    plan->setObject(routeName ? Ref<NSString>(routeName) : nsString(withoutExtension(itemName)),
                    nsString(NavPlanRecord::kTitleKey));
    Ref<NSMutableArray> legs = NSMutableArray::arrayWithCapacity(50);
    int counter = 0;
    for (const Ref<XMLObject>& point : importedPoints(document.get())) {
        const double longitude = attributeValue(point.get(), "lon");
        const double latitude = attributeValue(point.get(), "lat");
        Ref<NSMutableDictionary> record = lookUpWaypointAtLon(longitude, latitude);
        if (!record) {
            // Counts only the points that matched no waypoint: if the second and the fourth point
            // are unknown, they get 1 and 2. The number is the identifier and, for a point without
            // a name, the name as well.
            const std::string number = std::to_string(++counter);
            NSString* elevation = point->contentAtPath("ele");
            NSString* pointName = point->contentAtPath("name");
            record = NSMutableDictionary::dictionaryWithCapacity(6);
            record->setObject(NSNumber::numberWithLongLong(3), nsString(NavPlanRecord::kTypeKey));
            record->setObject(NSNumber::numberWithDouble(longitude), nsString(NavPlanRecord::kLongitudeKey));
            record->setObject(NSNumber::numberWithDouble(latitude), nsString(NavPlanRecord::kLatitudeKey));
            record->setObject(
                NSNumber::numberWithDouble((elevation ? std::strtod(elevation->UTF8String(), nullptr) : 0) * kFeetPerMetre),
                nsString(NavPlanRecord::kElevationKey));
            record->setObject(nsString(number), nsString(NavPlanRecord::kIdentifierKey));
            record->setObject(pointName ? Ref<NSString>(pointName) : nsString(number), nsString(NavPlanRecord::kNameKey));
        }
        legs->addObject(record);
    }
    plan->setObject(legs, nsString(NavPlanRecord::kLegsKey));
    return savePlan(plan.get(), saveName, resultLog);
}

// Stores the plan under the given name, replacing a file that has it, or under a fresh name if
// none is given. The index afterwards holds a plan read back from the file, not the object passed
// in.
bool NavPlanStore::savePlan(NSMutableDictionary* plan, Ref<NSString> saveName, Ref<NSString>* resultLog)
{
    {
        // Held from choosing the name until the file exists; otherwise two imports within the same
        // tenth of a second could choose the same name.
        std::lock_guard<std::mutex> guard(saveLock_);
        if (!saveName)
            saveName = freshSaveName();
        plan->setObject(saveName, nsString(NavPlanRecord::kSaveNameKey));
        if (!writePlan(plan, planPath(savePath().get(), saveName->text()).get()))
            return fail("kUnableSaveFile", resultLog);
    }
    // Runs after saveLock_ is released, so reading the folder does not hold up another save.
    loadNavPlans();
    return true;
}

// Removes only the file. A plan already in the index stays there until the next loadNavPlans.
bool NavPlanStore::deleteVirtualItemWithID(const NSString* fileID)
{
    Ref<NSString> path = planPathForID(fileID);
    return path && NSFileManager::defaultManager()->removeItemAtPath(path.get(), nullptr);
}

// Nil tells importGPX to make a record of its own from the point's data.
Ref<NSMutableDictionary> NavPlanStore::lookUpWaypointAtLon(double longitude, double latitude)
{
    Ref<NSMutableDictionary> found = databases_.findWaypointAtLon(longitude, latitude, kLookUpDistance);
    if (!found)
        return nullptr;
    // The nearest-point search answers with a summary row of texts that it
    // caches: the plan gets the waypoint's whole record (typed position,
    // name, elevation), a new one of its own.
    Ref<NSObject> rowId = NavPlanRecord::object(found.get(), "id");
    // The description turns the row's ID into the text the search expects, whatever kind of object
    // holds it. A row without an ID counts as no match.
    return rowId ? databases_.findWaypointWithDBID(rowId->description()) : nullptr;
}
