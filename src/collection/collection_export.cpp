#include "collection/collection_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "charset/code_page.h"
#include "collection/collection_codepages.h"
#include "collection/collection_disk.h"
#include "collection/collection_entries.h"
#include "collection/collection_pool.h"
#include "collection/collection_progress.h"
#include "collection/collection_record.h"
#include "collection/collection_sites.h"
#include "output/content_hash.h"
#include "output/site_folder.h"
#include "output/site_lock.h"
#include "output/site_record.h"
#include "output/whole_file.h"
#include "pc/settings.h"
#include "site/disk_export.h"
#include "site/program_files.h"
#include "site/search_index.h"
#include "web/search_box.h"
#include "web/site_assets.h"

namespace exporter {

namespace {

// One disk's work, and what the record knows of it: how the entry stands
// now, the bytes it weighs by that, and the hash its site was made of (0 where
// it has no site that serves).
struct Job {
    size_t entry;
    uint64_t standingHash, bytes, knownHash;
};

// A collection's run as it goes: what the record kept, what this run learns.
struct Run {
    const CollectionRequest& request;
    std::vector<CollectionEntry> entries{};
    std::vector<CodePageRule> codePages{};  // the curator's, from DIR/.brevinor-codepages
    std::map<std::string, DiskState> record{}, now{};
    std::vector<CatalogueOther> others{};
    std::vector<Job> jobs{};
    std::string work{}, catalogue{};  // their paths, as the workers and messages name them
    int site = -1, workFd = -1;       // SITE and the workers' folder, open for the run
    std::string pagefind{}, searchOff{};
    std::string programFiles{};  // the folder of the program's files, where the sites hold it
    int pagesWritten = 0;
    std::set<std::string> exported{};  // the disks whose sites this run wrote
};

CollectionResult Failed(CollectionError error, const std::string& problem) {
    CollectionResult result;
    result.error = error;
    result.problem = problem;
    return result;
}

bool MakeFolder(const std::string& path, std::string& problem) {
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
    problem = "cannot make " + path + ": " + std::strerror(errno);
    return false;
}

// A descriptor closed when the run is done with it.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

// Whether the two paths name one folder (a link to it counts as it).
bool SameFolder(const std::string& one, const std::string& other) {
    struct stat a, b;
    return stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// The entries of the shelf, each named.
bool ReadShelf(const std::string& collection, const std::string& leaveOut,
               std::vector<CollectionEntry>& entries, std::string& problem, int readers = 1) {
    if (!ListCollection(collection, leaveOut, entries, problem, readers)) return false;
    NameEntries(entries);
    return true;
}

// The code page the entry is read in: its line's in DIR/.brevinor-codepages,
// else --codepage's (0 for the settings').
int EntryCodePage(const Run& run, const CollectionEntry& entry) {
    return CodePageOf(run.codePages, entry.from, run.request.codePage);
}

// Whether the catalogue's folder holds every picture of the disk of the name.
bool HasPictures(int siteFd, const std::string& name) {
    struct stat info;
    for (const char* end : kPictureEnds)
        if (fstatat(siteFd, (std::string(kCatalogueFolder) + "/" + name + end).c_str(), &info,
                    AT_SYMLINK_NOFOLLOW) != 0)
            return false;
    return true;
}

// Whether an entry the record keeps as a copy of another's disk stays one: it
// is as the record knows it, and so is the disk it is a copy of, kept this run
// with its site. Else it is exported again (with --each-copy always: it has no
// site of its own), and the copies sorted out anew once the run knows them.
bool KeepsCopy(const Run& run, const DiskState& copy, uint64_t standing) {
    if (run.request.eachCopy || !copy.problemsKnown || !copy.standingHash ||
        copy.standingHash != standing)
        return false;
    auto kept = run.now.find(copy.copyOf);
    return kept != run.now.end() && kept->second.copyOf.empty() &&
           kept->second.contentHash == copy.contentHash;
}

// The options change every page: a disk read with others is another, and so
// is one read in another code page. Mixed into the hashes of each entry.
uint64_t SettingsHash(const Run& run, const CollectionEntry& entry) {
    return RecordHash(std::string(BREVINOR_VERSION) + (run.request.mono ? " mono " : " ") +
                      std::to_string(EntryCodePage(run, entry)) +
                      (run.request.program ? " program" : ""));
}

// The disks that must be exported (or, for a catalogue alone, read) again:
// those the record does not know as they stand now. The others keep what the
// record says of them, known by how their files stand without reading them;
// where that is not enough to know, a worker reads the entry and does nothing
// more where its bytes are those its site was made of. Entries that hold no
// disk go on the skipped page.
void PlanJobs(Run& run) {
    for (size_t index = 0; index < run.entries.size(); ++index) {
        const CollectionEntry& entry = run.entries[index];
        if (!entry.skipped.empty()) {
            run.others.push_back({entry.from, entry.skipped, false});
            continue;
        }
        uint64_t bytes = 0, standing = StandingHash(entry, run.request.site, bytes);
        if (standing) standing ^= SettingsHash(run, entry);
        auto last = run.record.find(entry.name);
        uint64_t known = 0;
        if (last != run.record.end() && !last->second.copyOf.empty()) {
            if (KeepsCopy(run, last->second, standing)) {
                run.now[entry.name] = last->second;
                run.now[entry.name].disk.from = entry.from;
                continue;
            }
        } else if (last != run.record.end()) {
            SiteSummary site;
            if (ReadSiteSummaryAt(run.site, entry.name, site) &&
                HasPictures(run.site, entry.name) && last->second.problemsKnown &&
                last->second.contentHash && last->second.writtenHash == site.recordHash) {
                if (standing && last->second.standingHash == standing) {
                    run.now[entry.name] = last->second;
                    run.now[entry.name].disk.from = entry.from;
                    continue;
                }
                known = last->second.readHash;
            }
        }
        run.jobs.push_back({index, standing, bytes, known});
    }
}

std::vector<WorkOrder> OrdersOf(const Run& run) {
    std::vector<WorkOrder> orders;
    for (const Job& job : run.jobs) {
        const CollectionEntry& entry = run.entries[job.entry];
        WorkOrder order;
        order.entry = entry;
        order.exporting = !run.request.catalogueOnly;
        order.fresh = run.request.site + "/" + kNewPrefix + entry.name;
        order.work = run.work;
        order.name = entry.name;
        order.mono = run.request.mono;
        order.program = run.programFiles;
        order.codePage = EntryCodePage(run, entry);
        order.mostSiteBytes = run.request.mostSiteBytes;
        order.leaveOut = run.request.site;
        order.settings = SettingsHash(run, entry);
        order.knownHash = job.knownHash;
        order.bytes = job.bytes;
        orders.push_back(std::move(order));
    }
    return orders;
}

// What a worker's end makes of its disk: its fresh site swapped in and its
// state known, or the reason it is skipped or failed (a failed disk keeps the
// site it had, which still serves until it exports again).
void TakeEnd(Run& run, const Job& job, const WorkEnd& end) {
    const CollectionEntry& entry = run.entries[job.entry];
    const bool exporting = !run.request.catalogueOnly;
    if (end.outcome == WorkOutcome::Unchanged) {
        // Its bytes are those its site was made of: kept, as it stands now.
        DiskState& state = run.now[entry.name] = run.record.at(entry.name);
        state.disk.from = entry.from;
        state.standingHash = job.standingHash;
        return;
    }
    if (end.outcome == WorkOutcome::Unread) {
        run.others.push_back({entry.from, end.said, true});
        return;
    }
    std::string folder = run.request.site + "/" + entry.name;
    WorkOutcome outcome = end.outcome;
    std::string said = end.said, problem;
    if (outcome == WorkOutcome::Disk && exporting &&
        !SwapIn(run.site, run.request.site, entry.name, run.request.force, problem)) {
        outcome = WorkOutcome::Failed;
        said = problem;
    }
    SiteSummary site;
    if (outcome == WorkOutcome::Disk && !ReadSiteSummaryAt(run.site, entry.name, site)) {
        outcome = WorkOutcome::Failed;
        said = "not exported: brevinor-export " + entry.path + " -o " + folder + " makes its site";
    }
    if (outcome != WorkOutcome::Disk) {
        RemoveSite(run.site, kNewPrefix + entry.name, true);
        run.others.push_back({entry.from, said, outcome == WorkOutcome::Failed});
        auto last = run.record.find(entry.name);
        if (outcome == WorkOutcome::Failed && last != run.record.end())
            run.now[entry.name] = last->second;
        return;
    }
    DiskState state;
    state.readHash = end.readHash;
    state.standingHash = job.standingHash;
    state.writtenHash = site.recordHash;
    state.contentHash = end.contentHash;
    state.disk.name = entry.name;
    state.disk.from = entry.from;
    state.disk.title = said;
    state.disk.bytes = end.bytes;
    state.disk.menus = site.menus;
    state.disk.texts = site.texts;
    state.disk.pages = site.pages;
    state.disk.problems = ReadSiteProblems(run.site, entry.name);
    if (exporting) {
        run.pagesWritten += state.disk.pages;
        run.exported.insert(entry.name);
    }
    run.now[entry.name] = state;
}

// How many workers the run has: -j's, else one for each processor.
int WorkersOf(const CollectionRequest& request) {
    int workers = request.jobs ? request.jobs : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    return workers < 1 ? 1 : workers;
}

void RunJobs(Run& run, std::FILE* err) {
    int workers = WorkersOf(run.request);
    size_t done = run.now.size();
    PagesWriting writing;  // the pages of the disks being exported, so far
    std::string reading;
    Progress progress(err, run.now.size() + run.jobs.size());
    auto show = [&] {
        int pages = run.pagesWritten;
        for (const auto& [index, written] : writing) pages += written;
        progress.Show(done, pages, reading);
    };
    show();
    RunWorkers(
        OrdersOf(run), workers,
        [&](size_t index) {
            reading = run.entries[run.jobs[index].entry].from;
            show();
        },
        [&](size_t index, const WorkEnd& end) {
            ++done;
            writing.erase(index);
            TakeEnd(run, run.jobs[index], end);
            reading = "";
            show();
        },
        [&](const PagesWriting& pages) {
            writing = pages;
            show();
        });
    progress.Clear();
}

// The entries that failed in this run, by where they came from.
std::set<std::string> FailedNow(const Run& run) {
    std::set<std::string> failed;
    for (const CatalogueOther& other : run.others)
        if (other.failed) failed.insert(other.from);
    return failed;
}

// One site for a disk the shelf holds several times (but with --each-copy):
// of the entries that hold the same files, the first by path that has a site
// keeps it, and every other becomes a copy of it, its own site taken away.
void SortOutCopies(Run& run) {
    if (run.request.eachCopy) return;
    std::set<std::string> failedNow = FailedNow(run);
    std::map<uint64_t, std::vector<DiskState*>> byContent;
    for (auto& [name, state] : run.now)
        if (!failedNow.count(state.disk.from)) byContent[state.contentHash].push_back(&state);
    for (auto& [content, states] : byContent) {
        std::sort(states.begin(), states.end(), [](const DiskState* a, const DiskState* b) {
            return a->disk.from < b->disk.from;
        });
        auto kept = std::find_if(states.begin(), states.end(),
                                 [](const DiskState* state) { return state->copyOf.empty(); });
        if (kept == states.end()) continue;
        for (DiskState* state : states) {
            if (state == *kept) continue;
            if (state->copyOf.empty()) RemoveSite(run.site, state->disk.name);
            run.exported.erase(state->disk.name);  // the work of a copy is not told
            state->copyOf = (*kept)->disk.name;
            state->writtenHash = 0;
        }
    }
}

// The disks the catalogue shows: those that have a site, but for those that
// failed in this run; each with the copies of it.
std::vector<CatalogueDisk> CatalogueDisks(const Run& run) {
    std::set<std::string> failedNow = FailedNow(run);
    std::map<std::string, std::vector<std::string>> copies;
    for (const auto& [name, state] : run.now)
        if (!state.copyOf.empty() && !failedNow.count(state.disk.from))
            copies[state.copyOf].push_back(state.disk.from);
    std::vector<CatalogueDisk> disks;
    for (const auto& [name, state] : run.now)
        if (state.copyOf.empty() && !failedNow.count(state.disk.from)) {
            disks.push_back(state.disk);
            disks.back().copies = copies[name];
            struct stat info;
            disks.back().program = fstatat(run.site, (name + "/" + kProgramPage).c_str(), &info,
                                           AT_SYMLINK_NOFOLLOW) == 0 &&
                                   S_ISREG(info.st_mode);
            std::sort(disks.back().copies.begin(), disks.back().copies.end());
        }
    SortCatalogue(disks);
    return disks;
}

// How the run opens a folder of its own in SITE: with --force, a link or a
// file under its name is replaced.
FolderOpening Opening(const CollectionRequest& request) {
    return request.force ? FolderOpening::Replaced : FolderOpening::Made;
}

// The refusal of a folder of SITE that holds what the export did not write
// under the names: "" where it holds none. A file under the record's name that
// is no record is the user's: no collection wrote a record of the older kind.
std::string ForeignOf(const SiteFolder& folder, const std::string& shown,
                      const std::vector<std::string>& names) {
    std::string foreign = folder.ForeignAmong(names);
    if (folder.OtherFileAtRecord() &&
        std::find(names.begin(), names.end(), kRecordName) != names.end())
        foreign += (foreign.empty() ? "" : ", ") + std::string(kRecordName);
    return foreign.empty() ? ""
                           : shown + " holds what the export did not write: " + foreign +
                                 " (--force replaces them)";
}

// Why the run must not begin, forced or not: where there is a pagefind to write
// the index, anything but a folder in the index's place (the export's SiteFolder
// never writes through a link there, nor replaces it, even with --force).
std::string IndexRefusal(const Run& run) {
    struct stat info;
    const std::string index = run.request.site + "/" + kIndexFolder;
    if (run.pagefind.empty() || fstatat(run.site, kIndexFolder, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(info.st_mode))
        return "";
    return index + (S_ISLNK(info.st_mode) ? " is a link" : " is not a folder") +
           ": the index is written into a folder of its own alone";
}

// Why the run must not begin, without --force: a name it would write in SITE
// holds what the export did not write (a file, a link, a folder in a file's
// place or the reverse). Found before anything is written, so that a refused
// run leaves SITE as it was.
std::string Refusal(const Run& run) {
    std::string problem;
    SiteFolder root;
    if (!root.OpenAt(run.site, ".", FolderOpening::Existing, false, run.request.site, problem))
        return problem;
    std::string foreign =
        ForeignOf(root, run.request.site, {"index.html", "skipped.html", kRecordName});
    if (!foreign.empty()) return foreign;
    struct stat info;
    SiteFolder pictures;
    if (fstatat(run.site, kCatalogueFolder, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!pictures.OpenAt(run.site, kCatalogueFolder, FolderOpening::Existing, false,
                             run.catalogue, problem))
            return problem;
        std::vector<std::string> names = {kCatalogueStyle,  kSearchScript,  kIcon,      kRecordName,
                                          kCatalogueScript, kCatalogueData, kGroupsPage};
        std::vector<CatalogueDisk> groups;
        for (const CollectionEntry& entry : run.entries)
            if (entry.skipped.empty()) {
                for (const char* end : kPictureEnds) names.push_back(entry.name + end);
                CatalogueDisk group;
                group.name = entry.name;
                group.from = entry.from;
                groups.push_back(std::move(group));
            }
        // The pages of as many groups as the entries could make.
        for (const CataloguePageFile& page : CatalogueGroupPages(groups))
            names.push_back(page.name);
        foreign = ForeignOf(pictures, run.catalogue, names);
        if (!foreign.empty()) return foreign;
    }
    // The places of the disks' sites this run puts in.
    if (!run.request.catalogueOnly)
        for (const Job& job : run.jobs) {
            const std::string& name = run.entries[job.entry].name;
            if (fstatat(run.site, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(info.st_mode))
                return FolderProblem(run.request.site + "/" + name,
                                     S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR);
        }
    return "";
}

// The catalogue's folder: its style, the search box's script, the icon, the
// filter's script and its list of the disks, the groups' pages and the
// pictures of each disk (this run's, else those it had).
bool WriteCataloguePictures(const Run& run, const std::vector<CatalogueDisk>& disks,
                            std::string& problem) {
    SiteFolder pictures;
    if (!pictures.OpenAt(run.site, kCatalogueFolder, Opening(run.request), run.request.force,
                         run.catalogue, problem) ||
        !pictures.Write(kCatalogueStyle, CatalogueStyle() + SearchStyle(), problem) ||
        !pictures.Write(kSearchScript, SearchScript(), problem) ||
        !pictures.Write(kIcon, Icon(), problem) ||
        !pictures.Write(kCatalogueScript, CatalogueScript(), problem) ||
        !pictures.Write(kCatalogueData, CatalogueData(disks), problem))
        return false;
    for (const CataloguePageFile& page : CatalogueGroupPages(disks))
        if (!pictures.Write(page.name, page.html, problem)) return false;
    for (const CatalogueDisk& disk : disks)
        for (const char* end : kPictureEnds) {
            std::string png;
            if ((ReadWholeFileAt(run.workFd, disk.name + end, png) ||
                 ReadWholeFileAt(pictures.Fd(), disk.name + end, png)) &&
                !pictures.Write(disk.name + end, png, problem))
                return false;
        }
    return pictures.Finish(problem);
}

// Whether the pages the search index covers may have changed in this run: a
// disk's site exported, gone, or not as the last run knew it. The catalogue's
// own pages count only where the site holds no disk (Pagefind indexes the text
// pages alone, marked as its body, wherever there is one): then it always runs.
bool SearchedPagesChanged(const Run& run, const std::vector<CatalogueDisk>& disks) {
    if (!run.exported.empty() || disks.empty() || run.now.size() != run.record.size()) return true;
    for (const auto& [name, state] : run.now) {
        auto last = run.record.find(name);
        if (last == run.record.end() || last->second.writtenHash != state.writtenHash) return true;
    }
    return false;
}

// index.html, skipped.html and the index over every disk's texts, where there
// is a pagefind: the last run's, where it still serves.
bool WriteCataloguePages(const Run& run, const std::vector<CatalogueDisk>& disks,
                         CollectionResult& result, std::string& problem) {
    const std::string& pagefind = run.pagefind;
    result.searchOff = run.searchOff;
    SiteFolder root;
    if (!root.OpenAt(run.site, ".", FolderOpening::Existing, run.request.force, run.request.site,
                     problem) ||
        !root.Write("index.html", CataloguePage(disks, result.skipped, result.failed), problem) ||
        !root.Write("skipped.html", SkippedPage(run.others, disks), problem))
        return false;
    if (!pagefind.empty() && !KeepSearchIndex(root, SearchedPagesChanged(run, disks))) {
        std::vector<std::string> sites;
        for (const CatalogueDisk& disk : disks) sites.push_back(disk.name);
        SearchIndex index = WriteSearchIndexInParts(
            root, run.request.site, SplitSearch(run.request.site, sites), pagefind, problem);
        if (index == SearchIndex::Refused) return false;
        if (index == SearchIndex::Off) result.searchOff = problem;
    }
    return root.Finish(problem);
}

}  // namespace

CollectionResult ExportCollection(const CollectionRequest& request, std::FILE* progress) {
    Run run{.request = request};
    std::string problem;
    // The shelf is walked by as many readers as the run has workers.
    if (!ReadShelf(request.collection, request.site, run.entries, problem, WorkersOf(request)))
        return Failed(CollectionError::Shelf, problem);
    if (!ReadCodePageRules(request.collection, run.codePages, problem))
        return Failed(CollectionError::CodePages, problem);
    if (SameFolder(request.collection, request.site))
        return Failed(CollectionError::SiteIsShelf,
                      "-o " + request.site + " is the collection's own folder " +
                          request.collection + ": the site goes into another folder");
    run.work = request.site + "/" + kWorkFolder;
    // The program's files are found before anything is written, and each
    // worker copies them from there.
    if (request.program && !request.catalogueOnly) {
        run.programFiles = FindProgramFiles(request.programFiles, problem);
        if (run.programFiles.empty()) return Failed(CollectionError::NoProgram, problem);
    }
    run.catalogue = request.site + "/" + kCatalogueFolder;
    // Made after the walk: a site inside DIR is no entry of it, made or not.
    // SITE itself is followed where it is a link (the user named it); every
    // name in it is opened from it, never through a link.
    if (!MakeFolder(request.site, problem)) return Failed(CollectionError::Site, problem);
    Descriptor site{open(request.site.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (site.fd < 0)
        return Failed(CollectionError::Site,
                      "cannot open " + request.site + ": " + std::strerror(errno));
    run.site = site.fd;
    // The collection holds SITE's lock for its run: a second run over it is refused.
    SiteLock lock;
    bool busy = false;
    if (!lock.Take(run.site, request.site, problem, busy))
        return Failed(busy ? CollectionError::Busy : CollectionError::Site, problem);
    RemoveLeftovers(run.site);
    RemoveSearchLeftovers(request.site);
    std::string recordBytes;
    if (ReadWholeFileAt(run.site, kCollectionRecord, recordBytes))
        run.record = ParseCollectionRecord(recordBytes);
    run.pagefind = FindPagefind(request.pagefind, run.searchOff);

    PlanJobs(run);
    if (!(problem = IndexRefusal(run)).empty() ||
        (!request.force && !(problem = Refusal(run)).empty()))
        return Failed(CollectionError::Site, problem);
    // The workers' folder is the run's own: anything under its name is replaced.
    Descriptor work{OpenFolderAt(run.site, kWorkFolder, FolderOpening::Replaced)};
    if (work.fd < 0) return Failed(CollectionError::Site, FolderProblem(run.work, errno));
    run.workFd = work.fd;
    RunJobs(run, progress);
    // In the order of the entries, whichever worker ended first.
    std::sort(run.others.begin(), run.others.end(),
              [](const CatalogueOther& a, const CatalogueOther& b) { return a.from < b.from; });
    SortOutCopies(run);
    // The sites of disks that are gone: those the record knows and no entry is.
    for (const auto& [name, state] : run.record)
        if (!run.now.count(name)) RemoveSite(run.site, name);

    CollectionResult result;
    for (const CatalogueOther& other : run.others) {
        ++(other.failed ? result.failed : result.skipped);
        if (other.failed) result.failures.push_back(other);
    }
    std::vector<CatalogueDisk> disks = CatalogueDisks(run);
    bool written = WriteCataloguePictures(run, disks, problem) &&
                   WriteCataloguePages(run, disks, result, problem);
    // The record last: a run cut short before it exports its disks again.
    if (written &&
        WriteWholeFileAt(run.site, kCollectionRecord, CollectionRecordText(run.now)) != 0) {
        problem =
            "cannot write " + request.site + "/" + kCollectionRecord + ": " + std::strerror(errno);
        written = false;
    }
    ClearWork(run.site);
    if (!written) return Failed(CollectionError::Site, problem);
    result.disks = disks.size();
    result.exported = run.exported.size();
    for (const CatalogueDisk& disk : disks) {
        result.pages += disk.pages;
        if (!disk.problems.empty()) result.troubles.push_back(disk);
    }
    result.troubled = result.troubles.size();
    result.siteBytes = FolderBytes(request.site, WorkersOf(request));
    return result;
}

bool NameOfEntry(const std::string& collection, const std::string& entry, std::string& name,
                 bool& notAnEntry, std::string& problem) {
    notAnEntry = false;
    std::vector<CollectionEntry> entries;
    if (!ReadShelf(collection, "", entries, problem)) return false;
    std::string wanted = entry;
    if (wanted.compare(0, collection.size() + 1, collection + "/") == 0)
        wanted = wanted.substr(collection.size() + 1);
    while (!wanted.empty() && wanted.back() == '/') wanted.pop_back();
    for (const CollectionEntry& one : entries)
        if (one.from == wanted) {
            name = one.name;
            return true;
        }
    notAnEntry = true;
    problem = entry + ": not an entry of " + collection;
    return false;
}

ListError ListDisks(const std::string& collection, int codePage, std::vector<ListedDisk>& disks,
                    std::string& problem) {
    std::vector<CollectionEntry> entries;
    if (!ReadShelf(collection, "", entries, problem)) return ListError::Shelf;
    std::vector<CodePageRule> codePages;
    if (!ReadCodePageRules(collection, codePages, problem)) return ListError::CodePages;
    for (const CollectionEntry& entry : entries) {
        if (!entry.skipped.empty()) continue;
        pc::MachineSettings settings = pc::SettingsFromEnvironment();
        if (int entryCodePage = CodePageOf(codePages, entry.from, codePage))
            settings.codePage = entryCodePage;
        std::string reason;
        if (pc::LoadCodePage(settings.codePage, reason) &&
            LookAtDisk(entry.path, settings, reason) == DiskLook::Disk)
            disks.push_back({entry.name, entry.path});
        settings = pc::MachineSettings();
        pc::ResetMachine(settings);
    }
    return ListError::None;
}

}  // namespace exporter
