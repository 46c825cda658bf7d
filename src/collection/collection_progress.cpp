#include "collection/collection_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "charset/printable_text.h"

namespace exporter {

namespace {

// The width taken where the terminal tells none.
constexpr int kDefaultWidth = 80;
// The bar's cells at most, and at least where it is shown at all.
constexpr int kMostBarCells = 24, kLeastBarCells = 8;
// The fewest characters of a disk's name worth showing.
constexpr int kLeastNameColumns = 6;

// The columns of a terminal of the stream, or the default.
int WidthOf(std::FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultWidth;
}

// The first characters of UTF-8 text that take at most the columns, a character
// beyond ASCII counted as two (the most a terminal gives one).
std::string FirstColumns(const std::string& text, int columns) {
    size_t end = 0;
    for (int used = 0; end < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[end]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        used += lead < 0x80 ? 1 : 2;
        if (used > columns) break;
        end = std::min(text.size(), end + length);
    }
    return text.substr(0, end);
}

}  // namespace

std::string ProgressLine(int width, size_t done, size_t total, int pages, int secondsLeft,
                         const std::string& reading) {
    const int room = std::max(width - 1, 0);
    const std::string disks = std::to_string(done) + "/" + std::to_string(total) + " disks";
    std::string line = disks + ", " + std::to_string(pages) + " pages";
    if (static_cast<int>(line.size()) > room) line = disks;
    if (secondsLeft >= 0) {
        char left[32];
        std::snprintf(left, sizeof left, ", %d:%02d left", secondsLeft / 60, secondsLeft % 60);
        if (static_cast<int>(line.size() + std::string(left).size()) <= room) line += left;
    }
    const int cells = std::min(kMostBarCells, room - static_cast<int>(line.size()) - 3);
    if (cells >= kLeastBarCells && total > 0) {
        const int filled = static_cast<int>(std::min(done, total) * cells / total);
        line = "[" + std::string(filled, '#') + std::string(cells - filled, '.') + "] " + line;
    }
    const std::string lead = ", reading ";
    const int nameRoom = room - static_cast<int>(line.size() + lead.size());
    if (!reading.empty() && nameRoom >= kLeastNameColumns)
        line += lead + FirstColumns(pc::Printable(reading, false), nameRoom);
    return FirstColumns(line, room);
}

Progress::Progress(std::FILE* err, size_t total) : err_(err), total_(total), start_(Clock::now()) {
    bar_ = isatty(fileno(err)) != 0;
}

void Progress::Show(size_t done, int pages, const std::string& reading) {
    if (!bar_ || total_ == 0) return;
    double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    int left =
        done > 0 && done < total_ ? static_cast<int>(seconds / done * (total_ - done) + 0.5) : -1;
    std::string line = "\r\033[K" + ProgressLine(WidthOf(err_), done, total_, pages, left, reading);
    std::fputs(line.c_str(), err_);
    std::fflush(err_);
    shown_ = true;
}

void Progress::Clear() {
    if (shown_) std::fputs("\r\033[K", err_);
}

}  // namespace exporter
