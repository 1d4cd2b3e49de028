// The control-character font, releasing shared raw programs, and fonts given back the program
// they had before one was taken from a font file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "font_testutil.h"
#include "fonts/zprawfont.h"
#include "fonts/zprawfont_internal.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf_testutil.h"
#include "fonts/zpdocfonts.h"

namespace {

class FontRestore : public DocTest {
 protected:
  ZPObj nameObj(const char* text) {
    ZPObj v;
    zpObjSetName(text, &v);
    return v;
  }
  // Moves a value into the document's pool. The saved fields of a font hold pointers, which must
  // stay valid after the local object they were copied from is gone.
  ZPObj* keep(const ZPObj& v) {
    auto* copy = static_cast<ZPObj*>(dvkChainAlloc(doc->file.pool, sizeof(ZPObj)));
    *copy = v;
    return copy;
  }
  // Each call gives a separate stream, so tests can tell programs apart by address without filling
  // them.
  ZPStream* stream() { return zpStreamCreate(doc, doc->file.pool); }
  // The stream a descriptor holds under key, or NULL.
  ZPStream* program(ZPDict* descriptor, const char* key) {
    // An entry of another kind counts as no program, so the payload is not read as a stream by
    // mistake.
    ZPObj* v = zpDictProbe(descriptor, key);
    return v && v->kind == ZPOBJ_STREAM ? v->payload.stream : nullptr;
  }
  const char* subtype(ZPDict* dict) {
    ZPObj* v = zpDictProbe(dict, "Subtype");
    // A missing or wrongly typed entry gives an empty string, which EXPECT_STREQ can compare
    // without a null check.
    return v && v->kind == ZPOBJ_NAME ? zpNameGetStr(v->payload.name) : "";
  }
};

TEST_F(FontRestore, ControlFontIsMadeOncePerDocument) {
  ZPFont* font = zpDocCreateControlFont(doc);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->kind, 130);
  EXPECT_EQ(font->encodingKind, ZPENC_KIND_OTHER);
  EXPECT_EQ(font->missingWidth, 250);
  EXPECT_FLOAT_EQ(font->defaultWidth, 500);
  EXPECT_FLOAT_EQ(font->matrix.a, 0.001f);
  EXPECT_FLOAT_EQ(font->bbox.top, 850);
  EXPECT_FLOAT_EQ(font->bbox.left, -150);
  EXPECT_EQ(font->blankState[65], ZPFONT_GLYPH_UNKNOWN);
  EXPECT_STREQ(subtype(font->dict), "Type1");
  // The font is registered in two places: in the document's font list, here as its head, and as
  // the control font that later calls return.
  EXPECT_EQ(zpDocFonts(doc)->fonts, font);
  EXPECT_EQ(zpDocFonts(doc)->controlFont, font);
  EXPECT_EQ(zpDocCreateControlFont(doc), font);
  EXPECT_TRUE(zpFontIsSpecial(font));
}

// The marks a save wrote under the control font load as that font again, and the first file
// object stands for it, so the next save names it as the file did; only a Type 1 font of that
// name is taken for it.
TEST_F(FontRestore, FileFontNamedEditControlIsTheDocumentsControlFont) {
  // Makes a new dictionary on each call, so two fonts of the same name are still different
  // objects. EXPECT is used because a lambda that returns a value cannot hold an ASSERT.
  auto fileFont = [&](const char* subtype) {
    ZPDict* d = zpDictCreateIndirect(doc);
    EXPECT_NE(d, nullptr);
    zpDictPutName(d, "Type", "Font");
    zpDictPutName(d, "Subtype", subtype);
    zpDictPutName(d, "BaseFont", "EditControl");
    return d;
  };
  ZPDict* first = fileFont("Type1");
  // No control font exists yet at this point; loading the file's font is what sets it.
  ZPFont* font = zpFontLoad(doc, first, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font, zpDocFonts(doc)->controlFont);
  EXPECT_TRUE(zpFontIsSpecial(font));
  EXPECT_EQ(font->dict, first);
  EXPECT_EQ(zpFontLoad(doc, fileFont("Type1"), nullptr), font);
  // A second file font gives the same record but does not replace its dictionary: the first one
  // stays.
  EXPECT_EQ(font->dict, first);
  // Has the same BaseFont, but the TrueType subtype keeps it an ordinary font.
  ZPFont* other = zpFontLoad(doc, fileFont("TrueType"), nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(zpFontIsSpecial(other));
}

TEST_F(FontRestore, SharedProgramIsFreedOnlyByItsLastFont) {
  ZPFont* a = zeroFontRecord(doc, zpDictCreate(doc));
  ZPFont* b = zeroFontRecord(doc, zpDictCreate(doc));
  // The two fonts are linked by hand because the release is given the list head to find out who
  // else uses the program.
  a->next = b;
  zpDocFonts(doc)->fonts = a;
  ZPRawFont* raw = zpRawFontAlloc(doc, ZPFONT_FILE_TRUETYPE, "test");
  ASSERT_NE(raw, nullptr);
  // Once in the store, the program would be freed with the document, so a release that frees it
  // earlier must also take it out of the store.
  zpRawFontStoreAdd(doc, raw);
  a->rawFont = b->rawFont = raw;
  zpFontReleaseRawFont(doc, zpDocFonts(doc)->fonts, a);
  EXPECT_EQ(a->rawFont, nullptr);
  // The first release just detaches a. The program stays in the store because b still points to
  // it.
  EXPECT_EQ(b->rawFont, raw);
  ZPRawFontStore* store = zpDocFonts(doc)->rawFontStore;
  EXPECT_NE(std::find(store->fonts.begin(), store->fonts.end(), raw), store->fonts.end());
  zpFontReleaseRawFont(doc, zpDocFonts(doc)->fonts, b);
  EXPECT_EQ(b->rawFont, nullptr);
  // Gone from the store, so closing the document does not free it a second time.
  EXPECT_EQ(std::find(store->fonts.begin(), store->fonts.end(), raw), store->fonts.end());
  // A null program counts as having no characters.
  EXPECT_EQ(zpRawFontGetCharCount(nullptr), 0);
}

TEST_F(FontRestore, FileProgramGoesAndTheSavedOneReturns) {
  // The saved subtype picks the key: Type1 goes to FontFile, TrueType to FontFile2 and Type1C to
  // FontFile3. Type1C is not written back as the font's own Subtype, so the last case keeps the
  // TrueType it had.
  struct Case {
    const char* what;
    const char* savedSubtype;  // null: none saved
    bool savedProgram;
    const char* subtypeAfter;
    const char* keyAfter;      // the key the saved program is back under; null: no program at all
  } cases[] = {
      {"a Type 1 font converted to TrueType", "Type1", true, "Type1", "FontFile"},
      {"a TrueType font given a file's program", "TrueType", true, "TrueType", "FontFile2"},
      {"a font that had no program", "Type1", false, "Type1", nullptr},
      {"a CFF program saved under a Type1C subtype", "Type1C", true, "TrueType", "FontFile3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZPDict* dict = zpDictCreate(doc);
    ZPDict* descriptor = zpDictCreate(doc);
    ZPStream* fromFile = stream();
    ZPStream* own = stream();
    // The starting state is a font that currently uses a file's program: Subtype TrueType with
    // that program under FontFile2.
    zpDictPutName(dict, "Subtype", "TrueType");
    zpDictPutDict(dict, "FontDescriptor", descriptor);
    zpDictPutStream(descriptor, "FontFile2", fromFile);
    // Two widths, for the characters 65 and 66 that firstChar and lastChar name below.
    ZPArray* widths = zpArrayCreateInPool(doc, 0, doc->file.pool);
    ZPObj w;
    zpArrayAppend(widths, zpObjSetInt(600, &w));
    zpArrayAppend(widths, zpObjSetInt(610, &w));

    ZPFont* font = zeroFontRecord(doc, dict);
    // Put at the head of the document's list, which zpDocRestoreFileFonts goes through. Fonts of
    // earlier rounds stay in it with their flag already cleared.
    font->next = zpDocFonts(doc)->fonts;
    zpDocFonts(doc)->fonts = font;
    font->kind = ZPFONT_KIND_OTHER;
    font->encodingKind = ZPENC_KIND_OTHER;
    // A cached value that belongs to the file's program; it must be back at 0 afterwards or
    // look-ups would go on using it.
    font->unicodeCache[65] = 0x41;
    // Marks the font as having a state to go back to. The current kind and encoding differ from
    // the saved ones, so the checks below notice if either is not restored.
    font->saved.flag = 1;
    font->saved.kind = ZPFONT_KIND_TYPE1;
    font->saved.encodingKind = ZPENC_KIND_WINANSI;
    font->saved.firstChar = 65;
    font->saved.lastChar = 66;
    if (c.savedSubtype) font->saved.subtype = keep(nameObj(c.savedSubtype));
    if (c.savedProgram) {
      ZPObj p;
      font->saved.fontFile = keep(*zpObjSetStream(own, &p));
    }
    ZPObj a;
    font->saved.widthsArray = keep(*zpObjSetArray(widths, &a));

    ASSERT_EQ(zpDocRestoreFileFonts(doc), 0);
    EXPECT_STREQ(subtype(dict), c.subtypeAfter);
    // All three keys are checked, so the file's program must not remain under any of them. In the
    // TrueType case both programs use FontFile2, and just the stream's address tells them apart.
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
      bool expected = c.keyAfter && strcmp(key, c.keyAfter) == 0;
      EXPECT_EQ(program(descriptor, key), expected ? own : nullptr) << key;
    }
    EXPECT_EQ(font->kind, ZPFONT_KIND_TYPE1);
    EXPECT_EQ(font->encodingKind, ZPENC_KIND_WINANSI);
    EXPECT_EQ(font->unicodeCache[65], 0);
    EXPECT_EQ(font->saved.flag, 0);
    EXPECT_EQ(zpDictProbe(dict, "Widths")->kind, ZPOBJ_ARRAY);
    EXPECT_EQ(zpObjGetInt(zpDictProbe(dict, "LastChar")), 66);
    // Restoring again does nothing.
    EXPECT_EQ(zpFontRestoreFileProgram(doc, font), 0);
  }
}

TEST_F(FontRestore, FontWithoutSubtypeFails) {
  ZPDict* dict = zpDictCreate(doc);
  zpDictPutDict(dict, "FontDescriptor", zpDictCreate(doc));
  ZPFont* font = zeroFontRecord(doc, dict);
  // The flag is set so that the call does not return early with 0 as it does for a font with
  // nothing saved, but reaches the missing Subtype.
  font->saved.flag = 1;
  dvkErrorClear();
  EXPECT_EQ(zpFontRestoreFileProgram(doc, font), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("font /Subtype missing"), std::string::npos);
}

}  // namespace
