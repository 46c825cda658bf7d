#pragma once
// The hash the export keeps of bytes (64-bit FNV-1a): to know a file the export
// wrote from one changed since, or a disk read before from one changed since;
// not to stand up to a forger.
#include <cstddef>
#include <cstdint>
#include <string>

namespace exporter {

constexpr uint64_t kHashStart = 14695981039346656037ull;

// The hash so far, carried on over more bytes.
inline uint64_t HashOn(uint64_t hash, const char* bytes, size_t count) {
    constexpr uint64_t kPrime = 1099511628211ull;
    for (size_t i = 0; i < count; ++i) hash = (hash ^ static_cast<uint8_t>(bytes[i])) * kPrime;
    return hash;
}

inline uint64_t RecordHash(const std::string& bytes) {
    return HashOn(kHashStart, bytes.data(), bytes.size());
}

}  // namespace exporter
