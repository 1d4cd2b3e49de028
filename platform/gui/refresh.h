// Asking the toolkit to repaint part of a window. The areas the tools compute come from two corners
// in either order, grown or shrunk by a margin; the toolkit takes only a rectangle of non-negative
// size (it complains of and drops any other), so the area is put right here, once.
#pragma once
#include <wx/gdicmn.h>

class wxWindow;

// area with a negative width or height turned into the same rectangle given the other way round.
wxRect NormalisedArea(const wxRect& area);
// Repaints area of window (normalised); an empty area repaints nothing. erase: clear it first.
void RefreshArea(wxWindow* window, const wxRect& area, bool erase);
