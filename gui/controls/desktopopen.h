// Handing an address or a file to the desktop's program for it (xdg-open).
#pragma once
#include <string>

// Opens target with the desktop's opener, given as one argument of an argument vector (no shell):
// 0, else the opener's exit status, or -1 when it could not start or did not end in time.
int OpenWithDesktopOpener(const std::string& target);
// Whether text is an http or https address (the only addresses a web service may hand over to be
// opened).
bool IsWebAddress(const std::string& text);
