/*
 * Resets the PC, queues the keys, then runs the program with the caller's backend installed only
 * for that run, and closes open files before handing back the result.
 */
#include "app/headless_run.h"

#include "app/program.h"
#include "pc/dos_files.h"
#include "pc/halt.h"

ProgramEnd RunOnHeadlessPc(const pc::MachineSettings& settings,
                           const std::vector<pc::KeyEvent>& keys, pc::HeadlessBackend& backend) {
    pc::ResetMachine(settings);
    for (const pc::KeyEvent& key : keys) backend.AddKey(key);
    pc::InstallBackend(&backend);
    ProgramEnd end;
    pc::RunEnding ending = pc::RunToItsEnd(RunProgram);
    end.exitCode = ending.exitCode;
    end.report = ending.report;
    pc::InstallBackend(nullptr);
    pc::CloseAllHandles();
    return end;
}
