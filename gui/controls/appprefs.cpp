#include "gui/controls/appprefs.h"

#include "platform/gui/profile.h"

AppPrefs* GetAppPrefs() {
  // One preference file per user and process: the record is read before the application object
  // is complete and by tests that run without it, so it lives here, made on first use.
  static AppPrefs prefs{};
  return &prefs;
}

wxString GetProfileUserName() { return GetProfileString(kGeneralInfoSection, "UserName"); }
bool HasProfileUserName() { return !GetProfileUserName().empty(); }
void SetProfileUserName(const wxString& name) { WriteProfileString(kGeneralInfoSection, "UserName", name); }

int BatchPagesOrDefault(int preference) { return preference > 0 ? preference : 150; }
