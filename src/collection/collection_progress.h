#pragma once
// The progress bar of a collection on a terminal: disks done of all, pages
// written, the disk being read and the time left. Off a terminal it shows
// nothing.
#include <chrono>
#include <cstdio>
#include <string>

namespace exporter {

class Progress {
public:
    Progress(std::FILE* err, size_t total);
    void Show(size_t done, int pages, const std::string& reading);
    // Takes the bar off the line, for what follows it.
    void Clear();

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* err_;
    size_t total_;
    Clock::time_point start_;
    bool bar_ = false, shown_ = false;
};

}  // namespace exporter
