#include "export/collection_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "charset/code_page.h"
#include "charset/printable_text.h"
#include "export/collection_catalogue.h"
#include "export/collection_disk.h"
#include "export/collection_entries.h"
#include "export/export_command.h"
#include "export/site_folder.h"
#include "export/site_search.h"
#include "pc/settings.h"

namespace exporter {

namespace {

constexpr const char* kCollectionRecord = ".brevinor-collection";
constexpr const char* kCollectionHeading = "brevinor-collection record 1";
constexpr const char* kWorkFolder = ".brevinor-work";
constexpr const char* kNewPrefix = ".brevinor-new-";
constexpr const char* kOldPrefix = ".brevinor-old-";

struct Options {
    std::string collection, site, nameOfEntry, pagefind;
    bool nameOf = false, list = false, catalogueOnly = false, mono = false;
    int codePage = 0;
    int jobs = 0;
};

// What the record keeps of a disk, and what this run learns of it.
struct DiskState {
    uint64_t readHash = 0, writtenHash = 0;
    CatalogueDisk disk;
};

void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// A field of the record: no tab and no line break in it.
std::string Field(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

bool ReadWhole(const std::string& path, std::string& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > (64 << 20)) {
        close(fd);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(count));
    close(fd);
    return count == 0;
}

// Writes a file whole by a new file renamed over its name.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::string temporary = path + "-" + std::to_string(getpid()) + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    whole = close(fd) == 0 && whole;
    if (whole && rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

std::map<std::string, DiskState> ReadRecord(const std::string& site) {
    std::map<std::string, DiskState> record;
    std::string bytes;
    if (!ReadWhole(site + "/" + kCollectionRecord, bytes)) return record;
    std::istringstream lines(bytes);
    std::string line;
    if (!std::getline(lines, line) || line != kCollectionHeading) return record;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream parts(line);
        while (std::getline(parts, field, '\t')) fields.push_back(field);
        if (fields.size() != 9) continue;
        DiskState state;
        state.disk.name = fields[0];
        state.readHash = std::strtoull(fields[1].c_str(), nullptr, 16);
        state.writtenHash = std::strtoull(fields[2].c_str(), nullptr, 16);
        state.disk.menus = std::atoi(fields[3].c_str());
        state.disk.texts = std::atoi(fields[4].c_str());
        state.disk.pages = std::atoi(fields[5].c_str());
        state.disk.bytes = std::strtoull(fields[6].c_str(), nullptr, 10);
        state.disk.from = fields[7];
        state.disk.title = fields[8];
        if (!state.disk.name.empty() && state.disk.name.find('/') == std::string::npos &&
            state.disk.name[0] != '.')
            record[state.disk.name] = state;
    }
    return record;
}

std::string RecordText(const std::map<std::string, DiskState>& record) {
    std::string text = std::string(kCollectionHeading) + "\n";
    for (const auto& [name, state] : record)
        text += Field(name) + "\t" + Hex(state.readHash) + "\t" + Hex(state.writtenHash) + "\t" +
                std::to_string(state.disk.menus) + "\t" + std::to_string(state.disk.texts) + "\t" +
                std::to_string(state.disk.pages) + "\t" + std::to_string(state.disk.bytes) + "\t" +
                Field(state.disk.from) + "\t" + Field(state.disk.title) + "\n";
    return text;
}

// The hash of a disk's site as the export left it: of its record.
bool WrittenHash(const std::string& folder, uint64_t& hash) {
    std::string bytes;
    if (!ReadWhole(folder + "/" + kRecordName, bytes)) return false;
    hash = RecordHash(bytes);
    return true;
}

// Menus, texts and pages of a site, by the names its record holds.
void CountPages(const std::string& folder, CatalogueDisk& disk) {
    std::string bytes;
    disk.menus = disk.texts = disk.pages = 0;
    if (!ReadWhole(folder + "/" + kRecordName, bytes)) return;
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
        size_t space = line.find(' ', line.find(' ') + 1);
        if (space == std::string::npos) continue;
        std::string name = line.substr(space + 1);
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html")) continue;
        ++disk.pages;
        if (name.compare(0, 5, "menu-") == 0) ++disk.menus;
        if (name.compare(0, 5, "text-") == 0 || name == "index.html") ++disk.texts;
    }
}

// Takes away the files an export cut short was writing in the folder: its
// temporaries, named by the export alone.
void RemoveTemporaries(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    std::string prefix = std::string(kRecordName) + "-";
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".tmp") == 0)
            names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        struct stat info;
        std::string path = folder + "/" + name;
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
    }
}

// Takes away a site the export wrote: the files still as its record says, the
// record, and the folder if nothing else is left in it. In a folder the
// collection made for a fresh site (temporaries), the files an export cut short
// was writing go too.
void RemoveSite(const std::string& folder, bool temporaries = false) {
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    if (temporaries) RemoveTemporaries(folder);
    {
        SiteFolder site;
        std::string problem;
        if (!site.Open(folder, false, problem) || !site.Finish(problem)) return;
    }
    unlink((folder + "/" + kRecordName).c_str());
    rmdir(folder.c_str());
}

// Whether the folder holds anything but what the export wrote.
bool HoldsForeign(const std::string& folder) {
    SiteFolder site;
    std::string problem;
    if (!site.Open(folder, false, problem)) return true;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return true;
    bool foreign = false;
    while (dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
            foreign = foreign || site.Foreign(entry->d_name);
    closedir(dir);
    return foreign;
}

// Puts the fresh site in the place of the old at once: the two folders swap
// names by one rename, and the old one is taken away after.
bool SwapIn(const std::string& fresh, const std::string& target, std::string& problem) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0) {
        if (rename(fresh.c_str(), target.c_str()) == 0) return true;
        problem = "cannot put its site in place: " + std::string(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode) || HoldsForeign(target)) {
        problem = target + " holds what the export did not write";
        return false;
    }
    if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        RemoveSite(fresh);
        return true;
    }
    // A file system that cannot swap two names: the old one moved aside first.
    std::string old =
        target.substr(0, target.rfind('/') + 1) + kOldPrefix + target.substr(target.rfind('/') + 1);
    if (rename(target.c_str(), old.c_str()) == 0 && rename(fresh.c_str(), target.c_str()) == 0) {
        RemoveSite(old);
        return true;
    }
    problem = "cannot put its site in place: " + std::string(std::strerror(errno));
    return false;
}

uint64_t FolderBytes(const std::string& folder, int depth) {
    uint64_t total = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    while (dirent* entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode) && depth < 8)
            total += FolderBytes(path, depth + 1);
        else if (S_ISREG(info.st_mode))
            total += static_cast<uint64_t>(info.st_size);
    }
    closedir(dir);
    return total;
}

// Empties the workers' folder of what they leave there (results, pictures, and
// the temporaries of a worker cut short), then takes it away.
void ClearWork(const std::string& work) {
    DIR* dir = opendir(work.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        for (const char* end : {".result", ".png", ".tmp"})
            if (name.size() > std::strlen(end) &&
                name.compare(name.size() - std::strlen(end), std::strlen(end), end) == 0)
                names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) unlink((work + "/" + name).c_str());
    rmdir(work.c_str());
}

// One disk's work, what a worker does and tells in its result file.
struct Job {
    size_t entry;
    bool exporting;
    uint64_t readHash, bytes;
    pid_t pid = -1;
};

std::string Usage() {
    return "usage: brevinor-export [OPTION]... --collection DIR -o SITE   "
           "(--help tells more)\n";
}

// The worker, in the child: looks at the disk, exports it into a fresh folder,
// reads its title and picture; the result file says how it went.
[[noreturn]] void Work(const Options& options, const CollectionEntry& entry, bool exporting) {
    std::string work = options.site + "/" + kWorkFolder + "/" + entry.name;
    std::string result;
    pc::MachineSettings settings = pc::SettingsFromEnvironment(
        options.mono ? pc::DisplayChoice::Monochrome : pc::DisplayChoice::Colour);
    if (options.codePage) settings.codePage = options.codePage;
    for (std::string& destination : settings.printerDestinations) destination = "/dev/null";
    std::string reason;
    DiskLook look = pc::LoadCodePage(settings.codePage, reason)
                        ? LookAtDisk(entry.path, settings, reason)
                        : DiskLook::Broken;
    if (look != DiskLook::Disk) {
        WriteWholeFile(work + ".result", (look == DiskLook::NoDisk ? "skipped\t" : "failed\t") +
                                             Field(reason) + "\n");
        _exit(0);
    }
    if (exporting) {
        std::vector<std::string> arguments;
        if (options.mono) arguments.push_back("--mono");
        if (options.codePage) arguments.push_back("--codepage=" + std::to_string(options.codePage));
        arguments.insert(arguments.end(),
                         {"--in-collection", "-o", options.site + "/" + kNewPrefix + entry.name,
                          "--", entry.path});
        char* said = nullptr;
        size_t saidSize = 0;
        std::FILE* err = open_memstream(&said, &saidSize);
        std::FILE* out = std::fopen("/dev/null", "w");
        int status = RunExportCommand(arguments, out ? out : err, err);
        std::fclose(err);
        if (out) std::fclose(out);
        if (status != 0 && status != kExportMissingExitStatus) {
            std::string lines(said, saidSize);
            while (!lines.empty() && lines.back() == '\n') lines.pop_back();
            std::string last =
                lines.substr(lines.rfind('\n') == std::string::npos ? 0 : lines.rfind('\n') + 1);
            if (last.compare(0, 17, "brevinor-export: ") == 0) last = last.substr(17);
            WriteWholeFile(work + ".result", "failed\t" + Field(last) + "\n");
            _exit(0);
        }
    }
    DiskFacts facts;
    if (!ReadDiskFacts(settings, facts, reason)) {
        WriteWholeFile(work + ".result", "failed\t" + Field(reason) + "\n");
        _exit(0);
    }
    WriteWholeFile(work + ".png", facts.png);
    WriteWholeFile(work + ".result", "disk\t" + Field(facts.title) + "\n");
    _exit(0);
}

// The progress bar on a terminal: disks done of all, pages written, the disk
// being read and the time left.
class Progress {
public:
    Progress(std::FILE* err, size_t total) : err_(err), total_(total), start_(Clock::now()) {
        bar_ = isatty(fileno(err)) != 0;
    }
    void Show(size_t done, int pages, const std::string& reading) {
        if (!bar_ || total_ == 0) return;
        constexpr int kWidth = 24;
        int filled = static_cast<int>(done * kWidth / total_);
        std::string line = "\r\033[K[" + std::string(filled, '#') +
                           std::string(kWidth - filled, '.') + "] " + std::to_string(done) + "/" +
                           std::to_string(total_) + " disks, " + std::to_string(pages) + " pages";
        double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        if (done > 0 && done < total_) {
            int left = static_cast<int>(seconds / done * (total_ - done) + 0.5);
            char text[32];
            std::snprintf(text, sizeof text, ", %d:%02d left", left / 60, left % 60);
            line += text;
        }
        if (!reading.empty()) line += ", reading " + pc::Printable(reading.substr(0, 40), false);
        Write(err_, line);
        std::fflush(err_);
        shown_ = true;
    }
    void Clear() {
        if (shown_) Write(err_, "\r\033[K");
    }

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* err_;
    size_t total_;
    Clock::time_point start_;
    bool bar_ = false, shown_ = false;
};

bool ParseOptions(const std::vector<std::string>& arguments, Options& options,
                  std::string& problem) {
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        auto value = [&](std::string& into) {
            if (at + 1 >= arguments.size()) {
                problem = "option " + argument + " needs a value";
                return false;
            }
            into = arguments[++at];
            return true;
        };
        std::string text;
        if (argument == "--collection") {
            if (!value(options.collection)) return false;
        } else if (argument == "-o" || argument == "--output") {
            if (!value(options.site)) return false;
        } else if (argument == "--name-of") {
            if (!value(options.collection) || !value(options.nameOfEntry)) {
                problem = "--name-of takes DIR and ENTRY";
                return false;
            }
            options.nameOf = true;
        } else if (argument == "--list") {
            if (!value(options.collection)) return false;
            options.list = true;
        } else if (argument == "--catalogue-only") {
            options.catalogueOnly = true;
        } else if (argument == "--mono") {
            options.mono = true;
        } else if (argument == "--pagefind" || argument.compare(0, 11, "--pagefind=") == 0) {
            if (argument == "--pagefind") {
                if (!value(options.pagefind)) return false;
            } else {
                options.pagefind = argument.substr(11);
            }
            if (options.pagefind.empty()) {
                problem = "--pagefind names the pagefind program";
                return false;
            }
        } else if (argument == "-j" || argument == "--jobs" || argument.compare(0, 2, "-j") == 0 ||
                   argument.compare(0, 7, "--jobs=") == 0) {
            if (argument == "-j" || argument == "--jobs") {
                if (!value(text)) return false;
            } else {
                text = argument.substr(argument[1] == 'j' ? 2 : 7);
            }
            char* end = nullptr;
            long jobs = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end || jobs < 1 || jobs > 1024) {
                problem = "-j takes a number of workers from 1 to 1024";
                return false;
            }
            options.jobs = static_cast<int>(jobs);
        } else if (argument == "--codepage" || argument.compare(0, 11, "--codepage=") == 0) {
            if (argument == "--codepage") {
                if (!value(text)) return false;
            } else {
                text = argument.substr(11);
            }
            if (!pc::ParseCodePageNumber(text, options.codePage)) {
                problem = "--codepage takes the number of a code page, such as 850";
                return false;
            }
        } else {
            problem = "unknown option for a collection " + pc::Printable(argument, false);
            return false;
        }
    }
    if (options.collection.empty()) {
        problem = "--collection DIR names the collection's folder";
        return false;
    }
    if (!options.nameOf && !options.list && options.site.empty()) {
        problem = "-o SITE names where the collection's site goes";
        return false;
    }
    while (options.collection.size() > 1 && options.collection.back() == '/')
        options.collection.pop_back();
    while (options.site.size() > 1 && options.site.back() == '/') options.site.pop_back();
    return true;
}

}  // namespace

bool AsksForCollection(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") return false;
        if (argument == "--collection" || argument == "--catalogue-only" ||
            argument == "--name-of" || argument == "--list")
            return true;
    }
    return false;
}

int RunCollectionCommand(const std::vector<std::string>& arguments, std::FILE* out,
                         std::FILE* err) {
    Options options;
    std::string problem;
    if (!ParseOptions(arguments, options, problem)) {
        Write(err, "brevinor-export: " + problem + "\n" + Usage());
        return kExportUsageExitStatus;
    }
    auto fail = [&](int status) {
        Write(err, "brevinor-export: " + pc::Printable(problem, false) + "\n");
        return status;
    };
    std::vector<CollectionEntry> entries;
    if (!ListCollection(options.collection, options.site, entries, problem))
        return fail(kExportNoDiskExitStatus);
    NameEntries(entries);
    // Made after the walk: a site inside DIR is no entry of it, made or not.
    if (!options.site.empty() && !options.nameOf && !options.list &&
        mkdir(options.site.c_str(), 0777) != 0 && errno != EEXIST) {
        problem = "cannot make " + options.site + ": " + std::strerror(errno);
        return fail(kExportCannotWriteExitStatus);
    }
    if (options.nameOf) {
        std::string wanted = options.nameOfEntry;
        if (wanted.compare(0, options.collection.size() + 1, options.collection + "/") == 0)
            wanted = wanted.substr(options.collection.size() + 1);
        while (!wanted.empty() && wanted.back() == '/') wanted.pop_back();
        for (const CollectionEntry& entry : entries)
            if (entry.from == wanted) {
                Write(out, entry.name + "\n");
                return 0;
            }
        problem = options.nameOfEntry + ": not an entry of " + options.collection;
        return fail(kExportMissingExitStatus);
    }
    if (options.list) {
        // The disks alone, each opened to know it is one: what a batch engine
        // exports, one `brevinor-export PATH -o SITE/NAME` a line.
        for (const CollectionEntry& entry : entries) {
            if (!entry.skipped.empty()) continue;
            pc::MachineSettings settings = pc::SettingsFromEnvironment();
            if (options.codePage) settings.codePage = options.codePage;
            std::string reason;
            if (pc::LoadCodePage(settings.codePage, reason) &&
                LookAtDisk(entry.path, settings, reason) == DiskLook::Disk)
                Write(out, entry.name + "\t" + entry.path + "\n");
            settings = pc::MachineSettings();
            pc::ResetMachine(settings);
        }
        return 0;
    }
    std::string work = options.site + "/" + kWorkFolder;
    if (mkdir(work.c_str(), 0777) != 0 && errno != EEXIST) {
        problem = "cannot make " + work + ": " + std::strerror(errno);
        return fail(kExportCannotWriteExitStatus);
    }
    // What a run cut short left: the fresh sites it had not swapped in, and the
    // old ones it had not yet taken away.
    if (DIR* dir = opendir(options.site.c_str())) {
        std::vector<std::string> left;
        while (dirent* entry = readdir(dir))
            if (!std::strncmp(entry->d_name, kNewPrefix, std::strlen(kNewPrefix)) ||
                !std::strncmp(entry->d_name, kOldPrefix, std::strlen(kOldPrefix)))
                left.push_back(entry->d_name);
        closedir(dir);
        for (const std::string& name : left) RemoveSite(options.site + "/" + name, true);
    }
    // And the files it was writing in the catalogue's folders.
    RemoveTemporaries(options.site);
    RemoveTemporaries(options.site + "/" + kCatalogueFolder);

    std::map<std::string, DiskState> record = ReadRecord(options.site), now;
    std::vector<CatalogueOther> others;
    std::vector<Job> jobs;
    // The options change every page: a disk read with others is another.
    uint64_t settingsHash =
        RecordHash(std::string(BREVINOR_VERSION) + (options.mono ? " mono " : " ") +
                   std::to_string(options.codePage));
    for (size_t index = 0; index < entries.size(); ++index) {
        const CollectionEntry& entry = entries[index];
        if (!entry.skipped.empty()) {
            others.push_back({entry.from, entry.skipped, false});
            continue;
        }
        uint64_t hash = 0, bytes = 0;
        if (!HashEntry(entry, hash, bytes)) {
            others.push_back(
                {entry.from, "cannot be read: " + std::string(std::strerror(errno)), true});
            continue;
        }
        hash ^= settingsHash;
        std::string folder = options.site + "/" + entry.name;
        uint64_t written = 0;
        bool haveSite = WrittenHash(folder, written);
        auto last = record.find(entry.name);
        struct stat info;
        bool picture =
            lstat((options.site + "/" + kCatalogueFolder + "/" + entry.name + ".png").c_str(),
                  &info) == 0;
        if (last != record.end() && haveSite && picture && last->second.readHash == hash &&
            last->second.writtenHash == written) {
            now[entry.name] = last->second;
            now[entry.name].disk.from = entry.from;
            continue;
        }
        jobs.push_back({index, !options.catalogueOnly, hash, bytes});
    }

    int workers = options.jobs ? options.jobs : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    if (workers < 1) workers = 1;
    size_t total = now.size() + jobs.size(), done = now.size(), started = 0, running = 0;
    int pagesWritten = 0, exported = 0;
    Progress progress(err, total);
    std::map<pid_t, size_t> byPid;
    std::fflush(out);
    std::fflush(err);
    progress.Show(done, pagesWritten, "");
    while (started < jobs.size() || running > 0) {
        while (started < jobs.size() && running < static_cast<size_t>(workers)) {
            Job& job = jobs[started];
            const CollectionEntry& entry = entries[job.entry];
            unlink((work + "/" + entry.name + ".result").c_str());
            pid_t pid = fork();
            if (pid == 0) Work(options, entry, job.exporting);
            if (pid < 0) {
                others.push_back(
                    {entry.from, "no worker: " + std::string(std::strerror(errno)), true});
                ++done;
            } else {
                job.pid = pid;
                byPid[pid] = started;
                ++running;
            }
            ++started;
            progress.Show(done, pagesWritten, entry.from);
        }
        if (running == 0) continue;
        int status = 0;
        pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto found = byPid.find(pid);
        if (found == byPid.end()) continue;
        Job& job = jobs[found->second];
        byPid.erase(found);
        --running;
        ++done;
        const CollectionEntry& entry = entries[job.entry];
        std::string result, kind, said;
        bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended && ReadWhole(work + "/" + entry.name + ".result", result)) {
            size_t tab = result.find('\t');
            kind = result.substr(0, tab);
            said = tab == std::string::npos ? "" : result.substr(tab + 1);
            while (!said.empty() && said.back() == '\n') said.pop_back();
        } else {
            kind = "failed";
            said = WIFSIGNALED(status)
                       ? "its worker ended by signal " + std::to_string(WTERMSIG(status))
                   : WIFEXITED(status)
                       ? "its worker ended with status " + std::to_string(WEXITSTATUS(status))
                       : "its worker left no result";
        }
        std::string folder = options.site + "/" + entry.name;
        std::string fresh = options.site + "/" + kNewPrefix + entry.name;
        if (kind == "disk" && job.exporting && !SwapIn(fresh, folder, problem)) {
            kind = "failed";
            said = problem;
        }
        uint64_t written = 0;
        if (kind == "disk" && options.catalogueOnly && !WrittenHash(folder, written)) {
            kind = "failed";
            said =
                "not exported: brevinor-export " + entry.path + " -o " + folder + " makes its site";
        }
        if (kind != "disk") {
            RemoveSite(fresh, true);
            others.push_back({entry.from, said, kind == "failed"});
            if (kind == "failed") {
                // The old site, if any, still serves until the disk exports again.
                auto last = record.find(entry.name);
                if (last != record.end()) now[entry.name] = last->second;
            }
            progress.Show(done, pagesWritten, "");
            continue;
        }
        DiskState state;
        state.readHash = job.readHash;
        WrittenHash(folder, state.writtenHash);
        state.disk.name = entry.name;
        state.disk.from = entry.from;
        state.disk.title = said;
        state.disk.bytes = job.bytes;
        CountPages(folder, state.disk);
        if (job.exporting) {
            pagesWritten += state.disk.pages;
            ++exported;
        }
        now[entry.name] = state;
        progress.Show(done, pagesWritten, "");
    }
    progress.Clear();

    // In the order of the entries, whichever worker ended first.
    std::sort(others.begin(), others.end(),
              [](const CatalogueOther& a, const CatalogueOther& b) { return a.from < b.from; });
    // The sites of disks that are gone: those the record knows and no entry is.
    for (const auto& [name, state] : record)
        if (!now.count(name)) RemoveSite(options.site + "/" + name);

    // The catalogue: the pictures and its style in their folder, then the pages.
    std::vector<CatalogueDisk> disks;
    std::vector<std::string> failedNames;
    for (const CatalogueOther& other : others)
        if (other.failed) failedNames.push_back(other.from);
    for (const auto& [name, state] : now) {
        bool failedNow = false;
        for (const std::string& from : failedNames)
            failedNow = failedNow || from == state.disk.from;
        if (!failedNow) disks.push_back(state.disk);
    }
    SortCatalogue(disks);
    bool written;
    {
        SiteFolder pictures;
        std::string catalogue = options.site + "/" + kCatalogueFolder;
        written = pictures.Open(catalogue, false, problem) &&
                  pictures.Write(kCatalogueStyle, CatalogueStyle() + SearchStyle(), problem) &&
                  pictures.Write(kSearchScript, SearchScript(), problem);
        for (const CatalogueDisk& disk : disks) {
            std::string png;
            if (!written) break;
            if (ReadWhole(work + "/" + disk.name + ".png", png) ||
                ReadWhole(catalogue + "/" + disk.name + ".png", png))
                written = pictures.Write(disk.name + ".png", png, problem);
        }
        if (written) written = pictures.Finish(problem);
    }
    size_t skipped = 0, failed = 0;
    for (const CatalogueOther& other : others) ++(other.failed ? failed : skipped);
    // One index over every disk's texts, where there is a pagefind.
    std::string searchOff;
    std::string pagefind = FindPagefind(options.pagefind, searchOff);
    if (written) {
        SiteFolder root;
        written = root.Open(options.site, false, problem) &&
                  root.Write("index.html", CataloguePage(disks, skipped, failed), problem) &&
                  root.Write("skipped.html", SkippedPage(others), problem);
        if (written && !pagefind.empty()) {
            SearchIndex index = WriteSearchIndex(root, options.site, pagefind, problem);
            if (index == SearchIndex::Refused) written = false;
            if (index == SearchIndex::Off) searchOff = problem;
        }
        if (written) written = root.Finish(problem);
    }
    // The record last: a run cut short before it exports its disks again.
    if (written && !WriteWholeFile(options.site + "/" + kCollectionRecord, RecordText(now))) {
        problem =
            "cannot write " + options.site + "/" + kCollectionRecord + ": " + std::strerror(errno);
        written = false;
    }
    ClearWork(work);
    if (!written) return fail(kExportCannotWriteExitStatus);

    int pages = 0;
    for (const CatalogueDisk& disk : disks) pages += disk.pages;
    Write(err,
          "brevinor-export: " + std::to_string(disks.size()) + " disks (" +
              std::to_string(exported) + " exported, " +
              std::to_string(disks.size() - static_cast<size_t>(exported)) + " unchanged), " +
              std::to_string(pages) + " pages, " + std::to_string(skipped) + " skipped, " +
              std::to_string(failed) + " failed, site " + SizeText(FolderBytes(options.site, 0)) +
              // The one line says that search is off too, and why.
              (searchOff.empty() ? "" : "; search is off: " + pc::Printable(searchOff, false)) +
              "\n");
    // On a terminal the failures follow, each with its reason; elsewhere the
    // one line alone (skipped.html lists them).
    for (const CatalogueOther& other : others)
        if (other.failed && isatty(fileno(err)))
            Write(err, "brevinor-export: " + pc::Printable(other.from, false) + ": " +
                           pc::Printable(other.reason, false) + "\n");
    return failed ? kExportMissingExitStatus : 0;
}

}  // namespace exporter
