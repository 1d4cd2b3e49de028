// The vendor's addresses from the profile.
#include "gui/controls/vendoraddresses.h"

#include "gui/controls/desktopopen.h"
#include "platform/gui/profile.h"

namespace {
// Blanks around the setting are dropped before the test; a value that is not a web address comes
// back empty, just like a missing one.
wxString webAddress(const char* section, const char* key) {
  wxString value = GetProfileString(section, key).Strip(wxString::both);
  return IsWebAddress(value.utf8_string()) ? value : wxString();
}
}  // namespace

wxString GetUpdateServiceAddress() { return webAddress("Update", "Address"); }

wxString GetFeedbackAddress() {
  wxString host = webAddress("Settings", "FeedbackHost");
  // Without this test an unset host would give the bare path, which callers could not tell from an
  // address.
  if (host.empty()) return {};
  while (host.EndsWith("/")) host.RemoveLast();
  return host + "/site/suggestions.php";
}

wxString GetFaqAddress(const wxString& languageCode) {
  wxString address = webAddress("Settings", "FaqAddress");
  // An empty address stays empty here.
  address.Replace("[lc]", languageCode);
  return address;
}
