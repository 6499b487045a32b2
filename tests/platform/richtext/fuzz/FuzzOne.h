#pragma once

#include <cstddef>
#include <cstdint>

namespace richtexttest {

// One fuzz input: read it as a memo, write what was read and read that again.
// Errors the reader reports are fine; anything else (crash, hang, sanitizer report) is not.
void fuzzOne(const uint8_t *data, size_t size);

} // namespace richtexttest
