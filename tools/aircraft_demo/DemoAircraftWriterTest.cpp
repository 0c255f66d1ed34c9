#include "tools/aircraft_demo/DemoAircraftWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/aircraft/Aircraft.h"
#include "pelindor/aircraft/AircraftInfo.h"
#include "pelindor/aircraft/WBAircraftProfile.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/core/BaseAutoreleasePool.h"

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
    Ref<Aircraft> current = Aircraft::getDefaultAircraft();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->identifier()->text(), "HB-DMO");
    EXPECT_EQ(current->widgetSymbol()->text(), "ACFT");
    EXPECT_EQ(current->wbProfile()->missingDataMessage(), nullptr);
    Ref<UIImage> picture = current->image();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size().width, 320);

    if (std::system("python3 -c 'import json, plistlib' >/dev/null 2>&1") == 0) {
        EXPECT_TRUE(python("import json, sys; d = json.load(open(sys.argv[1])); "
                           "sys.exit(0 if len(d[\"WB\"][\"limits\"][\"envelope\"]) == 6 else 1)",
                           folder + "/profileWB.json"));
        EXPECT_TRUE(python("import plistlib, sys; "
                           "sys.exit(0 if plistlib.load(open(sys.argv[1], \"rb\"))[\"default_aircraft\"] == \"HB-DMO\" else 1)",
                           NSUserDefaults::standardUserDefaults()->filePath()));
    }
    Aircraft::setDefaultAircraft(nullptr);
    Aircraft::setAircraftListPath(nullptr);
}

} // namespace
