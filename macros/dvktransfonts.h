// Font classification for the fonts a translation substitutes: the installed font to draw a
// translation in when the document's font cannot show it, preferring a family made for the target
// language and then a face of the same kind (monospaced or not, serif, width, weight, slant) as
// the missing font's name says.
#pragma once
#include <cstdint>

struct ZPFontListEntry;

enum : uint32_t {
  ZPFONTCLASS_MONO = 0x1,
  ZPFONTCLASS_SERIF = 0x2,
  ZPFONTCLASS_CONDENSED = 0x10,
  ZPFONTCLASS_ITALIC = 0x40,
  ZPFONTCLASS_WIDE = 0x100,
  ZPFONTCLASS_BOLD = 0x200,
  ZPFONTCLASS_THIN = 0x400,
  ZPFONTCLASS_LIGHT = 0x800,
  ZPFONTCLASS_MEDIUM = 0x1000,
  ZPFONTCLASS_BLACK = 0x4000,
  ZPFONTCLASS_EXTRA = 0x80000,
  ZPFONTCLASS_SEMI = 0x100000,
};

// The bits of every classification word the name holds (any case): "mono", "serif" (also in "sans
// serif"), "condensed"/"narrow", "italic"/"obliq", "wide"/"extended", "extra", "semi", "bold",
// "thin", "light", "medium", "black".
uint32_t zpFontClassifyName(const char* name);
// The font to use among the names (in the installed list's order) for a missing font and a target
// language (code or English name, any case; empty: the generic families): the index, or -1.
int32_t zpFontClassifyChoose(const char* const* names, int32_t count, const char* missingFont, const char* language);
// The same over the installed font list (each entry named by its family and style): the chosen
// entry, or NULL.
ZPFontListEntry* zpFontClassifySubstitute(ZPFontListEntry* list, int32_t count, const char* missingFont,
                                          const char* language);
