// The icons of sticky notes on screen: one per icon name, each with a normal and a selected
// picture of a fixed pixel size (a note keeps its icon's size at every zoom). The pictures are
// painted in a placeholder yellow where the note's colour goes, on pure red standing for the
// transparent background; recolouring puts the note's colour in and makes the background
// transparent.
#pragma once
#include <cstdint>

#include <wx/bitmap.h>
#include <wx/image.h>

struct NoteIconSize {
  int width, height;
};

// The icon of a Name: "Note" (also an unknown name and none), "Comment", "Help", "Insert", "Key",
// "NewParagraph", "Paragraph". The index into the icon table.
int NoteIconIndex(const char* name);
NoteIconSize NoteIconSizeOf(int index);

// The icon's picture before recolouring (placeholder yellow on pure red), normal or selected.
wxImage NoteIconImage(int index, bool selected);

// Puts the colour (0xRRGGBB) in place of the placeholder and sets the transparent colour: pure red
// normally; for a pure red note its red pixels first become pure green, which is then transparent.
void NoteIconRecolour(wxImage* image, uint32_t rgb);

// The recoloured picture of an icon, ready to draw (masked).
wxBitmap NoteIconBitmap(int index, bool selected, uint32_t rgb);
