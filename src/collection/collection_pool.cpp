#include "collection/collection_pool.h"

#include <unistd.h>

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

// How a worker says how its disk went: its exit status, with the free text
// (the title, or why) alone in its result file.
constexpr int kWorkerMadeDisk = 10, kWorkerSkipped = 11, kWorkerFailed = 12;

// Ends the worker: what it says goes into the result file, how it went is the
// status. A result it cannot write is a failure the parent can tell.
int WorkerEnds(const WorkOrder& order, int status, const std::string& said) {
    return WriteWholeFile(order.work + ".result", said) ? status : kWorkerFailed;
}

// The worker, in the child: looks at the disk, exports it into a fresh folder,
// reads its title and picture.
int Work(const WorkOrder& order) {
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
        DiskExportResult exported = ExportDisk(request);
        // Targets that do not open leave a site all the same.
        if (exported.error != DiskExportError::None)
            return WorkerEnds(order, kWorkerFailed, exported.problem);
    }
    DiskFacts facts;
    if (!ReadDiskFacts(settings, facts, reason)) return WorkerEnds(order, kWorkerFailed, reason);
    (void)WriteWholeFile(order.work + ".png", facts.png);
    return WorkerEnds(order, kWorkerMadeDisk, facts.title);
}

// The worker's whole life: where the host's memory runs out on the way, what
// the disk held is given back as the stack unwinds, and the little it takes to
// say so is had again.
int WorkOrRunOut(const WorkOrder& order) {
    try {
        return Work(order);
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
    if (said && ReadWholeFile(order.work + ".result", result)) {
        for (char& c : result)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        WorkOutcome outcome = end.number == kWorkerMadeDisk  ? WorkOutcome::Disk
                              : end.number == kWorkerSkipped ? WorkOutcome::Skipped
                                                             : WorkOutcome::Failed;
        return {outcome, result};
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
                const std::function<void(size_t, const WorkEnd&)>& ended) {
    size_t next = 0;
    std::vector<pc::ChildProcess> running;
    std::vector<size_t> runningIndex;
    pc::ChildOptions options;
    options.output = 1;  // what a worker has to say goes where ours does
    options.error = 2;
    while (next < orders.size() || !running.empty()) {
        while (next < orders.size() && running.size() < static_cast<size_t>(workers)) {
            const WorkOrder& order = orders[next];
            unlink((order.work + ".result").c_str());
            pc::ChildProcess worker =
                pc::SpawnFunction([&order] { return WorkOrRunOut(order); }, options);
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
        const size_t first = static_cast<size_t>(pc::WaitForFirst(watched));
        const size_t index = runningIndex[first];
        const pc::ChildEnd end = running[first].End();
        running.erase(running.begin() + static_cast<long>(first));
        runningIndex.erase(runningIndex.begin() + static_cast<long>(first));
        ended(index, EndOf(orders[index], end));
    }
}

}  // namespace exporter
