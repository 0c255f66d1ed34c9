#include "platform/ui/MainThreadCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIView.h"

#ifndef NDEBUG

namespace {

struct EntryPoint {
    const char* named;  // class and function; the report names the function and the class's file (header or source)
    std::function<void(UIView* parent, UIView* child)> call;
};

const EntryPoint kEntryPoints[] = {
    {"UIView::addSubview", [](UIView* parent, UIView* child) { parent->addSubview(Ref<UIView>(child)); }},
    {"UIView::removeFromSuperview", [](UIView*, UIView* child) { child->removeFromSuperview(); }},
    {"UIView::setNeedsLayout", [](UIView* parent, UIView*) { parent->setNeedsLayout(); }},
    {"CALayer::setNeedsDisplay", [](UIView* parent, UIView*) { parent->setNeedsDisplay(); }},
    {"CALayer::setOpacity", [](UIView* parent, UIView*) { parent->layer()->setOpacity(0.5f); }},
    {"CALayer::setFrame", [](UIView* parent, UIView*) { parent->setFrame(CGRectMake(0, 0, 10, 10)); }},
    {"CALayer::addSublayer", [](UIView* parent, UIView*) { parent->layer()->addSublayer(CALayer::layer()); }},
    {"UIApplication::sharedApplication", [](UIView*, UIView*) { UIApplication::sharedApplication(); }},
};

TEST(MainThreadCheck, TheTestsThreadIsTheMainThread)
{
    // The process's initial thread, which runs the tests, may use every entry point.
    auto parent = makeRef<UIView>(CGRectMake(0, 0, 100, 100));
    auto child = makeRef<UIView>(CGRectMake(0, 0, 10, 10));
    parent->addSubview(child);
    ASSERT_EQ(child->superview(), parent.get());
    for (const EntryPoint& entry : kEntryPoints)
        entry.call(parent.get(), child.get());
    EXPECT_EQ(parent->layer()->opacity(), 0.5f);
    EXPECT_EQ(child->superview(), nullptr);
}

TEST(MainThreadCheck, AnEntryPointCalledOnAnotherThreadAbortsNamingItself)
{
    // The death runs in a fresh run of the executable: this one has threads.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const EntryPoint& entry : kEntryPoints) {
        auto parent = makeRef<UIView>(CGRectMake(0, 0, 100, 100));
        auto child = makeRef<UIView>(CGRectMake(0, 0, 10, 10));
        parent->addSubview(child);
        const std::string named = entry.named;
        const size_t colons = named.find("::");
        const std::string report = named.substr(colons + 2) + ": called off the main thread \\(.*" +
                                   named.substr(0, colons) + "\\.(h|cpp):";
        EXPECT_DEATH(std::thread([&] { entry.call(parent.get(), child.get()); }).join(), report) << entry.named;
    }
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace

#endif
