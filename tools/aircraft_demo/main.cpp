// aircraft_demo <device home>: writes the demo aircraft into the aircraft
// list folder of the device home ("Documents/Aircraft") and makes it the
// default aircraft in the device's settings.
#include <cstdio>
#include <string>

#include "platform/foundation/DeviceHome.h"
#include "tools/aircraft_demo/DemoAircraftWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <device home>\n", argv[0]);
        return 2;
    }
    DeviceHome::setPath(argv[1]);
    const std::string folder = DemoAircraftWriter::write(std::string(argv[1]) + "/Documents/Aircraft");
    if (folder.empty())
        return 1;
    std::printf("%s\n", folder.c_str());
    return 0;
}
