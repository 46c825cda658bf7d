#include "collection/collection_pool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "charset/code_page.h"
#include "collection/collection_disk.h"
#include "output/whole_file.h"
#include "pc/child_process.h"
#include "pc/settings.h"
#include "site/disk_export.h"

namespace exporter {

namespace {

// How often the pages of the running workers are told.
constexpr long kWritingLookMilliseconds = 250;

// The pages each order's worker has written so far, in memory the workers share
// with us: each writes its own, we read them all.
class PageCounts {
public:
    explicit PageCounts(size_t count) : count_(count) {
        void* memory = count ? mmap(nullptr, Bytes(), PROT_READ | PROT_WRITE,
                                    MAP_SHARED | MAP_ANONYMOUS, -1, 0)
                             : MAP_FAILED;
        if (memory != MAP_FAILED) counts_ = static_cast<std::atomic<int>*>(memory);
    }
    ~PageCounts() {
        if (counts_) munmap(counts_, Bytes());
    }
    PageCounts(const PageCounts&) = delete;
    PageCounts& operator=(const PageCounts&) = delete;
    // Where none could be shared, no count is kept: the pages are told as
    // each disk ends.
    void Set(size_t index, int pages) {
        if (counts_) counts_[index].store(pages, std::memory_order_relaxed);
    }
    int Of(size_t index) const {
        return counts_ ? counts_[index].load(std::memory_order_relaxed) : 0;
    }

private:
    size_t Bytes() const { return count_ * sizeof(std::atomic<int>); }
    size_t count_;
    std::atomic<int>* counts_ = nullptr;
};

// How a worker says how its disk went: its exit status, with the free text
// (the title, or why) alone in its result file.
constexpr int kWorkerMadeDisk = 10, kWorkerSkipped = 11, kWorkerFailed = 12;

// Writes one of the order's files into the workers' folder, never through a link.
bool WriteWork(const WorkOrder& order, const char* end, const std::string& bytes) {
    int work = OpenFolderAt(AT_FDCWD, order.work, FolderOpening::Existing);
    if (work < 0) return false;
    bool written = WriteWholeFileAt(work, order.name + end, bytes) == 0;
    close(work);
    return written;
}

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// Ends the worker: what it says goes into the result file, how it went is the
// status. A result it cannot write is a failure the parent can tell.
int WorkerEnds(const WorkOrder& order, int status, const std::string& said) {
    return WriteWork(order, ".result", said) ? status : kWorkerFailed;
}

// The worker, in the child: looks at the disk, exports it into a fresh folder,
// reads its title and picture.
int Work(const WorkOrder& order, const std::function<void(int)>& pageWritten) {
    const CollectionEntry& entry = order.entry;
    pc::MachineSettings settings = pc::SettingsFromEnvironment(
        order.mono ? pc::DisplayChoice::Monochrome : pc::DisplayChoice::Colour);
    if (order.codePage) settings.codePage = order.codePage;
    for (std::string& destination : settings.printerDestinations) destination = "/dev/null";
    std::string reason;
    DiskLook look = pc::LoadCodePage(settings.codePage, reason)
                        ? LookAtDisk(entry.path, settings, reason)
                        : DiskLook::Broken;
    if (look != DiskLook::Disk)
        return WorkerEnds(order, look == DiskLook::NoDisk ? kWorkerSkipped : kWorkerFailed, reason);
    if (order.exporting) {
        DiskExportRequest request;
        request.disk = entry.path;
        request.folder = order.fresh;
        request.mono = order.mono;
        request.codePage = order.codePage;
        request.inCollection = true;
        request.ownFolder = true;
        request.mostSiteBytes = order.mostSiteBytes;
        request.pageWritten = pageWritten;
        DiskExportResult exported = ExportDisk(request);
        // Targets that do not open leave a site all the same.
        if (exported.error != DiskExportError::None)
            return WorkerEnds(order, kWorkerFailed, exported.problem);
    }
    DiskFacts facts;
    if (!ReadDiskFacts(settings, facts, reason)) return WorkerEnds(order, kWorkerFailed, reason);
    uint64_t content = 0;
    if (!DiskContentHash(settings, content) || !WriteWork(order, ".content", Hex(content)))
        return WorkerEnds(order, kWorkerFailed, "its files cannot be read");
    for (size_t picture = 0; picture < kPictureEnds.size(); ++picture)
        (void)WriteWork(order, kPictureEnds[picture], facts.pictures[picture]);
    return WorkerEnds(order, kWorkerMadeDisk, facts.title);
}

// The worker's whole life: where the host's memory runs out on the way, what
// the disk held is given back as the stack unwinds, and the little it takes to
// say so is had again.
int WorkOrRunOut(const WorkOrder& order, const std::function<void(int)>& pageWritten) {
    try {
        return Work(order, pageWritten);
    } catch (const std::bad_alloc&) {
        return WorkerEnds(order, kWorkerFailed, "out of memory");
    }
}

// How the worker of the order ended, with what it said in its result file.
WorkEnd EndOf(const WorkOrder& order, const pc::ChildEnd& end) {
    const bool said = end.kind == pc::ChildEndKind::Exited &&
                      (end.number == kWorkerMadeDisk || end.number == kWorkerSkipped ||
                       end.number == kWorkerFailed);
    std::string result;
    int work = OpenFolderAt(AT_FDCWD, order.work, FolderOpening::Existing);
    bool read = work >= 0 && ReadWholeFileAt(work, order.name + ".result", result);
    if (work >= 0) close(work);
    if (said && read) {
        for (char& c : result)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        WorkOutcome outcome = end.number == kWorkerMadeDisk  ? WorkOutcome::Disk
                              : end.number == kWorkerSkipped ? WorkOutcome::Skipped
                                                             : WorkOutcome::Failed;
        std::string content;
        work = OpenFolderAt(AT_FDCWD, order.work, FolderOpening::Existing);
        bool known = outcome == WorkOutcome::Disk && work >= 0 &&
                     ReadWholeFileAt(work, order.name + ".content", content);
        if (work >= 0) close(work);
        if (outcome == WorkOutcome::Disk && !known)
            return {WorkOutcome::Failed, "its worker left no result"};
        return {outcome, result, std::strtoull(content.c_str(), nullptr, 16)};
    }
    switch (end.kind) {
    case pc::ChildEndKind::Signalled:
        return {WorkOutcome::Failed, "its worker ended by signal " + std::to_string(end.number)};
    case pc::ChildEndKind::Exited:
        if (said) return {WorkOutcome::Failed, "its worker left no result"};
        if (end.number == pc::kChildThrewStatus)
            return {WorkOutcome::Failed,
                    "its worker stopped at a fault of its own (out of memory?)"};
        return {WorkOutcome::Failed, "its worker ended with status " + std::to_string(end.number)};
    case pc::ChildEndKind::KilledAtDeadline: return {WorkOutcome::Failed, "its worker was stopped"};
    case pc::ChildEndKind::NotStarted:
        return {WorkOutcome::Failed, "no worker: " + std::string(std::strerror(end.number))};
    }
    return {WorkOutcome::Failed, "its worker left no result"};
}

}  // namespace

void RunWorkers(const std::vector<WorkOrder>& orders, int workers,
                const std::function<void(size_t)>& started,
                const std::function<void(size_t, const WorkEnd&)>& ended,
                const std::function<void(const PagesWriting&)>& writing) {
    PageCounts counts(orders.size());
    size_t next = 0;
    std::vector<pc::ChildProcess> running;
    std::vector<size_t> runningIndex;
    pc::ChildOptions options;
    options.output = 1;  // what a worker has to say goes where ours does
    options.error = 2;
    while (next < orders.size() || !running.empty()) {
        while (next < orders.size() && running.size() < static_cast<size_t>(workers)) {
            const WorkOrder& order = orders[next];
            if (int work = OpenFolderAt(AT_FDCWD, order.work, FolderOpening::Existing); work >= 0) {
                unlinkat(work, (order.name + ".result").c_str(), 0);
                unlinkat(work, (order.name + ".content").c_str(), 0);
                close(work);
            }
            const size_t index = next;
            pc::ChildProcess worker = pc::SpawnFunction(
                [&order, &counts, index] {
                    return WorkOrRunOut(order,
                                        [&counts, index](int pages) { counts.Set(index, pages); });
                },
                options);
            // No worker now: the disk waits for a running one to end, and fails
            // only where none is left to wait for.
            if (!worker.Started() && !running.empty()) break;
            started(next);
            if (!worker.Started()) {
                ended(next, EndOf(order, worker.End()));
            } else {
                running.push_back(std::move(worker));
                runningIndex.push_back(next);
            }
            ++next;
        }
        if (running.empty()) continue;
        std::vector<pc::ChildProcess*> watched;
        for (pc::ChildProcess& worker : running) watched.push_back(&worker);
        const int ending = pc::WaitForFirst(watched, kWritingLookMilliseconds);
        if (ending < 0) {
            PagesWriting pages;
            for (size_t index : runningIndex) pages[index] = counts.Of(index);
            writing(pages);
            continue;
        }
        const size_t first = static_cast<size_t>(ending);
        const size_t index = runningIndex[first];
        const pc::ChildEnd end = running[first].End();
        running.erase(running.begin() + static_cast<long>(first));
        runningIndex.erase(runningIndex.begin() + static_cast<long>(first));
        ended(index, EndOf(orders[index], end));
    }
}

}  // namespace exporter
