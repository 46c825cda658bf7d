/*
 * Turns the words of a command line into one run and its exit status. ReadExportCommandLine sorts
 * the arguments first: help and version text go to `out` and end with 0, a bad line is told on
 * `err` with the usage of its mode, and a good one runs a single disk here or goes on to
 * RunCollectionCommand. What a disk's run has to say goes to `err`, a line for each matter, and
 * ExitStatusOf maps the result onto the statuses of export_command.h.
 */
#include "export/export_command.h"

#include "export/collection_command.h"
#include "export/export_options.h"
#include "site/disk_export.h"

namespace exporter {

namespace {

void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// The exit status of an export: its error's, else whether every target opened
// and every text is shown whole.
int ExitStatusOf(const DiskExportResult& result) {
    switch (result.error) {
    case DiskExportError::None:
        return result.failures.empty() && result.cutTexts.empty() ? 0 : kExportMissingExitStatus;
    case DiskExportError::CodePage: return kExportUsageExitStatus;
    case DiskExportError::Disk: return kExportNoDiskExitStatus;
    case DiskExportError::Folder:
    case DiskExportError::Foreign: return kExportCannotWriteExitStatus;
    case DiskExportError::Busy: return kExportBusyExitStatus;
    case DiskExportError::TooBig: return kExportTooBigExitStatus;
    case DiskExportError::NoProgram: return kExportNoProgramExitStatus;
    }
    // Reached only by a value outside the enumerators above. The switch has no default, so a
    // compiler can warn when an enumerator is added without a status.
    return kExportCannotWriteExitStatus;
}

int RunDiskCommand(const ExportCommandLine& line, std::FILE* err) {
    DiskExportResult result = ExportDisk({.disk = line.disk,
                                          .folder = line.folder,
                                          .mono = line.mono,
                                          .codePage = line.codePage,
                                          .force = line.force,
                                          .inCollection = line.inCollection,
                                          .pagefind = line.pagefind,
                                          .program = line.program,
                                          .programFiles = line.programFiles,
                                          .mostSiteBytes = line.mostSiteBytes,
                                          .pageWritten = {}});
    if (result.error != DiskExportError::None) {
        Write(err, "brevinor-export: " + result.problem + "\n");
        return ExitStatusOf(result);
    }
    // Search being off is told but leaves the status alone: with no failures and no cut texts the
    // run still ends with 0.
    if (!result.searchOff.empty())
        Write(err, "brevinor-export: search is off: " + result.searchOff + "\n");
    for (const TargetFailure& failure : result.failures)
        Write(err, "brevinor-export: " + failure.target + ": " + failure.reason + "\n");
    for (const TargetFailure& cut : result.cutTexts)
        Write(err, "brevinor-export: " + cut.target + ": " + cut.reason + "\n");
    return ExitStatusOf(result);
}

}  // namespace

int RunExportCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    ExportCommandLine line;
    std::string problem;
    switch (ReadExportCommandLine(arguments, line, problem)) {
    case CommandLineReading::Help: Write(out, ExportHelpText()); return 0;
    case CommandLineReading::Version:
        Write(out, std::string("brevinor-export ") + BREVINOR_VERSION + "\n");
        return 0;
    case CommandLineReading::Bad:
        // The reader sets line.mode even for a line it refuses, so that the usage fits: "--list"
        // without its DIR shows the usage of --name-of and --list.
        Write(err, "brevinor-export: " + problem + "\n" + ExportUsageLine(line.mode));
        return kExportUsageExitStatus;
    case CommandLineReading::Run: break;
    }
    if (line.mode == ExportMode::Disk) return RunDiskCommand(line, err);
    return RunCollectionCommand(line, out, err);
}

}  // namespace exporter
