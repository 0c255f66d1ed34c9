/*
 * Keeps a dictionary in memory and moves it to and from one file. Sets and reads first pass the
 * key filter; an accepted set raises the dirty flag, and a completed save or load lowers it. Both
 * transfers run a fixed sequence around an overridable step, so a derived class can change that
 * step or react through the hooks without repeating the order.
 */
#include "qlx/document/BaseDocument.h"

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"

BaseDocument::BaseDocument() : content_(new BaseDictionary())
{
    makeLockable();
}

BaseDocument::~BaseDocument()
{
    release(content_);
    release(path_);
    release(keyValidator_);
}

const char* BaseDocument::className() const
{
    return "BaseDocument";
}

bool BaseDocument::acceptsKey(const BaseString* key) const
{
    return !keyValidator_ || keyValidator_->containsObject(key);
}

int BaseDocument::setValueForKey(BaseObject* value, BaseString* key)
{
    if (!value || !key || !acceptsKey(key))
        return -1;
    setDirty(true);
    BaseCollectionLocker locker(this);
    return content_->setObservedValueForKey(value, key, nullptr);
}

BaseObject* BaseDocument::valueForKey(BaseString* key)
{
    if (!key || !acceptsKey(key))
        return nullptr;
    BaseCollectionLocker locker(this);
    return content_->objectForKey(key);
}

void BaseDocument::willSave() {}

void BaseDocument::didSave() {}

bool BaseDocument::loadContent()
{
    BaseAutoreleasePool pool;
    // The cast yields null both for a null result and for another root type, such as an array.
    auto* loaded = dynamic_cast<BaseDictionary*>(BaseObject::objectWithContentsOfFile(path_, nullptr));
    if (!loaded)
        return false;
    BaseCollectionLocker locker(this);
    content_->addEntriesFromDictionary(loaded);
    return true;
}

bool BaseDocument::saveContent(uint32_t formatWord)
{
    BaseCollectionLocker locker(this);
    return content_->writeToFile(path_, formatWord);
}

void BaseDocument::willLoad() {}

void BaseDocument::didLoad() {}

bool BaseDocument::save()
{
    willSave();
    // A failure returns before the flag is cleared, so unsaved changes stay marked.
    if (!path_ || !saveContent(BaseFormatJSON))
        return false;
    setDirty(false);
    didSave();
    return true;
}

bool BaseDocument::load()
{
    // Held from emptying to refilling; loadContent locks again, which needs the lock to be
    // recursive.
    BaseCollectionLocker locker(this);
    willLoad();
    content_->removeAllObjects();
    if (!path_ || !loadContent())
        return false;
    setDirty(false);
    didLoad();
    return true;
}

void BaseDocument::setPath(BaseString* path)
{
    BaseCollectionLocker locker(this);
    setRetained(path_, path);
}

void BaseDocument::setKeyValidator(BaseArray* keys)
{
    BaseCollectionLocker locker(this);
    setRetained(keyValidator_, keys);
}
