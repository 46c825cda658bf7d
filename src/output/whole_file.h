#pragma once
// Files read and written whole, never through a link: a file read is a regular
// file opened without following a link or waiting on a FIFO or a device; a file
// written is a new file renamed over its name, so a reader sees the old bytes or
// the new, never a part.
#include <cstddef>
#include <string>

namespace exporter {

// The most a file read whole may hold unless the caller says otherwise.
constexpr size_t kMostWholeFileBytes = 64u << 20;

// The bytes of the regular file at path. False where it is missing, is anything
// but a regular file (a link is not followed), holds more than most bytes, or
// cannot be read.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& bytes,
                                 size_t most = kMostWholeFileBytes);
// The same for a name in the folder open as folderFd.
[[nodiscard]] bool ReadWholeFileAt(int folderFd, const std::string& name, std::string& bytes,
                                   size_t most = kMostWholeFileBytes);

// How the new files of a write are named until they are renamed in: this, the
// process, a count and ".tmp", in the folder of the file they become. What a
// write cut short leaves is known by it (IsTemporaryName).
constexpr const char* kTemporaryPrefix = ".brevinor-export-";
bool IsTemporaryName(const std::string& name);

// Writes the bytes whole into a new file of the folder open as folderFd, then
// renames it over name (a plain name in that folder): a link, a FIFO or a file
// there is replaced, never followed. With keep, the new file stays open for more
// to be added and its descriptor is the result, else 0; -1 (errno says why)
// where it cannot be written, and no new file is left.
[[nodiscard]] int WriteWholeFileAt(int folderFd, const std::string& name, const std::string& bytes,
                                   bool keep = false);
// The same for a path, in the folder that holds it.
[[nodiscard]] bool WriteWholeFile(const std::string& path, const std::string& bytes);

// How a folder inside another is opened: as it is, made where missing, or
// made in the place of anything else under its name (a link, a file: --force).
enum class FolderOpening { Existing, Made, Replaced };

// Opens the folder path of the folder open as folderFd (AT_FDCWD for ours), its
// last part never through a link: a descriptor the caller closes, or -1 with
// errno (ELOOP for a link there, ENOTDIR for anything else but a folder). With
// Replaced, a link or a file there is removed, never what it leads to; a folder
// is always kept.
[[nodiscard]] int OpenFolderAt(int folderFd, const std::string& path, FolderOpening how);
// The sentence for a folder OpenFolderAt could not open, shown as shown.
std::string FolderProblem(const std::string& shown, int error);

}  // namespace exporter
