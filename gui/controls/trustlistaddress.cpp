// The trust lists' address from the profile.
#include "gui/controls/trustlistaddress.h"

#include "platform/gui/profile.h"

// The trust store judges the address itself (https, or http on this computer), so a bad one is
// refused there with the reason.
wxString GetTrustListAddress() { return GetProfileString("TrustLists", "Address").Strip(wxString::both); }
