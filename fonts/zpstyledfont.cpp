// The family members of a font by style: the document's fonts, the standard 14, the installed
// families.
#include "fonts/zpstyledfont.h"

#include <cctype>
#include <cstring>
#include <string>

#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpfontsubst.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/fontname.h"

namespace {

// The twelve standard text fonts, a family a row, by style code (regular, bold, italic, both).
constexpr const char* kStandard[3][4] = {
    {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
    {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
    {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
};

// The row of a standard text font's name, -1 for any other name.
int standardRow(const char* name) {
  if (!name) return -1;
  const char* bare = dvkFontNameSkipSubset(name);
  for (int row = 0; row < 3; row++)
    for (const char* member : kStandard[row])
      if (strcmp(bare, member) == 0) return row;
  return -1;
}

// A family name without spaces, hyphens and case: "Liberation Serif" and "LiberationSerif" agree.
std::string compactFamily(const char* family) {
  std::string out;
  for (const char* p = family; p && *p; p++)
    if (*p != ' ' && *p != '-' && *p != '_') out += char(std::tolower(static_cast<unsigned char>(*p)));
  return out;
}

// The installed member of a family (compared compactly) in style, NULL when none loads.
ZPFont* installedMember(ZPDoc* doc, const std::string& family, int32_t style) {
  int32_t count = 0;
  ZPFontListEntry* list = zpSystemFontListGet(doc, &count, zpGetFontListFilter());
  for (int32_t i = 0; list && i < count; i++) {
    if (!list[i].family || compactFamily(list[i].family) != family) continue;
    ZPFont* member = zpFontListLoadEntry(doc, list, i, 0);
    dvkErrorClear();
    if (member && (zpFontNameGetStyleCode(nullptr, member) & 3) == style) return member;
  }
  return nullptr;
}

}  // namespace

const char* zpStandardFontSiblingName(const char* name, int32_t style) {
  int row = standardRow(name);
  return row < 0 ? nullptr : kStandard[row][style & 3];
}

ZPFont* zpDocGetStandardFont(ZPDoc* doc, const char* name) {
  if (!doc || standardRow(name) < 0 || dvkFontNameSkipSubset(name) != name) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDocGetStandardFont: '%s' is not a standard text font", name ? name : "");
    return nullptr;
  }
  for (ZPFont* f = zpDocFirstFont(doc); f; f = f->next) {
    if (!f->dict || zpFontDictIsEmbedded(f->dict) || (f->kind & ZPFONT_KIND_TYPE3)) continue;
    const char* base = zpFontDictProbeName(f->dict, "BaseFont");
    if (base && strcmp(base, name) == 0 && !zpDictProbe(f->dict, "DescendantFonts")) return f;
  }
  ZPDict* dict = zpDictCreateIndirect(doc);
  if (!dict || zpDictPutName(dict, "Type", "Font") || zpDictPutName(dict, "Subtype", "Type1") ||
      zpDictPutName(dict, "BaseFont", name) || zpDictPutName(dict, "Encoding", "WinAnsiEncoding"))
    return nullptr;
  return zpFontLoadFromDict(doc, dict, nullptr);
}

ZPFont* zpDocFindStyledFont(ZPDoc* doc, ZPFont* font, int32_t style) {
  if (!doc || !font) return nullptr;
  style &= 3;
  char name[ZPFONTNAME_SIZE] = {};
  zpFontGetName(font, name, sizeof name);
  char tidied[ZPFONTNAME_SIZE] = {}, family[ZPFONTNAME_SIZE] = {};
  zpFontNameTidy(font, tidied, name, family, 1);
  std::string wanted = compactFamily(family);
  if (wanted.empty()) return nullptr;
  ZPFont* found = zpDocFindEditorFont(doc, family, style, 0);
  dvkErrorClear();
  if (found) return found;
  if (const char* sibling = zpStandardFontSiblingName(name, style)) {
    found = zpDocGetStandardFont(doc, sibling);
    dvkErrorClear();
    if (found) return found;
  }
  found = zpSystemFontLoadByFamilyStyle(nullptr, 0, doc, family, style);
  dvkErrorClear();
  if (found) return found;
  // The installed list names families as their name tables do, with spaces.
  if ((found = installedMember(doc, wanted, style))) return found;
  // A family the machine draws with another one (Arial with Liberation Sans).
  ZPFontSubstFile file{};
  if (zpFontSubstFindFile(family, ZPFONTSUBST_EXACT, 0, 0, &file) == 0 && compactFamily(file.family) != wanted)
    found = installedMember(doc, compactFamily(file.family), style);
  dvkErrorClear();
  return found;
}
