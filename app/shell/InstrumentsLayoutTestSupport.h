// A registry of instrument modules for the layout editor's tests (header
// only): modules with a title and a tab image, the lists as the registry
// keeps them, and what the editor told it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/common/InstrumentLayoutRegistry.h"
#include "app/shell/InstrumentsLayoutController.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIViewController.h"

class FakeInstrumentRegistry : public InstrumentLayoutRegistry {
public:
    FakeInstrumentRegistry(std::vector<std::string> primary, std::vector<std::string> secondary)
        : primary_(std::move(primary)), secondary_(std::move(secondary))
    {
        for (const std::vector<std::string>* list : {&primary_, &secondary_})
            for (const std::string& id : *list)
                if (id != "Ghost")
                    addModule(id);
        InstrumentsLayoutController::setRegistry(this);
    }
    ~FakeInstrumentRegistry() override { InstrumentsLayoutController::setRegistry(nullptr); }
    FakeInstrumentRegistry(const FakeInstrumentRegistry&) = delete;
    FakeInstrumentRegistry& operator=(const FakeInstrumentRegistry&) = delete;

    std::vector<std::string> primaryInstruments() override { return primary_; }
    std::vector<std::string> secondaryInstruments() override { return secondary_; }
    UIViewController* moduleForKey(const std::string& identifier) override
    {
        auto found = modules_.find(identifier);
        return found == modules_.end() ? nullptr : found->second.get();
    }
    // What the registry does: the first four go to the primary list.
    void reloadInstrumentLayout() override
    {
        ++reloads;
        const std::vector<std::string>& order = InstrumentsLayoutController::sharedController()->instrumentsList();
        saved = order;
        primary_.assign(order.begin(), order.begin() + static_cast<long>(std::min<std::size_t>(4, order.size())));
        secondary_.assign(order.begin() + static_cast<long>(primary_.size()), order.end());
        primary_.push_back("Configuration");
    }
    void popInstrumentsMenuToRoot() override { ++menuPops; }

    int reloads = 0;
    int menuPops = 0;
    std::vector<std::string> saved;

private:
    void addModule(const std::string& id)
    {
        auto module = makeRef<UIViewController>();
        module->setTitle(NSString::stringWithUTF8String(("Module " + id).c_str()));
        module->tabBarItem()->setImage(UIImage::imageWithSize({24, 24}));
        modules_[id] = module;
    }

    std::vector<std::string> primary_;
    std::vector<std::string> secondary_;
    std::map<std::string, Ref<UIViewController>> modules_;
};
