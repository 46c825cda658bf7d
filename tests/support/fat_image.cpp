/*
 * Builds a FAT disk image inside a temporary folder by running the command-line tools as child
 * processes. The constructor has mkfs.fat create the image, and the methods that change or list
 * its content each run one mtools command through RunTool, which waits for the tool to end and
 * throws when it fails. Patch and Bytes go around the tools and open the image file directly, so
 * they work on what the last finished command left there.
 */
#include "support/fat_image.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

std::string FindTool(const std::string& name) {
    // The folders of PATH are tried first; the sbin folders follow because an ordinary user's PATH
    // often leaves them out, and mkfs.fat is installed there.
    std::string folders = "/usr/sbin:/sbin";
    if (const char* path = std::getenv("PATH")) folders = std::string(path) + ":" + folders;
    std::stringstream list(folders);
    for (std::string folder; std::getline(list, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        // An empty entry, as in "a::b", is passed over; it would turn the candidate into "/" and
        // the name, a file at the root.
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    throw std::runtime_error(name +
                             " is not installed: it comes with the Debian packages "
                             "dosfstools and mtools, which scripts/setup.sh installs");
}

std::string CommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + argument;
    return line;
}

}  // namespace

std::string RunTool(const std::vector<std::string>& arguments) {
    // Looked up before the fork, so that a missing tool throws in the test itself and not in the
    // child. at(0) throws on an empty list.
    const std::string program = FindTool(arguments.at(0));
    int output[2];
    if (pipe(output) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // Standard output and standard error share the one pipe, so a tool's error message ends up
        // in the exception text below.
        dup2(output[1], 1);
        dup2(output[1], 2);
        close(output[0]);
        close(output[1]);
        setenv("MTOOLS_SKIP_CHECK", "1", 1);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and stream buffers
        // copied from the parent, and 127 arrives below as a failed status.
        _exit(127);
    }
    // While the parent held its own write end open, the read loop would never see the end of the
    // output.
    close(output[1]);
    std::string said;
    char buffer[4096];
    // The output is drained before waitpid: a tool that fills the pipe blocks until it is read, so
    // waiting first could hang both processes.
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(got));
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A tool ended by a signal has no exit status and counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(CommandLine(arguments) + " failed:\n" + said);
    return said;
}

// path_ is built from folder_, which works because folder_ is declared first and so constructed
// first. The options go between the image path and the size, which mkfs.fat takes last.
FatImage::FatImage(int kibibytes, const std::vector<std::string>& mkfsOptions)
    : path_(folder_.PathOf("disk.img")) {
    std::vector<std::string> arguments = {"mkfs.fat", "-C", path_};
    arguments.insert(arguments.end(), mkfsOptions.begin(), mkfsOptions.end());
    arguments.push_back(std::to_string(kibibytes));
    RunTool(arguments);
}

void FatImage::Put(const std::string& path, const std::string& bytes) const {
    // mcopy copies from a host file, so the bytes pass through "upload", which the next Put
    // overwrites. "::/" is the top of the image named by -i.
    folder_.Write("upload", bytes);
    RunTool({"mcopy", "-i", path_, folder_.PathOf("upload"), "::/" + path});
}

void FatImage::MakeFolder(const std::string& path) const {
    RunTool({"mmd", "-i", path_, "::/" + path});
}

void FatImage::Delete(const std::string& path) const {
    RunTool({"mdel", "-i", path_, "::/" + path});
}

std::string FatImage::Clusters(const std::string& path) const {
    const std::string said = RunTool({"mshowfat", "-i", path_, "::/" + path});
    // From the first '<' to the last '>' keeps all the ranges of a split file; output without
    // these brackets gives an empty string.
    const size_t first = said.find('<');
    const size_t last = said.rfind('>');
    if (first == std::string::npos || last == std::string::npos) return "";
    return said.substr(first, last - first + 1);
}

void FatImage::Patch(size_t offset, const std::vector<uint8_t>& bytes) const {
    // Opening for both reading and writing keeps the existing content; std::ios::out alone would
    // empty the image.
    std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(std::streamoff(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file) throw std::runtime_error("cannot patch " + path_);
}

std::vector<uint8_t> FatImage::Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

std::string PatternBytes(size_t length, unsigned seed) {
    std::string bytes(length, '\0');
    // Adding one keeps seed 0 from starting at state 0. The unsigned arithmetic wraps at 32 bits,
    // so a seed gives the same bytes on each run, and a shorter length is a prefix of a longer
    // one.
    uint32_t state = 2654435761u * (seed + 1);
    for (size_t i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        bytes[i] = char(state >> 24);
    }
    return bytes;
}
