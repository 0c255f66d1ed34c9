// The outline readers of stored zones and time-zone boundaries: the first
// byte picks raw point pairs or drawing records, the rest is the payload,
// wrapped in a masked blob (key 0) and Base64 as a database column holds it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/MaskedBlob.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/LittleEndian.h"
#include "qlx/crypto/NSDataMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    BaseAutoreleasePool pool;
    std::string blob(8, '\0');
    auto* header = reinterpret_cast<uint8_t*>(blob.data());
    storeLittleEndian32(NSDataMask::kMarker, header);
    storeLittleEndian32(NSDataMask::kKeyConstant, header + 4);
    blob.append(reinterpret_cast<const char*>(data + 1), size - 1);
    BaseString* text = base64Encode(blob.data(), blob.size());
    if (BasePolygon* polygon = BasePolygon::fromZonePolygonBlob(text, data[0] & 1)) {
        polygon->containsPoint(7.0, 46.0);
        polygon->boundingBox();
    }
    return 0;
}
