/*
 * Keeps a test's real files under one folder that the constructor makes with mkdtemp and the
 * destructor removes with its whole tree. The other methods resolve their names against that
 * folder at each call, so no file stays open between calls. WriteLines turns LF into CR LF and
 * then goes through Write, while Read gives back the stored bytes unchanged.
 */
#include "support/disk_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

DiskFolder::DiskFolder() {
    // mkdtemp writes the chosen name over the six X's in place, so it needs a writable buffer, and
    // path_ can be taken only afterwards.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brevinor-disk-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

DiskFolder::~DiskFolder() {
    // With an error_code, remove_all reports a failed removal here instead of throwing; an
    // exception that leaves a destructor would end the test process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void DiskFolder::Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path file = std::filesystem::path(path_) / name;
    // A name such as "a/b.txt" needs its folder first: an ofstream creates the file but not the
    // folders above it.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void DiskFolder::WriteLines(const std::string& name, const std::string& lines) const {
    Write(name, CrLf(lines));
}

std::string DiskFolder::Read(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    std::stringstream content;
    // A file that is missing and one that is empty both come back as an empty string; Exists tells
    // them apart.
    content << in.rdbuf();
    return content.str();
}

bool DiskFolder::Exists(const std::string& name) const {
    return std::filesystem::exists(PathOf(name));
}

void DiskFolder::MakeFolder(const std::string& name) const {
    std::filesystem::create_directories(PathOf(name));
}

void DiskFolder::MakeFifo(const std::string& name) const { mkfifo(PathOf(name).c_str(), 0600); }

void DiskFolder::Remove(const std::string& name) const { std::filesystem::remove(PathOf(name)); }

std::string CrLf(const std::string& lines) {
    std::string out;
    for (char c : lines) {
        // The CR goes in without a look at the character before, so text that already has CR LF
        // would come out with CR CR LF.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string NumberedLines(int count, int length) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i);
        std::string line = number;
        line.resize(length, '.');
        text += line + "\r\n";
    }
    return text;
}
