// Outside programs, started with an argument vector and a time-out.
#pragma once

// Runs argv[0] with the argument vector (no shell), waits at most 8 seconds (then the program is ended).
// 0 when it ran and exited with 0; else the recorded error: DVK_ERR_SYSTEM (could not start, or
// non-zero exit or killed by a signal), DVK_ERR_TIMEOUT (time-out), DVK_ERR_INVALID_ARG (no program
// given).
int dvkRunCommand(const char* const argv[]);
