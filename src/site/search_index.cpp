#include "site/search_index.h"

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "web/search_box.h"

extern char** environ;

namespace exporter {

namespace {

bool Runnable(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The files of a folder tree, not following links: their paths under it.
std::vector<std::string>* treeFiles = nullptr;
size_t treeRoot = 0;
int NoteFile(const char* path, const struct stat* info, int type, struct FTW*) {
    if (type == FTW_F && S_ISREG(info->st_mode)) treeFiles->push_back(path + treeRoot);
    return 0;
}
int RemoveOne(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}
void RemoveTree(const std::string& path) {
    nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

bool ReadWhole(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    bytes = text.str();
    return !file.bad();
}

// The first line of what pagefind said, for the reason search is off.
std::string FirstLine(const std::string& path) {
    std::string bytes, line;
    ReadWhole(path, bytes);
    std::istringstream lines(bytes);
    while (std::getline(lines, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) break;
    std::string shown;
    for (char c : line)
        if (static_cast<unsigned char>(c) >= ' ' && c != 0x7F && shown.size() < 200) shown += c;
    return shown;
}

}  // namespace

std::string FindPagefind(const std::string& named, std::string& why) {
    if (!named.empty()) {
        if (Runnable(named)) return named;
        why = "--pagefind names no program: " + named;
        return "";
    }
    const char* chosen = std::getenv("BREVINOR_PAGEFIND");
    if (chosen && *chosen) {
        if (Runnable(chosen)) return chosen;
        why = std::string("BREVINOR_PAGEFIND names no program: ") + chosen;
        return "";
    }
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    for (size_t end; start <= folders.size(); start = end + 1) {
        end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/pagefind";
        if (Runnable(candidate)) return candidate;
    }
    why = "no pagefind on PATH (--pagefind PATH or BREVINOR_PAGEFIND names one)";
    return "";
}

SearchIndex WriteSearchIndex(SiteFolder& output, const std::string& folder,
                             const std::string& pagefind, std::string& problem) {
    const char* temporary = std::getenv("TMPDIR");
    std::string work =
        std::string(temporary && *temporary ? temporary : "/tmp") + "/brevinor-search-XXXXXX";
    if (!mkdtemp(work.data())) {
        problem = "cannot make a folder for the index: " + std::string(std::strerror(errno));
        return SearchIndex::Off;
    }
    std::string bundle = work + "/bundle", log = work + "/said";
    std::vector<std::string> arguments = {pagefind,        "--site", folder,
                                          "--output-path", bundle,   "--quiet"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    int spawned = posix_spawn(&child, pagefind.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned == 0)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string said = spawned == 0 ? FirstLine(log) : "";
        problem = spawned != 0 ? "cannot run " + pagefind + ": " + std::strerror(spawned)
                  : WIFEXITED(status)
                      ? pagefind + " failed (exit " + std::to_string(WEXITSTATUS(status)) + ")"
                      : pagefind + " ended by signal " + std::to_string(WTERMSIG(status));
        if (!said.empty()) problem += ": " + said;
        RemoveTree(work);
        return SearchIndex::Off;
    }
    std::vector<std::string> files;
    treeFiles = &files;
    treeRoot = bundle.size() + 1;
    nftw(bundle.c_str(), NoteFile, 16, FTW_PHYS);
    treeFiles = nullptr;
    // Pagefind's own search interfaces (pagefind-ui.js and the like, some
    // 430 kB) are not the box's: the index and the script that reads it alone.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const std::string& file) {
                                   return file.find('/') == std::string::npos &&
                                          (file.find("-ui.") != std::string::npos ||
                                           file == "pagefind-highlight.js");
                               }),
                files.end());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        problem = pagefind + " made no index";
        RemoveTree(work);
        return SearchIndex::Off;
    }
    std::string foreign;
    for (const std::string& file : files)
        if (!output.Forced() && output.Foreign(std::string(kSearchFolder) + "/" + file))
            foreign += (foreign.empty() ? "" : ", ") + std::string(kSearchFolder) + "/" + file;
    if (!foreign.empty()) {
        problem = folder + " holds what the export did not write: " + foreign +
                  " (--force replaces them)";
        RemoveTree(work);
        return SearchIndex::Refused;
    }
    for (const std::string& file : files) {
        std::string bytes;
        if (!ReadWhole(bundle + "/" + file, bytes)) {
            problem = "cannot read the index's " + file;
            RemoveTree(work);
            return SearchIndex::Refused;
        }
        if (!output.Write(std::string(kSearchFolder) + "/" + file, bytes, problem)) {
            RemoveTree(work);
            return SearchIndex::Refused;
        }
    }
    RemoveTree(work);
    return SearchIndex::Written;
}

}  // namespace exporter
