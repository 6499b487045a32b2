/*
 * Exposes tableOpen as the libFuzzer entry point for table opening.
 */
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return dbffuzz::tableOpen(data, size);
}
