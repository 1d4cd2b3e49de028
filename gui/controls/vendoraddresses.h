// The addresses of the vendor's web services. They are settings of the installation in the
// profile; a build names none, and where none is set the commands say so rather than pretend.
//   "Update"/"Address"        the update service (the update check POSTs its query there)
//   "Settings"/"FeedbackHost" the host of the feedback page "/site/suggestions.php"
//   "Settings"/"FaqAddress"   the questions page; "[lc]" in it stands for the language code
// Only http and https addresses count: anything else reads as none.
#pragma once
#include <wx/string.h>

wxString GetUpdateServiceAddress();
wxString GetFeedbackAddress();
// The questions page with every "[lc]" replaced by languageCode.
wxString GetFaqAddress(const wxString& languageCode);
