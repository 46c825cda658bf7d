// The sample disk in disk/, which `make run` opens and which is also the guide to
// brevinor, read with the program's own readers on the headless PC. Its files are
// found as a user finds them: from the opening text, the main menu and the
// printer menu through the target of every entry. (That every menu box fits the
// screen and every target is there is the menu file test's MenuSampleDisk.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "console/text_colours.h"
#include "console/text_console.h"
#include "menu/menu_file.h"
#include "menu/menu_loop.h"
#include "pc/heap.h"
#include "support/headless_pc.h"
#include "viewer/document_store.h"
#include "viewer/line_renderer.h"

namespace {

const std::string kDisk = std::string(BREVINOR_SOURCE_DIR) + "/disk";

constexpr uint8_t kWhiteOnBlue = 0x1F;
constexpr int kTextColumns = 79;  // the viewer's text window; column 80 is the scroll bar

struct MenuFound {
    std::string name;
    int entries;
    int depth;  // 1 for a menu the program opens by its fixed name
};

struct DiskWalk {
    std::vector<MenuFound> menus;
    std::vector<std::string> texts;  // the opening text first
};

// Every menu and text of the disk that a user can reach, each once, in the order
// a breadth-first walk reaches them.
DiskWalk WalkDisk() {
    HeadlessPc pc({.currentDirectory = kDisk});
    DiskWalk walk;
    walk.texts.push_back("!brevnor.1st");
    std::vector<std::pair<std::string, int>> toRead = {{"brevinor.mnu", 1}, {"brevinor.lpt", 1}};
    for (size_t next = 0; next < toRead.size(); ++next) {
        const auto [name, depth] = toRead[next];
        auto seen = [&](const MenuFound& m) { return m.name == name; };
        if (std::any_of(walk.menus.begin(), walk.menus.end(), seen)) continue;
        int16_t column = 0, row = 0;
        RunResult run = pc.Run([&] { LoadMenu(String80(name), column, row); });
        if (run.halted) {
            ADD_FAILURE() << name << ": " << run.report;
            continue;
        }
        walk.menus.push_back({name, Menu.entryCount, depth});
        for (int16_t i = 1; i <= Menu.entryCount; ++i) {
            const std::string target = MenuEntryAt(i).target.Str();
            if (target.empty()) continue;
            if (target[0] != '!')
                toRead.push_back({target, depth + 1});
            else if (std::find(walk.texts.begin(), walk.texts.end(), target) == walk.texts.end())
                walk.texts.push_back(target);
        }
    }
    return walk;
}

std::string FileBytes(const std::string& name) {
    std::ifstream in(kDisk + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a file that ends every line with CR LF.
std::vector<std::string> FileLines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Whether the bytes hold a character of two or more bytes in UTF-8: a disk
// written by an editor in UTF-8 instead of code page 437.
bool HoldsUtf8(const std::string& bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        const int more = lead >= 0xC2 && lead <= 0xDF   ? 1
                         : lead >= 0xE0 && lead <= 0xEF ? 2
                         : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                        : 0;
        if (more == 0 || i + more >= bytes.size()) continue;
        bool continued = true;
        for (int k = 1; k <= more; ++k)
            continued = continued && (static_cast<uint8_t>(bytes[i + k]) & 0xC0) == 0x80;
        if (continued) return true;
    }
    return false;
}

// Nothing lies on the disk that no entry opens (a file left behind by a renamed
// target, or a name that matches only when letter case is ignored), and the disk
// shows what a guide disk is for: sub-menus two deep below the main menu and texts
// that scroll.
TEST(SampleDisk, EveryFileIsReachedAndTheMenusNestTwoDeep) {
    const DiskWalk walk = WalkDisk();
    std::set<std::string> reached(walk.texts.begin(), walk.texts.end()), onDisk;
    for (const MenuFound& menu : walk.menus) reached.insert(menu.name);
    for (const auto& entry : std::filesystem::directory_iterator(kDisk))
        onDisk.insert(entry.path().filename().string());
    EXPECT_EQ(reached, onDisk);

    int deepest = 0;
    for (const MenuFound& menu : walk.menus) deepest = std::max(deepest, menu.depth);
    EXPECT_GE(deepest, 3) << "the main menu, a sub-menu and one below it";
    const auto scrolls = [](const std::string& text) {
        return FileLines(FileBytes(text)).size() > 22;
    };
    EXPECT_TRUE(std::any_of(walk.texts.begin(), walk.texts.end(), scrolls));
}

// Every file is DOS text as the program reads it: CR LF after every line and
// nothing else that ends a line, no Ctrl-Z cutting it short, no TAB (shown as a
// circle, not as blanks), and code page 437 rather than UTF-8.
TEST(SampleDisk, EveryFileIsDosTextInCodePage437) {
    for (const auto& entry : std::filesystem::directory_iterator(kDisk)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string bytes = FileBytes(name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(bytes.ends_with("\r\n"));
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\r') {
                EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << i;
            } else if (bytes[i] == '\n') {
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << i;
            }
        }
        EXPECT_EQ(bytes.find('\x1A'), std::string::npos);
        EXPECT_EQ(bytes.find('\t'), std::string::npos);
        EXPECT_FALSE(HoldsUtf8(bytes));
    }
}

// Every text as the viewer holds it: the store keeps all of it (no line or
// character past its limits is left out), each line fits the 79 columns of the
// text window (markup takes no cells), holds no character that moves the cursor
// instead of filling a cell, and leaves the colours as it found them, so that no
// markup runs on into the next line.
TEST(SampleDisk, EveryTextFitsTheStoreAndTheTextWindow) {
    const DiskWalk walk = WalkDisk();
    ASSERT_FALSE(walk.texts.empty());
    for (const std::string& name : walk.texts) {
        SCOPED_TRACE(name);
        HeadlessPc pc({.currentDirectory = kDisk});
        StartConsole();
        NormalColor = 15;
        HighlightColor = 14;
        Document document{};
        document.buffer = pc::TakeBlock(kBufferBytes);
        document.lineStarts =
            reinterpret_cast<decltype(document.lineStarts)>(pc::TakeBlock(kLineStartBytes));
        RunResult run = pc.Run([&] { LoadDocument(document, String80(name)); });
        ASSERT_FALSE(run.halted) << run.report;

        const std::vector<std::string> fileLines = FileLines(FileBytes(name));
        size_t characters = 0;
        for (const std::string& line : fileLines) characters += line.size();
        EXPECT_LE(static_cast<int>(fileLines.size()), kMostTextLines);
        EXPECT_LE(static_cast<int>(characters), kMostTextCharacters);
        ASSERT_EQ(document.lineCount, static_cast<int>(fileLines.size()) + kEndLinesCount);
        EXPECT_EQ(document.fillPosition, static_cast<int>(characters + kEndLine.size()));

        AttachConsole(document.output);
        OpenForWriting(document.output);
        for (int16_t n = 1; n <= document.lineCount - kEndLinesCount; ++n) {
            const std::string& line = fileLines[n - 1];
            const std::string stored(
                reinterpret_cast<const char*>(document.buffer) + LineStart(document, n),
                LineStart(document, n + 1) - LineStart(document, n));
            EXPECT_EQ(stored, line) << "line " << n;
            const auto shown = std::count_if(line.begin(), line.end(), [](char c) {
                return !IsMarkup(static_cast<uint8_t>(c));
            });
            EXPECT_LE(shown, kTextColumns) << "line " << n << ": " << line;
            for (char c : {'\a', '\b', '\n'})
                EXPECT_EQ(line.find(c), std::string::npos) << "line " << n;
            SetWindow(1, 1, 80, 25);
            SetBackground(1);
            SetForeground(NormalColor);
            MoveCursor(1, 1);
            RenderLine(document, n);
            EXPECT_EQ(CurrentAttribute, kWhiteOnBlue) << "line " << n << ": " << line;
        }
        CloseChannel(document.output);
    }
}

// A user who opens every entry of every menu and leaves again with Esc: each
// target opens (a text in the viewer, a sub-menu over its menu) without ending
// the program, and the menu gives back the screen and the heap it found. And
// the program itself: the opening text, then the main menu, and a normal end.
TEST(SampleDisk, EveryEntryOpensAndEscGoesBack) {
    const DiskWalk walk = WalkDisk();
    for (const MenuFound& menu : walk.menus) {
        for (int entry = 1; entry <= menu.entries; ++entry) {
            SCOPED_TRACE(menu.name + ", entry " + std::to_string(entry));
            HeadlessPc pc({.currentDirectory = kDisk});
            StartConsole();
            NormalColor = 15;
            HighlightColor = 14;
            const Rows screen = pc.Text(1, 1, 25, 80);
            const size_t heapUsed = pc::HeapBytesUsed();
            // Esc leaves what the entry opened, the next one the menu itself; an
            // entry without a target ends the menu before either is read.
            std::vector<Key> keys(entry - 1, kDownKey);
            keys.insert(keys.end(), {kEnterKey, kEscKey, kEscKey});
            pc.Keys(keys);
            int16_t result = 0;
            RunResult run = pc.Run([&] { RunMenu(String80(menu.name), result); });
            ASSERT_FALSE(run.halted) << run.report;
            ASSERT_FALSE(run.outOfKeys);
            EXPECT_TRUE(result == entry || result == -1) << result;
            EXPECT_EQ(pc.Text(1, 1, 25, 80), screen);
            EXPECT_EQ(pc::HeapBytesUsed(), heapUsed);
        }
    }

    HeadlessPc pc({.currentDirectory = kDisk});
    pc.Keys({kEscKey, kEscKey});
    RunResult run = pc.Run(RunProgram);
    EXPECT_FALSE(run.halted) << run.report;
    EXPECT_FALSE(run.outOfKeys);
}

}  // namespace
