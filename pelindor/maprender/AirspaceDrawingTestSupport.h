// What the airspace drawing tests share (header only, not part of the
// library): the demo airspaces, a notification counter and cell pictures
// read bottom-up.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "pelindor/maprender/DemoAirspacesTestSupport.h"
#include "qlx/draw/DrawTestSupport.h"
#include "qlx/notification/NotificationCenter.h"

// Counts the posts of one notification name on the base library's centre.
class PostCounter : public BaseObject {
public:
    explicit PostCounter(const char* name) : name_(BaseString::stringWithCString(name))
    {
        retain(name_);
        NotificationCenter::defaultCenter()->addObserver(this, name_);
    }
    ~PostCounter() override
    {
        NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
        release(name_);
    }
    BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject*) override
    {
        ++posts;
        return nullptr;
    }
    std::atomic<int> posts {0};

private:
    BaseString* name_;
};

// A pixel of a drawing image in its own bottom-up coordinates.
inline Rgba pixelUp(const DrawingImage& image, int x, int y)
{
    return image.at(x, static_cast<int>(image.image()->height()) - 1 - y);
}
