// Starting outside programs: an argument vector, no shell, and a real time-out.
#pragma once

enum PlatformProcessResult {
  PLATFORM_PROCESS_EXITED = 0,        // ran to its end; *exitStatus holds its exit code
  PLATFORM_PROCESS_SPAWN_FAILED = 1,  // could not be started; *sysError holds the errno value
  PLATFORM_PROCESS_TIMEOUT = 2,       // still running at the time-out; it was killed and reaped
  PLATFORM_PROCESS_SIGNALLED = 3,     // ended by a signal; *exitStatus holds the signal number
};

// Runs argv[0] (searched in PATH when it holds no '/') with argv as its arguments, standard input from
// /dev/null and standard output to stdoutPath (created or truncated) when that is not NULL. Waits at
// most timeoutMs milliseconds (negative: no limit); a program still running then is killed with its
// process group. exitStatus and sysError may be NULL.
PlatformProcessResult platformRunProcess(const char* const argv[], int timeoutMs, const char* stdoutPath,
                                         int* exitStatus, int* sysError);

// Starts argv[0] (a path, or searched in PATH when it holds no '/') with argv as its arguments and
// does not wait for it: the program runs on after the caller, in a process group of its own, with
// standard input from /dev/null. It is reaped when it ends, so it never lingers as a zombie. The
// child's process id, or -1 with the errno value in *sysError (may be NULL).
int platformStartProcess(const char* const argv[], int* sysError);
