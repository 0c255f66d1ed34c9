// What the airspace drawing tests share (header only, not part of the
// library): the demo airspaces, a notification counter and cell pictures
// read bottom-up.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "pelindor/maprender/DemoAirspacesTestSupport.h"
#include "qlx/draw/DrawTestSupport.h"
#include "qlx/notification/NotificationCenter.h"

// Counts the posts of one notification name on the base library's centre,
// from one sender when one is given.
class PostCounter : public BaseObject {
public:
    explicit PostCounter(const char* name, const BaseObject* sender = nullptr)
        : name_(BaseString::stringWithCString(name)), sender_(sender)
    {
        retain(name_);
        NotificationCenter::defaultCenter()->addObserver(this, name_);
    }
    ~PostCounter() override
    {
        NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
        release(name_);
    }
    BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject* sender) override
    {
        if (sender_ && sender != sender_)
            return nullptr;
        ++posts;
        return nullptr;
    }
    std::atomic<int> posts {0};

private:
    BaseString* name_;
    const BaseObject* sender_;
};

// A pixel of a drawing image in its own bottom-up coordinates.
inline Rgba pixelUp(const DrawingImage& image, int x, int y)
{
    return image.at(x, static_cast<int>(image.image()->height()) - 1 - y);
}
