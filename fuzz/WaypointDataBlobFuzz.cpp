// The completion of waypoint records from a row's stored "data": the input is
// the masked payload (wrapped in the blob envelope, key 0, as Base64 in a
// row), read as a navaid's and a runway's details the way the lookups do.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/aerodata/WaypointRecord.h"
#include "pelindor/aerodata/MaskedBlob.h"
#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/LittleEndian.h"
#include "qlx/crypto/NSDataMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSAutoreleasePool pool;
    BaseAutoreleasePool basePool;
    std::string blob(8, '\0');
    auto* header = reinterpret_cast<uint8_t*>(blob.data());
    storeLittleEndian32(NSDataMask::kMarker, header);
    storeLittleEndian32(NSDataMask::kKeyConstant, header + 4);
    blob.append(reinterpret_cast<const char*>(data), size);
    Ref<NSMutableDictionary> row = NSMutableDictionary::dictionaryWithCapacity(2);
    WaypointRecord::setText(row.get(), "data", std::string(base64Encode(blob.data(), blob.size())->view()));
    if (Ref<NSMutableDictionary> details = WaypointRecord::decodedData(row.get())) {
        for (const char* key : {"waypoint_channel", "waypoint_frequency", "rw_id", "type", "frequency_mhz"})
            static_cast<void>(WaypointRecord::text(details.get(), key));
        for (const char* key : {"len_ft", "sfc_ty", "rw_orientation"})
            static_cast<void>(WaypointRecord::integer(details.get(), key));
    }
    return 0;
}
