// Message boxes that report the engine's last error or a text of the program's own; every failure
// the window shows goes through these.
#pragma once
#include "runtime/dvktypes.h"

// The last error's code text and message, with an OK button.
void ShowLastError();
// A UTF-8 text; appendError adds the last error's code text and message. True for OK or Yes.
bool ShowMessageUtf8(const char* text, bool question = false, bool appendError = false);
// The text of string id (or "There has been an error" when there is none), as ShowMessage.
bool ShowMessageId(unsigned id, bool question = false, bool appendError = false);
// A 16-bit text; appendError adds the last error's code text and message. True for OK or Yes.
bool ShowMessage(const ichar* text, bool question = false, bool appendError = false);
