/*
 * Creates a collection's recursive mutex on demand and deletes it on destruction.
 */
#include "qlx/core/BaseLockableCollection.h"

BaseLockableCollection::~BaseLockableCollection()
{
    delete lock_;
}

void BaseLockableCollection::makeLockable()
{
    if (!lock_)
        lock_ = new std::recursive_mutex();
}
