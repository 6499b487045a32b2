#pragma once

#include <cstddef>
#include <cstdint>

// Entry points shared by the libFuzzer targets and the corpus replay driver. Each
// takes arbitrary bytes and must neither crash nor leak whatever they hold; the
// engine's refusals (DbfError) are expected outcomes.
namespace dbffuzz {

// First line: a key expression over a fixed set of fields; the rest: a record.
int keyExpression(const uint8_t *data, size_t size);
// First line: a filter over the same fields; the rest: values of a record.
int filter(const uint8_t *data, size_t size);

} // namespace dbffuzz
