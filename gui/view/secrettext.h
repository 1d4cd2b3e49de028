// Passwords held by the window as UTF-8 (what the page renderer opens files with). Each is written
// straight into room made first and wiped before it is let go, so no copy stays in memory nobody
// wipes.
#pragma once
#include <string>

#include "runtime/dvktypes.h"

// out becomes the UTF-8 form of text (0-terminated; null gives empty); its old content is wiped.
void AssignSecretUtf8(std::string& out, const ichar* text);
// Overwrites and empties secret, and gives back its memory.
void WipeSecret(std::string& secret);
