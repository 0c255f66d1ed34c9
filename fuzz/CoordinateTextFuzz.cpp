// Feeds arbitrary typed coordinates to the coordinate parser, in the mode the
// first byte picks, with the rest split into components at newlines: whatever
// the text, parsing must end in a position or a field number with a message,
// never crash or read past the text. A position read must lie on the earth.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "pelindor/aerodata/CoordinatesManager.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    static CoordinatesManager* manager = new CoordinatesManager(nullptr, 0);
    BaseAutoreleasePool pool;
    manager->setMode(data[0] % CoordinatesManager::kModeCount, false);
    BaseArray* components = new (0) BaseArray();
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        components->addObject(BaseString::stringWithCString(text.substr(start, end - start).c_str()));
    components->addObject(BaseString::stringWithCString(text.substr(start).c_str()));
    double latitude = 0, longitude = 0;
    BaseString* message = new (0) BaseString();
    const int field = manager->parseComponents(components, latitude, longitude, message);
    if (field < 0 || field > 3 || (field != 0 && message->isEmpty()))
        __builtin_trap();
    // The geographic modes refuse what lies off the earth.
    if (field == 0 && manager->mode() <= 2 && !(std::fabs(latitude) <= 90 && std::fabs(longitude) <= 180))
        __builtin_trap();
    return 0;
}
