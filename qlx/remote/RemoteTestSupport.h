// Helpers shared by the tests of qlx/remote (header only, not part of the library).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/BuildFolders.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/remote/Report.h"
#include "qlx/remote/ReportMessage.h"
#include "qlx/storage/StoragePaths.h"

// The value of a JSON text, held by the caller; fails the test on bad JSON.
inline BaseRef<BaseObject> json(const std::string& text)
{
    BaseString source(text.data(), static_cast<int>(text.size()));
    BaseObject* value = parseJson(&source);
    EXPECT_NE(value, nullptr) << text;
    return retainRef(value);
}

// The compact JSON text of a value ("<none>" for null).
inline std::string jsonText(const BaseObject* value)
{
    if (!value)
        return "<none>";
    BaseAutoreleasePool pool;
    return std::string(value->toString(BaseFormatJSON | BaseFormatCompact)->view());
}

// The descriptions of a report's entries, in order.
inline std::vector<std::string> descriptions(const BaseDictionary* report)
{
    std::vector<std::string> texts;
    auto* log = dynamic_cast<BaseArray*>(BaseDictionary::objectForCStringKey(report, "log"));
    for (BaseObject* entry : BaseArray::Iterator(log)) {
        auto* message = dynamic_cast<ReportMessage*>(entry);
        texts.push_back(message ? std::string(message->description()->view()) : "<not an entry>");
    }
    return texts;
}

// Entry `index` of a report.
inline ReportMessage* entryAt(const BaseDictionary* report, uint32_t index)
{
    auto* log = dynamic_cast<BaseArray*>(BaseDictionary::objectForCStringKey(report, "log"));
    return log && index < log->count() ? dynamic_cast<ReportMessage*>(log->objectAtIndex(index)) : nullptr;
}

// The resources folder is the project's own while it lives (the bundled
// meta-schema is found there), and back to what it was afterwards.
class BundledResources {
public:
    BundledResources() : previous_(retainRef(StoragePaths::resourcesPath()))
    {
        StoragePaths::setResourcesPath(BaseString::stringWithCString(BuildFolders::resources().c_str()));
    }
    ~BundledResources() { StoragePaths::setResourcesPath(previous_.get()); }
    BundledResources(const BundledResources&) = delete;
    BundledResources& operator=(const BundledResources&) = delete;

private:
    BaseRef<BaseString> previous_;
};
