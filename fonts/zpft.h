// The calling thread's FreeType library and glyph data record.
#pragma once
#include <cstdint>

struct FT_LibraryRec_;  // FT_Library
struct FT_GlyphRec_;    // FT_Glyph

// The glyph of the last stroked rendering and the glyph slot's bitmap fields saved before that
// rendering replaced them.
struct ZPFtGlyphData {
  FT_GlyphRec_* glyph;  // NULL when none
  unsigned int rows;
  unsigned int width;
  int pitch;
  unsigned char* buffer;
  unsigned short greys;
  unsigned char pixelMode;
  unsigned char paletteMode;
  void* palette;
  int left;
  int top;
};

// 1 when the engine is built with FreeType.
int zpFtAvailable();
// A new library (version 2.8 or later, default LCD filter); NULL with DVK_ERR_CREATE_FAILED on
// failure.
FT_LibraryRec_* zpFtInit();
void zpFtDone(FT_LibraryRec_* library);
// The calling thread's record, created zeroed on first use; NULL without a context or memory.
ZPFtGlyphData* zpFtGlyphDataCreate();
// Frees a record with its glyph (used when the context ends).
void zpFtGlyphDataFree(ZPFtGlyphData* data);
