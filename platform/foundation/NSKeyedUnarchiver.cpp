#include "platform/foundation/NSKeyedUnarchiver.h"

#include <set>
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

constexpr long kReadError = 4864;  // NSCoderReadCorruptError
// Archives are flat: nesting is by reference, so the decoder bounds it.
constexpr std::size_t kMaximumNesting = 64;

template <class T>
Ref<T> as(const Ref<NSObject>& value)
{
    return Ref<T>(dynamic_cast<T*>(value.get()));
}

class Unarchiver {
public:
    explicit Unarchiver(Ref<NSArray> objects) : objects_(std::move(objects)) {}

    // nil with a failure, or the value; `isNull` tells "$null" apart.
    Ref<NSObject> decode(const NSObject* reference, bool& isNull)
    {
        isNull = false;
        const auto* uid = dynamic_cast<const NSKeyedArchiveUID*>(reference);
        if (!uid)
            return fail("a member that is not a reference");
        if (uid->value() >= objects_->count())
            return fail("a reference past the last object");
        if (uid->value() == 0) {
            isNull = true;
            return nullptr;
        }
        if (decoding_.size() >= kMaximumNesting)
            return fail("objects nested too deep");
        if (!decoding_.insert(uid->value()).second)
            return fail("an object that holds itself");
        Ref<NSObject> value = decodeEntry(objects_->objectAtIndex(uid->value()));
        decoding_.erase(uid->value());
        return value;
    }

    const std::string& failure() const { return failure_; }

    Ref<NSObject> fail(const std::string& text)
    {
        if (failure_.empty())
            failure_ = text;
        return nullptr;
    }

private:
    Ref<NSObject> decodeEntry(const Ref<NSObject>& entry)
    {
        if (as<NSString>(entry) || as<NSNumber>(entry) || as<NSData>(entry))
            return entry;
        Ref<NSDictionary> fields = as<NSDictionary>(entry);
        if (!fields)
            return fail("an object entry of no known form");
        std::string name = className(fields->objectForKey(nsString("$class").get()).get());
        if (name.empty())
            return fail("an object without its class");
        if (name == "NSDictionary" || name == "NSMutableDictionary")
            return decodeDictionary(fields);
        if (name == "NSArray" || name == "NSMutableArray")
            return decodeArray(fields);
        if (name == "NSDate") {
            Ref<NSNumber> time = as<NSNumber>(fields->objectForKey(nsString("NS.time").get()));
            if (!time)
                return fail("a date without its time");
            return NSDate::dateWithTimeIntervalSince1970(time->doubleValue() + 978307200.0);
        }
        if (name == "NSString" || name == "NSMutableString") {
            Ref<NSString> value = as<NSString>(fields->objectForKey(nsString("NS.string").get()));
            return value ? Ref<NSObject>(value) : fail("a string without its text");
        }
        if (name == "NSData" || name == "NSMutableData") {
            Ref<NSData> value = as<NSData>(fields->objectForKey(nsString("NS.data").get()));
            return value ? Ref<NSObject>(value) : fail("data without its bytes");
        }
        return fail("an object of the class " + name + ", which is not accepted");
    }

    std::string className(const NSObject* reference)
    {
        const auto* uid = dynamic_cast<const NSKeyedArchiveUID*>(reference);
        if (!uid || uid->value() == 0 || uid->value() >= objects_->count())
            return {};
        Ref<NSDictionary> description = as<NSDictionary>(objects_->objectAtIndex(uid->value()));
        Ref<NSString> name = description ? as<NSString>(description->objectForKey(nsString("$classname").get())) : nullptr;
        return name ? name->text() : std::string();
    }

    Ref<NSArray> references(const Ref<NSDictionary>& fields, const char* key)
    {
        return as<NSArray>(fields->objectForKey(nsString(key).get()));
    }

    Ref<NSObject> decodeArray(const Ref<NSDictionary>& fields)
    {
        Ref<NSArray> items = references(fields, "NS.objects");
        if (!items)
            return fail("an array without its objects");
        Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(items->count());
        for (std::size_t i = 0; i < items->count(); ++i) {
            bool isNull;
            Ref<NSObject> item = decode(items->objectAtIndex(i).get(), isNull);
            if (!item)
                return isNull ? fail("an array holding nil") : nullptr;
            array->addObject(item);
        }
        return array;
    }

    Ref<NSObject> decodeDictionary(const Ref<NSDictionary>& fields)
    {
        Ref<NSArray> keys = references(fields, "NS.keys");
        Ref<NSArray> values = references(fields, "NS.objects");
        if (!keys || !values || keys->count() != values->count())
            return fail("a dictionary whose keys and objects do not pair");
        Ref<NSMutableDictionary> dictionary = NSMutableDictionary::dictionaryWithCapacity(keys->count());
        for (std::size_t i = 0; i < keys->count(); ++i) {
            bool keyIsNull, valueIsNull;
            Ref<NSObject> key = decode(keys->objectAtIndex(i).get(), keyIsNull);
            if (!key)
                return keyIsNull ? fail("a dictionary key that is nil") : nullptr;
            Ref<NSObject> value = decode(values->objectAtIndex(i).get(), valueIsNull);
            if (!value)
                return valueIsNull ? fail("a dictionary value that is nil") : nullptr;
            dictionary->setObject(value, key);
        }
        return dictionary;
    }

    Ref<NSArray> objects_;
    std::set<uint32_t> decoding_;
    std::string failure_;
};

Ref<NSObject> refuse(Ref<NSError>* error, const std::string& why)
{
    NSError::report(error, NSError::errorWithDomain(NSCocoaErrorDomain, kReadError, "cannot unarchive: " + why));
    return nullptr;
}

}  // namespace

Ref<NSObject> NSKeyedUnarchiver::unarchivedPlainObjectWithData(const NSData* data, Ref<NSError>* error)
{
    Ref<NSError> readError;
    Ref<NSObject> document = NSBinaryPropertyList::propertyListWithData(data, &readError);
    if (!document)
        return refuse(error, readError->localizedDescription());
    Ref<NSDictionary> archive = as<NSDictionary>(document);
    if (!archive)
        return refuse(error, "not a keyed archive");
    Ref<NSString> archiver = as<NSString>(archive->objectForKey(nsString("$archiver").get()));
    Ref<NSArray> objects = as<NSArray>(archive->objectForKey(nsString("$objects").get()));
    Ref<NSDictionary> top = as<NSDictionary>(archive->objectForKey(nsString("$top").get()));
    if (!archiver || archiver->text() != "NSKeyedArchiver" || !objects || !top)
        return refuse(error, "not a keyed archive");
    Unarchiver unarchiver(objects);
    bool isNull;
    Ref<NSObject> root = unarchiver.decode(top->objectForKey(nsString("root").get()).get(), isNull);
    if (!root)
        return refuse(error, isNull ? "the root is nil" : unarchiver.failure());
    return root;
}
