// What a save must carry over although the file is not quite right or the value is not round:
// streams whose Length is wrong or missing, reals of any precision, and the output intent of a
// PDF/A file (the file then stops claiming PDF/A, nothing more). Outside readers judge the results.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "pdf/zpfdict.h"
#include "pdf/zpflate.h"
#include "pdf/zpfstream.h"
#include "pdf/zpserialise.h"
#include "runtime/dvkbuffer.h"
#include "pdf/zpsettings.h"
#include "pdf/save/zpsave.h"
#include "tool_testutil.h"

namespace {

// The three commands named in SetUp are outside programs that the tests run on real files, so a
// machine without one of them skips these tests instead of failing them.
class SaveKeeps : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse: the process-wide global exists
  // before the zpd context starts and is still there when that context ends.
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, and GoogleTest then leaves out the test body, so the status
    // check below is not reached in that case.
    for (const char* tool : {"gs", "qpdf", "pdftoppm"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    ASSERT_EQ(zpd.status, 0);
  }
  // pdftoppm's picture of page 1.
  std::string render(const std::string& pdf) {
    // The picture's name is built from the PDF's own path, so pictures of different files in the
    // same folder do not overwrite each other.
    std::string prefix = pdf + ".render";
    // A function that returns a value can't use ASSERT, so a failed run is recorded and the code
    // goes on to read whatever picture there is. At 40 dots per inch a page 400 points wide
    // becomes about 222 pixels, which keeps the comparisons cheap.
    EXPECT_EQ(run("pdftoppm -r 40 -f 1 -l 1 " + q(pdf) + " " + q(prefix)).status, 0) << pdf;
    // pdftoppm pads the page number to the width of the page count. The suffix "-1" is therefore
    // right for documents of up to nine pages; with ten it would be "-01".
    std::string image = readFile(prefix + "-1.ppm");
    // The tests write in.pdf and out.pdf again and again. A picture left behind would be read as
    // the result of a later run that produced none.
    std::remove((prefix + "-1.ppm").c_str());
    return image;
  }
  // tvtool save; its output (both streams) after checking that it succeeded.
  std::string save(const std::string& in, const std::string& out) {
    // The caller gets the text back because warnings are printed on a successful save too; the
    // exit status alone does not tell whether an object was left out.
    ToolRun r = tvtool("save " + q(in) + " " + q(out));
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
  }
  // A checked file passes qpdf --check without a warning.
  void expectClean(const std::string& pdf) {
    ToolRun check = run("qpdf --check " + q(pdf));
    // qpdf exits with 3 when it has only warnings and with 2 on errors, so 0 demands a file
    // without either.
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos) << check.out;
  }
};

// ---- Streams with a wrong or missing Length --------------------------------------------------

// A page with text in an embedded font program, a Type 3 glyph, an image and a filled box, written
// by Ghostscript and expanded by qpdf so that every stream has an indirect Length and the objects
// are numbered as below.
const char* kPagePostScript =
    "<< /PageSize [400 300] >> setpagedevice "
    "/NimbusSans-Regular findfont 24 scalefont setfont 20 250 moveto (Font program) show "
    "8 dict begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def "
    "/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for Encoding 65 /tri put "
    "/BuildChar { pop pop 1000 0 0 0 1000 1000 setcachedevice 100 100 moveto 900 100 lineto 500 900 lineto "
    "closepath fill } bind def currentdict end /Tri exch definefont pop "
    "/Tri findfont 60 scalefont setfont 20 150 moveto (AAA) show "
    "/s 6400 string def 0 1 6399 { /i exch def s i i 80 mod 3 mul i 80 idiv 2 mul add 255 and put } for "
    "gsave 240 40 translate 120 120 scale 80 80 8 [80 0 0 -80 0 80] {s} image grestore "
    "0.2 0.5 0.8 setrgbcolor 20 20 180 60 rectfill showpage";

// The number of the object that the first "/Key N 0 R" inside object `in` names (0 when none).
int namedObject(const std::string& pdf, int in, const std::string& key) {
  // The leading newline makes the number match as a whole: without it a search for object 5 would
  // also hit "15 0 obj". This relies on each object header starting its own line, as qpdf's
  // expanded form has it.
  size_t at = pdf.find("\n" + std::to_string(in) + " 0 obj\n");
  size_t end = at == std::string::npos ? at : pdf.find("\nendobj", at);
  // The space after the key keeps a longer key with the same start from matching. When the object
  // itself was not found, all three positions are npos and the next line answers 0.
  size_t hit = at == std::string::npos ? at : pdf.find(key + " ", at);
  if (hit == std::string::npos || hit > end) return 0;
  // Skipping the key and its space puts atoi on the object number: "/Contents 4 0 R" gives 4. A
  // value that is not a plain reference, such as an array, starts with a non-digit and gives 0,
  // which the caller rejects.
  return atoi(pdf.c_str() + hit + key.size() + 1);
}

// The number of the first object whose text holds marker (0 when none).
int objectWith(const std::string& pdf, const std::string& marker) {
  size_t hit = pdf.find(marker);
  if (hit == std::string::npos) return 0;
  // The search runs backwards from the marker to the nearest object header, then to the newline
  // before it. In "\n12 0 obj\n<< marker" start is the space after 12, line is the newline before
  // it, and atoi reads 12. The marker must lie behind some header.
  size_t start = pdf.rfind(" 0 obj\n", hit);
  size_t line = pdf.rfind('\n', start);
  return atoi(pdf.c_str() + line + 1);
}

// Counts lines that begin with endstream. The counts of two files can be compared when both went
// through the same qpdf expansion, which puts the word on a line of its own.
size_t streams(const std::string& pdf) {
  size_t n = 0;
  for (size_t at = pdf.find("\nendstream"); at != std::string::npos; at = pdf.find("\nendstream", at + 1)) n++;
  return n;
}

// The file with a new classic table for the objects where they now lie.
std::string withFreshXRef(std::string pdf) {
  // Searching with the newline in front skips the "xref" at the end of "startxref"; adding 1 makes
  // table the offset of the x itself, the value that startxref has to hold.
  size_t table = pdf.rfind("\nxref\n") + 1;
  // Behind "xref\n", which is five bytes, stands a header such as "0 12". The number after its
  // space is the entry count, including entry 0. One single section starting at object 0 is
  // assumed.
  int count = atoi(pdf.c_str() + pdf.find(' ', table + 5) + 1);
  // Two newlines on, past the "xref" line and the section header, the entries begin with that of
  // object 0.
  size_t first = pdf.find('\n', pdf.find('\n', table) + 1) + 1;
  // Entry 0 heads the list of free objects and has no place in the file, so it stays as it is.
  for (int n = 1; n < count; n++) {
    size_t at = pdf.find("\n" + std::to_string(n) + " 0 obj\n");
    // An object that can't be found, or a match behind the table, leaves the old entry standing.
    if (at == std::string::npos || at > table) continue;
    char entry[32];
    // A classic entry is exactly 20 bytes: ten digits, a space, five digits, a space, n, a space
    // and a newline. Adding 1 to at steps over the newline that was part of the search.
    snprintf(entry, sizeof entry, "%010zu 00000 n \n", at + 1);
    // Object 3 has its entry 60 bytes after first. Old and new entry have equal length, so neither
    // the table nor the objects move while the loop runs.
    pdf.replace(first + 20 * static_cast<size_t>(n), 20, entry);
  }
  // "startxref\n" is ten bytes long. The number behind it may change its length without harm, as
  // it stands after everything that the table points to.
  size_t start = pdf.rfind("startxref\n") + 10;
  pdf.replace(start, pdf.find('\n', start) - start, std::to_string(table));
  return pdf;
}

// The values index the names array in damageName, so a new kind of damage needs its text at the
// same position there.
enum Damage { kTooShort, kTooLong, kMissing, kMissingObject, kWrongNumber };
const char* damageName(Damage d) {
  static const char* names[] = {"too short", "too long", "missing", "reference to a missing object",
                                "reference to a wrong number"};
  return names[d];
}

// The expanded file with the Length of stream `object` damaged (its table made right again).
std::string damaged(std::string pdf, int object, Damage damage) {
  // Expects the layout of qpdf's expanded form: the Length on a line of its own, as a reference to
  // an object that holds just the number. The object must exist, since the positions found here
  // are used unchecked.
  size_t at = pdf.find("\n" + std::to_string(object) + " 0 obj\n");
  // The trailing space matters: a font program can also have a /Length1 key, which this search
  // passes over.
  size_t key = pdf.find("/Length ", at);
  size_t lineEnd = pdf.find('\n', key);
  // "/Length " has eight characters, so atoi starts at the object number: "/Length 8 0 R" gives 8.
  int lengthObject = atoi(pdf.c_str() + key + 8);
  std::string holder = "\n" + std::to_string(lengthObject) + " 0 obj\n";
  // The true length is read from the holder object, because three of the damages are worked out
  // from it.
  size_t value = pdf.find(holder) + holder.size();
  int length = atoi(pdf.c_str() + value);
  switch (damage) {
    case kTooShort:
      // A direct number takes the place of the reference. With a true length of 300 the dictionary
      // then says 150, and a reader trusting it would stop in the middle of the data.
      pdf.replace(key, lineEnd - key, "/Length " + std::to_string(length / 2));
      break;
    case kTooLong:
      // Forty bytes too many reach past the end of the data into the endstream line and what
      // follows it.
      pdf.replace(key, lineEnd - key, "/Length " + std::to_string(length + 40));
      break;
    case kMissing:
      // The newline stays, so the dictionary merely gets an empty line.
      pdf.erase(key, lineEnd - key);
      break;
    case kMissingObject:
      pdf.replace(key, lineEnd - key, "/Length 999 0 R");
      break;
    case kWrongNumber:
      // Here the dictionary keeps its valid reference and the holder object lies: 300 becomes 100.
      pdf.replace(value, pdf.find('\n', value) - value, std::to_string(length / 3));
      break;
  }
  // The edit shifts the objects behind it. With a stale table the reader would have to repair the
  // whole file, and the test would no longer be about the Length alone.
  return withFreshXRef(pdf);
}

TEST_F(SaveKeeps, StreamsWithAWrongOrMissingLengthAreWrittenWithTheirTrueLength) {
  std::string made = dir.file("gs.pdf");
  ASSERT_EQ(ghostscriptPdf(made, kPagePostScript).status, 0);
  std::string expanded = dir.file("expanded.pdf");
  // The qdf form writes streams uncompressed, and without object streams each object stands in
  // plain text with a classic table. The text searches of the helpers depend on both.
  ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + q(made) + " " + q(expanded)).status, 0);
  std::string pdf = readFile(expanded);
  std::string reference = render(expanded);
  // An empty reference would equal an empty picture of a broken result, so the comparisons below
  // would prove nothing.
  ASSERT_FALSE(reference.empty());

  // The newline after /Page keeps the marker from matching the /Pages node.
  int page = objectWith(pdf, "/Type /Page\n");
  int type3 = objectWith(pdf, "/Subtype /Type3");
  int descriptor = objectWith(pdf, "/FontFile3");
  struct Target {
    const char* name;
    int object;
  } targets[] = {{"page content", namedObject(pdf, page, "/Contents")},
                 {"Type 3 glyph procedure", namedObject(pdf, type3, "/tri")},
                 {"font program", namedObject(pdf, descriptor, "/FontFile3")},
                 {"image", objectWith(pdf, "/Subtype /Image")}};
  // Four streams with five kinds of damage each make twenty saves. The trace names the pair,
  // because in.pdf and out.pdf are the same paths each time.
  for (const Target& t : targets) {
    ASSERT_GT(t.object, 0) << t.name << " not found in\n" << pdf;
    for (Damage d : {kTooShort, kTooLong, kMissing, kMissingObject, kWrongNumber}) {
      SCOPED_TRACE(std::string(t.name) + ", Length " + damageName(d));
      std::string in = dir.file("in.pdf");
      writeFile(in, damaged(pdf, t.object, d));
      std::string out = dir.file("out.pdf");
      std::string said = save(in, out);
      // The reader reads every object of these files: nothing to warn about.
      EXPECT_EQ(said.find("warning"), std::string::npos) << said;
      expectClean(out);
      // Comparing inside EXPECT_TRUE keeps the binary picture data out of a failure message.
      EXPECT_TRUE(render(out) == reference);
      // Every stream is there (a lost font program may not show in the picture: the reader
      // substitutes the same installed font).
      EXPECT_EQ(streams(run("qpdf --qdf --object-streams=disable " + q(out) + " -").out), streams(pdf));
    }
  }
}

TEST_F(SaveKeeps, OnlyObjectsTheReaderCannotReadAreWarnedAboutByNumber) {
  std::string made = dir.file("gs.pdf");
  ASSERT_EQ(ghostscriptPdf(made, kPagePostScript).status, 0);
  // The sound file is the counter-check: a save that always warned would fail here.
  EXPECT_EQ(save(made, dir.file("valid.pdf")).find("warning"), std::string::npos);
  // Two objects whose table entries point nowhere useful and whose headers no repair finds, and
  // one stream without endstream.
  std::string content = "0 0 1 rg 10 10 80 80 re f";
  // The content stream, object 4, has no Length either but does have its endstream. It is missing
  // from the expected warning, so it must be read.
  std::string pdf = makePdf({"<< /Type /Catalog /Pages 2 0 R /A 5 0 R /B 6 0 R /C 7 0 R >>",
                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
                             "<< >>\nstream\n" + content + "\nendstream", "(five)", "(six)", "<< /Length 10 >>\nstream\n"});
  // Offset 3 lies within the file's first line, while the 999999 for object 6 lies far behind its
  // end.
  pdf = withXRefEntry(pdf, 5, "0000000003 00000 n \n");
  pdf = withXRefEntry(pdf, 6, "0000999999 00000 n \n");
  // In "\n5 0 obj\n" the word obj starts at position 5, so "5 0 obj" becomes "5 0 xbj". Three
  // bytes replace three, and the other objects stay where the table says.
  for (const char* header : {"\n5 0 obj\n", "\n6 0 obj\n"}) pdf.replace(pdf.find(header) + 5, 3, "xbj");
  std::string in = dir.file("in.pdf");
  writeFile(in, pdf);
  std::string out = dir.file("out.pdf");
  std::string said = save(in, out);
  // The warning must name exactly the three objects that only the catalog refers to; the page does
  // not use them, which is why the pictures must still agree below.
  EXPECT_NE(said.find("warning: 3 objects could not be read and were left out: 5 0, 6 0, 7 0"), std::string::npos)
      << said;
  expectClean(out);
  EXPECT_TRUE(render(out) == render(in));
}

// ---- Reals -----------------------------------------------------------------------------------

TEST_F(SaveKeeps, RealsSurviveASaveExactly) {
  // The glyph, the pattern tile and the page content use the numbers under test, so a lost digit
  // can also show in the picture and not just in the text of the dictionaries.
  std::string glyph = "1000 0 0 0 750 750 d1 0 0 750 750 re f";
  std::string tile = "0 0 1 rg 0 0 5.5 5.5 re f";
  std::string content = "q /P0 cs /Pat scn 10 10 200 200 re f Q BT /T3 100 Tf 20 250 Td (a) Tj ET";
  std::string in = dir.file("in.pdf");
  // The position in this list is the object number that the checks use: 3 is the page, 5 the Type
  // 3 font and 7 the pattern. Rounded to two decimals, the font matrix value 0.0042 would become 0
  // and the glyph would vanish.
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.89] "
                         "/CropBox [10.125 20.0625 585.3 831.777] /Contents 4 0 R "
                         "/Resources << /Font << /T3 5 0 R >> /Pattern << /Pat 7 0 R >> "
                         "/ColorSpace << /P0 [/Pattern] >> >> >>",
                         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                         "<< /Type /Font /Subtype /Type3 /FontMatrix [0.0042 0 0 0.0042 0 0] "
                         "/FontBBox [0 0 1000 1000] /FirstChar 97 /LastChar 97 /Widths [1000] "
                         "/Encoding << /Differences [97 /a] >> /CharProcs << /a 6 0 R >> /Resources << >> >>",
                         "<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream",
                         "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 12.3456 7.89012] "
                         "/XStep 12.3456 /YStep 7.89012 /Matrix [1 0 0 1 0.1 -0.0003] /Resources << >> /Length " +
                             std::to_string(tile.size()) + " >>\nstream\n" + tile + "\nendstream"}));
  std::string out = dir.file("out.pdf");
  save(in, out);
  expectClean(out);
  // The texts have qpdf's spacing, with blanks inside the brackets. They are compared as text, so
  // 841.89 may come back neither as 841.890015 nor as 841.9.
  struct Expected {
    int object;
    const char* text;
  } expected[] = {{3, "/MediaBox [ 0 0 595.276 841.89 ]"},
                  {3, "/CropBox [ 10.125 20.0625 585.3 831.777 ]"},
                  {5, "/FontMatrix [ 0.0042 0 0 0.0042 0 0 ]"},
                  {7, "/XStep 12.3456"},
                  {7, "/YStep 7.89012"},
                  {7, "/Matrix [ 1 0 0 1 0.1 -0.0003 ]"}};
  for (const Expected& e : expected) {
    std::string shown = run("qpdf --show-object=" + std::to_string(e.object) + " " + q(out)).out;
    EXPECT_NE(shown.find(e.text), std::string::npos) << e.text << " in " << shown;
  }
  EXPECT_TRUE(render(out) == render(in));
}

// ---- PDF/A output intents ----------------------------------------------------------------------

const char* kSRGB = "/usr/share/color/icc/ghostscript/srgb.icc";

// The pdfmarks that give a Ghostscript PDF/A file its sRGB output intent.
std::string outputIntentMarks() {
  // Order counts: an object gets its name with _objdef before a PUT can fill it. The profile
  // stream is first given its /N 3 and then the bytes of the file; the intent dictionary refers to
  // it, and the Catalog, a name Ghostscript predefines, finally lists the intent.
  return std::string("[/_objdef {icc} /type /stream /OBJ pdfmark [{icc} << /N 3 >> /PUT pdfmark ") + "[{icc} (" +
         kSRGB + ") (r) file /PUT pdfmark "
         "[/_objdef {intent} /type /dict /OBJ pdfmark "
         "[{intent} << /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile {icc} "
         "/OutputConditionIdentifier (sRGB) >> /PUT pdfmark "
         "[{Catalog} << /OutputIntents [ {intent} ] >> /PUT pdfmark ";
}

TEST_F(SaveKeeps, PdfaFilesKeepTheirOutputIntentAndLoseOnlyTheClaim) {
  if (!exists(kSRGB)) GTEST_SKIP() << kSRGB << " is needed";
  // Ghostscript writes the identification as attributes; the hand-written file as elements, with
  // another prefix, beside other properties that must stay.
  std::string gs = dir.file("gs-pdfa.pdf");
  // Ghostscript refuses to open files from PostScript code unless they are permitted, so the
  // profile path has to be named on the command line as well as in the marks.
  ToolRun made = run("gs -q -dNOPAUSE -dBATCH -dPDFA=2 -dPDFACompatibilityPolicy=1 -sColorConversionStrategy=RGB "
                     "-sDEVICE=pdfwrite --permit-file-read=" + std::string(kSRGB) + " -sOutputFile=" + q(gs) +
                     " -c " + q(outputIntentMarks() +
                                "<< /PageSize [300 200] >> setpagedevice /NimbusSans-Regular findfont 20 scalefont "
                                "setfont 20 100 moveto (PDF/A page) show 0.8 0.2 0.2 setrgbcolor 20 20 100 40 "
                                "rectfill showpage"));
  ASSERT_EQ(made.status, 0) << made.out;
  // Makes sure that the claim is there to begin with. Without it, the later check that it is gone
  // would pass for any output.
  ASSERT_NE(readFile(gs).find("pdfaid:part"), std::string::npos);

  // The prefix here is id, bound to the PDF/A namespace. Code that searched only for the customary
  // pdfaid would leave this claim standing.
  std::string xmp =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      " <rdf:Description rdf:about=\"\" xmlns:id=\"http://www.aiim.org/pdfa/ns/id/\">\n"
      "  <id:part>1</id:part>\n  <id:conformance>B</id:conformance>\n </rdf:Description>\n"
      " <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "  <dc:format>application/pdf</dc:format>\n </rdf:Description>\n"
      "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
  std::string icc = readFile(kSRGB);
  std::string content = "1 0 0 rg 10 10 80 80 re f";
  std::string hand = dir.file("hand-pdfa.pdf");
  // The page carries a transparency group, which the last check of this test looks for: dropping
  // the claim must not cost the page any of its entries.
  writeFile(hand, makePdf({"<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R /OutputIntents [6 0 R] >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                           "/Group << /S /Transparency /CS /DeviceRGB >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) +
                               " >>\nstream\n" + xmp + "\nendstream",
                           "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) "
                           "/DestOutputProfile 7 0 R >>",
                           "<< /N 3 /Length " + std::to_string(icc.size()) + " >>\nstream\n" + icc + "\nendstream"}));

  for (const std::string& in : {gs, hand}) {
    SCOPED_TRACE(in);
    std::string out = in + ".saved.pdf";
    save(in, out);
    expectClean(out);
    // The metadata may be compressed in the saved file, so the words are looked for in an expanded
    // copy.
    std::string expanded = run("qpdf --qdf --object-streams=disable " + q(out) + " -").out;
    for (const char* kept : {"/OutputIntents", "/S /GTS_PDFA1", "/DestOutputProfile", "<rdf:Description"})
      EXPECT_NE(expanded.find(kept), std::string::npos) << kept;
    // "id:part" is also contained in "pdfaid:part", so both spellings are ruled out for both
    // files. The namespace declaration may stay.
    for (const char* gone : {"pdfaid:part", "pdfaid:conformance", "id:part", "id:conformance"})
      EXPECT_EQ(expanded.find(gone), std::string::npos) << gone;
    EXPECT_TRUE(render(out) == render(in));
    // An extract keeps the intent too: readers draw its device colours through the profile.
    std::string extract = in + ".extract.pdf";
    // The extract takes the other way out of the program: page 1 goes into a new document, which
    // has to bring the intent and its profile along.
    ToolRun r = tvtool("extract " + q(in) + " " + q(extract) + " 1");
    ASSERT_EQ(r.status, 0) << r.out;
    expectClean(extract);
    EXPECT_NE(run("qpdf --qdf --object-streams=disable " + q(extract) + " -").out.find("/DestOutputProfile"),
              std::string::npos);
    EXPECT_TRUE(render(extract) == render(in));
  }
  // The rest of the packet is as it was, and the stream is written plainly with its true length.
  std::string written = readFile(hand + ".saved.pdf");
  // Builds the expected packet by cutting one piece from the source: both elements together with
  // the line break and indent before each. What is left closes the description on the next line.
  std::string rest = xmp;
  rest.erase(rest.find("\n  <id:part>"), std::string("\n  <id:part>1</id:part>\n  <id:conformance>B</id:conformance>").size());
  // The search is made in the raw bytes of the file, so it succeeds only if the packet was written
  // without compression.
  size_t packet = written.find(rest);
  ASSERT_NE(packet, std::string::npos) << written;
  // The nearest "<<" before the data opens the stream's own dictionary, as that dictionary has no
  // other one nested in it.
  size_t dict = written.rfind("<<", packet);
  std::string head = written.substr(dict, packet - dict);
  EXPECT_NE(head.find("/Length " + std::to_string(rest.size())), std::string::npos) << head;
  EXPECT_EQ(head.find("/Filter"), std::string::npos) << head;
  EXPECT_NE(run("qpdf --show-object=3 " + q(hand + ".saved.pdf")).out.find("/Group"), std::string::npos);
}

// The claim in the forms XMP writers use; only the two identification properties go.
TEST_F(SaveKeeps, OnlyThePdfaIdentificationLeavesTheMetadata) {
  const std::string ns = "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"";
  // Each case pairs a packet with the text it must become. The blank or line break before a
  // removed property goes with it. Where xmp and expected are equal, the packet must be left
  // alone, as with pdfaid:partial and pdfaid:parts, which merely begin like the real name.
  struct Case {
    const char* name;
    std::string xmp, expected;
    bool flate;
  } cases[] = {
      {"attributes", "<rdf:Description " + ns + " pdfaid:part=\"3\" pdfaid:conformance=\"U\" pdfaid:amd=\"1\"/>",
       "<rdf:Description " + ns + " pdfaid:amd=\"1\"/>", false},
      {"elements, compressed",
       "<rdf:Description " + ns + ">\n <pdfaid:part>2</pdfaid:part>\n <pdfaid:conformance>A</pdfaid:conformance>\n"
       " <x:y>kept</x:y>\n</rdf:Description>",
       "<rdf:Description " + ns + ">\n <x:y>kept</x:y>\n</rdf:Description>", true},
      {"look-alike names", "<a " + ns + " pdfaid:partial=\"1\"><pdfaid:parts>1</pdfaid:parts></a>",
       "<a " + ns + " pdfaid:partial=\"1\"><pdfaid:parts>1</pdfaid:parts></a>", false},
      {"no claim, compressed", "<x:xmpmeta>nothing</x:xmpmeta>", "<x:xmpmeta>nothing</x:xmpmeta>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data = c.xmp;
    if (c.flate) {
      DVKBuffer packed{};
      ASSERT_EQ(zpFlateCompress(c.xmp.data(), c.xmp.size(), &packed, ZPFLATE_DEFAULT_LEVEL), 0);
      // The compressed bytes are copied into the string, so the buffer, which belongs to the
      // caller, can be freed at once.
      data.assign(packed.data, static_cast<size_t>(packed.length));
      free(packed.data);
    }
    std::string in = dir.file("in.pdf");
    writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                           "<< /Type /Metadata /Subtype /XML " + std::string(c.flate ? "/Filter /FlateDecode " : "") +
                               "/Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"}));
    // This test calls the library directly and looks at the document in memory; no file is saved.
    ZPDoc* doc = zpDocOpen(in.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(zpDocRemovePDFAClaim(doc), 0) << dvkErrorGetMessage();
    ZPStream* metadata = zpDocGetMetadata(doc);
    ASSERT_NE(metadata, nullptr);
    // The stream may already have a feed at this point. Only one without any is opened from the
    // file, so the loop below reads the current content in either case.
    if (!metadata->feed) {
      ASSERT_EQ(zpStreamOpenFile(doc, metadata, nullptr), 0);
    }
    ASSERT_EQ(zpStreamReset(metadata), 0);
    std::string text;
    char chunk[256];
    // The loop ends on 0 as well as on a negative result. A read error therefore shows up as a
    // text that is too short.
    for (int64_t n; (n = zpStreamRead(metadata, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    zpStreamReleaseFeeds(metadata);
    EXPECT_EQ(text, c.expected);
    // A rewritten packet is plain; one left alone keeps its filter.
    bool rewritten = c.expected != c.xmp;
    dvkErrorClear();
    // Two compressed cases tell the outcomes apart: the one with elements is rewritten and must
    // lose its Filter, the one without a claim must keep it.
    EXPECT_EQ(zpDictGet(metadata->dict, "Filter", ZPOBJ_NAME) != nullptr, c.flate && !rewritten);
    ZPObj* length = zpDictGet(metadata->dict, "Length", ZPOBJ_INT);
    ASSERT_NE(length, nullptr);
    // A rewritten packet has the length of the new plain text. An untouched one keeps the size of
    // its stored bytes, which for the compressed case is not the size of the text.
    EXPECT_EQ(length->payload.i, static_cast<int64_t>(rewritten ? c.expected.size() : data.size()));
    zpDocClose(doc);
  }
}

}  // namespace
