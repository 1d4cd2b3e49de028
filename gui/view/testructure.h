// Rules of the in-place text editor's structure operations, without a display: the redaction
// colours that the "Redact Colour" preference chooses from.
#pragma once
#include <cstdint>

struct RedactColour {
  int red, green, blue;  // 0..255
};
// The entry of the redaction colour table at index: black, white, grey, red, blue, green; an index
// outside the table is black (the default).
RedactColour RedactColourAt(int index);
