#pragma once
// FAT disk images made by the real tools, for tests: mkfs.fat (Debian dosfstools)
// makes the image and mtools fills it. scripts/setup.sh installs both; a tool
// that is missing or fails throws, with what to install or what it said.
#include <cstdint>
#include <string>
#include <vector>

#include "support/disk_folder.h"

// Runs a tool with its arguments (found on PATH, or in /usr/sbin or /sbin) with
// MTOOLS_SKIP_CHECK=1, and returns what it wrote. Throws where it cannot be run
// or ends other than with status 0.
std::string RunTool(const std::vector<std::string>& arguments);

class FatImage {
public:
    // mkfs.fat -C IMAGE [OPTION]... KIBIBYTES
    FatImage(int kibibytes, const std::vector<std::string>& mkfsOptions = {});

    // Paths on the image run from its top, with '/' ("SUB/FILE.TXT").
    void Put(const std::string& path, const std::string& bytes) const;  // mcopy
    void MakeFolder(const std::string& path) const;                     // mmd
    void Delete(const std::string& path) const;                         // mdel
    // The clusters of a file as mshowfat lists them: "<5-7><12-20>".
    std::string Clusters(const std::string& path) const;

    // Overwrites bytes of the image file in place, between the tools' steps.
    void Patch(size_t offset, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> Bytes() const;
    const std::string& Path() const { return path_; }

private:
    DiskFolder folder_;
    std::string path_;
};

// Bytes that differ at every position and from one seed to another, so that a
// cluster read in the wrong place or order shows.
std::string PatternBytes(size_t length, unsigned seed);
