#include "app/navplan/NavplansController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/navplan/NavPlanRecord.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

constexpr char kArea[] = "app.navplan";
// Seconds from 1970 to the reference date 1 January 2001 00:00:00 UTC.
constexpr double kReferenceDateSince1970 = 978307200;

Ref<NSString> planPath(const NSString* folder, const NSString* saveName)
{
    return folder->stringByAppendingPathComponent((saveName->text() + ".nav").c_str());
}

// The first character of the title (one UTF-8 sequence), upper-cased.
Ref<NSString> sectionTitle(const NSDictionary* plan)
{
    std::string title = NavPlanRecord::text(plan, NavPlanRecord::kTitleKey);
    if (title.empty())
        title = localizedNSString(nsString("kUntitled").get())->text();
    std::size_t length = 1;
    while (length < title.size() && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80)
        ++length;
    return NSString::stringWithUTF8String(title.substr(0, std::min(length, title.size())).c_str())->uppercaseString();
}

Ref<NSString> titleOf(const NSDictionary* plan)
{
    Ref<NSString> title = NavPlanRecord::string(plan, NavPlanRecord::kTitleKey);
    return title ? title : NSString::stringWithUTF8String("");
}

}  // namespace

Ref<NSString> NavplansController::savePath()
{
    Ref<NSArray> documents = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
    Ref<NSString> folder =
        Ref<NSString>(dynamic_cast<NSString*>(documents->objectAtIndex(0).get()))->stringByAppendingPathComponent("navplans");
    NSFileManager* files = NSFileManager::defaultManager();
    Ref<NSError> error;
    if (!files->fileExistsAtPath(folder.get()) && !files->createDirectoryAtPath(folder.get(), true, nullptr, &error))
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Cannot create the plan folder %s: %s",
                                  folder->UTF8String(), error->localizedDescription().c_str());
    return folder;
}

NavplansController* NavplansController::sharedController()
{
    static NavplansController* const shared = keptForever(new NavplansController);
    return shared;
}

Ref<NSString> NavplansController::freshSaveName()
{
    Ref<NSString> folder = savePath();
    // Whole tenths, so that stepping to the next one is exact.
    long long tenths = std::llround((PlatformClock::current().wallSeconds() - kReferenceDateSince1970) * 10);
    for (;; ++tenths) {
        char name[40];
        std::snprintf(name, sizeof name, "%.01f", static_cast<double>(tenths) / 10);
        Ref<NSString> candidate = NSString::stringWithUTF8String(name);
        if (!NSFileManager::defaultManager()->fileExistsAtPath(planPath(folder.get(), candidate.get()).get()))
            return candidate;
    }
}

bool NavplansController::writePlan(const NSDictionary* plan, const NSString* path)
{
    Ref<NSError> error;
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(plan, &error);
    if (data && data->writeToFile(path->text(), 0644, &error))
        return true;
    Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Cannot save the navigation plan %s: %s",
                              path->UTF8String(), error ? error->localizedDescription().c_str() : "unknown error");
    return false;
}

Ref<NSMutableDictionary> NavplansController::readPlan(const NSString* path)
{
    Ref<NSData> data = NSData::dataWithContentsOfFile(path->text(), nullptr);
    if (!data)
        return nullptr;
    Ref<NSObject> value = NSPropertyListSerialization::propertyListWithData(data.get(), nullptr);
    Ref<NSMutableDictionary> plan(dynamic_cast<NSMutableDictionary*>(value.get()));
    if (!plan || !dynamic_cast<NSMutableArray*>(NavPlanRecord::legs(plan.get()).get()))
        return nullptr;
    std::string name = path->lastPathComponent()->text();
    name = name.substr(0, name.size() - std::string(".nav").size());
    plan->setObject(NSString::stringWithUTF8String(name.c_str()), nsString(NavPlanRecord::kSaveNameKey));
    return plan;
}

void NavplansController::loadNavPlans()
{
    Ref<NSString> folder = savePath();
    sections_ = NSMutableDictionary::dictionaryWithCapacity(30);
    sectionsTitles_.clear();
    Ref<NSArray> names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(folder.get(), nullptr);
    for (std::size_t i = 0; names && i < names->count(); ++i) {
        const auto* name = dynamic_cast<const NSString*>(names->objectAtIndex(i).get());
        if (!name || name->hasPrefix(".") || !name->hasSuffix(".nav"))
            continue;
        Ref<NSMutableDictionary> plan = readPlan(folder->stringByAppendingPathComponent(name).get());
        if (plan)
            sectionForName(sectionTitle(plan.get()).get())->addObject(plan);
    }
    Ref<NSArray> titles = sections_->allKeys();
    for (std::size_t i = 0; i < titles->count(); ++i) {
        Ref<NSString> title(dynamic_cast<NSString*>(titles->objectAtIndex(i).get()));
        sectionsTitles_.push_back(title);
        auto* section = dynamic_cast<NSMutableArray*>(sections_->objectForKey(title.get()).get());
        std::vector<Ref<NSObject>> plans;
        for (std::size_t k = 0; k < section->count(); ++k)
            plans.push_back(section->objectAtIndex(k));
        std::stable_sort(plans.begin(), plans.end(), [](const Ref<NSObject>& a, const Ref<NSObject>& b) {
            return titleOf(dynamic_cast<const NSDictionary*>(a.get()))
                       ->compare(titleOf(dynamic_cast<const NSDictionary*>(b.get())).get()) < 0;
        });
        Ref<NSMutableArray> sorted = NSMutableArray::arrayWithCapacity(plans.size());
        for (const Ref<NSObject>& plan : plans)
            sorted->addObject(plan);
        sections_->setObject(sorted, title);
    }
    std::sort(sectionsTitles_.begin(), sectionsTitles_.end(),
              [](const Ref<NSString>& a, const Ref<NSString>& b) { return a->compare(b.get()) < 0; });
}

Ref<NSMutableDictionary> NavplansController::navPlanWithSaveName(const NSString* name)
{
    if (!sections_)
        loadNavPlans();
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

Ref<NSMutableArray> NavplansController::sectionForName(const NSString* title)
{
    if (!sections_)
        sections_ = NSMutableDictionary::dictionaryWithCapacity(30);
    Ref<NSMutableArray> section(dynamic_cast<NSMutableArray*>(sections_->objectForKey(title).get()));
    if (!section) {
        section = NSMutableArray::arrayWithCapacity(8);
        sections_->setObject(section, NSString::stringWithUTF8String(title->UTF8String()));
    }
    return section;
}
