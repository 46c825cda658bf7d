#pragma once
// The lock of a site's folder, held for a whole run, so that two runs over one
// folder never write it at once: a lock on a file of the folder's own
// (kLockName), taken without waiting and given back when the run ends, or by
// the system when the process dies, so a run that was killed never blocks
// the next one.
#include <string>

namespace exporter {

// The lock's file in the folder, there while a run holds it; it holds the
// process number of the run.
constexpr const char* kLockName = ".brevinor-lock";

class SiteLock {
public:
    SiteLock() = default;
    SiteLock(const SiteLock&) = delete;
    SiteLock& operator=(const SiteLock&) = delete;
    // Gives the lock back and takes its file away.
    ~SiteLock();

    // Takes the lock of the folder open as folderFd (shown as shown), never
    // through a link. False, with the problem, where it cannot be taken; busy
    // is then set where another run holds it, and the problem names that run.
    [[nodiscard]] bool Take(int folderFd, const std::string& shown, std::string& problem,
                            bool& busy);

private:
    int folder_ = -1;
    int lock_ = -1;
};

}  // namespace exporter
