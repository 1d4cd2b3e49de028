// Handing an address or a file to the desktop's program for it (xdg-open), and a file to the
// desktop's mail program (xdg-email).
#pragma once
#include <string>

// Opens target with the desktop's opener, given as one argument of an argument vector (no shell):
// 0, else the opener's exit status, or -1 when it could not start or did not end in time.
int OpenWithDesktopOpener(const std::string& target);
// Whether text is an http or https address (the only addresses a web service may hand over to be
// opened).
bool IsWebAddress(const std::string& text);
// Whether text is a mailto address.
bool IsMailAddress(const std::string& text);
// Opens a new message in the desktop's mail program with the subject and the file attached, no
// recipient filled in (the user completes and sends it there): 0, else xdg-email's exit status,
// or -1 when it could not start or did not end in time.
int OpenMailWithAttachment(const std::string& attachment, const std::string& subject);
