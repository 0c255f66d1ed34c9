// Key-value access by key path, and key observers (members of BaseObject).
//
// The observers field of an object maps a key to an array of records, each a
// dictionary {"kvo_obs": observer, "kvo_mask": result codes wanted}. Neither
// has a lock: the owner of the observed object makes every change from one
// thread, or serialises them itself.
#include <mutex>
#include <unordered_map>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"

namespace {

BaseString kObserverKey("kvo_obs"_lit);
BaseString kMaskKey("kvo_mask"_lit);

// Result codes 1 inserted, 2 removed, 4 replaced, 8 removal of a missing key.
constexpr int kEveryChange = 15;

// Walks the components [start, end) from the object with valueForKey; null
// as soon as one is missing.
BaseObject* walk(BaseObject* object, const BaseArray* components, uint32_t start, uint32_t end)
{
    for (uint32_t i = start; object && i < end; ++i)
        object = object->valueForKey(static_cast<BaseString*>(components->objectAtIndex(i)));
    return object;
}

// The object that owns the last component of an observed key path, with that
// component as the key; null for a missing observer, an empty path or a
// missing object on the way.
BaseObject* observedObject(BaseObject* object, const BaseObject* observer, const BaseString* path,
                           BaseString*& key)
{
    const BaseArray* components = BaseObject::keyPathComponents(path);
    if (!observer || !components || components->count() == 0)
        return nullptr;
    key = static_cast<BaseString*>(components->lastObject());
    return walk(object, components, 0, components->count() - 1);
}

// The records of one key, or null.
BaseArray* recordsForKey(BaseDictionary* observers, BaseString* key)
{
    return observers ? static_cast<BaseArray*>(observers->objectForKey(key)) : nullptr;
}

// The records as they are when a notification starts: a callback may add or
// remove observers of the same key (the snapshot also keeps a removed
// observer alive until its call returns).
BaseRef<BaseArray> snapshotOf(const BaseArray* records)
{
    return records && records->count() ? adoptRef(records->copy(1)) : BaseRef<BaseArray>();
}

}  // namespace

BaseTypedArray<BaseString>* BaseObject::keyPathComponents(const BaseString* path)
{
    if (!path)
        return nullptr;
    if (!path->hasPrefix("/"))
        return path->componentsSeparatedByString(".");
    BaseTypedArray<BaseString>* components = path->componentsSeparatedByString("/");
    components->removeObjectAtIndex(0);
    return components;
}

BaseObject* BaseObject::valueForKeyPath(const BaseString* path)
{
    const BaseArray* components = keyPathComponents(path);
    return components ? valueForKeyPathComponents(components, 0) : nullptr;
}

BaseObject* BaseObject::valueForKeyPathComponents(const BaseArray* components, uint32_t start)
{
    return components ? walk(this, components, start, components->count()) : nullptr;
}

int BaseObject::setObservedValueForKey(BaseObject* value, BaseString* key, BaseObject* origin)
{
    if (!origin)
        origin = this;
    notifyWillChange(key, origin);
    int result = setValueForKey(value, key);
    notifyDidChange(key, value, result, origin);
    return result;
}

int BaseObject::setValueForKeyPath(BaseObject* value, const BaseString* path, BaseObject* origin, int create)
{
    const BaseArray* components = keyPathComponents(path);
    return components ? setValueForKeyPathComponents(value, components, 0, origin, create) : -1;
}

int BaseObject::setValueForKeyPathComponents(BaseObject* value, const BaseArray* components, uint32_t start,
                                             BaseObject* origin, int create)
{
    if (!components || start >= components->count())
        return -1;
    uint32_t last = components->count() - 1;
    // Containers made on the way stay referenced until the walk ends, even if
    // their parent did not keep them.
    std::vector<BaseRef<BaseObject>> made;
    BaseObject* current = this;
    for (uint32_t i = start; i < last; ++i) {
        auto* component = static_cast<BaseString*>(components->objectAtIndex(i));
        BaseObject* child = current->valueForKey(component);
        if (!child) {
            if (create != 1)
                return -1;
            auto* next = static_cast<const BaseString*>(components->objectAtIndex(i + 1));
            if (next->view() == "0")
                child = new BaseArray();
            else
                child = new BaseDictionary();
            made.push_back(adoptRef(child));
            if (current->setObservedValueForKey(child, component, origin) == -1)
                return -1;
        }
        current = child;
    }
    return current->setObservedValueForKey(value, static_cast<BaseString*>(components->objectAtIndex(last)),
                                           origin);
}

// ---- observers ------------------------------------------------------------------------------

namespace {
// The key observers of every object that has any, by address. Never
// destroyed: objects die until the very end of the process.
struct KeyObserverTable {
    std::mutex mutex;
    std::unordered_map<const BaseObject*, BaseDictionary*> observers;
};

KeyObserverTable& keyObserverTable()
{
    static auto* table = new KeyObserverTable();
    return *table;
}
}  // namespace

BaseDictionary* BaseObject::keyObservers() const
{
    if (!hasKeyObservers_.load(std::memory_order_relaxed))
        return nullptr;
    KeyObserverTable& table = keyObserverTable();
    std::lock_guard<std::mutex> guard(table.mutex);
    auto found = table.observers.find(this);
    return found != table.observers.end() ? found->second : nullptr;
}

BaseDictionary* BaseObject::makeKeyObservers()
{
    if (BaseDictionary* observers = keyObservers())
        return observers;
    auto* observers = new BaseDictionary();
    KeyObserverTable& table = keyObserverTable();
    std::lock_guard<std::mutex> guard(table.mutex);
    table.observers[this] = observers;
    hasKeyObservers_.store(true, std::memory_order_relaxed);
    return observers;
}

void BaseObject::releaseKeyObservers()
{
    BaseDictionary* observers = nullptr;
    {
        KeyObserverTable& table = keyObserverTable();
        std::lock_guard<std::mutex> guard(table.mutex);
        auto found = table.observers.find(this);
        if (found != table.observers.end()) {
            observers = found->second;
            table.observers.erase(found);
        }
    }
    hasKeyObservers_.store(false, std::memory_order_relaxed);
    // Outside the table's lock: the records let their observers go, and an
    // observer's own key observers go back to the table.
    release(observers);
}

void BaseObject::addObserver(BaseObject* observer, const BaseString* path)
{
    BaseString* key = nullptr;
    BaseObject* target = observedObject(this, observer, path, key);
    if (!target)
        return;
    BaseDictionary* observers = target->makeKeyObservers();
    BaseArray* records = recordsForKey(observers, key);
    if (!records) {
        records = new BaseArray();
        observers->setObjectForKey(records, key);
        release(records);
    }
    auto* record = new BaseDictionary();
    record->setObjectForKey(observer, &kObserverKey);
    auto* mask = new BaseNumber(kEveryChange);
    record->setObjectForKey(mask, &kMaskKey);
    release(mask);
    records->addObject(record);
    release(record);
}

void BaseObject::removeObserver(BaseObject* observer, const BaseString* path)
{
    BaseString* key = nullptr;
    BaseObject* target = observedObject(this, observer, path, key);
    if (!target)
        return;
    BaseArray* records = recordsForKey(target->keyObservers(), key);
    if (!records)
        return;
    for (uint32_t i = records->count(); i-- > 0;) {
        auto* record = static_cast<BaseDictionary*>(records->objectAtIndex(i));
        if (record->objectForKey(&kObserverKey) == observer)
            records->removeObjectAtIndex(i);
    }
}

void BaseObject::notifyWillChange(BaseString* key, BaseObject* origin)
{
    BaseRef<BaseArray> records = snapshotOf(recordsForKey(keyObservers(), key));
    for (BaseObject* item : BaseArray::ConstIterator(records.get())) {
        BaseObject* observer = static_cast<BaseDictionary*>(item)->objectForKey(&kObserverKey);
        if (observer != origin)
            observer->willChangeValueForKey(key, this, origin);
    }
}

void BaseObject::notifyDidChange(BaseString* key, BaseObject* value, int result, BaseObject* origin)
{
    BaseRef<BaseArray> records = snapshotOf(recordsForKey(keyObservers(), key));
    for (BaseObject* item : BaseArray::ConstIterator(records.get())) {
        auto* record = static_cast<BaseDictionary*>(item);
        BaseObject* observer = record->objectForKey(&kObserverKey);
        int mask = intFromObject(record->objectForKey(&kMaskKey), 0);
        if (observer != origin && (result & mask) == result)
            observer->didChangeValueForKey(key, value, result, origin);
    }
}
