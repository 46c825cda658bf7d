#include "collection/collection_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "charset/code_page.h"
#include "collection/collection_disk.h"
#include "collection/collection_entries.h"
#include "collection/collection_pool.h"
#include "collection/collection_progress.h"
#include "collection/collection_record.h"
#include "collection/collection_sites.h"
#include "output/content_hash.h"
#include "output/site_folder.h"
#include "output/site_record.h"
#include "output/whole_file.h"
#include "pc/settings.h"
#include "site/search_index.h"
#include "web/search_box.h"
#include "web/site_assets.h"

namespace exporter {

namespace {

// One disk's work, and what the record knows of it.
struct Job {
    size_t entry;
    uint64_t readHash, bytes;
};

// A collection's run as it goes: what the record kept, what this run learns.
struct Run {
    const CollectionRequest& request;
    std::vector<CollectionEntry> entries{};
    std::map<std::string, DiskState> record{}, now{};
    std::vector<CatalogueOther> others{};
    std::vector<Job> jobs{};
    std::string work{}, catalogue{};
    int pagesWritten = 0;
    size_t exported = 0;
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

// The entries of the shelf, each named.
bool ReadShelf(const std::string& collection, const std::string& leaveOut,
               std::vector<CollectionEntry>& entries, std::string& problem) {
    if (!ListCollection(collection, leaveOut, entries, problem)) return false;
    NameEntries(entries);
    return true;
}

// The disks that must be exported (or, for a catalogue alone, read) again:
// those the record does not know as they are now. The others keep what the
// record says of them; entries that hold no disk, or cannot be read, go on
// the skipped page.
void PlanJobs(Run& run) {
    // The options change every page: a disk read with others is another.
    uint64_t settingsHash =
        RecordHash(std::string(BREVINOR_VERSION) + (run.request.mono ? " mono " : " ") +
                   std::to_string(run.request.codePage));
    for (size_t index = 0; index < run.entries.size(); ++index) {
        const CollectionEntry& entry = run.entries[index];
        if (!entry.skipped.empty()) {
            run.others.push_back({entry.from, entry.skipped, false});
            continue;
        }
        uint64_t hash = 0, bytes = 0;
        if (!HashEntry(entry, run.request.site, hash, bytes)) {
            run.others.push_back(
                {entry.from, "cannot be read: " + std::string(std::strerror(errno)), true});
            continue;
        }
        hash ^= settingsHash;
        SiteSummary site;
        bool haveSite = ReadSiteSummary(run.request.site + "/" + entry.name, site);
        auto last = run.record.find(entry.name);
        struct stat info;
        bool picture = lstat((run.catalogue + "/" + entry.name + ".png").c_str(), &info) == 0;
        if (last != run.record.end() && haveSite && picture && last->second.readHash == hash &&
            last->second.writtenHash == site.recordHash) {
            run.now[entry.name] = last->second;
            run.now[entry.name].disk.from = entry.from;
            continue;
        }
        run.jobs.push_back({index, hash, bytes});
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
        order.work = run.work + "/" + entry.name;
        order.mono = run.request.mono;
        order.codePage = run.request.codePage;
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
    std::string folder = run.request.site + "/" + entry.name;
    std::string fresh = run.request.site + "/" + kNewPrefix + entry.name;
    WorkOutcome outcome = end.outcome;
    std::string said = end.said, problem;
    if (outcome == WorkOutcome::Disk && exporting && !SwapIn(fresh, folder, problem)) {
        outcome = WorkOutcome::Failed;
        said = problem;
    }
    SiteSummary site;
    if (outcome == WorkOutcome::Disk && !ReadSiteSummary(folder, site)) {
        outcome = WorkOutcome::Failed;
        said = "not exported: brevinor-export " + entry.path + " -o " + folder + " makes its site";
    }
    if (outcome != WorkOutcome::Disk) {
        RemoveSite(fresh, true);
        run.others.push_back({entry.from, said, outcome == WorkOutcome::Failed});
        auto last = run.record.find(entry.name);
        if (outcome == WorkOutcome::Failed && last != run.record.end())
            run.now[entry.name] = last->second;
        return;
    }
    DiskState state;
    state.readHash = job.readHash;
    state.writtenHash = site.recordHash;
    state.disk.name = entry.name;
    state.disk.from = entry.from;
    state.disk.title = said;
    state.disk.bytes = job.bytes;
    state.disk.menus = site.menus;
    state.disk.texts = site.texts;
    state.disk.pages = site.pages;
    if (exporting) {
        run.pagesWritten += state.disk.pages;
        ++run.exported;
    }
    run.now[entry.name] = state;
}

void RunJobs(Run& run, std::FILE* err) {
    int workers =
        run.request.jobs ? run.request.jobs : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    if (workers < 1) workers = 1;
    size_t done = run.now.size();
    Progress progress(err, run.now.size() + run.jobs.size());
    progress.Show(done, run.pagesWritten, "");
    RunWorkers(
        OrdersOf(run), workers,
        [&](size_t index) {
            progress.Show(done, run.pagesWritten, run.entries[run.jobs[index].entry].from);
        },
        [&](size_t index, const WorkEnd& end) {
            ++done;
            TakeEnd(run, run.jobs[index], end);
            progress.Show(done, run.pagesWritten, "");
        });
    progress.Clear();
}

// The disks the catalogue shows: those that have a site, but for those that
// failed in this run.
std::vector<CatalogueDisk> CatalogueDisks(const Run& run) {
    std::set<std::string> failedNow;
    for (const CatalogueOther& other : run.others)
        if (other.failed) failedNow.insert(other.from);
    std::vector<CatalogueDisk> disks;
    for (const auto& [name, state] : run.now)
        if (!failedNow.count(state.disk.from)) disks.push_back(state.disk);
    SortCatalogue(disks);
    return disks;
}

// The catalogue's folder: its style, the search box's script and a picture of
// each disk (this run's, else the one it had).
bool WriteCataloguePictures(const Run& run, const std::vector<CatalogueDisk>& disks,
                            std::string& problem) {
    SiteFolder pictures;
    if (!pictures.Open(run.catalogue, run.request.force, problem) ||
        !pictures.Write(kCatalogueStyle, CatalogueStyle() + SearchStyle(), problem) ||
        !pictures.Write(kSearchScript, SearchScript(), problem))
        return false;
    for (const CatalogueDisk& disk : disks) {
        std::string png;
        if ((ReadWholeFile(run.work + "/" + disk.name + ".png", png) ||
             ReadWholeFile(run.catalogue + "/" + disk.name + ".png", png)) &&
            !pictures.Write(disk.name + ".png", png, problem))
            return false;
    }
    return pictures.Finish(problem);
}

// index.html, skipped.html and the index over every disk's texts, where there
// is a pagefind.
bool WriteCataloguePages(const Run& run, const std::vector<CatalogueDisk>& disks,
                         CollectionResult& result, std::string& problem) {
    std::string pagefind = FindPagefind(run.request.pagefind, result.searchOff);
    SiteFolder root;
    if (!root.Open(run.request.site, run.request.force, problem) ||
        !root.Write("index.html", CataloguePage(disks, result.skipped, result.failed), problem) ||
        !root.Write("skipped.html", SkippedPage(run.others), problem))
        return false;
    if (!pagefind.empty()) {
        SearchIndex index = WriteSearchIndex(root, run.request.site, pagefind, problem);
        if (index == SearchIndex::Refused) return false;
        if (index == SearchIndex::Off) result.searchOff = problem;
    }
    return root.Finish(problem);
}

}  // namespace

CollectionResult ExportCollection(const CollectionRequest& request, std::FILE* progress) {
    Run run{.request = request};
    std::string problem;
    if (!ReadShelf(request.collection, request.site, run.entries, problem))
        return Failed(CollectionError::Shelf, problem);
    run.work = request.site + "/" + kWorkFolder;
    run.catalogue = request.site + "/" + kCatalogueFolder;
    // Made after the walk: a site inside DIR is no entry of it, made or not.
    if (!MakeFolder(request.site, problem) || !MakeFolder(run.work, problem))
        return Failed(CollectionError::Site, problem);
    RemoveLeftovers(request.site, run.catalogue);
    RemoveSearchLeftovers(request.site);
    std::string recordBytes;
    if (ReadWholeFile(request.site + "/" + kCollectionRecord, recordBytes))
        run.record = ParseCollectionRecord(recordBytes);

    PlanJobs(run);
    RunJobs(run, progress);
    // In the order of the entries, whichever worker ended first.
    std::sort(run.others.begin(), run.others.end(),
              [](const CatalogueOther& a, const CatalogueOther& b) { return a.from < b.from; });
    // The sites of disks that are gone: those the record knows and no entry is.
    for (const auto& [name, state] : run.record)
        if (!run.now.count(name)) RemoveSite(request.site + "/" + name);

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
        !WriteWholeFile(request.site + "/" + kCollectionRecord, CollectionRecordText(run.now))) {
        problem =
            "cannot write " + request.site + "/" + kCollectionRecord + ": " + std::strerror(errno);
        written = false;
    }
    ClearWork(run.work);
    if (!written) return Failed(CollectionError::Site, problem);
    result.disks = disks.size();
    result.exported = run.exported;
    for (const CatalogueDisk& disk : disks) result.pages += disk.pages;
    result.siteBytes = FolderBytes(request.site);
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

bool ListDisks(const std::string& collection, int codePage, std::vector<ListedDisk>& disks,
               std::string& problem) {
    std::vector<CollectionEntry> entries;
    if (!ReadShelf(collection, "", entries, problem)) return false;
    for (const CollectionEntry& entry : entries) {
        if (!entry.skipped.empty()) continue;
        pc::MachineSettings settings = pc::SettingsFromEnvironment();
        if (codePage) settings.codePage = codePage;
        std::string reason;
        if (pc::LoadCodePage(settings.codePage, reason) &&
            LookAtDisk(entry.path, settings, reason) == DiskLook::Disk)
            disks.push_back({entry.name, entry.path});
        settings = pc::MachineSettings();
        pc::ResetMachine(settings);
    }
    return true;
}

}  // namespace exporter
