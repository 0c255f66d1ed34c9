// BaseDocument, a dictionary kept in one file: the content, the path it loads
// from and saves to, hooks around both, an optional list of accepted keys and
// a dirty flag. Routes, aircraft profiles, flight plans, briefings, the
// download queue and other documents derive from it.
//
// The document's own recursive lock guards the content (which has no lock of
// its own): take it (BaseCollectionLocker) around a walk of `content()`.
#pragma once

#include <atomic>
#include <cstdint>

#include "qlx/core/BaseLockableCollection.h"
#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseString;

class BaseDocument : public BaseObject, public BaseLockableCollection {
public:
    // Empty, clean, without a path or a validator.
    BaseDocument();
    ~BaseDocument() override;

    BaseDocument(const BaseDocument&) = delete;

    const char* className() const override;
    // -1 when the value or the key is null or the validator does not list the
    // key; otherwise marks the document dirty and sets the value in the
    // content under the lock, telling the content's key observers before and
    // after: 1 inserted, 4 replaced.
    int setValueForKey(BaseObject* value, BaseString* key) override;
    // Null for a key the validator does not list; otherwise the content's
    // value, read under the lock (borrowed).
    BaseObject* valueForKey(BaseString* key) override;

    // ---- hooks and the file form (after BaseObject's operations) -----------
    // Do nothing here.
    virtual void willSave();
    virtual void didSave();
    // Reads the file by its content (XML property list, JSON or the binary
    // object format); when it holds a dictionary, its entries are added to
    // the content under the lock and the result is true.
    [[nodiscard]] virtual bool loadContent();
    // Writes the content to the path in the text format of the word, under
    // the lock, through a temporary file renamed into place.
    [[nodiscard]] virtual bool saveContent(uint32_t formatWord);
    // Do nothing here.
    virtual void willLoad();
    virtual void didLoad();

    // Calls willSave; false without a path or when saveContent(JSON) fails;
    // otherwise clears dirty, calls didSave and returns true.
    [[nodiscard]] bool save();
    // Under the lock: calls willLoad and empties the content; with a path and
    // a successful loadContent, clears dirty, calls didLoad and returns true;
    // otherwise false, the content left empty.
    [[nodiscard]] bool load();

    void setPath(BaseString* path);
    BaseString* path() const { return path_; }
    // The keys a set accepts (retained), or null for every key.
    void setKeyValidator(BaseArray* keys);
    BaseArray* keyValidator() const { return keyValidator_; }
    BaseDictionary* content() const { return content_; }
    bool isDirty() const { return dirty_.load(); }

protected:
    void setDirty(bool dirty) { dirty_.store(dirty); }
    // The validator lists the key (or there is none).
    bool acceptsKey(const BaseString* key) const;

private:
    BaseDictionary* content_;
    BaseString* path_ = nullptr;
    BaseArray* keyValidator_ = nullptr;
    std::atomic<bool> dirty_ {false};
};
