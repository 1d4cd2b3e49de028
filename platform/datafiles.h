// Finding one of the program's data files: in the data folder (platDataFolder), else in the data
// folder beside the programs' bin folder, where a build tree has it.
#pragma once
#include <cstddef>

// 1 when path names a regular file that is not empty (an empty data file is of no use).
int platIsDataFile(const char* path);
// The path of the data file at relative (e.g. "cmap/UniGB-UCS2-H") into out (size bytes). 0 when
// found; ENOENT with out empty when neither folder has it; EINVAL for missing arguments.
int platFindDataFile(const char* relative, char* out, size_t size);
