#include "collection/collection_pool.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "charset/code_page.h"
#include "collection/collection_disk.h"
#include "output/whole_file.h"
#include "pc/settings.h"
#include "site/disk_export.h"

namespace exporter {

namespace {

// A field of the result file: no tab and no line break in it.
std::string Field(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

// The worker, in the child: looks at the disk, exports it into a fresh folder,
// reads its title and picture; the result file says how it went.
[[noreturn]] void Work(const WorkOrder& order) {
    const CollectionEntry& entry = order.entry;
    const std::string& work = order.work;
    pc::MachineSettings settings = pc::SettingsFromEnvironment(
        order.mono ? pc::DisplayChoice::Monochrome : pc::DisplayChoice::Colour);
    if (order.codePage) settings.codePage = order.codePage;
    for (std::string& destination : settings.printerDestinations) destination = "/dev/null";
    std::string reason;
    DiskLook look = pc::LoadCodePage(settings.codePage, reason)
                        ? LookAtDisk(entry.path, settings, reason)
                        : DiskLook::Broken;
    if (look != DiskLook::Disk) {
        (void)WriteWholeFile(work + ".result", (look == DiskLook::NoDisk ? "skipped\t" : "failed\t") +
                                             Field(reason) + "\n");
        _exit(0);
    }
    if (order.exporting) {
        DiskExportRequest request;
        request.disk = entry.path;
        request.folder = order.fresh;
        request.mono = order.mono;
        request.codePage = order.codePage;
        request.inCollection = true;
        DiskExportResult exported = ExportDisk(request);
        // Targets that do not open leave a site all the same.
        if (exported.error != DiskExportError::None) {
            (void)WriteWholeFile(work + ".result", "failed\t" + Field(exported.problem) + "\n");
            _exit(0);
        }
    }
    DiskFacts facts;
    if (!ReadDiskFacts(settings, facts, reason)) {
        (void)WriteWholeFile(work + ".result", "failed\t" + Field(reason) + "\n");
        _exit(0);
    }
    (void)WriteWholeFile(work + ".png", facts.png);
    (void)WriteWholeFile(work + ".result", "disk\t" + Field(facts.title) + "\n");
    _exit(0);
}

// What the worker of the order said in its result file, or how it ended.
WorkEnd EndOf(const WorkOrder& order, int status) {
    WorkEnd end;
    std::string result;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
        ReadWholeFile(order.work + ".result", result)) {
        size_t tab = result.find('\t');
        std::string kind = result.substr(0, tab);
        end.said = tab == std::string::npos ? "" : result.substr(tab + 1);
        while (!end.said.empty() && end.said.back() == '\n') end.said.pop_back();
        end.outcome = kind == "disk"      ? WorkOutcome::Disk
                      : kind == "skipped" ? WorkOutcome::Skipped
                                          : WorkOutcome::Failed;
        return end;
    }
    end.outcome = WorkOutcome::Failed;
    end.said = WIFSIGNALED(status)
                   ? "its worker ended by signal " + std::to_string(WTERMSIG(status))
               : WIFEXITED(status)
                   ? "its worker ended with status " + std::to_string(WEXITSTATUS(status))
                   : "its worker left no result";
    return end;
}

}  // namespace

void RunWorkers(const std::vector<WorkOrder>& orders, int workers,
                const std::function<void(size_t)>& started,
                const std::function<void(size_t, const WorkEnd&)>& ended) {
    size_t next = 0, running = 0;
    std::map<pid_t, size_t> byPid;
    std::fflush(nullptr);
    while (next < orders.size() || running > 0) {
        while (next < orders.size() && running < static_cast<size_t>(workers)) {
            const WorkOrder& order = orders[next];
            unlink((order.work + ".result").c_str());
            pid_t pid = fork();
            if (pid == 0) Work(order);
            started(next);
            if (pid < 0) {
                ended(next, {WorkOutcome::Failed, "no worker: " + std::string(std::strerror(errno))});
            } else {
                byPid[pid] = next;
                ++running;
            }
            ++next;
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
        size_t index = found->second;
        byPid.erase(found);
        --running;
        ended(index, EndOf(orders[index], status));
    }
}

}  // namespace exporter
