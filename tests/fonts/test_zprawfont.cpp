// Raw font programs: embedded Type 1 programs run through the interpreter (plain and PFB forms),
// one program shared per stream, bounded work, no file system, truncated programs, and the name
// queries.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "document/zpdoc.h"
#include "fonts/zpfont.h"
#include "fonts/zpcff.h"
#include "fonts/zprawfont.h"
#include "fonts/zptruetype.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf_testutil.h"
#include "runtime/dvkchainbuff.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

const char* kUrwSans = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// A Type 1 program split into its clear text, encrypted part and trailer.
struct Type1Parts {
  std::string clear, encrypted, trailer;
};

// Splits a PFA with a binary eexec section (the URW .t1 form): the clear part ends after "eexec"
// and its line end; the trailer is the run of zeros and cleartomark at the end.
bool splitType1(const std::string& bytes, Type1Parts* out) {
  size_t e = bytes.find("eexec");
  if (e == std::string::npos) return false;
  size_t start = e + 5;
  while (start < bytes.size() && (bytes[start] == '\r' || bytes[start] == '\n')) start++;
  size_t mark = bytes.rfind("cleartomark");
  if (mark == std::string::npos) return false;
  size_t zeros = bytes.rfind(std::string(64, '0'), mark);
  if (zeros == std::string::npos || zeros < start) return false;
  while (zeros > start && (bytes[zeros - 1] == '0' || bytes[zeros - 1] == '\n' || bytes[zeros - 1] == '\r')) zeros--;
  out->clear = bytes.substr(0, start);
  out->encrypted = bytes.substr(start, zeros - start);
  out->trailer = bytes.substr(zeros);
  return true;
}

std::string streamObject(const std::string& data, int length1, int length2, int length3) {
  return "<< /Length " + std::to_string(data.size()) + " /Length1 " + std::to_string(length1) + " /Length2 " +
         std::to_string(length2) + " /Length3 " + std::to_string(length3) + " >>\nstream\n" + data +
         "\nendstream";
}

// A one-page file whose fonts F1 and F2 are two Type 1 font dictionaries over one descriptor and
// one FontFile (object 8).
std::string type1Pdf(const std::string& fontFile, const std::string& baseFont = "NimbusSans-Regular") {
  std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont +
                     " /FirstChar 65 /LastChar 65 /Widths [667] /FontDescriptor 7 0 R >>";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
                  "<< /Length 24 >>\nstream\nBT /F1 12 Tf (A) Tj ET\n\nendstream", font, font,
                  "<< /Type /FontDescriptor /FontName /" + baseFont +
                      " /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 700 /Descent -200 "
                      "/CapHeight 700 /StemV 80 /FontFile 8 0 R >>",
                  fontFile});
}

class RawFontType1 : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
  void TearDown() override {
    if (doc) zpDocClose(doc);
  }
  void open(const std::string& pdf) {
    std::string path = dir.file("t1.pdf");
    writeFile(path, pdf);
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  ZPFont* font(int objectNumber) {
    ZPDict* dict = zpDocGetDict(doc, zpDocGetObj(doc, zpRefPack(static_cast<uint32_t>(objectNumber), 0)));
    EXPECT_NE(dict, nullptr);
    return dict ? zpFontLoadFromDict(doc, dict, nullptr) : nullptr;
  }
  bool urwParts(Type1Parts* parts) { return exists(kUrwSans) && splitType1(readFile(kUrwSans), parts); }
};

TEST_F(RawFontType1, EmbeddedProgramIsReadAndSharedByFontsOfOneStream) {
  Type1Parts p;
  if (!urwParts(&p)) GTEST_SKIP() << "URW Type 1 fonts are not installed";
  std::string data = p.clear + p.encrypted + p.trailer;
  open(type1Pdf(streamObject(data, int(p.clear.size()), int(p.encrypted.size()), int(p.trailer.size()))));
  ZPFont* f1 = font(5);
  ZPFont* f2 = font(6);
  ASSERT_TRUE(f1 && f2);
  ASSERT_NE(f1, f2);
  ZPRawFont* raw = zpFontGetRawFont(f1, nullptr);
  ASSERT_NE(raw, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(raw->kind, ZPRAW_KIND_TYPE1);
  EXPECT_EQ(raw->borrowed, 0u);
  EXPECT_EQ(raw->filled, 1);
  ASSERT_NE(raw->charStrings, nullptr);
  EXPECT_NE(zpDictProbe(raw->charStrings, "A"), nullptr);
  EXPECT_NE(zpDictProbe(raw->charStrings, ".notdef"), nullptr);
  EXPECT_NE(raw->privateDict, nullptr);
  ASSERT_NE(raw->programDict, nullptr);
  EXPECT_STREQ(zpFontProgramGetFontName(doc, raw->programDict), "NimbusSans-Regular");
  EXPECT_EQ(raw->nameStyle, ZPRAW_NAMES_ORDINARY);
  // The program's own encoding is StandardEncoding, made by the operator of that name.
  ASSERT_NE(raw->encoding, nullptr);
  ZPObj* a = zpArrayGet(raw->encoding, 65);
  ASSERT_TRUE(a && a->kind == ZPOBJ_NAME);
  EXPECT_STREQ(zpNameGetStr(a->payload.name), "A");
  // The second font of the same FontFile gets the very same record.
  EXPECT_EQ(zpFontGetRawFont(f2, nullptr), raw);
}

TEST_F(RawFontType1, PfbSegmentHeaderReadsLikeThePlainForm) {
  Type1Parts p;
  if (!urwParts(&p)) GTEST_SKIP() << "URW Type 1 fonts are not installed";
  uint32_t n = static_cast<uint32_t>(p.encrypted.size());
  std::string header = {'\x80', '\x02', char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
  std::string data = p.clear + header + p.encrypted + p.trailer;
  open(type1Pdf(streamObject(data, int(p.clear.size()), int(p.encrypted.size()), int(p.trailer.size()))));
  ZPFont* f1 = font(5);
  ASSERT_NE(f1, nullptr);
  // The program is read from the header on; FreeType itself does not take the segment header in
  // the middle of the stream, so the reader is asked directly rather than through the face check.
  ZPRawFont* raw = zpRawFontFromType1(doc, f1, "NimbusSans-Regular", zpDictProbe(f1->dict, "FontDescriptor"), nullptr);
  ASSERT_NE(raw, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(raw->kind, ZPRAW_KIND_TYPE1);
  EXPECT_EQ(raw->borrowed, 0u);
  ASSERT_NE(raw->charStrings, nullptr);
  EXPECT_NE(zpDictProbe(raw->charStrings, "B"), nullptr);
}

// Cuts at several places, including inside the clear text, right after eexec and deep in the
// encrypted part: never a Type 1 record made of half a program, never a crash.
TEST_F(RawFontType1, TruncatedProgramGivesNoProgram) {
  Type1Parts p;
  if (!urwParts(&p)) GTEST_SKIP() << "URW Type 1 fonts are not installed";
  std::string whole = p.clear + p.encrypted + p.trailer;
  for (size_t cut : {p.clear.size() / 2, p.clear.size() + 2, p.clear.size() + 10, p.clear.size() + p.encrypted.size() / 3}) {
    SCOPED_TRACE(cut);
    if (doc) zpDocClose(doc);
    doc = nullptr;
    std::string data = whole.substr(0, cut);
    open(type1Pdf(streamObject(data, int(p.clear.size()), int(p.encrypted.size()), int(p.trailer.size()))));
    ZPFont* f1 = font(5);
    ASSERT_NE(f1, nullptr);
    ZPRawFont* raw = zpFontGetRawFont(f1, nullptr);
    // Without an embedded program the system programs are tried; none is a program of the file.
    EXPECT_TRUE(raw == nullptr || raw->borrowed) << cut;
  }
}

// A program that never ends stops when its work budget runs out.
TEST_F(RawFontType1, EndlessProgramStopsWithTheWorkLimit) {
  std::string program = "%!PS-AdobeFont-1.0: Loop\n0 1 2000000000 { pop } for\n";
  open(type1Pdf(streamObject(program, int(program.size()), 0, 0), "Loop"));
  ZPFont* f1 = font(5);
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(zpRawFontParseType1(doc, f1), DVK_ERR_LIMIT_CHECK);
  EXPECT_LE(zpRawFontWorkBudget(int64_t(program.size())), 1000000);
  // The font then has no program of its own.
  ZPRawFont* raw = zpFontGetRawFont(f1, nullptr);
  EXPECT_TRUE(raw == nullptr || raw->borrowed);
}

// File operators do not exist for a font program: it can neither create, delete nor run files.
TEST_F(RawFontType1, FileOperatorsNeverReachTheFileSystem) {
  std::string created = dir.file("created.txt");
  std::string victim = dir.file("victim.txt");
  std::string script = dir.file("script.ps");
  writeFile(victim, "keep");
  writeFile(script, "/Pwned 1 dict definefont pop\n");
  std::string program = "%!PS-AdobeFont-1.0: Evil\n(" + created + ") (w) file dup (x) writestring closefile\n(" +
                        victim + ") deletefile\n(" + victim + ") (" + created + ") renamefile\n(" + script +
                        ") run\n(*) { pop } 256 string filenameforall\n";
  open(type1Pdf(streamObject(program, int(program.size()), 0, 0), "Evil"));
  ZPFont* f1 = font(5);
  ASSERT_NE(f1, nullptr);
  zpRawFontParseType1(doc, f1);
  ZPRawFont* raw = zpFontGetRawFont(f1, nullptr);
  EXPECT_FALSE(exists(created));
  EXPECT_TRUE(exists(victim));
  EXPECT_EQ(readFile(victim), "keep");
  // Nothing was defined, so the font has no embedded program.
  EXPECT_TRUE(raw == nullptr || raw->borrowed);
}

TEST(RawFontNames, TrailingDotOnePairsAreStripped) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"Foo.1", "Foo"}, {"Foo.1.1", "Foo"}, {"Foo.11", "Foo.11"}, {"Foo", "Foo"}, {".1", ""},
               {"Foo.2", "Foo.2"}, {"Foo1", "Foo1"}};
  for (const Case& c : cases) {
    ZPName* name = zpFontNameStripDotOne(c.in);
    ASSERT_NE(name, nullptr) << c.in;
    EXPECT_STREQ(zpNameGetStr(name), c.out) << c.in;
  }
  EXPECT_EQ(zpFontNameStripDotOne(nullptr), nullptr);
}

class RawFontRecords : public DocTest {};

TEST_F(RawFontRecords, NameStyleOfCharStringsKeys) {
  struct Case {
    std::vector<const char*> keys;
    uint8_t style;
  } cases[] = {
      {{".notdef", "A", "B"}, ZPRAW_NAMES_ORDINARY},
      {{"G41", "G42", "G5a"}, ZPRAW_NAMES_HEX},
      {{"G65", "G66", "g200"}, ZPRAW_NAMES_DECIMAL},
      {{"C3", "G41", "Gff"}, ZPRAW_NAMES_HEX_LOW},      // hexadecimal 3 is below 24
      {{"G65", "G300"}, ZPRAW_NAMES_DECIMAL_ODD},      // decimal 300 is outside 24 to 255
      {{"G65", "Gfff"}, ZPRAW_NAMES_ORDINARY},         // hexadecimal value 4095 is not a code
      {{"G65", "G12345"}, ZPRAW_NAMES_ORDINARY},       // five characters
      {{"X41"}, ZPRAW_NAMES_ORDINARY},
  };
  for (const Case& c : cases) {
    ZPRawFont* raw = zpRawFontAlloc(doc, ZPRAW_KIND_TYPE1, "test");
    ASSERT_NE(raw, nullptr);
    raw->charStrings = zpDictCreate(doc);
    for (const char* key : c.keys) zpDictPutInt(raw->charStrings, key, 0);
    zpRawFontDetectNameStyle(raw);
    EXPECT_EQ(raw->nameStyle, c.style) << c.keys[0] << " " << c.keys.back();
    zpRawFontFree(raw);
  }
}

// Simple fonts of one stream share a record under RawFont; a font whose program kind differs finds
// the second record, kept under RawFont2.
TEST_F(RawFontRecords, SharingThroughTheProgramStream) {
  ZPStream* program = zpStreamCreate(doc, doc->file.pool);
  ASSERT_NE(program, nullptr);
  zpStreamSetDict(program, zpDictCreate(doc));
  ZPDict* descriptor = zpDictCreate(doc);
  zpDictPutStream(descriptor, "FontFile2", program);
  auto fontOf = [&](const char* subtype) {
    ZPDict* dict = zpDictCreate(doc);
    zpDictPutName(dict, "Subtype", subtype);
    zpDictPutName(dict, "BaseFont", "Shared");
    zpDictPutDict(dict, "FontDescriptor", descriptor);
    ZPFont* font = static_cast<ZPFont*>(dvkChainAlloc(doc->file.pool, sizeof(ZPFont)));
    memset(font, 0, sizeof *font);
    font->dict = dict;
    return font;
  };
  ZPFont* a = fontOf("TrueType");
  ZPFont* b = fontOf("TrueType");
  ZPFont* c = fontOf("Type1");
  EXPECT_EQ(zpFontGetProgramStream(doc, a), program);
  // Records of the program kinds the dictionaries name.
  uint8_t kindA = static_cast<uint8_t>(zpFontDictGetFileType(a->dict));
  ASSERT_NE(kindA, static_cast<uint8_t>(zpFontDictGetFileType(c->dict)));
  ZPRawFont* simple = zpRawFontAlloc(doc, kindA, "test");
  ZPRawFont* other = zpRawFontAlloc(doc, static_cast<uint8_t>(zpFontDictGetFileType(c->dict)), "test");
  ASSERT_TRUE(simple && other);
  EXPECT_EQ(zpRawFontFindShared(doc, a), nullptr);
  EXPECT_EQ(zpRawFontShare(doc, a, simple), 0);
  EXPECT_EQ(zpRawFontFindShared(doc, b), simple);
  EXPECT_EQ(zpRawFontFindShared(doc, c), nullptr);
  EXPECT_EQ(zpRawFontShare(doc, c, other), 0);
  EXPECT_EQ(zpRawFontFindShared(doc, c), other);
  EXPECT_EQ(zpRawFontFindShared(doc, b), simple);
  // A file cannot plant a record: a RawFont entry that is not the engine's pointer is not taken.
  EXPECT_EQ(zpRawFontUnshare(doc, a), 0);
  EXPECT_EQ(zpRawFontFindShared(doc, a), nullptr);
  zpDictPutInt(zpStreamGetDict(program), "RawFont", 1234);
  EXPECT_EQ(zpRawFontFindShared(doc, a), nullptr);
  zpRawFontFree(simple);
  zpRawFontFree(other);
}

}  // namespace

namespace {

// The first font dictionary of the given Subtype among objects 1 to 200 of the document.
ZPDict* firstFontOf(ZPDoc* doc, const char* subtype) {
  for (uint32_t n = 1; n < 200; n++) {
    ZPObj* value = zpDocGetObj(doc, zpRefPack(n, 0));
    ZPDict* dict = value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
    ZPObj* type = dict ? zpDictProbe(dict, "Type") : nullptr;
    ZPObj* sub = dict ? zpDictProbe(dict, "Subtype") : nullptr;
    if (type && type->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(type->payload.name), "Font") == 0 && sub &&
        sub->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(sub->payload.name), subtype) == 0)
      return dict;
  }
  return nullptr;
}

// Fonts with embedded TrueType (reportlab with DejaVu Sans) and Type 1C (Ghostscript's default)
// programs get programs of those kinds, read from the file rather than borrowed from an installed
// font. (Ghostscript leaves the standard names such as Times-Roman unembedded, so a URW name.)
TEST_F(RawFontType1, TrueTypeAndCffProgramsOfTheirKind) {
  std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!exists(ttf) || run("/usr/bin/python3 -c 'import reportlab'").status != 0) GTEST_SKIP() << "reportlab or DejaVu missing";
  std::string script = dir.file("tt.py"), file = dir.file("tt.pdf");
  writeFile(script,
            "import sys\nfrom reportlab.pdfgen import canvas\nfrom reportlab.pdfbase import pdfmetrics\n"
            "from reportlab.pdfbase.ttfonts import TTFont\npdfmetrics.registerFont(TTFont('DejaVu', sys.argv[2]))\n"
            "c = canvas.Canvas(sys.argv[1]); c.setFont('DejaVu', 12); c.drawString(72, 700, 'Hello'); c.showPage(); c.save()\n");
  ASSERT_EQ(run("/usr/bin/python3 " + q(script) + " " + q(file) + " " + q(ttf)).status, 0);
  doc = zpDocOpen(file.c_str());
  ASSERT_NE(doc, nullptr);
  ZPDict* dict = firstFontOf(doc, "TrueType");
  ASSERT_NE(dict, nullptr);
  ZPFont* ttFont = zpFontLoadFromDict(doc, dict, nullptr);
  ZPRawFont* raw = zpFontGetRawFont(ttFont, nullptr);
  ASSERT_NE(raw, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(raw->kind, ZPRAW_KIND_TRUETYPE);
  EXPECT_EQ(raw->borrowed, 0u);  // the embedded program, not an installed DejaVu
  ASSERT_NE(zpRawFontGetTTProgram(raw), nullptr);
  zpDocClose(doc);
  doc = nullptr;

  if (!have("gs")) GTEST_SKIP() << "ghostscript is not installed";
  std::string gsFile = dir.file("cff.pdf");
  ASSERT_EQ(ghostscript("-sDEVICE=pdfwrite", gsFile,
                        "/NimbusRoman-Regular findfont 14 scalefont setfont 72 700 moveto (Hello) show showpage").status, 0);
  doc = zpDocOpen(gsFile.c_str());
  ASSERT_NE(doc, nullptr);
  dict = firstFontOf(doc, "Type1");
  ASSERT_NE(dict, nullptr);
  raw = zpFontGetRawFont(zpFontLoadFromDict(doc, dict, nullptr), nullptr);
  ASSERT_NE(raw, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(raw->kind, ZPRAW_KIND_TYPE1C);
  EXPECT_EQ(raw->borrowed, 0u);
  ASSERT_NE(zpCffProgramOf(raw), nullptr);
  ASSERT_NE(raw->charStrings, nullptr);
  EXPECT_NE(zpDictProbe(raw->charStrings, "H"), nullptr);
}

}  // namespace
namespace {

// A FontFile3 of Subtype OpenType is read by the reader its outlines need (CFF in an "OTTO"
// program, else TrueType), whatever the font dictionary's Subtype says.
TEST_F(RawFontType1, OpenTypeProgramsAreReadByTheirOutlineKind) {
  struct Case {
    const char* path;
    const char* fontSubtype;
    uint8_t kind;
  } cases[] = {{"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "Type1", ZPRAW_KIND_TYPE1C},
               {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "TrueType", ZPRAW_KIND_TYPE1C},
               {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "TrueType", ZPRAW_KIND_TRUETYPE},
               {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Type1", ZPRAW_KIND_TRUETYPE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " as " + c.fontSubtype);
    if (!exists(c.path)) GTEST_SKIP() << c.path << " is not installed";
    if (doc) zpDocClose(doc);
    doc = nullptr;
    std::string program = readFile(c.path);
    std::string font = std::string("<< /Type /Font /Subtype /") + c.fontSubtype +
                       " /BaseFont /Embedded /FirstChar 65 /LastChar 65 /Widths [667] /FontDescriptor 6 0 R >>";
    open(makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R >> >> >>",
                  "<< /Length 24 >>\nstream\nBT /F1 12 Tf (A) Tj ET\n\nendstream", font,
                  "<< /Type /FontDescriptor /FontName /Embedded /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                  "/Ascent 700 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 7 0 R >>",
                  "<< /Subtype /OpenType /Length " + std::to_string(program.size()) + " >>\nstream\n" + program +
                      "\nendstream"}));
    ZPRawFont* raw = zpFontGetRawFont(this->font(5), nullptr);
    ASSERT_NE(raw, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(raw->kind, c.kind);
    EXPECT_EQ(raw->borrowed, 0u);
  }
}

}  // namespace
namespace {

// Some producers write BaseFont as a text string (UTF-16 after its byte-order mark, at times with
// a zero unit before each letter, or plain bytes). Loading the font reads the string as its name
// and finds its installed program by it; the dictionary keeps the string as the file wrote it, so
// a save does not change the font.
TEST_F(RawFontType1, BaseFontStringIsReadAsTheNameAndKeptAsRead) {
  const char* cases[] = {"<FEFF0041007200690061006C>", "<FEFF000000410000007200000069000000610000006C>",
                         "(Arial)", "<EFBBBF417269616C>"};
  for (const char* base : cases) {
    SCOPED_TRACE(base);
    open(makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R >> >> >>",
                  "<< /Length 24 >>\nstream\nBT /F1 12 Tf (A) Tj ET\n\nendstream",
                  std::string("<< /Type /Font /Subtype /TrueType /BaseFont ") + base +
                      " /FirstChar 65 /LastChar 65 /Widths [667] /FontDescriptor 6 0 R >>",
                  "<< /Type /FontDescriptor /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 700 "
                  "/Descent -200 /CapHeight 700 /StemV 80 >>"}));
    ZPObj* before = zpDictProbe(zpDocGetDict(doc, zpDocGetObj(doc, zpRefPack(5, 0))), "BaseFont");
    ASSERT_TRUE(before && before->kind == ZPOBJ_STRING);
    size_t length = 0;
    const char* read = zpObjGetString(before, &length);
    const std::string bytes(read, length);
    ZPFont* f = font(5);
    ASSERT_NE(f, nullptr) << dvkErrorGetMessage();
    EXPECT_NE(zpFontGetRawFont(f, nullptr), nullptr) << dvkErrorGetMessage();
    char name[64];
    zpFontGetName(f, name, sizeof name);
    EXPECT_STREQ(name, "Arial");
    ZPObj* after = zpDictProbe(f->dict, "BaseFont");
    ASSERT_TRUE(after && after->kind == ZPOBJ_STRING);
    read = zpObjGetString(after, &length);
    EXPECT_EQ(std::string(read, length), bytes);
    zpDocClose(doc);
    doc = nullptr;
  }
}

}  // namespace
