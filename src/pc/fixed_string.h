#pragma once
// Length-prefixed strings of a fixed maximum length, as the menus and the viewer
// use them: assigning a longer string keeps its first characters, appending stops
// at the maximum. Characters are code page 437 bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <int Max>
struct FixedString {
    static_assert(Max > 0 && Max <= 255, "the length must fit its byte");
    static constexpr int kMax = Max;

    uint8_t length = 0;
    std::array<uint8_t, Max> chars{};

    FixedString() = default;
    FixedString(const char* text) { Assign(text); }  // NOLINT: literals read naturally
    FixedString(std::string_view text) { Assign(text); }
    template <int Other>
    FixedString(const FixedString<Other>& other) {
        Assign(other.data(), other.Length());
    }

    int Length() const { return length; }
    bool Empty() const { return length == 0; }
    const uint8_t* data() const { return chars.data(); }

    // 0-based access to the stored characters.
    uint8_t operator[](int index) const { return chars[index]; }
    uint8_t& operator[](int index) { return chars[index]; }

    void Clear() { length = 0; }
    void Assign(const uint8_t* text, int count) {
        length = static_cast<uint8_t>(std::clamp(count, 0, Max));
        if (length > 0) std::memcpy(chars.data(), text, length);
    }
    void Assign(std::string_view text) {
        Assign(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    }
    template <int Other>
    FixedString& operator=(const FixedString<Other>& other) {
        Assign(other.data(), other.Length());
        return *this;
    }
    // Appends one character; a full string stays as it is.
    void Append(uint8_t c) {
        if (length < Max) chars[length++] = c;
    }
    template <int Other>
    void Append(const FixedString<Other>& other) {
        for (int i = 0; i < other.Length(); ++i) Append(other[i]);
    }
    void Append(std::string_view text) {
        for (char c : text) Append(static_cast<uint8_t>(c));
    }

    std::string_view View() const { return {reinterpret_cast<const char*>(chars.data()), length}; }
    std::string Str() const { return std::string(View()); }
    bool operator==(std::string_view text) const { return View() == text; }
    template <int Other>
    bool operator==(const FixedString<Other>& other) const {
        return View() == other.View();
    }
};

using String80 = FixedString<80>;
using String255 = FixedString<255>;
