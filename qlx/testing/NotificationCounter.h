// Counts the posts of one name on the base library's notification centre
// while it lives, for tests (header only). The centre delivers on the main
// thread, which is where the count is read.
#pragma once

#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/NotificationCenter.h"

class NotificationCounter : public BaseObject {
public:
    explicit NotificationCounter(BaseString* name) { NotificationCenter::defaultCenter()->addObserver(this, name); }
    ~NotificationCounter() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
    BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject*) override
    {
        ++count;
        return nullptr;
    }
    int count = 0;
};
