#include "pc/disk.h"

#include <cctype>

#include "charset/ascii_case.h"

namespace pc {

namespace {

using Components = std::vector<std::string_view>;

// The parts of a path between its '/' and '\'; empty parts and "." left out.
Components ComponentsOf(std::string_view path) {
    Components parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

enum class Match { None, IgnoringCase, Exact };

// A path as the disk names it, and the same by short names ("" where it has none).
struct Names {
    std::string_view path, shortPath;
};

// How a path matches the wanted parts: each part by the path's name there or
// by its short name, exactly or ignoring case.
Match MatchOf(Names names, const Components& wanted) {
    Components parts = ComponentsOf(names.path);
    if (parts.size() != wanted.size()) return Match::None;
    Components shortParts = ComponentsOf(names.shortPath);
    if (shortParts.size() != parts.size()) shortParts = parts;
    bool exact = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == wanted[i] || shortParts[i] == wanted[i]) continue;
        if (!SameIgnoringCase(parts[i], wanted[i]) && !SameIgnoringCase(shortParts[i], wanted[i]))
            return Match::None;
        exact = false;
    }
    return exact ? Match::Exact : Match::IgnoringCase;
}

// The best match among items: an exact one, else the first that matches
// ignoring case.
template <typename Items, typename NamesOf>
auto BestMatch(const Items& items, const Components& wanted, NamesOf namesOf)
    -> decltype(&*items.begin()) {
    decltype(&*items.begin()) found = nullptr;
    for (const auto& item : items) {
        Match match = MatchOf(namesOf(item), wanted);
        if (match == Match::Exact) return &item;
        if (match == Match::IgnoringCase && !found) found = &item;
    }
    return found;
}

bool IsFolder(const MemoryDisk& disk, const Components& wanted) {
    if (wanted.empty()) return true;  // the top
    const bool shortNames = disk.folderShortPaths.size() == disk.folders.size();
    return BestMatch(disk.folders, wanted, [&](const std::string& path) {
               const size_t at = static_cast<size_t>(&path - disk.folders.data());
               return Names{path, shortNames ? std::string_view(disk.folderShortPaths[at])
                                             : std::string_view()};
           }) != nullptr;
}

// "C:" and the like before the first separator.
bool HasDrive(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

DiskLookup FindOnDisk(const MountedDisk& disk, std::string_view dosName) {
    if (!disk.memory) return {DosError::FileNotFound, nullptr};
    if (dosName.empty() || dosName[0] == '/' || dosName[0] == '\\' || HasDrive(dosName))
        return {DosError::FileNotFound, nullptr};
    Components path = ComponentsOf(disk.top);
    const size_t topDepth = path.size();
    for (std::string_view part : ComponentsOf(dosName)) {
        if (part != "..") {
            path.push_back(part);
        } else if (path.size() == topDepth) {
            return {DosError::FileNotFound, nullptr};  // above the disk's top
        } else {
            path.pop_back();
        }
    }
    const MemoryDisk& memory = *disk.memory;
    if (const MemoryFile* file = BestMatch(memory.files, path, [](const MemoryFile& f) {
            return Names{f.path, f.shortPath};
        }))
        return {DosError::None, file};
    if (IsFolder(memory, path)) return {DosError::AccessDenied, nullptr};
    Components folder(path.begin(), path.empty() ? path.begin() : path.end() - 1);
    if (!IsFolder(memory, folder)) return {DosError::PathNotFound, nullptr};
    return {DosError::FileNotFound, nullptr};
}

}  // namespace pc
