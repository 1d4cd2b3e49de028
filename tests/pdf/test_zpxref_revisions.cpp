// Whole files through tvtool: revisions with broken Prev chains, damaged sections, junk before the
// header and the forms of cross-reference and object streams. Each opens with the pages qpdf
// counts and the text of its newest revision, and saves to a file qpdf accepts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tool_testutil.h"

namespace {

std::string deflate(const std::string& data) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(n);
  return out;
}

// A stream object: the dictionary's entries, and the data compressed by as many Flate filters.
std::string streamObject(const std::string& entries, std::string data, int filters = 1) {
  for (int i = 0; i < filters; i++) data = deflate(data);
  std::string filter = filters == 1 ? " /Filter /FlateDecode" : filters == 2 ? " /Filter [ /FlateDecode /FlateDecode ]" : "";
  return "<<" + entries + filter + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string contents(const std::string& text) {
  return streamObject("", "BT /F1 24 Tf 20 50 Td (" + text + ") Tj ET", 0);
}

std::string pad10(size_t n) {
  char text[16];
  snprintf(text, sizeof text, "%010zu", n);
  return text;
}

using Objects = std::map<int, std::string>;

// Catalog 1, page tree 2, font 5, pages 10, 11, ... with contents 20, 21, ... showing word1,
// word2, ...
Objects document(const std::string& word, int pages) {
  Objects objects = {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
  std::string kids;
  for (int i = 0; i < pages; i++) {
    kids += std::to_string(10 + i) + " 0 R ";
    objects[10 + i] = "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 100 ] /Resources << /Font << /F1 5 0 R >> >> "
                      "/Contents " + std::to_string(20 + i) + " 0 R >>";
    objects[20 + i] = contents(word + std::to_string(i + 1));
  }
  objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[2] = "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages) + " >>";
  return objects;
}

Objects only(const Objects& all, std::initializer_list<int> numbers) {
  Objects some;
  for (int n : numbers) some[n] = all.at(n);
  return some;
}

// A file written revision by revision: objects are added, then a section lists those added since
// the last one. Offsets count from the header, after any junk.
struct PdfFile {
  std::string bytes;
  size_t junk;
  int size = 1;
  bool first = true;
  std::map<int, size_t> plain;                  // listed in the next section
  std::map<int, std::pair<int, int>> packed;    // (object stream, index)
  int indexWidth = 2;                           // bytes of a cross-reference row's third field

  explicit PdfFile(const std::string& junkText = "")
      : bytes(junkText + "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n"), junk(junkText.size()) {}
  size_t offset() const { return bytes.size() - junk; }
  void grow(int number) { size = std::max(size, number + 1); }

  void add(const Objects& objects) {
    for (const auto& [n, text] : objects) {
      plain[n] = offset();
      grow(n);
      bytes += std::to_string(n) + " 0 obj\n" + text + "\nendobj\n";
    }
  }
  void addObjectStream(int number, const Objects& objects, int filters = 1, const std::string& entries = "") {
    std::string head;
    std::string body;
    int index = 0;
    for (const auto& [n, text] : objects) {
      head += std::to_string(n) + " " + std::to_string(body.size()) + " ";
      body += text + "\n";
      packed[n] = {number, index++};
      grow(n);
    }
    add({{number, streamObject(" /Type /ObjStm /N " + std::to_string(objects.size()) + " /First " +
                                   std::to_string(head.size()) + entries,
                               head + body, filters)}});
  }
  // A classic section of the objects added; its offset.
  size_t classic(const std::string& trailer) {
    size_t at = offset();
    bytes += "xref\n";
    if (first) bytes += "0 1\n0000000000 65535 f \n";
    for (const auto& [n, where] : plain) bytes += std::to_string(n) + " 1\n" + pad10(where) + " 00000 n \n";
    bytes += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R" + trailer + " >>\nstartxref\n" +
             std::to_string(at) + "\n%%EOF\n";
    plain.clear();
    first = false;
    return at;
  }
  // A cross-reference stream (object number) of the objects added: rows of widths 1 4 indexWidth, under
  // filters Flate filters, PNG Up predicted when asked. With listPlain false it lists only the
  // objects inside object streams (the stream of a hybrid file) and the file does not end here.
  size_t xrefStream(int number, const std::string& entries, int filters = 1, bool predictor = false,
                    bool listPlain = true) {
    size_t at = offset();
    grow(number);
    std::map<int, std::string> rows;
    const int width = indexWidth;
    auto row = [width](int type, uint64_t a, int b) {
      std::string r(1, static_cast<char>(type));
      for (int shift = 24; shift >= 0; shift -= 8) r += static_cast<char>((a >> shift) & 0xFF);
      for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) r += static_cast<char>((b >> shift) & 0xFF);
      return r;
    };
    if (first && listPlain) rows[0] = row(0, 0, 65535);
    if (listPlain)
      for (const auto& [n, where] : plain) rows[n] = row(1, where, 0);
    for (const auto& [n, place] : packed) rows[n] = row(2, static_cast<uint64_t>(place.first), place.second);
    rows[number] = row(1, at, 0);
    std::string index;
    std::string data;
    std::string previous(static_cast<size_t>(5 + width), '\0');
    for (const auto& [n, r] : rows) {
      index += std::to_string(n) + " 1 ";
      if (predictor) {
        data += '\2';
        for (size_t i = 0; i < r.size(); i++) data += static_cast<char>(r[i] - previous[i]);
        previous = r;
      } else {
        data += r;
      }
    }
    std::string dict = " /Type /XRef /Size " + std::to_string(size) + " /W [ 1 4 " + std::to_string(width) +
                       " ] /Index [ " + index + "] /Root 1 0 R" + entries;
    if (predictor) dict += " /DecodeParms << /Predictor 12 /Columns " + std::to_string(5 + width) + " >>";
    bytes += std::to_string(number) + " 0 obj\n" + streamObject(dict, data, filters) + "\nendobj\n";
    if (listPlain) {
      bytes += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
      plain.clear();
    }
    packed.clear();
    if (listPlain) first = false;
    return at;
  }
};

std::string replaceFirst(std::string bytes, const std::string& from, const std::string& to) {
  size_t at = bytes.find(from);
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  return bytes;
}

std::string setStartXRef(std::string bytes, const std::string& value) {
  size_t at = bytes.rfind("startxref\n") + 10;
  return bytes.replace(at, bytes.find('\n', at) - at, value);
}

// The words of a text, one blank between them.
std::string words(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  std::string all;
  while (in >> word) all += (all.empty() ? "" : " ") + word;
  return all;
}

class RevisionsTest : public ::testing::Test {
 protected:
  TempDir dir;
  void checkBeyondSixteenBitNumbers(bool dense);
  void SetUp() override {
    if (!have("qpdf") || !have("pdftotext")) GTEST_SKIP() << "qpdf and pdftotext are needed";
  }

  // The file opens with the pages given (those qpdf counts, when qpdf can read it) and saves to a
  // file that qpdf accepts and that shows the words given; the input stays as it was.
  void expectOpens(const std::string& name, const std::string& bytes, int pages, const std::string& text) {
    SCOPED_TRACE(name);
    std::string in = dir.file(name + ".pdf");
    std::string out = dir.file(name + "-saved.pdf");
    writeFile(in, bytes);
    int qpdf = qpdfPages(in);
    if (qpdf >= 0) {
      EXPECT_EQ(qpdf, pages);
    }
    ToolRun info = tvtool("info " + q(in));
    ASSERT_EQ(info.status, 0) << info.out;
    EXPECT_EQ(info.out.substr(0, info.out.find('\n')), "pages: " + std::to_string(pages));
    ToolRun save = tvtool("save " + q(in) + " " + q(out));
    ASSERT_EQ(save.status, 0) << save.out;
    EXPECT_EQ(readFile(in), bytes);
    EXPECT_EQ(words(runStdout("pdftotext " + q(out) + " - 2>/dev/null").out), text);
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
  }
};

// An update of page 1's text over a two-page file, with the Prev it is given.
PdfFile base(const std::string& junk = "") {
  PdfFile f(junk);
  f.add(document("Old", 2));
  f.classic("");
  return f;
}

}  // namespace

TEST_F(RevisionsTest, NewestRevisionWinsOverBrokenPrevChains) {
  PdfFile old = base();
  const size_t oldSection = old.bytes.find("xref\n");
  struct Case {
    const char* name;
    std::string prev;  // "self": the update's own section
  };
  for (const Case& c : {Case{"valid", std::to_string(oldSection)}, Case{"name", "/Foo"}, Case{"string", "(123)"},
                        Case{"self", "self"}, Case{"nowhere", "99999999"}, Case{"negative", "-5"}}) {
    PdfFile f = old;
    f.add({{20, contents("New1")}});
    f.classic(" /Prev " + (std::string(c.prev) == "self" ? std::to_string(f.offset()) : c.prev));
    expectOpens(std::string("prev-") + c.name, f.bytes, 2, "New1 Old2");
  }

  // Two updates whose Prev entries name each other.
  PdfFile loop = old;
  loop.add({{20, contents("New1")}});
  size_t first = loop.classic(" /Prev 0000000000");
  loop.add({{21, contents("New2")}});
  size_t second = loop.offset();
  loop.classic(" /Prev " + std::to_string(first));
  loop.bytes = replaceFirst(loop.bytes, "/Prev 0000000000", "/Prev " + pad10(second));
  expectOpens("prev-loop", loop.bytes, 2, "New1 New2");

  // The older section damaged: the rebuild keeps the newest definitions.
  PdfFile damaged = old;
  damaged.add({{20, contents("New1")}});
  damaged.classic(" /Prev " + std::to_string(oldSection));
  damaged.bytes.replace(oldSection, 4, "XXXX");
  expectOpens("older-damaged", damaged.bytes, 2, "New1 Old2");

  // A startxref that leads nowhere: the last table of the file is the newest.
  PdfFile lost = old;
  lost.add({{20, contents("New1")}});
  lost.classic(" /Prev " + std::to_string(oldSection));
  expectOpens("startxref-lost", setStartXRef(lost.bytes, "12"), 2, "New1 Old2");
}

// Updates written as cross-reference streams, with the page tree moved into an object stream.
TEST_F(RevisionsTest, NewestCrossReferenceStreamWinsOverDamage) {
  PdfFile old = base();
  const size_t oldSection = old.bytes.find("xref\n");
  // The update changes both texts and turns the page order round.
  auto update = [&](const std::string& prev) {
    PdfFile f = old;
    f.add({{20, contents("New1")}, {21, contents("New2")}});
    f.addObjectStream(30, {{2, "<< /Type /Pages /Kids [ 11 0 R 10 0 R ] /Count 2 >>"}});
    f.xrefStream(31, " /Prev " + prev);
    return f.bytes;
  };
  expectOpens("stream-valid", update(std::to_string(oldSection)), 2, "New2 New1");
  expectOpens("stream-prev-name", update("/Bad"), 2, "New2 New1");
  expectOpens("stream-startxref-lost", setStartXRef(update(std::to_string(oldSection)), "12"), 2, "New2 New1");
  // Rows that cannot be decoded: the rebuild finds the newer objects and the object stream.
  std::string bytes = update(std::to_string(oldSection));
  size_t rows = bytes.find("stream\n", bytes.rfind("/Type /XRef")) + 7;
  bytes.replace(rows, bytes.find("endstream", rows) - rows, bytes.find("endstream", rows) - rows, '\0');
  expectOpens("stream-rows-lost", bytes, 2, "New2 New1");
  // A dictionary that is no trailer (Size lost): the older classic trailer is read, and the rebuild
  // still finds the newer objects.
  bytes = update(std::to_string(oldSection));
  bytes.replace(bytes.rfind("/Type /XRef /Size"), 17, "/Type /XRef /Sizf");
  expectOpens("stream-size-lost", bytes, 2, "New2 New1");

  // The other way round: the page tree in an object stream, then replaced by a plain object in a
  // classic update whose table is lost (qpdf and pdftotext cannot read this one at all).
  PdfFile packed;
  Objects objects = document("Old", 2);
  packed.add(only(objects, {5, 10, 11, 20, 21}));
  packed.addObjectStream(30, only(objects, {1, 2}));
  size_t older = packed.xrefStream(40, "");
  packed.add({{2, "<< /Type /Pages /Kids [ 11 0 R 10 0 R ] /Count 2 >>"}});
  size_t table = packed.classic(" /Prev " + std::to_string(older));
  packed.bytes.replace(table, 4, "XXXX");
  expectOpens("plain-after-stream", packed.bytes, 2, "Old2 Old1");
}

// The forms of cross-reference and object streams that qpdf, pdfinfo and mutool read.
TEST_F(RevisionsTest, EveryFormOfCompressedSectionFindsEveryPage) {
  const Objects all = document("Obj", 3);
  const Objects outside = only(all, {5, 20, 21, 22});
  const Objects tree = only(all, {1, 2, 10, 11, 12});
  struct Form {
    const char* name;
    int rowFilters;
    bool predictor;
    int streamFilters;
  };
  for (const Form& form : {Form{"plain", 1, false, 1}, Form{"rows-two-flates", 2, false, 1},
                           Form{"rows-predicted", 1, true, 1}, Form{"objects-two-flates", 1, false, 2},
                           Form{"objects-unfiltered", 0, false, 0}}) {
    PdfFile f;
    f.add(outside);
    f.addObjectStream(30, tree, form.streamFilters);
    f.xrefStream(40, "", form.rowFilters, form.predictor);
    expectOpens(form.name, f.bytes, 3, "Obj1 Obj2 Obj3");
  }

  // An object stream that extends another.
  PdfFile extends;
  extends.add(outside);
  extends.addObjectStream(30, only(all, {1, 2}));
  extends.addObjectStream(31, only(all, {10, 11, 12}), 1, " /Extends 30 0 R");
  extends.xrefStream(40, "");
  expectOpens("extends", extends.bytes, 3, "Obj1 Obj2 Obj3");

  // A hybrid file: the classic table lists the plain objects, its XRefStm the compressed ones.
  PdfFile hybrid;
  hybrid.add(outside);
  hybrid.addObjectStream(30, tree);
  size_t stream = hybrid.xrefStream(31, "", 1, false, false);
  hybrid.classic(" /XRefStm " + std::to_string(stream));
  expectOpens("hybrid", hybrid.bytes, 3, "Obj1 Obj2 Obj3");

  // An update in a cross-reference stream over a file of object streams, with junk before it all.
  PdfFile junk("junk\njunk\n");
  junk.add(outside);
  junk.addObjectStream(30, tree);
  size_t older = junk.xrefStream(40, "");
  junk.add({{21, contents("New2")}});
  junk.xrefStream(41, " /Prev " + std::to_string(older));
  expectOpens("junk-and-update", junk.bytes, 3, "Obj1 New2 Obj3");
}

// "%PDF-" may follow up to 49 non-blank lines of junk; every offset counts from it.
TEST_F(RevisionsTest, HeaderAfterJunkLines) {
  auto junk = [](int lines) {
    std::string text;
    for (int i = 0; i < lines; i++) text += "junk line " + std::to_string(i) + "\n\n";
    return text;
  };
  for (int lines : {10, 49}) {
    PdfFile f = base(junk(lines));
    f.add({{20, contents("New1")}});
    f.classic(" /Prev " + std::to_string(f.bytes.find("xref\n") - f.junk));
    expectOpens("junk-" + std::to_string(lines), f.bytes, 2, "New1 Old2");
  }
  for (const std::string& bytes : {base(junk(50)).bytes, base(junk(60)).bytes,
                                   replaceFirst(base().bytes, "%PDF-", "%XYZ-")}) {
    std::string in = dir.file("refused.pdf");
    writeFile(in, bytes);
    ToolRun info = tvtool("info " + q(in));
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.out.find("error 14: Not a PDF document"), std::string::npos) << info.out;
  }
}

// An object stream numbered so that object numbers cut to 16 bits would collide: the catalog (1)
// with a filler (65537), page 1 (3) with its annotation (65539), page 2 (4) with a filler (65540).
// Dense, it holds 70,000 objects, so that stream indexes cut to 16 bits collide as well: the
// cross-reference stream gives the indexes in two bytes, wrapped round as some producers write
// them, and an object is found by its number in the stream. Every way of saving keeps the objects
// apart.
void RevisionsTest::checkBeyondSixteenBitNumbers(bool dense) {
  if (!have("mutool")) GTEST_SKIP() << "mutool is needed";
  Objects packed;
  for (int n = 1; n <= (dense ? 70000 : 0); n++) packed[n] = std::to_string(n);
  packed[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  packed[2] = "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 >>";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 100 ] /Resources << /Font << /F1 "
                           "70003 0 R >> >> ";
  packed[3] = page + "/Contents 70001 0 R /Annots [ 65539 0 R ] >>";
  packed[4] = page + "/Contents 70002 0 R >>";
  packed[65537] = "<< /Type /Filler /Pages 65538 0 R >>";
  packed[65538] = "<< /Type /Pages /Kids [ ] /Count 0 >>";
  packed[65539] = "<< /Type /Annot /Subtype /Text /Rect [ 10 10 30 30 ] /Contents (note) >>";
  packed[65540] = "<< /Type /Filler >>";
  PdfFile f;
  f.add({{70001, contents("Page1")}, {70002, contents("Page2")},
         {70003, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}});
  f.addObjectStream(70004, packed);
  f.xrefStream(70005, "");
  std::string in = dir.file("large.pdf");
  writeFile(in, f.bytes);

  // The catalog, the page count, page 1's annotation and page 2's lack of one, as mutool reads a
  // saved file (it trusts the indexes of the input, so qpdf's JSON judges that one).
  const std::string paths = " trailer/Root/Type trailer/Root/Pages/Count trailer/Root/Pages/Kids/1/Annots/1/Subtype "
                            "trailer/Root/Pages/Kids/2/Annots";
  const std::string expected = "/Catalog\n2\n/Text\nnull\n";
  const std::string script = dir.file("summary.py");
  writeFile(script,
            "import json,sys\n"
            "o=json.load(open(sys.argv[1]))['qpdf'][1]\n"
            "v=lambda r:o['obj:'+r]['value']\n"
            "root=v(o['trailer']['value']['/Root'])\n"
            "kids=v(root['/Pages'])['/Kids']\n"
            "print(root['/Type'],len(kids),v(v(kids[0])['/Annots'][0])['/Subtype'],v(kids[1]).get('/Annots','null'),sep='\\n')\n");
  ASSERT_EQ(pythonOnQpdfJson(dir, "large", script, in), expected);

  ToolRun info = tvtool("info " + q(in));
  ASSERT_EQ(info.status, 0) << info.out;
  EXPECT_EQ(info.out.substr(0, info.out.find('\n')), "pages: 2");
  for (const char* options : {"", "--xref-stream", "--optimise", "--xref-stream --optimise"}) {
    SCOPED_TRACE(options);
    std::string out = dir.file("large-saved.pdf");
    ToolRun save = tvtool("save " + q(in) + " " + q(out) + " " + options);
    ASSERT_EQ(save.status, 0) << save.out;
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out.substr(0, 2000);
    EXPECT_EQ(runStdout("mutool show " + q(out) + paths + " 2>/dev/null").out, expected);
    EXPECT_EQ(words(runStdout("pdftotext " + q(out) + " - 2>/dev/null").out), "Page1 Page2");
  }
}

TEST_F(RevisionsTest, ObjectStreamBeyondSixteenBitNumbers) { checkBeyondSixteenBitNumbers(true); }
// The few objects alone: quick enough for the sanitizer run, which leaves the dense file out.
TEST_F(RevisionsTest, FewObjectsBeyondSixteenBitNumbers) { checkBeyondSixteenBitNumbers(false); }

// A page whose resources (4) and font (5) sit in a damaged object stream: the resources are found
// as other readers find them, and the page draws its font and its form.
TEST_F(RevisionsTest, DamagedObjectStreamKeepsPageResources) {
  const std::string resources = "<< /Font << /F1 5 0 R >> /XObject << /X1 6 0 R >> >>";
  struct Case {
    const char* name;
    std::string resources;  // the text of object 4 in the stream
    bool swapIndexes;       // the cross-reference stream gives 4 the index of 5 and back
    bool shortN;            // N counts one object less than the stream holds
    bool fontKept;
  };
  for (const Case& c : {Case{"indexes-swapped", resources, true, false, true},
                        Case{"n-too-small", resources, false, true, false},
                        Case{"endobj-after", resources + "\nendobj", false, false, true},
                        Case{"stray-tokens", resources + " 12 >>", false, false, true}}) {
    SCOPED_TRACE(c.name);
    PdfFile f;
    f.add({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
           {6, streamObject(" /Type /XObject /Subtype /Form /BBox [ 0 0 200 100 ]", "1 0 0 rg 120 10 40 40 re f", 0)},
           {10, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 100 ] /Resources 4 0 R /Contents 20 0 R >>"},
           {20, streamObject("", "BT /F1 18 Tf 20 60 Td (Hello) Tj ET /X1 Do", 0)}});
    f.addObjectStream(30, {{2, "<< /Type /Pages /Kids [ 10 0 R ] /Count 1 >>"},
                           {4, c.resources},
                           {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}});
    if (c.swapIndexes) std::swap(f.packed[4].second, f.packed[5].second);
    f.xrefStream(40, "");
    std::string bytes = c.shortN ? replaceFirst(f.bytes, "/N 3", "/N 2") : f.bytes;
    std::string in = dir.file(std::string(c.name) + ".pdf");
    writeFile(in, bytes);
    // qpdf reads the resources dictionary from this file.
    ASSERT_NE(run("qpdf --show-object=4 " + q(in)).out.find("/X1 6 0 R"), std::string::npos);
    ToolRun trace = tvtool("trace " + q(in));
    ASSERT_EQ(trace.status, 0) << trace.out;
    EXPECT_NE(trace.out.find("form=/X1"), std::string::npos) << trace.out;
    EXPECT_EQ(tvtool("fonts " + q(in)).out.find("Helvetica") != std::string::npos, c.fontKept);
  }
}
