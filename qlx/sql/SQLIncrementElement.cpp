/*
 * Parses a type format into trees of groups and value elements, and walks a tree to bind
 * parameters from values or to store result columns in them. Both directions share one walk, which
 * keeps its place in the groups between calls, so that each result row goes on where the last one
 * ended until reset is called. A group reaches its container through its parent and remembers it
 * until it moves to another row or is reset.
 */
#include "qlx/sql/SQLIncrementElement.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/ThreadLocalStorage.h"
#include "qlx/sql/SQLBaseArrayIncrementer.h"
#include "qlx/sql/SQLBaseDictionaryIncrementer.h"
#include "qlx/sql/SQLCArrayIncrementer.h"
#include "qlx/sql/SQLFormatElement.h"
#include "qlx/sql/SQLPairedDictionaryIncrementer.h"

namespace {

// A static inside the function is built on first use, so it does not depend on the order in which
// other statics are built.
ThreadLocalStorage<sqlite3_stmt*>& currentStatementSlot()
{
    static ThreadLocalStorage<sqlite3_stmt*> slot;
    return slot;
}

bool isLowerCaseLetter(char c)
{
    return c >= 'a' && c <= 'z';
}

}  // namespace

// The place in the parent is stored twice: nextRow moves indexInParent_ on, while
// firstIndexInParent_ keeps the place from the format for reset.
SQLIncrementElement::SQLIncrementElement(SQLIncrementElement* parent, uint32_t indexInParent)
    : parent_(parent), indexInParent_(indexInParent), firstIndexInParent_(indexInParent), children_(new BaseArray())
{
}

SQLIncrementElement::~SQLIncrementElement()
{
    release(children_);
}

const char* SQLIncrementElement::className() const
{
    return "SQLIncrementElement";
}

// Points the group at the parent's next slot and starts its children over. Forgetting the
// container is what makes the next access look in the new slot; otherwise the new row would
// overwrite the last one.
void SQLIncrementElement::nextRow()
{
    resetChildGroups();
    position_ = 0;
    ++indexInParent_;
    container_ = nullptr;
}

// Consumes nothing here, so parsing goes on right behind the element.
void SQLIncrementElement::parseKeySuffix(const char*&)
{
}

void SQLIncrementElement::reset()
{
    resetChildGroups();
    position_ = 0;
    // A repeating parent moved this group on row by row.
    indexInParent_ = firstIndexInParent_;
    container_ = nullptr;
}

void SQLIncrementElement::resetChildGroups()
{
    // Value elements keep no position, so only groups need a reset.
    for (BaseObject* child : BaseArray::Iterator(children_)) {
        if (hasClassName(child, "SQLIncrementElement"))
            static_cast<SQLIncrementElement*>(child)->reset();
    }
}

// Offers the children in turn to valueStep until no values remain, the children run out or a step
// fails. False means a failed step; values left over still give true, and the caller sees them in
// `remaining`.
template <class ValueStep>
bool SQLIncrementElement::walk(int& remaining, const ValueStep& valueStep)
{
    const uint32_t count = children_->count();
    // The test for an empty group also protects count - 1 below, which would wrap around at 0.
    while (remaining > 0 && count > 0 && (repeats_ || position_ < count)) {
        // A repeating group stays on its last child once it has passed the others. With the
        // children T and I, positions 0 to 3 use T, I, I, I, while position_ itself goes on
        // counting as the slot number.
        BaseObject* child = children_->objectAtIndex(std::min(position_, count - 1));
        if (hasClassName(child, "SQLFormatElement")) {
            if (!valueStep(static_cast<SQLFormatElement*>(child), this, position_))
                return false;
            --remaining;
        } else {
            auto* group = static_cast<SQLIncrementElement*>(child);
            // Kept to see whether the group took any value at all, which decides below if asking
            // it again could help.
            const int before = remaining;
            if (!group->walk(remaining, valueStep))
                return false;
            if (remaining == 0) {
                if (!repeats_)
                    return true;  // the next walk goes on with this child
                // The values ended inside a repeated group, so its row is complete. With [[II]*]
                // and two columns a row, the inner group moves from slot 0 to slot 1 of the outer
                // one, and the next walk fills a new row there.
                group->nextRow();
            } else if (remaining == before && repeats_ && position_ + 1 >= count) {
                // The group takes nothing more and would be asked again and
                // again: the walk ends here, with values left over.
                return true;
            }
        }
        ++position_;
    }
    return true;
}

// Binds the next `remaining` values, starting at parameter `index`. Each bound value raises
// `index` and lowers `remaining`, so after a failure `index` names the parameter that was not
// bound.
bool SQLIncrementElement::bindParameters(sqlite3_stmt* statement, int& index, int& remaining)
{
    return walk(remaining, [statement, &index](SQLFormatElement* element, SQLIncrementElement* group,
                                               uint32_t position) {
        BaseObject* value = nullptr;
        // `group` is the innermost group holding the element, not the one the walk began with. A
        // position without a value is a failure; SQL NULL takes the BaseNull object.
        if (!group->valueAt(position, value) || !value)
            return false;
        const bool bound = value == BaseNull::null()
                               ? element->acceptsNull() && sqlite3_bind_null(statement, index) == SQLITE_OK
                               : element->bind(statement, index, value);
        if (!bound)
            return false;
        ++index;
        return true;
    });
}

bool SQLIncrementElement::readColumns(sqlite3_stmt* statement, int& column, int& remaining)
{
    return walk(remaining, [statement, &column](SQLFormatElement* element, SQLIncrementElement* group,
                                                uint32_t position) {
        BaseObject* value = nullptr;
        // The type is asked before the value is read, because SQLite leaves the type undefined
        // once a read has converted the column.
        if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
            if (!element->acceptsNull())
                return false;
            value = BaseNull::null();
        } else {
            value = element->read(statement, column);
        }
        ++column;
        // A column the element cannot turn into a value ends the walk, as does a group that does
        // not take the value.
        return value && group->setValueAt(position, value);
    });
}

void SQLIncrementElement::addChild(BaseObject* element, const char*& cursor)
{
    children_->addObject(element);
    // The cursor is already past the element's character, so cursor[-1] is that character. It must
    // be looked at before parseKeySuffix can move the cursor on.
    const bool lowerCase = isLowerCaseLetter(cursor[-1]);
    parseKeySuffix(cursor);
    if (lowerCase && hasClassName(element, "SQLFormatElement"))
        static_cast<SQLFormatElement*>(element)->setAcceptsNull(true);
}

void SQLIncrementElement::setCurrentStatement(sqlite3_stmt* statement)
{
    currentStatementSlot().set(statement);
}

sqlite3_stmt* SQLIncrementElement::currentStatement()
{
    return currentStatementSlot().get();
}

// Returns the container in the parent's slot. An empty slot is filled with a new one if `make` is
// given. The result is null for a group without a parent, an empty slot without `make`, a
// container of another class or a parent that refuses the new one.
BaseObject* SQLIncrementElement::containerInParent(const char* containerClass, BaseObject* (*make)())
{
    if (container_)
        return container_;
    BaseObject* container = nullptr;
    if (!parent_ || !parent_->valueAt(indexInParent_, container))
        return nullptr;
    if (!container) {
        if (!make)
            return nullptr;
        container = make();
        if (!parent_->setValueAt(indexInParent_, container))
            return nullptr;
    } else if (!hasClassName(container, containerClass)) {
        return nullptr;
    }
    // Set only after every check has passed, so a failed lookup is tried afresh next time.
    container_ = container;
    return container_;
}

// Builds the input tree over the first slots and, from the first colon on, an output tree over the
// rest. Without a colon outputTree stays null, and a null format leaves both null.
void parseSQLFormat(const char* format, BaseObject** slots, uint32_t count, SQLCArrayIncrementer*& inputTree,
                    SQLCArrayIncrementer*& outputTree)
{
    inputTree = nullptr;
    outputTree = nullptr;
    if (!format)
        return;
    inputTree = new SQLCArrayIncrementer(slots, count);
    SQLIncrementElement* current = inputTree;
    // Holds the groups to return to, not the one being filled, which is `current`.
    std::vector<SQLIncrementElement*> openGroups;
    for (const char* cursor = format; *cursor;) {
        const char character = *cursor++;
        if (SQLFormatElement* element = SQLFormatElement::newElementForLetter(character)) {
            current->addChild(element, cursor);
            // The parent's list of children keeps the element from here on, so only the creator's
            // reference is given up.
            BaseObject::release(element);
            continue;
        }
        SQLIncrementElement* group = nullptr;
        switch (character) {
        case '[':
            // The count before the group is added equals the index it will have.
            group = new SQLBaseArrayIncrementer(current, current->children()->count());
            break;
        case '{':
            group = new SQLBaseDictionaryIncrementer(current, current->children()->count());
            break;
        case '(':
            group = new SQLPairedDictionaryIncrementer(current, current->children()->count());
            break;
        case ']':
        case '}':
        case ')':
            // Keeps back() from being called on an empty stack when a closing bracket has no
            // partner.
            if (!openGroups.empty()) {
                current = openGroups.back();
                openGroups.pop_back();
            }
            break;
        case '*':
            // The star belongs to the group it stands in, not just to the element before it: in
            // [TI*] the whole group repeats, going on with I.
            current->setRepeats(true);
            break;
        case ':':
            if (!outputTree) {
                // One slot goes to each top-level input, however much a group holds. For T[I]:T
                // with 3 slots, inputs is 2 and the output tree gets the third. The minimum keeps
                // count - inputs from wrapping when the format names more inputs than there are
                // slots.
                const uint32_t inputs = std::min(inputTree->children()->count(), count);
                outputTree = new SQLCArrayIncrementer(slots + inputs, count - inputs);
                current = outputTree;
            }
            break;
        default:
            break;
        }
        if (group) {
            current->addChild(group, cursor);
            BaseObject::release(group);
            // Saved before `current` changes, so that the closing bracket leads back to the
            // parent.
            openGroups.push_back(current);
            current = group;
        }
    }
}
