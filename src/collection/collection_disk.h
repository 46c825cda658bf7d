#pragma once
// What the catalogue shows of one disk, read from the disk itself on the
// headless PC: its title and a picture of its main menu.
#include <array>
#include <cstdint>
#include <string>

#include "pc/machine.h"

namespace exporter {

enum class DiskLook { Disk, NoDisk, Broken };

// The ends of the names of a disk's pictures after its NAME, in the catalogue's
// folder: its screen at 320 x 200, and at 640 x 400 (the VGA's own size) for a
// screen of twice as many pixels.
constexpr std::array<const char*, 2> kPictureEnds = {".png", "@2x.png"};

struct DiskFacts {
    std::string title;  // UTF-8: the main menu's headline, else the opening text's
                        // first line
    // The main menu's screen (the opening text's where there is none) as PNG
    // files, one for each of kPictureEnds.
    std::array<std::string, kPictureEnds.size()> pictures;
};

// Opens the entry as the export would and tells whether it is a disk: NoDisk,
// with the reason, for a file that is no archive or image or one that holds
// neither !brevnor.1st nor brevinor.mnu at its top; Broken, with the reason,
// for one that does not open. The settings keep the opened disk.
DiskLook LookAtDisk(const std::string& path, pc::MachineSettings& settings, std::string& reason);

// A hash of what the opened disk of the settings holds, whatever holds it (a
// folder, an archive, an image, one disk of a set): each file's path from the
// disk's top, in upper case as DOS names it, and its bytes, in the order of the
// paths. Copies of one disk give one hash; folders and links are passed over
// (a folder disk's links lead where a copy's files cannot). False where a file
// cannot be read.
bool DiskContentHash(const pc::MachineSettings& settings, uint64_t& hash);

// The title and the picture of the opened disk of the settings.
bool ReadDiskFacts(const pc::MachineSettings& settings, DiskFacts& facts, std::string& problem);

}  // namespace exporter
