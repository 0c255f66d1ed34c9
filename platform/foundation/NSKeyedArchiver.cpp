#include "platform/foundation/NSKeyedArchiver.h"

#include <map>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBinaryPropertyList.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSKeyedArchiveUID.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

constexpr long kWriteError = 4866;  // NSCoderInvalidValueError
constexpr long long kArchiveVersion = 100000;

class Archiver {
public:
    Archiver() : objects_(NSMutableArray::arrayWithCapacity(16)) { objects_->addObject(nsString("$null")); }

    // The reference of the value's entry in "$objects"; nil on failure.
    Ref<NSKeyedArchiveUID> encode(const NSObject* value, int depth)
    {
        if (depth > NSBinaryPropertyList::kMaximumDepth / 2)
            return fail("nesting too deep");
        if (!value)
            return NSKeyedArchiveUID::uidWithValue(0);
        if (dynamic_cast<const NSString*>(value) || dynamic_cast<const NSNumber*>(value) ||
            dynamic_cast<const NSData*>(value))
            return append(Ref<NSObject>(const_cast<NSObject*>(value)));

        Ref<NSMutableDictionary> entry = NSMutableDictionary::dictionaryWithCapacity(4);
        const std::size_t slot = objects_->count();
        objects_->addObject(entry);
        if (const auto* date = dynamic_cast<const NSDate*>(value)) {
            entry->setObject(NSNumber::numberWithDouble(date->timeIntervalSince1970() - 978307200.0), nsString("NS.time"));
            entry->setObject(classReference("NSDate", {"NSDate", "NSObject"}), nsString("$class"));
        } else if (const auto* array = dynamic_cast<const NSArray*>(value)) {
            Ref<NSMutableArray> items = NSMutableArray::arrayWithCapacity(array->count());
            for (std::size_t i = 0; i < array->count(); ++i) {
                Ref<NSKeyedArchiveUID> item = encode(array->objectAtIndex(i).get(), depth + 1);
                if (!item)
                    return nullptr;
                items->addObject(item);
            }
            entry->setObject(items, nsString("NS.objects"));
            entry->setObject(classReference("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"}),
                             nsString("$class"));
        } else if (const auto* dictionary = dynamic_cast<const NSDictionary*>(value)) {
            Ref<NSArray> keys = dictionary->allKeys();
            Ref<NSMutableArray> keyReferences = NSMutableArray::arrayWithCapacity(keys->count());
            Ref<NSMutableArray> valueReferences = NSMutableArray::arrayWithCapacity(keys->count());
            for (std::size_t i = 0; i < keys->count(); ++i) {
                Ref<NSObject> key = keys->objectAtIndex(i);
                Ref<NSKeyedArchiveUID> k = encode(key.get(), depth + 1);
                Ref<NSKeyedArchiveUID> v = k ? encode(dictionary->objectForKey(key.get()).get(), depth + 1) : nullptr;
                if (!v)
                    return nullptr;
                keyReferences->addObject(k);
                valueReferences->addObject(v);
            }
            entry->setObject(keyReferences, nsString("NS.keys"));
            entry->setObject(valueReferences, nsString("NS.objects"));
            entry->setObject(
                classReference("NSMutableDictionary", {"NSMutableDictionary", "NSDictionary", "NSObject"}),
                nsString("$class"));
        } else {
            return fail("a value of a class the archive does not hold");
        }
        return NSKeyedArchiveUID::uidWithValue(static_cast<uint32_t>(slot));
    }

    Ref<NSMutableArray> objects() const { return objects_; }
    const std::string& failure() const { return failure_; }

private:
    Ref<NSKeyedArchiveUID> fail(const char* text)
    {
        failure_ = text;
        return nullptr;
    }

    Ref<NSKeyedArchiveUID> append(Ref<NSObject> value)
    {
        objects_->addObject(value);
        return NSKeyedArchiveUID::uidWithValue(static_cast<uint32_t>(objects_->count() - 1));
    }

    // Each class is described once.
    Ref<NSKeyedArchiveUID> classReference(const char* name, std::initializer_list<const char*> classes)
    {
        auto found = classes_.find(name);
        if (found != classes_.end())
            return found->second;
        Ref<NSMutableArray> chain = NSMutableArray::arrayWithCapacity(classes.size());
        for (const char* c : classes)
            chain->addObject(nsString(c));
        Ref<NSMutableDictionary> description = NSMutableDictionary::dictionaryWithCapacity(2);
        description->setObject(nsString(name), nsString("$classname"));
        description->setObject(chain, nsString("$classes"));
        Ref<NSKeyedArchiveUID> reference = append(description);
        classes_[name] = reference;
        return reference;
    }

    Ref<NSMutableArray> objects_;
    std::map<std::string, Ref<NSKeyedArchiveUID>> classes_;
    std::string failure_;
};

}  // namespace

Ref<NSData> NSKeyedArchiver::archivedDataWithRootObject(const NSObject* root, Ref<NSError>* error)
{
    Archiver archiver;
    Ref<NSKeyedArchiveUID> top = archiver.encode(root, 0);
    if (!top) {
        NSError::report(error, NSError::errorWithDomain(NSCocoaErrorDomain, kWriteError,
                                                        "cannot archive: " + archiver.failure()));
        return nullptr;
    }
    Ref<NSMutableDictionary> topEntry = NSMutableDictionary::dictionaryWithCapacity(1);
    topEntry->setObject(top, nsString("root"));
    Ref<NSMutableDictionary> archive = NSMutableDictionary::dictionaryWithCapacity(4);
    archive->setObject(NSNumber::numberWithLongLong(kArchiveVersion), nsString("$version"));
    archive->setObject(nsString("NSKeyedArchiver"), nsString("$archiver"));
    archive->setObject(topEntry, nsString("$top"));
    archive->setObject(archiver.objects(), nsString("$objects"));
    return NSBinaryPropertyList::dataWithPropertyList(archive.get(), error);
}
