// The pop-up menus whose entries change while the program runs: the user stamps, the defined
// signatures and the fonts. Each menu holds one placeholder command; as the menu opens, the
// placeholder's place is filled with the entries current then, sub-menus left with nothing the
// program permits are taken out and the separators tidied.
#pragma once
#include <string>
#include <vector>

#include <wx/string.h>

class CMainFrame;
class wxMenu;

// The entries in place of the placeholder 15000 and the entries of its range (the signature
// images, by name: commands 15000 + j), or "No Signatures Defined" (15000) without any. An entry without a name is left out: it
// could not be told apart or chosen. False when the menu has no placeholder.
bool FillSignaturePopup(wxMenu* popup, const std::vector<std::string>& names);

// The font menu's entries, in place of all it held (the placeholder 10000 among them): entry i of the font list becomes command 10000
// + i, an entry starting with "-" a separator (none at the top); without entries "No fonts"
// (10000). False when the menu has no placeholder.
bool FillFontPopup(wxMenu* popup, const std::vector<wxString>& entries);

// Takes out the sub-menus whose every item is a separator, a non-permitted command or such a
// sub-menu, then the separators at either end and those that follow another.
void TidyPopupMenu(wxMenu* popup, const std::vector<unsigned>& nonPermitted);

// The frame's step before a menu shows: the three placeholders anywhere in it filled from the
// frame's current data (the stamp and signature folders read again), then the menus filled (or,
// with tidyAll, the whole menu) tidied. The texts it shows (sub-menus flattened, separators as
// "-") are kept in the frame for the tests' state.
void PreparePopupMenu(CMainFrame& frame, wxMenu* menu, bool tidyAll);
