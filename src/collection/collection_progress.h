#pragma once
// The progress bar of a collection on a terminal: disks done of all, pages
// written, the disk being read and the time left, on one line that fits the
// terminal's width as it is at each update. Off a terminal it shows nothing.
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

// The bar's line for a terminal of the width, without the moves that redraw
// it: never as wide as the terminal (its last column is left free, so that no
// terminal wraps it), what matters most kept where the rest has no room: the
// counts, then the time left, the bar, the disk being read. secondsLeft < 0
// where there is no time to tell.
std::string ProgressLine(int width, size_t done, size_t total, int pages, int secondsLeft,
                         const std::string& reading);

}  // namespace exporter
