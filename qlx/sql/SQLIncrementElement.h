// A group of a statement's type format: the elements between brackets, or the
// whole input or output part of the format. A group walks its children in
// format order, taking each child's value from its container (binding) or
// storing it there (reading):
//   [ ... ]  SQLBaseArrayIncrementer, a BaseArray of the items in order;
//   { ... }  SQLBaseDictionaryIncrementer, a BaseDictionary, each element
//            under the key written "/name" behind its letter, else under
//            the column's name;
//   ( ... )  SQLPairedDictionaryIncrementer, a BaseDictionary taken as
//            alternating key and value;
//   the top-level groups, SQLCArrayIncrementer, over the query's slots.
// "*" makes the group being built repeat: positions past its last child reuse
// the last child. ":" separates the inputs from the outputs. Any other
// character is skipped, and the closing marks all close the innermost group.
//
// A group's container, when it is not a top-level group, is asked of the
// parent at `indexInParent` on first use; only reading creates a missing one,
// so a nested output group (a group inside a group) needs a container that
// the caller supplies for its outermost group.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseArray;
class SQLCArrayIncrementer;
struct sqlite3_stmt;

class SQLIncrementElement : public BaseObject {
public:
    // A group in `parent` (none at the top level) whose container is the
    // parent's value at `indexInParent`.
    SQLIncrementElement(SQLIncrementElement* parent, uint32_t indexInParent);
    ~SQLIncrementElement() override;

    // "SQLIncrementElement" for every kind.
    const char* className() const override;

    SQLIncrementElement* parent() const { return parent_; }
    uint32_t position() const { return position_; }
    uint32_t indexInParent() const { return indexInParent_; }
    // The value elements and groups, in format order.
    BaseArray* children() const { return children_; }
    bool repeats() const { return repeats_; }
    void setRepeats(bool repeats) { repeats_ = repeats; }

    // Stores a read value at the position; false on failure.
    [[nodiscard]] virtual bool setValueAt(uint32_t position, BaseObject* value) = 0;
    // The value to bind at the position (null when there is none); false on
    // failure.
    [[nodiscard]] virtual bool valueAt(uint32_t position, BaseObject*& value) = 0;
    // Moves on to the next container of a repeating parent: position 0, the
    // next index in the parent, the child groups back to their start.
    virtual void nextRow();
    // Reads what follows a child's letter in the format; only a dictionary
    // group takes something (its "/name" key).
    virtual void parseKeySuffix(const char*& cursor);
    // Back to the starting state, before a cached statement runs again.
    virtual void reset();

    // Binds parameters in order, from `index` (1 for the first), while
    // `remaining` is above 0, advancing both; false on failure.
    [[nodiscard]] bool bindParameters(sqlite3_stmt* statement, int& index, int& remaining);
    // Reads the current row's columns in order, from `column` (0 for the
    // first), while `remaining` is above 0, advancing both; false on failure.
    [[nodiscard]] bool readColumns(sqlite3_stmt* statement, int& column, int& remaining);
    // The parser's step: appends the element (retained), reads a key suffix
    // behind it and, when the character just consumed is a lower-case letter,
    // lets a value element accept NULL.
    void addChild(BaseObject* element, const char*& cursor);

    // The statement whose rows are being read on this thread: a dictionary
    // group takes the names of its columns for elements without a key.
    static void setCurrentStatement(sqlite3_stmt* statement);
    static sqlite3_stmt* currentStatement();

protected:
    // The container of a bracketed group, of class `containerClass`, asked of
    // the parent on first use and kept until `nextRow` or `reset`. For
    // binding a missing one is a failure; for reading it is created
    // (autoreleased) and stored in the parent. Null on failure.
    template <class Container>
    Container* containerForBinding(const char* containerClass)
    {
        return static_cast<Container*>(containerInParent(containerClass, nullptr));
    }
    template <class Container>
    Container* containerForReading(const char* containerClass)
    {
        return static_cast<Container*>(
            containerInParent(containerClass, [] () -> BaseObject* { return new (1) Container(); }));
    }

private:
    BaseObject* containerInParent(const char* containerClass, BaseObject* (*make)());
    template <class ValueStep>
    [[nodiscard]] bool walk(int& remaining, const ValueStep& valueStep);
    void resetChildGroups();

    SQLIncrementElement* parent_;  // not retained: it owns this group
    uint32_t position_ = 0;
    uint32_t indexInParent_;
    const uint32_t firstIndexInParent_;
    BaseArray* children_;
    bool repeats_ = false;
    BaseObject* container_ = nullptr;  // not owned: it lives in the parent
};

// Builds the element trees of a format over the argument slots: inputs first,
// then outputs (`count` slots, not owned). Top-level input element k uses slot
// k; top-level output element k uses slot (number of top-level inputs + k).
// Both trees are new objects owned by the caller; the output tree is null
// without ":", both are null without a format.
void parseSQLFormat(const char* format, BaseObject** slots, uint32_t count, SQLCArrayIncrementer*& inputTree,
                    SQLCArrayIncrementer*& outputTree);
