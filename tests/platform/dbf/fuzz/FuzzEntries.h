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
// A table's three files: two little-endian 16-bit lengths (of the .dbf and the
// .dbt part), then the .dbf bytes, the .dbt bytes and the .mdx bytes. An empty
// part leaves that file out. The table is opened, read through in every order,
// searched and filtered.
int tableOpen(const uint8_t *data, size_t size);

} // namespace dbffuzz
