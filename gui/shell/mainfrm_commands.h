// What the frame's and the application's command handlers share.
#pragma once

// Records "not available in this version" naming the handler and shows it to the user.
void ReportCommandNotInVersion(const char* handler);
