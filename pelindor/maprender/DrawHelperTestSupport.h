// What the draw helpers' tests share (header only, not part of the library):
// an images folder of flat-coloured pictures written by the test, a settings
// store of the test's own, a cell of 512 x 512 pixels whose positions are
// given in pixels, and the drawn picture read back by pixel.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pelindor/maprender/GeoGridCell.h"
#include "pelindor/maprender/GeoGridTestSupport.h"
#include "pelindor/maprender/MapRenderTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/graphics/CGImage.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/DrawTestSupport.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/storage/StoragePaths.h"

// A temporary images folder while it lives; the folder set before comes back.
class TestPictures {
public:
    // A picture of one opaque colour.
    void write(const std::string& name, Rgba colour, int width = 32, int height = 32)
    {
        DrawingImage picture(width, height);
        CGContextSetRGBFillColor(picture.context(), colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, 1);
        CGContextFillRect(picture.context(), CGRectMake(0, 0, width, height));
        ASSERT_TRUE(CGImageWritePNG(picture.image()->cgImage(), folder_.path() + "/" + name));
    }

private:
    TemporaryFolder folder_;
    BundledImages images_ {folder_.path().c_str()};
};

// Counts the notifications of one name in the base library's centre.
class NotificationCounter : public BaseObject {
public:
    explicit NotificationCounter(const char* name)
    {
        BaseAutoreleasePool pool;
        NotificationCenter::defaultCenter()->addObserver(this, BaseString::stringWithCString(name));
    }
    ~NotificationCounter() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
    BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject* sender) override
    {
        ++posts;
        lastSender = sender;
        return nullptr;
    }
    int posts = 0;
    BaseObject* lastSender = nullptr;
};

// A device home, a settings store and a cell of 512 x 512 pixels over
// 0.1° x 0.1° at (6°, 46°); drawing goes into `canvas`.
class DrawHelperFixture : public ::testing::Test {
protected:
    static constexpr double kSpan = 0.1;

    DrawHelperFixture()
    {
        cell->setGeoRect({6, 46, kSpan, kSpan});
        cell->setPixelRect(0, 0, 512, 512);
        cell->setScale(10);
    }
    ~DrawHelperFixture() override
    {
        BaseObject::release(cell);
        grid->clearAll();
        BaseObject::release(grid);
        BaseObject::release(sources);
    }

    // The latitude and longitude of a cell pixel (x east, y north).
    double latitudeAt(double y) const { return 46 + y / 512 * kSpan; }
    double longitudeAt(double x) const { return 6 + x / 512 * kSpan; }
    // The drawn pixel at cell position (x, y), y growing north.
    Rgba pixel(int x, int y) const { return canvas.at(x, 511 - y); }
    bool blank(int x, int y) const { return pixel(x, y).a == 0; }

    TemporaryDevice device;
    BaseAutoreleasePool pool;
    TestPictures pictures;
    BaseRef<BaseUserDefaults> store = adoptRef(new BaseUserDefaults(0));
    FakeGeoGridSources* sources = new FakeGeoGridSources();
    GeoGridManager* grid = new GeoGridManager(sources, nullptr);
    GeoGridCell* cell = grid->createCell(BaseString::stringWithCString("cell"));
    DrawingImage canvas {512, 512};
};
