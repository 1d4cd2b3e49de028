// A profile file of the test's own for the length of a scope; the one in use before comes back.
#pragma once
#include <string>

#include "platform/gui/profile.h"
#include "tool_testutil.h"

struct ScopedProfile {
  TempDir dir;
  std::string path = dir.file("cfg/TaveloPDF.ini");
  wxString previous = ProfileGetPath();
  ScopedProfile() { ProfileSetPath(wxString::FromUTF8(path)); }
  ~ScopedProfile() {
    ProfileFlush();
    ProfileSetPath(previous);
  }
  // Reads the file again, as the next start of the program would.
  void Reopen() {
    ProfileSetPath(wxString());
    ProfileSetPath(wxString::FromUTF8(path));
  }
};
