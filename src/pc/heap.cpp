#include "pc/heap.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "pc/halt.h"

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

// The arena comes zeroed from calloc, which for a block this size maps fresh
// pages instead of writing zeros: a page costs memory and time only once a block
// on it is used, and the program's few blocks use the bottom of the arena. A new
// heap of the same size keeps the arena and zeroes only what the last one used,
// so every heap starts as calloc's did, without a fresh mapping each run.
struct FreeArena {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};
struct Arena {
    std::unique_ptr<uint8_t[], FreeArena> bytes;
    size_t size = 0;
    bool empty() const { return size == 0; }
    uint8_t* data() const { return bytes.get(); }
};
Arena arena;
size_t top = 0;
size_t highest = 0;  // the most of the arena taken since it was last zeroed

}  // namespace

void ResetHeap(size_t bytes) {
    if (!arena.empty()) UNPOISON(arena.data(), arena.size);
    if (bytes != 0 && bytes == arena.size) {
        std::memset(arena.data(), 0, highest);
        top = highest = 0;
        POISON(arena.data(), arena.size);
        return;
    }
    highest = 0;
    arena.bytes.reset();
    arena.size = 0;
    top = 0;
    if (bytes == 0) return;
    arena.bytes.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
    if (!arena.bytes) throw std::bad_alloc();
    arena.size = bytes;
    // Under AddressSanitizer the free part of the arena is poisoned, so a write
    // past the end of a block is caught like one past a malloc'd block.
    POISON(arena.data(), arena.size);
}

HeapMark MarkHeap() { return top; }

void ReleaseHeap(HeapMark mark) {
    if (mark > top) return;
    POISON(arena.data() + mark, top - mark);
    top = mark;
}

uint8_t* TakeBlock(size_t bytes) {
    if (arena.empty()) ResetHeap();
    size_t taken = (bytes + kHeapGranule - 1) / kHeapGranule * kHeapGranule;
    if (taken > arena.size - top) RunError(RunTimeStop::HeapOverflow);
    uint8_t* block = arena.data() + top;
    UNPOISON(block, bytes);
    top += taken;
    if (top > highest) highest = top;
    return block;
}

size_t HeapBytesFree() { return arena.size - top; }
size_t HeapBytesUsed() { return top; }

}  // namespace pc
