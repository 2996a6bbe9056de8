// Listings of the largest free heap blocks, for memory reports.
#pragma once
#include <cstdint>

class COutStream;

// Successively largest blocks (each held while the next is measured); the
// number of entries written.
int32_t listLargestBlocks(int32_t* out, int32_t count, int32_t minimum);
void writeLargestBlocks(COutStream& stream, int32_t minimum);
void writeMemoryReport(COutStream& stream, int32_t minimum);
