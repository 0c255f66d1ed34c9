// Feeds arbitrary bytes to the obstacle row reader: the first byte picks the
// type, the rest is the stored geometry (masked or not) and, as Base64 text,
// the masked information of the obstacle. Every point read must lie inside
// the bounding box the reader gives; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pelindor/aerodata/MaskedBlob.h"
#include "pelindor/aerodata/ObstaclesLoader.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    BaseAutoreleasePool pool;
    auto* row = new (0) BaseArray();
    row->addObject(new (0) BaseNumber(static_cast<int>(data[0])));
    row->addObject(new (0) BaseNumber(100.0));
    row->addObject(new (0) BaseNumber(static_cast<int>(data[0]) * 2));
    row->addObject(new (0) BaseBuffer(data + 1, static_cast<uint32_t>(size - 1)));
    row->addObject(new (0) BaseNumber(1));
    BaseDictionary* obstacle = ObstaclesLoader::obstacleForRow(row);
    if (!obstacle)
        std::abort();
    auto* poly = static_cast<BaseArray*>(obstacle->objectForCStringKey("poly"));
    const double minLatitude = obstacle->doubleForCStringKey("min_lat", 0);
    const double maxLatitude = obstacle->doubleForCStringKey("max_lat", 0);
    for (uint32_t i = 0; i < poly->count(); ++i) {
        const double latitude = static_cast<BaseDictionary*>(poly->objectAtIndex(i))->doubleForCStringKey("lat", 0);
        // NaN coordinates stay out of the box comparisons.
        if (latitude == latitude && (latitude < minLatitude || latitude > maxLatitude))
            std::abort();
    }
    obstacle->setObjectForCStringKey(base64Encode(data + 1, size - 1), "info");
    ObstaclesLoader::expandInfo(obstacle);
    return 0;
}
