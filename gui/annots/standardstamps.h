// The standard stamps in the order the window lists them (the stamp menu's commands 4600 to 4622,
// the stamp dialog's list, the frame's stamp index), their display names and pictures, and the
// user stamps of the engine's settings looked up by name.
//
// The engine knows the same names in an order of its own (kZPStampNames, annots/zpfannot_write.h);
// the window always goes by this table's index.
#pragma once
#include <string>

#include <wx/image.h>

enum : int { STANDARD_STAMP_COUNT = 23 };
// The first picture resource (and menu command) of the standard stamps; index i is this + i.
enum : unsigned { STANDARD_STAMP_BITMAP_FIRST = 4600 };

// The stamp name at a table index ("Approved" 0 ... "Rejected" 22); null outside the table.
const char* StandardStampName(int index);
// The index of a standard stamp name (exact comparison); -1 for any other name or null.
int StandardStampIndex(const char* name);
// The text a stamp shows as its subject when it has none: "AsIs" is "As Is", "ForComment" "For
// Comment", ...; every other name (the one-word standard names, user stamps) as it is.
std::string StampDisplayName(const char* name);
// The stamp menu's text of a standard stamp ("Approved", "As is", ... "Rejected"); null outside.
const char* StandardStampLabel(int index);
// Rebuilds the engine's user stamp list from the folder of the preference "User Defined Stamps
// Dir" (which the engine's settings then hold): the names of its PDF files (".pdf" in any case)
// without the extension, in name order. 1 when the list was built; 0 without preferences, without
// a folder or without such a file (the list is then empty).
int LoadUserStamps();
// The index of a user stamp of the engine's settings whose name is name (UTF-8); -1 when none.
int UserStampIndex(const char* name);
// The number of user stamps the engine's settings list now.
int UserStampCount();
// The name of the user stamp at index (UTF-8); empty beyond the list.
std::string UserStampName(int index);

// The picture of a standard stamp in the lists (no display needed): a frame in the stamp's colour
// (green for the approving stamps, red for the refusing and secret ones, blue for the rest) on
// white, with a band across; an empty image outside the table.
wxImage StandardStampPicture(int index);
