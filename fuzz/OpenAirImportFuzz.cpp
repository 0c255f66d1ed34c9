// The OpenAir grammar and the import over arbitrary files (AirspaceImportCheck.h).
#include "fuzz/AirspaceImportCheck.h"
#include "pelindor/aerodata/OpenAirParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return importAirspaceFile<OpenAirParser>(data, size);
}
