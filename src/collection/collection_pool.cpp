#include "collection/collection_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <numeric>
#include <utility>

#include "charset/code_page.h"
#include "collection/collection_disk.h"
#include "output/whole_file.h"
#include "pc/child_process.h"
#include "pc/settings.h"
#include "pc/signals.h"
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

// How a worker says how a disk went: its status and hashes in its reply, with
// the free text (the title, or why) alone in the disk's result file.
constexpr int kWorkerMadeDisk = 10, kWorkerSkipped = 11, kWorkerFailed = 12, kWorkerUnread = 13,
              kWorkerUnchanged = 14;

// A worker's reply for one order, on its socket.
struct Reply {
    uint32_t index = 0;
    int32_t status = kWorkerFailed;
    uint64_t readHash = 0, bytes = 0, contentHash = 0;
};

// Writes one of the order's files into the workers' folder, never through a link.
bool WriteWork(const WorkOrder& order, const char* end, const std::string& bytes) {
    int work = OpenFolderAt(AT_FDCWD, order.work, FolderOpening::Existing);
    if (work < 0) return false;
    bool written = WriteWholeFileAt(work, order.name + end, bytes) == 0;
    close(work);
    return written;
}

// Ends the order: what the worker says goes into the result file, how it went
// is the status. A result it cannot write is a failure the parent can tell.
int WorkerEnds(const WorkOrder& order, int status, const std::string& said) {
    return WriteWork(order, ".result", said) ? status : kWorkerFailed;
}

// One order, in the worker: reads the entry's bytes, and where they are not
// those its site was made of, looks at the disk, exports it into a fresh
// folder, reads its title and picture.
int Work(const WorkOrder& order, const std::function<void(int)>& pageWritten, Reply& reply) {
    const CollectionEntry& entry = order.entry;
    if (!HashEntry(entry, order.leaveOut, reply.readHash, reply.bytes)) {
        const int error = errno;
        return WorkerEnds(order, kWorkerUnread,
                          "cannot be read: " + std::string(std::strerror(error)));
    }
    reply.readHash ^= order.settings;
    if (order.knownHash && reply.readHash == order.knownHash) return kWorkerUnchanged;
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
        request.program = !order.program.empty();
        request.programFiles = order.program;
        request.leaveOut = order.leaveOut;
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
    if (!DiskContentHash(settings, reply.contentHash))
        return WorkerEnds(order, kWorkerFailed, "its files cannot be read");
    for (size_t picture = 0; picture < kPictureEnds.size(); ++picture)
        (void)WriteWork(order, kPictureEnds[picture], facts.pictures[picture]);
    return WorkerEnds(order, kWorkerMadeDisk, facts.title);
}

// One order's whole work: where the host's memory runs out on the way, what
// the disk held is given back as the stack unwinds, the little it takes to say
// so is had again, and spent is set: the worker ends, its memory with it.
int WorkOrRunOut(const WorkOrder& order, const std::function<void(int)>& pageWritten, Reply& reply,
                 bool& spent) {
    try {
        return Work(order, pageWritten, reply);
    } catch (const std::bad_alloc&) {
        spent = true;
        return WorkerEnds(order, kWorkerFailed, "out of memory");
    }
}

bool ReadWhole(int fd, void* bytes, size_t count) {
    auto* at = static_cast<char*>(bytes);
    while (count > 0) {
        ssize_t got = recv(fd, at, count, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

bool SendWhole(int fd, const void* bytes, size_t count) {
    const auto* at = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t sent = send(fd, at, count, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        at += sent;
        count -= static_cast<size_t>(sent);
    }
    return true;
}

// The worker's life, in the child: the index of an order comes on its socket
// (given as descriptor 0, moved out of the way of the disks' work, whose
// standard input is /dev/null as before), the order is done and its reply goes
// back, until the socket closes.
int Serve(const std::vector<WorkOrder>& orders, PageCounts& counts) {
    const int socket = fcntl(0, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (socket < 0 || null < 0 || dup2(null, 0) < 0) return kWorkerFailed;
    close(null);
    for (;;) {
        uint32_t index = 0;
        if (!ReadWhole(socket, &index, sizeof index) || index >= orders.size()) return 0;
        Reply reply;
        reply.index = index;
        bool spent = false;
        reply.status = WorkOrRunOut(
            orders[index], [&counts, index](int pages) { counts.Set(index, pages); }, reply, spent);
        if (!SendWhole(socket, &reply, sizeof reply) || spent) return 0;
    }
}

// What the worker said of the order in its reply, with its result file.
WorkEnd EndOf(const WorkOrder& order, const Reply& reply) {
    if (reply.status == kWorkerUnchanged)
        return {WorkOutcome::Unchanged, "", 0, reply.readHash, reply.bytes};
    std::string result;
    int work = OpenFolderAt(AT_FDCWD, order.work, FolderOpening::Existing);
    bool read = work >= 0 && ReadWholeFileAt(work, order.name + ".result", result);
    if (work >= 0) close(work);
    if (!read) return {WorkOutcome::Failed, "its worker left no result"};
    for (char& c : result)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    WorkOutcome outcome = reply.status == kWorkerMadeDisk  ? WorkOutcome::Disk
                          : reply.status == kWorkerSkipped ? WorkOutcome::Skipped
                          : reply.status == kWorkerUnread  ? WorkOutcome::Unread
                                                           : WorkOutcome::Failed;
    return {outcome, result, reply.contentHash, reply.readHash, reply.bytes};
}

// How the order fared whose worker ended before it replied.
WorkEnd EndOf(const pc::ChildEnd& end) {
    switch (end.kind) {
    case pc::ChildEndKind::Signalled:
        return {WorkOutcome::Failed, "its worker ended by signal " + std::to_string(end.number)};
    case pc::ChildEndKind::Exited:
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

constexpr size_t kNoOrder = static_cast<size_t>(-1);

// How many orders a worker holds at once: the one it is on, and the next,
// which it begins without waiting for us to hear of the first.
constexpr size_t kOrdersAWorkerHolds = 2;

// A running worker, as we see it: the socket its orders go down and its
// replies come up, the orders it holds (the first the one it is on), how many
// it has taken.
struct Worker {
    pc::ChildProcess child;
    int socket = -1;
    std::deque<size_t> orders{};
    int taken = 0;
    bool closing = false;  // told there is no more for it
    size_t Order() const { return orders.empty() ? kNoOrder : orders.front(); }
};

// The pool as it runs: the orders in the order they are taken (those a worker
// that ended held but had not begun given back first), and the workers.
struct Pool {
    const std::vector<WorkOrder>& orders;
    PageCounts& counts;
    std::vector<size_t> queue{};
    size_t next = 0;
    std::vector<size_t> givenBack{};
    std::vector<Worker> workers{};
    size_t Left() const { return queue.size() - next + givenBack.size(); }
};

// A new worker, or NotStarted with why there is none.
pc::ChildEnd StartWorker(Pool& pool) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return {pc::ChildEndKind::NotStarted, errno};
    pc::ChildOptions options;
    options.input = sockets[1];
    options.output = 1;  // what a worker has to say goes where ours does
    options.error = 2;
    const std::vector<WorkOrder>& orders = pool.orders;
    PageCounts& counts = pool.counts;
    Worker worker;
    worker.child = pc::SpawnFunction([&orders, &counts] { return Serve(orders, counts); }, options);
    close(sockets[1]);
    if (!worker.child.Started()) {
        close(sockets[0]);
        return worker.child.End();
    }
    worker.socket = sockets[0];
    pool.workers.push_back(std::move(worker));
    return {pc::ChildEndKind::Exited, 0};
}

// Gives the worker the next order; false where its socket is closed (it is
// ending, and is seen to end). started is told once it is the one the worker
// is on.
bool GiveOrder(Pool& pool, Worker& worker, const std::function<void(size_t)>& started) {
    const size_t index = pool.givenBack.empty() ? pool.queue[pool.next] : pool.givenBack.back();
    const WorkOrder& order = pool.orders[index];
    if (int work = OpenFolderAt(AT_FDCWD, order.work, FolderOpening::Existing); work >= 0) {
        unlinkat(work, (order.name + ".result").c_str(), 0);
        close(work);
    }
    const uint32_t sent = static_cast<uint32_t>(index);
    if (!SendWhole(worker.socket, &sent, sizeof sent)) return false;
    if (pool.givenBack.empty())
        ++pool.next;
    else
        pool.givenBack.pop_back();
    worker.orders.push_back(index);
    ++worker.taken;
    if (worker.orders.size() == 1) started(index);
    return true;
}

// Sees the worker end: reaps it, and the order it was on, if any, fails; those
// it held but had not begun go back to be taken by another.
void EndWorker(Pool& pool, size_t at, const std::function<void(size_t, const WorkEnd&)>& ended) {
    Worker worker = std::move(pool.workers[at]);
    pool.workers.erase(pool.workers.begin() + static_cast<long>(at));
    close(worker.socket);
    const pc::ChildEnd end = worker.child.Wait();
    if (worker.orders.empty()) return;
    ended(worker.orders.front(), EndOf(end));
    for (size_t held = worker.orders.size(); held-- > 1;)
        pool.givenBack.push_back(worker.orders[held]);
}

// Takes what one worker has to say: a reply, or its end.
void Hear(Pool& pool, size_t at, const std::function<void(size_t)>& started,
          const std::function<void(size_t, const WorkEnd&)>& ended) {
    Worker& worker = pool.workers[at];
    Reply reply;
    if (worker.orders.empty() || !ReadWhole(worker.socket, &reply, sizeof reply) ||
        reply.index != worker.orders.front()) {
        EndWorker(pool, at, ended);
        return;
    }
    worker.orders.pop_front();
    ended(reply.index, EndOf(pool.orders[reply.index], reply));
    if (!worker.orders.empty()) started(worker.orders.front());
}

// Gives each worker that waits the next order; one done with its share, or
// with nothing left to take, is told so (its socket closed for sending): it
// ends, and is seen to end.
void GiveOrders(Pool& pool, const std::function<void(size_t)>& started) {
    // A round for each order a worker may hold: every worker is on one before
    // any holds a second.
    for (size_t holds = 1; holds <= kOrdersAWorkerHolds; ++holds)
        for (Worker& worker : pool.workers)
            if (!worker.closing && worker.orders.size() < holds && worker.taken < kDisksAWorker &&
                pool.Left() > 0)
                (void)GiveOrder(pool, worker, started);
    for (Worker& worker : pool.workers)
        if (!worker.closing && worker.orders.empty()) {
            shutdown(worker.socket, SHUT_WR);
            worker.closing = true;
        }
}

}  // namespace

void RunWorkers(const std::vector<WorkOrder>& orders, int workers,
                const std::function<void(size_t)>& started,
                const std::function<void(size_t, const WorkEnd&)>& ended,
                const std::function<void(const PagesWriting&)>& writing) {
    PageCounts counts(orders.size());
    Pool pool{orders, counts};
    pool.queue.resize(orders.size());
    std::iota(pool.queue.begin(), pool.queue.end(), size_t{0});
    std::stable_sort(pool.queue.begin(), pool.queue.end(),
                     [&orders](size_t a, size_t b) { return orders[a].bytes > orders[b].bytes; });
    size_t most = static_cast<size_t>(std::max(workers, 1));
    long lastTold = pc::MonotonicMilliseconds();
    while (pool.Left() > 0 || !pool.workers.empty()) {
        // As many workers as there are orders left for, up to the most; where
        // no more can start, those running take the rest, and an order fails
        // only where none is left to take it.
        size_t idle = 0;
        for (const Worker& worker : pool.workers) idle += worker.orders.empty() && !worker.closing;
        while (pool.workers.size() < most && idle < pool.Left()) {
            pc::ChildEnd end = StartWorker(pool);
            if (end.kind == pc::ChildEndKind::NotStarted) {
                if (!pool.workers.empty()) {
                    most = pool.workers.size();
                    break;
                }
                size_t index;
                if (pool.givenBack.empty()) {
                    index = pool.queue[pool.next++];
                } else {
                    index = pool.givenBack.back();
                    pool.givenBack.pop_back();
                }
                started(index);
                ended(index, EndOf(end));
                continue;
            }
            ++idle;
        }
        GiveOrders(pool, started);
        if (pool.workers.empty()) continue;
        std::vector<pollfd> sockets;
        for (const Worker& worker : pool.workers) sockets.push_back({worker.socket, POLLIN, 0});
        const long now = pc::MonotonicMilliseconds();
        const long wait = std::max(0L, lastTold + kWritingLookMilliseconds - now);
        int ready = poll(sockets.data(), sockets.size(), static_cast<int>(wait));
        if (ready < 0 && errno != EINTR) ready = 0;
        // From the last, so that a worker that ends leaves the places of the
        // others before it as they were.
        for (size_t at = sockets.size(); ready > 0 && at-- > 0;)
            if (sockets[at].revents) Hear(pool, at, started, ended);
        if (pc::MonotonicMilliseconds() >= lastTold + kWritingLookMilliseconds) {
            PagesWriting pages;
            for (const Worker& worker : pool.workers)
                if (worker.Order() != kNoOrder) pages[worker.Order()] = counts.Of(worker.Order());
            writing(pages);
            lastTold = pc::MonotonicMilliseconds();
        }
    }
}

}  // namespace exporter
