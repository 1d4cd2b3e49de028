// What the frame's and the application's command handlers share.
#pragma once

// Records "not available in this version" naming the handler and shows it to the user.
void ReportCommandNotInVersion(const char* handler);
// The command the frame is running (0 none), for messages that name it; gives the previous one.
unsigned SetRunningCommand(unsigned id);
