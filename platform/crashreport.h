// The crash report: when the program faults, the fatal-signal handler writes a short text file in
// the per-user data folder (mode 0600): the lines the program prepared at start (its version and
// the system's), the signal and the faulting address, and a backtrace of the faulting thread.
// Nothing of the open documents goes into it, and there is no memory dump. The next start finds
// it and offers it to the user through our small reporter program.
#pragma once
#include <cstddef>

// The report's file name in the folder.
constexpr const char* kCrashReportName = "tvcrash64.txt";

// Prepares the report of this process: the file folder/kCrashReportName, which starts with header
// (at most 2 KiB is kept). Called at start, before any fault can need it; the handler then
// allocates nothing. False when the path does not fit.
bool platformCrashReportArm(const char* folder, const char* header);
// The handler's work, async-signal-safe: writes the report once per process (a second fault, on
// any thread, writes nothing). False when nothing was written (not armed, already written, or
// the file could not be made).
bool platformCrashReportWrite(int signal, const void* faultAddress);
// The path of the report in folder (size bytes); false when it does not fit.
bool platformCrashReportPath(const char* folder, char* path, size_t size);
