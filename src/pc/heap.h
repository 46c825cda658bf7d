#pragma once
// The program's heap: one arena of fixed size with mark and release. Blocks are
// never given back singly; releasing to a mark forgets every block taken since.
// A block that does not fit ends the program with run-time error 203.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pc {

// About what a DOS program has left for its heap in 640 KiB.
constexpr size_t kHeapBytes = 560 * 1024;

using HeapMark = size_t;

// Gives the program a new, empty heap of the given size.
void ResetHeap(size_t bytes = kHeapBytes);
HeapMark MarkHeap();
void ReleaseHeap(HeapMark mark);
// Blocks are taken in whole granules of 8 bytes, as DOS heap managers took them,
// so every block starts on an 8-byte boundary whatever was taken before it (the
// viewer's 24001-byte buffer, say).
constexpr size_t kHeapGranule = 8;

// Takes a block; its contents are whatever the heap held there before.
uint8_t* TakeBlock(size_t bytes);
size_t HeapBytesFree();
size_t HeapBytesUsed();

}  // namespace pc
