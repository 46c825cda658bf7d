#pragma once
// The check of one text file: read by the viewer's own document store, and each
// line as the viewer shows it.
#include <string>
#include <vector>

#include "check/check_reader.h"

// Checks the text file that the DOS name opens, whose findings name it as file.
// Returns 0, or the run-time error that opening the text ends the program with
// (and then no findings of its own).
int CheckTextFile(const pc::MachineSettings& disk, const std::string& name, const std::string& file,
                  std::vector<Finding>& findings);
