#include "platform/foundation/NSPropertyListDescription.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

TEST(NSPropertyListDescription, NestedValuesReadAsThePlatformWritesThem)
{
    Ref<NSMutableArray> runways = NSMutableArray::arrayWithCapacity(2);
    runways->addObject(NSString::stringWithUTF8String("05/23"));
    runways->addObject(NSNumber::numberWithLongLong(3900));
    Ref<NSMutableDictionary> airport = NSMutableDictionary::dictionaryWithCapacity(2);
    airport->setObject(NSString::stringWithUTF8String("LSGG"), NSString::stringWithUTF8String("waypoint_id"));
    airport->setObject(runways, NSString::stringWithUTF8String("runways"));
    EXPECT_EQ(airport->description(), "{\n    waypoint_id = LSGG;\n    runways = (\n        \"05/23\",\n        3900\n    );\n}");
    EXPECT_EQ(NSMutableArray::arrayWithCapacity(0)->description(), "(\n)");
    EXPECT_EQ(NSPropertyListDescription::describe(NSString::stringWithUTF8String("say \"hi\"").get(), 0),
              "\"say \\\"hi\\\"\"");
}

}  // namespace
