// Fonts for PDF/A and the code of a typed character: CIDSet and CIDToGIDMap of a CID TrueType
// font, re-coding of text given a new font, CharSet of Type 1 fonts, the marks that keep a font
// from being checked again, and the codes that typed characters take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontfile.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpftface.h"
#include "fonts/zppdfafonts.h"
#include "fonts/zprawfont.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "content/content_testutil.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"
#include "fonts/zptypedcode.h"
#include "fonts/zpdocfonts.h"

namespace {

// The tests take these fonts from the machine they run on. Where a file is absent, the part that
// needs it is skipped or left early, so a run without them proves nothing about those parts.
const char kMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char kUrwOpenType[] = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";

// Length is the byte count of the data alone, without the newline put before endstream. The data
// may hold zero bytes, as a font program does, because the string carries its own size.
std::string stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The codes are one byte wide. The caller keeps count equal to the number of pairs and ends each
// pair with a newline, since endbfchar follows the last one directly.
std::string toUnicodeCMap(const std::string& pairs, int count) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def /CMapType 2 def\n"
         "1 begincodespacerange <00> <FF> endcodespacerange\n" +
         std::to_string(count) + " beginbfchar\n" + pairs + "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

// The document's first page from a one-page file (ContentFileTest) or from a whole file.
class PdfaFonts : public ContentFileTest {
 protected:
  // The PDF/A font list is dropped while the document is still open, because the call takes the
  // document. A test that skips before opening one arrives here with doc null.
  void TearDown() override {
    if (doc) zpDocDropPdfaFontList(doc);
    close();
  }
  // A page showing ops with font /F1 (object 5, its further objects after it).
  void open(const std::string& ops, const std::vector<std::string>& fontObjects,
            const std::string& resources = "<< /Font << /F1 5 0 R >> >>") {
    loadContent(ops, "0 0 300 200", resources, fontObjects);
  }
  void openFile(const std::string& path) {
    // Whatever document the fixture holds is closed first, since doc and page are about to be
    // overwritten.
    close();
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
  }
  // Walks the visuals in list order and gives the first that is text, or null when the page shows
  // none.
  ZPText* firstText() {
    int status = 0;
    for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v))
      if (ZPText* t = zpVisualAsText(v)) return t;
    return nullptr;
  }
  // Reads the font from the text at the time of the call, so a test that calls it after a
  // conversion sees the font the text has then.
  ZPFont* pageFont() {
    ZPText* t = firstText();
    return t ? t->font : nullptr;
  }
  // Gives an empty string for a null value or one that is not a string. The length is taken from
  // the string itself, so zero bytes within it are kept.
  static std::string text(const ZPObj* value) {
    const ZPString* s = value && value->kind == ZPOBJ_STRING ? value->payload.str : nullptr;
    return s ? std::string(s->bytes, s->length) : std::string();
  }
  static std::string streamBytes(ZPObj* value) {
    ZPStream* s = value && value->kind == ZPOBJ_STREAM ? value->payload.stream : nullptr;
    std::string bytes;
    char buffer[256];
    // The stream may have been read before, so it is rewound to give its bytes from the start.
    if (s) zpStreamReset(s);
    // A result of zero or less ends the loop. A read that fails part way therefore gives the bytes
    // so far, and a missing stream gives none.
    for (int64_t n; s && (n = zpStreamRead(s, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
  }
};

// The font dictionaries written here have neither CIDSet nor CIDToGIDMap, so finding them
// afterwards shows that the conversion added them. Both CMaps lead to the same checks, which shows
// that the set is built from CIDs and not from the codes shown.
TEST_F(PdfaFonts, CidTrueTypeFontGetsCidSetOfItsCidsAndIdentityMap) {
  if (!exists(kMono)) GTEST_SKIP() << kMono;
  std::string program = readFile(kMono);
  // Identity-H: the codes 3 and 10 are the CIDs. UniJIS-UCS2-H: the code of "A" selects CID 34.
  struct Case {
    const char* encoding;
    const char* shown;
    // One bit for each CID, the high bit first: CID n is bit 0x80 >> (n % 8) of byte n / 8. CID 3
    // gives 0x10 in byte 0, CID 10 gives 0x20 in byte 1, and CID 34 gives 0x20 in byte 4. The
    // lengths are passed explicitly because the second set starts with zero bytes, which would end
    // a C string.
    std::string cidSet;
  } cases[] = {{"Identity-H", "<0003000A>", std::string("\x10\x20", 2)},
               {"UniJIS-UCS2-H", "<0041>", std::string("\0\0\0\0\x20", 5)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    open(std::string("BT /F1 12 Tf 20 100 Td ") + c.shown + " Tj ET",
         {"<< /Type /Font /Subtype /Type0 /BaseFont /Mono /Encoding /" + std::string(c.encoding) +
              " /DescendantFonts [6 0 R] >>",
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Mono /CIDSystemInfo << /Registry (Adobe) "
          "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 600 >>",
          "<< /Type /FontDescriptor /FontName /Mono /Flags 32 /FontBBox [0 -200 600 800] /ItalicAngle 0 "
          "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>",
          stream("/Length1 " + std::to_string(program.size()), program)});
    ASSERT_EQ(zpDocConvertFontsForPdfa(doc), 0) << dvkErrorGetMessage();
    ZPFont* font = pageFont();
    ASSERT_NE(font, nullptr);
    // In a Type0 font the map and the descriptor belong to the descendant CID font, so both are
    // looked up there and not in the font's own dictionary.
    ZPDict* cidDict = zpFontDictGetDescendant(font->dict);
    ASSERT_NE(cidDict, nullptr);
    ZPObj* map = zpDictProbe(cidDict, "CIDToGIDMap");
    ASSERT_TRUE(map && map->kind == ZPOBJ_NAME);
    EXPECT_STREQ(zpNameGetStr(map->payload.name), "Identity");
    ZPDict* descriptor = zpDictProbeDict(cidDict, "FontDescriptor");
    ASSERT_NE(descriptor, nullptr);
    // The comparison is exact, so the set has to end at the byte of its highest CID: zero bytes
    // after it would fail the test.
    EXPECT_EQ(streamBytes(zpDictProbe(descriptor, "CIDSet")), c.cidSet);
    // No CharSet for a CID font.
    EXPECT_EQ(zpDictProbe(descriptor, "CharSet"), nullptr);
  }
}

TEST_F(PdfaFonts, TextGivenAnInstalledFontIsRecodedAndKeepsWhatItCannotType) {
  // A = U+0001 (a control character), B = U+E000 (private use), C = U+0043.
  open("BT /F1 12 Tf 20 100 Td (ABC) Tj ET",
       {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /uni0001 /uniE000] >> >>"});
  ZPText* text = firstText();
  ASSERT_NE(text, nullptr);
  // Kept because the rewrite puts another font in the text. The old one is needed below to show
  // the change and to name what leaves the resources.
  ZPFont* old = text->font;
  int rc = zpPdfaFontRewriteChar(page, &text->header, nullptr, nullptr);
  // Which installed font can stand in depends on the machine, so this one error skips the test
  // while any other fails it.
  if (rc == ZPPDFA_ERR_UNEMBED) GTEST_SKIP() << "no installed font stands for Helvetica";
  ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
  ASSERT_NE(text->font, old);
  EXPECT_TRUE(zpFontDictIsEmbedded(text->font->dict));
  // The text reads a control value as a space, which the new font types; the private-use value it
  // cannot type is kept as it is.
  ASSERT_EQ(text->chars->count, 3u);
  EXPECT_EQ(text->chars->chars[0].code, 0x20);
  EXPECT_EQ(text->chars->chars[1].code, 0xE000);
  EXPECT_EQ(text->chars->chars[1].unicode, 0xE000);
  // The expected code is asked of the new font and not written as a number, since the font that
  // was chosen decides it.
  EXPECT_EQ(text->chars->chars[2].code, zpFontGetEditCharCode(text->font, u'C'));
  EXPECT_EQ(text->chars->chars[2].unicode, text->chars->chars[2].code);
  EXPECT_EQ(text->flags & ZPTEXT_UNICODE, 0);
  EXPECT_GT(zpPageGetEditCount(page), 0u);
  // The old font leaves the page's resources once nothing shows it.
  int32_t dropped = 0;
  // The font list here is the address of a single pointer with a count of 1. The number of fonts
  // removed comes back through dropped, apart from the status.
  ASSERT_EQ(zpPageDropFontResources(page, &old, 1, &dropped), 0);
  EXPECT_EQ(dropped, 1);
}

TEST_F(PdfaFonts, Type1CharSetIsWrittenOnceAndCidWidthsAreCheckedOnce) {
  ToolRun made = ghostscriptPdf(dir.file("gs.pdf"), "/NimbusSans-Regular findfont 20 scalefont setfont 72 72 moveto (Hallo) show showpage");
  if (made.status != 0) GTEST_SKIP() << "ghostscript is needed: " << made.out;
  openFile(dir.file("gs.pdf"));
  ZPText* shown = firstText();
  ASSERT_NE(shown, nullptr);
  ZPDict* descriptor = zpDictProbeDict(shown->font->dict, "FontDescriptor");
  ASSERT_NE(descriptor, nullptr);
  // Any CharSet already in the file is removed, so the one found below is the conversion's own
  // work.
  zpDictRemove(descriptor, zpNameIntern("CharSet"));

  // The save's step: every glyph name but .notdef.
  ASSERT_EQ(zpDocConvertFontsForPdfa(doc), 0) << dvkErrorGetMessage();
  ZPObj* charSet = zpDictProbe(descriptor, "CharSet");
  ASSERT_TRUE(charSet && charSet->kind == ZPOBJ_STRING);
  std::string names = text(charSet);
  // H and o are glyphs of the shown word Hallo. Only the start of each name is matched, and the
  // order of the names is left open.
  EXPECT_NE(names.find("/H"), std::string::npos) << names;
  EXPECT_NE(names.find("/o"), std::string::npos) << names;
  EXPECT_EQ(names.find(".notdef"), std::string::npos) << names;

  // The per-visual repair writes it once, with .notdef, and then leaves it.
  ASSERT_EQ(makeEmbeddedFontPDFACompatible(doc, &shown->header, shown->font), 0) << dvkErrorGetMessage();
  charSet = zpDictProbe(descriptor, "CharSet");
  ASSERT_TRUE(charSet && charSet->kind == ZPOBJ_STRING);
  EXPECT_NE(text(charSet).find("/.notdef"), std::string::npos);
  // A string that no repair would produce. The check below compares pointers, so even a rewrite
  // with equal text would be noticed.
  ZPString* sentinel = zpStringCreate(doc->file.pool, "/x", 2);
  ASSERT_EQ(zpDictPutString(descriptor, "CharSet", sentinel), 0);
  ASSERT_EQ(makeEmbeddedFontPDFACompatible(doc, &shown->header, shown->font), 0);
  EXPECT_EQ(zpDictProbe(descriptor, "CharSet")->payload.str, sentinel);
  EXPECT_EQ(makeEmbeddedFontPDFACompatible(doc, &shown->header, nullptr), DVK_ERR_MISSING_ARGS);

  // A CFF CID font whose W disagrees with its program gets W anew once; marked, it is left.
  if (!exists(kUrwOpenType)) return;
  ZPFontListEntry entry{};
  snprintf(entry.name, sizeof entry.name, "%s", "C059-Roman");
  // The field is a pointer to non-const char, while the path is a constant array that must not be
  // written through it.
  entry.filePath = const_cast<char*>(kUrwOpenType);
  ZPFontLoadRequest request{};
  request.doc = doc;
  request.list = &entry;
  ZPFont* cff = zpLoadFontFileFont(&request);
  ASSERT_NE(cff, nullptr) << dvkErrorGetMessage();
  ZPDict* cidDict = zpFontDictGetDescendant(cff->dict);
  ASSERT_NE(cidDict, nullptr);
  // An empty W lists no widths, so it disagrees with the program and gives the check something to
  // correct.
  ZPArray* wrong = zpArrayCreate(doc, 0);
  ASSERT_EQ(zpDictPutArray(cidDict, "W", wrong), 0);
  // The mark is set by hand first. With WidthsUpdated present the check has to pass over the font
  // although its W is wrong, which the unchanged array pointer shows.
  ZPObj marker{};
  marker.kind = ZPOBJ_OPERATOR;
  ASSERT_EQ(zpDictPut(cff->dict, zpNameIntern("WidthsUpdated"), &marker), 0);
  ASSERT_EQ(makeEmbeddedFontPDFACompatible(doc, &shown->header, cff), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpDictProbe(cidDict, "W")->payload.array, wrong);
  // Without the mark the same font and the same wrong W are checked for real: W becomes another
  // array with entries in it, and the mark is put back by the check itself.
  zpDictRemove(cff->dict, zpNameIntern("WidthsUpdated"));
  ASSERT_EQ(makeEmbeddedFontPDFACompatible(doc, &shown->header, cff), 0) << dvkErrorGetMessage();
  ZPObj* w = zpDictProbe(cidDict, "W");
  ASSERT_TRUE(w && w->kind == ZPOBJ_ARRAY);
  EXPECT_NE(w->payload.array, wrong);
  EXPECT_GT(w->payload.array->count, 0);
  EXPECT_NE(zpDictProbe(cff->dict, "WidthsUpdated"), nullptr);
}

// The W array as text: integers, and the arrays of a CID's run of widths in brackets.
std::string widthsText(ZPDict* cidDict) {
  ZPObj* w = zpDictProbe(cidDict, "W");
  // A missing W reads "none" and an empty array reads "", so the two can be told apart.
  if (!w || w->kind != ZPOBJ_ARRAY) return "none";
  std::string out;
  for (int32_t i = 0; i < zpArrayGetCount(w->payload.array); i++) {
    ZPObj* item = zpArrayGet(w->payload.array, i);
    if (item->kind == ZPOBJ_INT) {
      out += std::to_string(item->payload.i) + " ";
    } else if (item->kind == ZPOBJ_ARRAY) {
      // A run is printed between brackets with a space after each number: the array 32 [300]
      // becomes "32 [300 ] ". Two W arrays give equal text only when they group their CIDs in the
      // same way.
      out += "[";
      for (int32_t k = 0; k < zpArrayGetCount(item->payload.array); k++)
        out += std::to_string(zpArrayGet(item->payload.array, k)->payload.i) + " ";
      out += "] ";
    }
  }
  return out;
}

// An installed OpenType file loaded as a CID font over a CID-keyed CFF program.
ZPFont* loadCffCidFont(ZPDoc* doc, const char* path, const char* name) {
  // Both structures start zeroed and only the name, path, document and list entry are filled in.
  // The name is cut to the size of its field if it is too long.
  ZPFontListEntry entry{};
  snprintf(entry.name, sizeof entry.name, "%s", name);
  entry.filePath = const_cast<char*>(path);
  ZPFontLoadRequest request{};
  request.doc = doc;
  request.list = &entry;
  return zpLoadFontFileFont(&request);
}

TEST_F(PdfaFonts, CidWidthsOfAFontWithAnotherCMapAreThoseOfItsCids) {
  if (!exists(kUrwOpenType)) GTEST_SKIP() << kUrwOpenType;
  // The page shows nothing and has no fonts, because the test needs only an open document to load
  // fonts into.
  open("BT ET", {}, "<< >>");
  ZPFont* identity = loadCffCidFont(doc, kUrwOpenType, "C059-Roman");
  ASSERT_NE(identity, nullptr) << dvkErrorGetMessage();
  ZPDict* cidDict = zpFontDictGetDescendant(identity->dict);
  ASSERT_NE(cidDict, nullptr);
  // The same CID font under a one-byte CMap that moves every code 0x21 further on.
  std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Shifted def /CMapType 1 def\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 begincidrange <00> <DE> 33 endcidrange\nendcmap CMapName currentdict /CMap defineresource pop end end";
  uint32_t cmapRef = 0;
  ASSERT_NE(zpStreamCreateDeflated(doc, cmap.data(), cmap.size(), &cmapRef), nullptr);
  // The copied dictionary still leads to the same descendant font, so a W written through either
  // font can be read from cidDict.
  ZPDict* shiftedDict = zpDictCopy(identity->dict);
  ASSERT_NE(shiftedDict, nullptr);
  ASSERT_EQ(zpDictPutRef(shiftedDict, "Encoding", cmapRef), 0);
  // ToUnicode is keyed by code, and the new CMap gives the codes other CIDs, so the old map would
  // no longer fit.
  zpDictRemove(shiftedDict, zpNameIntern("ToUnicode"));
  // W is emptied before the font is loaded, so the widths read back later can only come from the
  // check.
  ASSERT_EQ(zpDictPutArray(cidDict, "W", zpArrayCreate(doc, 0)), 0);
  ZPFont* shifted = zpFontLoadFromDict(doc, shiftedDict, nullptr);
  ASSERT_NE(shifted, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(zpFontIsIdentityEncoded(shifted), 0);
  // The range maps code 0x00 to CID 33, so 0x41, which is 65, gives CID 98. This makes sure that
  // code and CID differ; otherwise a check that mixed them up would still pass.
  ASSERT_EQ(zpFontCodeToCID(shifted, 0x41), 0x41 + 33);

  ZPVisual holder{};  // the check reads no visual
  ZPVisual* v = &holder;
  ASSERT_EQ(makeEmbeddedFontPDFACompatible(doc, v, shifted), 0) << dvkErrorGetMessage();
  std::string byShifted = widthsText(cidDict);
  EXPECT_NE(byShifted, "") << "W was written";
  // The mark goes into the dictionary of the Type0 font, not into the descendant that the two
  // fonts share.
  EXPECT_NE(zpDictProbe(shiftedDict, "WidthsUpdated"), nullptr);

  // The identity-encoded font, whose codes are the CIDs, finds the same widths.
  ASSERT_EQ(zpDictPutArray(cidDict, "W", zpArrayCreate(doc, 0)), 0);
  // This copy comes from the identity font's dictionary. The mark was set in shiftedDict, so it
  // does not keep this font from being checked.
  ZPFont* again = zpFontLoadFromDict(doc, zpDictCopy(identity->dict), nullptr);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(makeEmbeddedFontPDFACompatible(doc, v, again), 0) << dvkErrorGetMessage();
  // W is indexed by CID, so the two fonts must give the same text although their codes differ by
  // 33.
  EXPECT_EQ(widthsText(cidDict), byShifted);
}

TEST_F(PdfaFonts, ProgramWhoseSpaceHasNoAdvanceIsConvertedAgainWithTheSpacesWidth) {
  std::string made = dir.file("zerospace.otf");
  if (run(std::string("/usr/bin/python3 ") + q(testFile("fonts/make_cff_zero_space.py")) + " " + q(made)).status != 0)
    GTEST_SKIP() << "fontTools is needed";
  open("BT ET", {}, "<< >>");
  ZPFont* loaded = loadCffCidFont(doc, made.c_str(), "ZeroSpace");
  ASSERT_NE(loaded, nullptr) << dvkErrorGetMessage();
  ZPDict* cidDict = zpFontDictGetDescendant(loaded->dict);
  ZPDict* descriptor = cidDict ? zpDictProbeDict(cidDict, "FontDescriptor") : nullptr;
  ASSERT_NE(descriptor, nullptr);
  ZPObj* oldFile = zpDictProbe(descriptor, "FontFile3");
  ASSERT_TRUE(oldFile && oldFile->kind == ZPOBJ_STREAM);
  // Kept to show later that the descriptor refers to another stream and not to the old one.
  ZPStream* oldProgram = oldFile->payload.stream;
  // W gives the space (CID 32: the CIDs are the Unicode values) a width the program does not draw.
  const int32_t space = 0x20, spaceWidth = 300;
  ZPArray* w = zpArrayCreate(doc, 0);
  // From here on run names this array and hides the helper function of that name used above. The
  // finished W is 32 [300]: one run that starts at CID 32 and holds one width.
  ZPArray* run = zpArrayCreate(doc, 0);
  ZPObj item{};
  ASSERT_EQ(zpArrayAppend(run, zpObjSetInt(spaceWidth, &item)), 0);
  ASSERT_EQ(zpArrayAppend(w, zpObjSetInt(space, &item)), 0);
  ASSERT_EQ(zpArrayAppend(w, zpObjSetArray(run, &item)), 0);
  ASSERT_EQ(zpDictPutArray(cidDict, "W", w), 0);
  // Loaded after W was replaced, so the font under test starts out with the new widths, unlike the
  // one loaded before.
  ZPFont* font = zpFontLoadFromDict(doc, zpDictCopy(loaded->dict), nullptr);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  ASSERT_NE(zpFontGetRawFont(font, zpGetFontFolder()), nullptr);
  // These two lines fix the starting point: the space's code is also its CID, and the program
  // gives it no advance although W says 300.
  ASSERT_EQ(zpFontUnicodeToCode(font, 0x20, 0), space);
  ASSERT_EQ(zpFtGetCidAdvance(doc, font, space), 0);

  ZPVisual holder{};
  ASSERT_EQ(makeEmbeddedFontPDFACompatible(doc, &holder, font), 0) << dvkErrorGetMessage();
  ZPObj* newFile = zpDictProbe(descriptor, "FontFile3");
  ASSERT_TRUE(newFile && newFile->kind == ZPOBJ_STREAM);
  EXPECT_NE(newFile->payload.stream, oldProgram);
  ZPObj* dw = zpDictProbe(cidDict, "DW");
  ASSERT_TRUE(dw && dw->kind == ZPOBJ_INT);
  // The width of the space also becomes the descendant's default width, DW.
  EXPECT_EQ(dw->payload.i, spaceWidth);
  // Read afresh, the new program gives the space the width W gave it, and A keeps its own.
  zpFontReleaseRawFont(doc, zpDocFonts(doc)->fonts, font);
  ASSERT_NE(zpFontGetRawFont(font, zpGetFontFolder()), nullptr);
  EXPECT_EQ(zpFtGetCidAdvance(doc, font, space), spaceWidth);
  // A is outside the W written here, so its 600 shows that converting the program again did not
  // disturb another glyph.
  EXPECT_EQ(zpFtGetCidAdvance(doc, font, 0x41), 600);
}

TEST_F(PdfaFonts, SymbolicTrueTypeFontIsRebuiltOnceWithOneMacCmap) {
  std::string made = dir.file("symbol.ttf");
  if (run(std::string("/usr/bin/python3 ") + q(testFile("fonts/make_symbol_font.py")) + " " + q(made)).status != 0)
    GTEST_SKIP() << "fontTools is needed";
  std::string program = readFile(made);
  // Flags 4 marks the font as symbolic, yet it has an Encoding as well. The repair is expected to
  // remove the Encoding and rebuild the program.
  open("BT /F1 12 Tf 20 100 Td (B) Tj ET",
       {"<< /Type /Font /Subtype /TrueType /BaseFont /TestSymbol /FirstChar 66 /LastChar 66 /Widths [900] "
        "/Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /TestSymbol /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
        stream("/Length1 " + std::to_string(program.size()), program)});
  ZPText* shown = firstText();
  ASSERT_NE(shown, nullptr);
  ZPDict* descriptor = zpDictProbeDict(shown->font->dict, "FontDescriptor");
  ZPObj* oldFile = zpDictProbe(descriptor, "FontFile2");
  ASSERT_NE(oldFile, nullptr);
  ZPStream* oldStream = oldFile->payload.stream;
  ASSERT_EQ(makeEmbeddedFontPDFACompatible(doc, &shown->header, shown->font), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpDictProbe(shown->font->dict, "Encoding"), nullptr);
  ZPObj* newFile = zpDictProbe(descriptor, "FontFile2");
  ASSERT_TRUE(newFile && newFile->kind == ZPOBJ_STREAM);
  ZPStream* rebuilt = newFile->payload.stream;
  EXPECT_NE(rebuilt, oldStream);
  // The stream's bytes are written to a file so that fontTools, a reader independent of the code
  // under test, can list the cmap tables.
  writeFile(dir.file("rebuilt.ttf"), streamBytes(newFile));
  ToolRun cmaps = run("/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont; "
                      "print([(t.platformID, t.platEncID, t.format) for t in TTFont(sys.argv[1])['cmap'].tables])\" " +
                      q(dir.file("rebuilt.ttf")));
  // One table is left: platform 1 (Macintosh), encoding 0 (Roman), format 0. The newline comes
  // from Python's print.
  EXPECT_EQ(cmaps.out, "[(1, 0, 0)]\n");
  // A second check finds the font rebuilt already.
  ASSERT_EQ(makeEmbeddedFontPDFACompatible(doc, &shown->header, shown->font), 0);
  // The same stream pointer means that the second call built nothing new.
  EXPECT_EQ(zpDictProbe(descriptor, "FontFile2")->payload.stream, rebuilt);
}

// The last argument chooses between testing (0) and setting (1). Flags 32 is the nonsymbolic bit
// and 4 the symbolic one; the two exclude each other, so setting has to clear 32 and turns 32 into
// 4, not 36. The final test call then finds the flag set.
TEST_F(PdfaFonts, SymbolicFlagIsTestedOrSetForFontsWithDifferences) {
  open("BT /F1 12 Tf 20 100 Td (A) Tj ET",
       {"<< /Type /Font /Subtype /TrueType /BaseFont /Sym /FontDescriptor 6 0 R "
        "/Encoding << /Differences [65 /alpha] >> >>",
        "<< /Type /FontDescriptor /FontName /Sym /Flags 32 /FontBBox [0 0 1 1] >>"});
  ZPFont* font = pageFont();
  ASSERT_NE(font, nullptr);
  ZPDict* descriptor = zpDictProbeDict(font->dict, "FontDescriptor");
  EXPECT_EQ(zpFontSymbolicFlagCheck(doc, font, 0), 0);
  EXPECT_EQ(zpDictProbe(descriptor, "Flags")->payload.i, 32);
  EXPECT_EQ(zpFontSymbolicFlagCheck(doc, font, 1), 1);
  EXPECT_EQ(zpDictProbe(descriptor, "Flags")->payload.i, 4);
  EXPECT_EQ(zpFontSymbolicFlagCheck(doc, font, 0), 1);
}

TEST_F(PdfaFonts, TypedCharactersTakeTheFontsCodeOrTheSymbolSetsOrTheBlank) {
  // Arial whose ToUnicode knows only A and a bullet at the space's code; Symbol.
  std::string latin = toUnicodeCMap("<41> <0041>\n<20> <2022>\n", 2);
  // The map gives code 0x61 the private-use value U+F061 and not alpha, so a search for U+03B1 in
  // the font's own map finds nothing and the Symbol set has to answer.
  std::string symbol = toUnicodeCMap("<61> <F061>\n", 1);
  // The objects are numbered from 5 in list order: 5 is Arial, 6 its ToUnicode, 7 is Symbol and 8
  // its ToUnicode.
  open("BT /F1 12 Tf 20 100 Td (A) Tj /F2 12 Tf (a) Tj ET",
       {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial /ToUnicode 6 0 R >>", stream("", latin),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /ToUnicode 8 0 R >>", stream("", symbol)},
       "<< /Font << /F1 5 0 R /F2 7 0 R >> >>");
  // Gathers the fonts in the order of the texts and compares each only with the last one added.
  // That is enough here, where each font is used in one stretch, and it makes fonts[0] Arial and
  // fonts[1] Symbol.
  std::vector<ZPFont*> fonts;
  int status = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v))
    if (ZPText* t = zpVisualAsText(v); t && (fonts.empty() || fonts.back() != t->font)) fonts.push_back(t->font);
  ASSERT_EQ(fonts.size(), 2u);
  struct Case {
    ZPFont* font;
    ichar u;
    int32_t code;
    // The space case expects no error: Arial's map gives 0x20 to a bullet, so the blank 0xE001 is
    // returned as a normal answer. Only the character that nothing can type gives -1 together with
    // an error.
    int error;
  } cases[] = {
      {fonts[0], u'A', 0x41, 0},             // the font's reverse map
      {fonts[1], u'\u03B1', 0x61, 0},        // alpha through the Symbol set
      {fonts[0], u' ', 0xE001, 0},           // a space the font cannot show
      {fonts[0], u'\u4E00', -1, DVK_ERR_NOT_AVAILABLE},
      {nullptr, u'\u4E00', 0x4E00, 0},       // no font: the value itself
  };
  for (const Case& c : cases) {
    // The error state outlasts a call, so it is cleared before each case. Otherwise the error of
    // the fourth case would be counted against the fifth.
    dvkErrorClear();
    EXPECT_EQ(zpFontGetEditCharCode(c.font, c.u), c.code) << std::hex << static_cast<int>(c.u);
    EXPECT_EQ(dvkErrorGetCode(), c.error) << std::hex << static_cast<int>(c.u);
  }
}

}  // namespace
