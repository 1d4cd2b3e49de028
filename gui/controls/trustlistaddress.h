// Where the downloaded trust lists of the signature trust store come from: a setting of the
// installation in the profile, "TrustLists"/"Address" (the server whose
// "/tl12.acrobatsecuritysettings" and "/eutl12.acrobatsecuritysettings" are the lists). A build
// names none; without one the update says so and changes nothing.
#pragma once
#include <wx/string.h>

// The address as set, without surrounding blanks; empty when none is set.
wxString GetTrustListAddress();
