/*
 * Hands out blocks from one arena by raising a shared offset, and takes them back by lowering it
 * to an earlier mark, so everything taken after that mark goes at once. Resetting refills the
 * arena with zeros and ends the use of earlier blocks. Released bytes are not cleared, so a block
 * taken there again holds old contents.
 */
#include "platform/heap.h"

#include <vector>

#include "platform/halt.h"

#if defined(__SANITIZE_ADDRESS__)
#define BREVINOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BREVINOR_ASAN 1
#endif
#endif

#ifdef BREVINOR_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace pc {

namespace {
std::vector<uint8_t> arena;
size_t top = 0;
}  // namespace

void ResetHeap(size_t bytes) {
    if (!arena.empty()) UNPOISON(arena.data(), arena.size());
    arena.assign(bytes, 0);
    top = 0;
    // Under AddressSanitizer the free part of the arena is poisoned, so a write
    // past the end of a block is caught like one past a malloc'd block.
    POISON(arena.data(), arena.size());
}

HeapMark MarkHeap() { return top; }

void ReleaseHeap(HeapMark mark) {
    if (mark > top) return;
    POISON(arena.data() + mark, top - mark);
    top = mark;
}

// Sizes are rounded up to whole granules: with a granule of 8, 13 bytes would use 16. Only the 13
// are unpoisoned, so AddressSanitizer can catch writes into the padding.
uint8_t* TakeBlock(size_t bytes) {
    if (arena.empty()) ResetHeap();
    size_t taken = (bytes + kHeapGranule - 1) / kHeapGranule * kHeapGranule;
    if (taken > arena.size() - top) RunError(RunTimeStop::HeapOverflow);
    uint8_t* block = arena.data() + top;
    UNPOISON(block, bytes);
    top += taken;
    return block;
}

size_t HeapBytesFree() { return arena.size() - top; }
size_t HeapBytesUsed() { return top; }

bool InsideTakenBlocks(const void* begin, size_t bytes) {
    auto* p = static_cast<const uint8_t*>(begin);
    return p >= arena.data() && p + bytes <= arena.data() + top;
}

}  // namespace pc
