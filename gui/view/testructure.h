// Rules of the in-place text editor's structure operations, without a display: the redaction
// colours that the "Redact Colour" preference chooses from.
#pragma once
#include <cstdint>

struct RedactColour {
  int red, green, blue;  // 0..255
};
// The redaction colours of the "Redact Colour" preference: the program's list of colours (red,
// green, blue, light red, light green, light blue, yellow, orange, purple, black, white).
enum : int { REDACT_COLOUR_BLACK = 9, REDACT_COLOUR_WHITE = 10 };
// The colour at index; an index outside the list is black.
RedactColour RedactColourAt(int index);
