#include "collection/collection_record.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "collection/collection_entries.h"

namespace exporter {

namespace {

constexpr const char* kCollectionHeading = "brevinor-collection record 4";
// The records before it kept how the entries stood (3), the disks' contents (2)
// and problems (1): read as well, what they did not keep unknown.
constexpr const char* kThirdHeading = "brevinor-collection record 3";
constexpr const char* kSecondHeading = "brevinor-collection record 2";
constexpr const char* kFirstHeading = "brevinor-collection record 1";
constexpr size_t kOlderFields = 9, kThirdFields = 11, kRecordFields = 12;
// A problem's line: the word, the disk's name, the problem.
constexpr const char* kProblemWord = "problem";
constexpr size_t kProblemFields = 3;

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// A field of the record: no tab and no line break in it.
std::string Field(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

std::vector<std::string> Split(const std::string& line, char mark) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end; (end = line.find(mark, start)) != std::string::npos; start = end + 1)
        fields.push_back(line.substr(start, end - start));
    fields.push_back(line.substr(start));
    return fields;
}

// A count of the record: its digits, as many as an int holds; 0 for anything
// that is no count (a tampered record must not make the catalogue say less
// than nothing).
int CountOf(const std::string& field) {
    long long count = std::strtoll(field.c_str(), nullptr, 10);
    return count < 0 ? 0 : count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

// A hash of the record: its 16 hex digits; 0 (nothing known) for any other
// text, so that a tampered field makes the entry read again, never trusted.
uint64_t HexOf(const std::string& field) {
    if (field.size() != 16 || field.find_first_not_of("0123456789abcdef") != std::string::npos)
        return 0;
    return std::strtoull(field.c_str(), nullptr, 16);
}

uint64_t BytesOf(const std::string& field) {
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::strtoull(field.c_str(), nullptr, 10);
}

}  // namespace

std::map<std::string, DiskState> ParseCollectionRecord(const std::string& bytes) {
    std::map<std::string, DiskState> record;
    std::vector<std::string> lines = Split(bytes, '\n');
    if (lines.empty() || (lines.front() != kCollectionHeading && lines.front() != kThirdHeading &&
                          lines.front() != kSecondHeading && lines.front() != kFirstHeading))
        return record;
    const size_t fieldCount = lines.front() == kCollectionHeading ? kRecordFields
                              : lines.front() == kThirdHeading    ? kThirdFields
                                                                  : kOlderFields;
    const bool first = lines.front() == kFirstHeading;
    for (size_t at = 1; at < lines.size(); ++at) {
        std::vector<std::string> fields = Split(lines[at], '\t');
        // A problem follows its disk's line.
        if (fields.size() == kProblemFields && fields[0] == kProblemWord) {
            auto disk = record.find(fields[1]);
            if (disk != record.end()) disk->second.disk.problems.push_back(fields[2]);
            continue;
        }
        if (fields.size() != fieldCount) continue;
        DiskState state;
        state.disk.name = fields[0];
        state.readHash = std::strtoull(fields[1].c_str(), nullptr, 16);
        state.writtenHash = std::strtoull(fields[2].c_str(), nullptr, 16);
        state.disk.menus = CountOf(fields[3]);
        state.disk.texts = CountOf(fields[4]);
        state.disk.pages = CountOf(fields[5]);
        state.disk.bytes = BytesOf(fields[6]);
        state.disk.from = fields[7];
        state.disk.title = fields[8];
        state.problemsKnown = !first;
        if (fieldCount >= kThirdFields) {
            state.contentHash = std::strtoull(fields[9].c_str(), nullptr, 16);
            state.copyOf = fields[10];
            if (!state.copyOf.empty() && !IsDiskName(state.copyOf)) continue;
        }
        if (fieldCount >= kRecordFields) state.standingHash = HexOf(fields[11]);
        if (IsDiskName(state.disk.name)) record[state.disk.name] = state;
    }
    return record;
}

std::string CollectionRecordText(const std::map<std::string, DiskState>& record) {
    std::string text = std::string(kCollectionHeading) + "\n";
    for (const auto& [name, state] : record)
        text += Field(name) + "\t" + Hex(state.readHash) + "\t" + Hex(state.writtenHash) + "\t" +
                std::to_string(state.disk.menus) + "\t" + std::to_string(state.disk.texts) + "\t" +
                std::to_string(state.disk.pages) + "\t" + std::to_string(state.disk.bytes) + "\t" +
                Field(state.disk.from) + "\t" + Field(state.disk.title) + "\t" +
                Hex(state.contentHash) + "\t" + Field(state.copyOf) + "\t" +
                Hex(state.standingHash) + "\n";
    for (const auto& [name, state] : record)
        for (const std::string& problem : state.disk.problems)
            text += std::string(kProblemWord) + "\t" + Field(name) + "\t" + Field(problem) + "\n";
    return text;
}

}  // namespace exporter
