#include "tools/aircraft_demo/DemoAircraftWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pelindor/aircraft/AircraftInfo.h"
#include "pelindor/aircraft/WBAircraftProfile.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseImage.h"

namespace {

bool python(const std::string& program, const std::string& argument)
{
    return std::system(("python3 -c '" + program + "' '" + argument + "' >/dev/null 2>&1").c_str()) == 0;
}

TEST(DemoAircraftWriterTest, WritesACompleteDefaultAircraft)
{
    TemporaryDevice device;
    const std::string list = device.home() + "/Documents/Aircraft";
    const std::string folder = DemoAircraftWriter::write(list);
    ASSERT_EQ(folder, list + "/HB-DMO");
    for (const char* name : {"profileGeneral.json", "profileWB.json", "profileUnits.json", "profileATC.json", "image.png"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;

    BaseAutoreleasePool pool;
    Ref<NSObject> name = NSUserDefaults::standardUserDefaults()->objectForKey(
        NSString::stringWithUTF8String("default_aircraft").get());
    ASSERT_NE(dynamic_cast<NSString*>(name.get()), nullptr);
    EXPECT_EQ(static_cast<NSString*>(name.get())->text(), "HB-DMO");
    AircraftInfo* current = AircraftInfo::infoAtPath(BaseString::stringWithCString(folder.c_str()));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(std::string(current->callsign()->view()), "HB-DMO");
    EXPECT_EQ(std::string(current->widgetSymbol()->view()), "ACFT");
    EXPECT_EQ(current->wbProfile()->missingDataMessage(), nullptr);
    auto* picture = new (0) BaseImage();
    ASSERT_TRUE(picture->loadFromFile(current->imagePath()));
    EXPECT_EQ(picture->width(), 320u);

    if (std::system("python3 -c 'import json, plistlib' >/dev/null 2>&1") == 0) {
        EXPECT_TRUE(python("import json, sys; d = json.load(open(sys.argv[1])); "
                           "sys.exit(0 if len(d[\"WB\"][\"limits\"][\"envelope\"]) == 6 else 1)",
                           folder + "/profileWB.json"));
        EXPECT_TRUE(python("import plistlib, sys; "
                           "sys.exit(0 if plistlib.load(open(sys.argv[1], \"rb\"))[\"default_aircraft\"] == \"HB-DMO\" else 1)",
                           NSUserDefaults::standardUserDefaults()->filePath()));
    }
}

} // namespace
