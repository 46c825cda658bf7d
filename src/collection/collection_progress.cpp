#include "collection/collection_progress.h"

#include <unistd.h>

#include "charset/printable_text.h"

namespace exporter {

Progress::Progress(std::FILE* err, size_t total) : err_(err), total_(total), start_(Clock::now()) {
    bar_ = isatty(fileno(err)) != 0;
}

void Progress::Show(size_t done, int pages, const std::string& reading) {
    if (!bar_ || total_ == 0) return;
    constexpr int kWidth = 24;
    int filled = static_cast<int>(done * kWidth / total_);
    std::string line = "\r\033[K[" + std::string(filled, '#') + std::string(kWidth - filled, '.') +
                       "] " + std::to_string(done) + "/" + std::to_string(total_) + " disks, " +
                       std::to_string(pages) + " pages";
    double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    if (done > 0 && done < total_) {
        int left = static_cast<int>(seconds / done * (total_ - done) + 0.5);
        char text[32];
        std::snprintf(text, sizeof text, ", %d:%02d left", left / 60, left % 60);
        line += text;
    }
    if (!reading.empty()) line += ", reading " + pc::Printable(reading.substr(0, 40), false);
    std::fputs(line.c_str(), err_);
    std::fflush(err_);
    shown_ = true;
}

void Progress::Clear() {
    if (shown_) std::fputs("\r\033[K", err_);
}

}  // namespace exporter
