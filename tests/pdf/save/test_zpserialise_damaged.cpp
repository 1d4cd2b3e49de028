// Saving files that open but hold objects that cannot be read: the save goes on, leaves those
// objects out (free entries, references written as null) and counts them, while every object the
// reader finds (through the repair scan too) is written; saves onto targets that are no regular
// files are refused. Outside readers judge every written file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf/save/zpsave.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

// One page with a line of text, and the objects the cases damage: 5 is named by the catalog before
// it is written, 6 refers back to it after; 8 is Info.
std::vector<std::string> pageObjects(const std::string& catalogExtra) {
  std::string content = "BT /F1 24 Tf 20 100 Td (Kept text) Tj ET";
  return {"<< /Type /Catalog /Pages 2 0 R /Extra 5 0 R /Later 6 0 R " + catalogExtra + ">>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
          "/Resources << /Font << /F1 7 0 R >> >> >>",
          "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
          "<< /Fine true >>",
          "<< /Back 5 0 R >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
          "<< /Title (Info of its own) >>"};
}

// The file has an Info dictionary, so that the save makes no new object that could take a free
// number.
std::string pageFile(const std::string& catalogExtra) {
  return makePdf(pageObjects(catalogExtra), "", "1 0 R", "%PDF-1.6\n", "/Info 8 0 R");
}

// The file with object n's header made unreadable (same length, so that the offsets stay).
std::string withoutHeader(std::string pdf, int n) {
  std::string header = "\n" + std::to_string(n) + " 0 obj\n";
  pdf.replace(pdf.find(header), header.size(), "\n" + std::to_string(n) + " 0 xbj\n");
  return pdf;
}

// A page whose font (5) is inside an object stream (6), with a cross-reference stream (7) whose
// entry for the font names object container as its stream. Streams unfiltered.
std::string objectStreamFile(int container) {
  std::string content = "BT /F1 24 Tf 20 100 Td (Kept text) Tj ET";
  std::vector<std::string> plain = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  std::string pdf = "%PDF-1.6\n";
  std::vector<int64_t> offsets = {0};
  for (size_t i = 0; i < plain.size(); i++) {
    offsets.push_back(static_cast<int64_t>(pdf.size()));
    pdf += std::to_string(i + 1) + " 0 obj\n" + plain[i] + "\nendobj\n";
  }
  std::string packed = "5 0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  offsets.push_back(0);  // 5 is in the object stream
  offsets.push_back(static_cast<int64_t>(pdf.size()));
  pdf += "6 0 obj\n<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(packed.size()) + " >>\nstream\n" + packed +
         "\nendstream\nendobj\n";
  int64_t xref = static_cast<int64_t>(pdf.size());
  offsets.push_back(xref);
  std::string rows;
  auto row = [&rows](int type, int64_t field2, int field3) {
    rows.push_back(static_cast<char>(type));
    for (int b = 3; b >= 0; b--) rows.push_back(static_cast<char>((field2 >> (8 * b)) & 0xFF));
    rows.push_back(static_cast<char>((field3 >> 8) & 0xFF));
    rows.push_back(static_cast<char>(field3 & 0xFF));
  };
  row(0, 0, 65535);
  for (int n = 1; n <= 7; n++) {
    if (n == 5)
      row(2, container, 0);
    else
      row(1, offsets[static_cast<size_t>(n)], 0);
  }
  pdf += "7 0 obj\n<< /Type /XRef /Size 8 /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) +
         " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Pages with a line of text each, their objects first, then their content streams and the font.
// drift: every line end after the page objects is written CR LF while the table keeps the
// offsets of LF, so that none of those objects is where the table says (the reader finds them by
// the repair scan once one fails to load).
std::string manyPagesFile(int pages, bool drift) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  int font = 3 + 2 * pages;
  for (int p = 0; p < pages; p++) {
    int content = 3 + pages + p;
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents " + std::to_string(content) +
                      " 0 R /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >> >>");
    kids += std::to_string(3 + p) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  for (int p = 0; p < pages; p++) {
    std::string text = "BT /F1 12 Tf 20 100 Td (Page " + std::to_string(p + 1) + " text) Tj ET";
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::string pdf = makePdf(objects);
  if (!drift) return pdf;
  size_t from = pdf.find("\n" + std::to_string(3 + pages) + " 0 obj\n") + 1;
  size_t to = pdf.rfind("\nxref\n") + 1;
  std::string tail;
  for (size_t i = from; i < to; i++) tail += pdf[i] == '\n' ? std::string("\r\n") : std::string(1, pdf[i]);
  return pdf.substr(0, from) + tail + pdf.substr(to);
}

class DamagedSaves : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdftotext"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    zpSetAppName("TaveloPDF");
    zpSetSavePDF14(1);
  }
  void TearDown() override {
    zpSetOptimise(0);
    zpSetSavePDF14(0);
  }
  // Saves in through the engine; the omitted count, or -1 with the message when the save fails.
  int save(const std::string& in, const std::string& out, bool optimise, std::string* message) {
    ZPDoc* doc = zpDocOpen(in.c_str());
    if (!doc) {
      *message = std::string("open: ") + dvkErrorGetMessage();
      return -1;
    }
    zpSetOptimise(optimise ? 1 : 0);
    int rc = zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0);
    if (rc) *message = std::string("save: ") + dvkErrorGetMessage();
    int omitted = rc ? -1 : zpSerialiseGetOmitted(doc);
    zpDocClose(doc);
    return omitted;
  }
};

TEST_F(DamagedSaves, ObjectsThatCannotBeReadAreLeftOutAndCounted) {
  struct Case {
    const char* name;
    std::string pdf;
    int omitted;         // objects left out
    const char* absent;  // reference text the written file must not hold
    const char* nulled;  // the entry whose reference is written as null
  };
  // Object 5 is nowhere in the file under its own header, so that no repair finds it either.
  std::string lost = withoutHeader(pageFile(""), 5);
  std::vector<Case> cases = {
      {"entry at offset 3", withXRefEntry(lost, 5, "0000000003 00000 n \n"), 1, " 5 0 R", "/Extra null"},
      {"entry beyond the end", withXRefEntry(lost, 5, "0000999999 00000 n \n"), 1, " 5 0 R", "/Extra null"},
      {"entry inside another object", withXRefEntry(lost, 5, "0000000040 00000 n \n"), 1, " 5 0 R", "/Extra null"},
      {"object number that does not exist", pageFile("/Missing 77 0 R "), 0, " 77 0 R", "/Missing null"},
      // The save makes an Info dictionary for a file without one: it must not take the number.
      {"number just beyond the table", makePdf(pageObjects("/Missing 9 0 R ")), 0, " 9 0 R", "/Missing null"},
      {"referenced free entry", withXRefEntry(pageFile(""), 5, "0000000000 00001 f \n"), 0, " 5 0 R", "/Extra null"},
  };
  for (const Case& c : cases) {
    std::string in = dir.file("in.pdf");
    writeFile(in, c.pdf);
    std::string before = readFile(in);
    std::string text = run("pdftotext " + q(in) + " -").out;
    for (bool optimise : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (optimise ? " optimised" : " plain"));
      std::string out = dir.file(optimise ? "optimised.pdf" : "plain.pdf");
      std::string message;
      EXPECT_EQ(save(in, out, optimise, &message), c.omitted) << message;
      ToolRun check = run("qpdf --check " + q(out));
      EXPECT_EQ(check.status, 0) << check.out;
      EXPECT_EQ(qpdfPages(out), 1);
      EXPECT_EQ(run("pdftotext " + q(out) + " -").out, text);
      std::string written = readFile(out);
      EXPECT_EQ(written.find(c.absent), std::string::npos) << written;
      EXPECT_NE(written.find(c.nulled), std::string::npos) << written;
      EXPECT_EQ(readFile(in), before);
    }
  }
}

TEST_F(DamagedSaves, ObjectsTheReaderFindsAreWritten) {
  if (!have("pdftoppm") || !have("pdffonts")) GTEST_SKIP() << "pdftoppm and pdffonts are needed";
  struct Case {
    const char* name;
    std::string intact;   // the file before the damage: what the saved file must show
    std::string damaged;  // what is saved
    int objects;          // objects of the intact file
  };
  std::string good = pageFile("");
  // The font (7) is defined with generation 1, as the page names it, while the table says 0.
  std::string generation = good;
  generation.replace(generation.find("\n7 0 obj\n"), 9, "\n7 1 obj\n");
  generation.replace(generation.find("/F1 7 0 R"), 9, "/F1 7 1 R");
  std::string drifted = manyPagesFile(100, false);
  std::vector<Case> cases = {
      {"font entry at offset 3", good, withXRefEntry(good, 7, "0000000003 00000 n \n"), 8},
      {"font entry beyond the end", good, withXRefEntry(good, 7, "0000999999 00000 n \n"), 8},
      {"font entry at another object", good, withXRefEntry(good, 7, "0000000009 00000 n \n"), 8},
      {"font generation the table does not give", good, generation, 8},
      {"entry naming the page as the font's object stream", objectStreamFile(6), objectStreamFile(3), 5},
      {"offsets drifting after the page objects", drifted, manyPagesFile(100, true), 203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string intact = dir.file("intact.pdf");
    writeFile(intact, c.intact);
    std::string in = dir.file("in.pdf");
    writeFile(in, c.damaged);
    std::vector<std::string> texts = pdfPageTexts(intact);
    std::vector<std::string> fonts = pdfFontLines(intact, 1, 1);
    ASSERT_FALSE(fonts.empty());
    Raster picture = renderPdftoppm(dir, intact, 1, "intact");
    ASSERT_GT(picture.width, 0);
    for (const char* options : {"", " --optimise", " --xref-stream"}) {
      SCOPED_TRACE(options);
      std::string out = dir.file("out.pdf");
      ToolRun r = tvtool("save " + q(in) + " " + q(out) + options);
      EXPECT_EQ(r.status, 0) << r.out;
      if (r.status != 0) continue;
      EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
      ToolRun check = run("qpdf --check " + q(out));
      EXPECT_EQ(check.status, 0) << check.out;
      EXPECT_EQ(pdfPageTexts(out), texts);
      EXPECT_EQ(pdfFontLines(out, 1, 1), fonts);
      EXPECT_EQ(differingShare(renderPdftoppm(dir, out, 1, "out"), picture), 0.0);
      std::string written = readFile(out);
      int objects = 0;
      for (size_t at = written.find(" obj\n"); at != std::string::npos; at = written.find(" obj\n", at + 1)) objects++;
      EXPECT_GE(objects, c.objects);
    }
  }
}

TEST_F(DamagedSaves, IntegersBeyond32BitsAreWrittenBackUnchanged) {
  std::string in = dir.file("in.pdf");
  writeFile(in, pageFile("/Count 9999999999 /Offsets [9999999999 -9999999999 4294967297 12345678901234] "));
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("save " + q(in) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  ToolRun catalog = runStdout("qpdf --show-object=1 " + q(out));
  EXPECT_NE(catalog.out.find("/Count 9999999999"), std::string::npos) << catalog.out;
  EXPECT_NE(catalog.out.find("/Offsets [ 9999999999 -9999999999 4294967297 12345678901234 ]"), std::string::npos)
      << catalog.out;
}

TEST_F(DamagedSaves, TvtoolSavesTheDamagedFileAndNamesWhatItLeftOut) {
  struct Case {
    int lost;           // the object no repair finds
    const char* named;  // how the warning names it
  } cases[] = {{5, "left out: 5 0\n"}, {7, "left out: 7 0 (page 1)\n"}};
  for (const Case& c : cases) {
    std::string in = dir.file("in.pdf");
    writeFile(in, withXRefEntry(withoutHeader(pageFile(""), c.lost), c.lost, "0000000003 00000 n \n"));
    for (const char* options : {"", " --optimise", " --xref-stream"}) {
      SCOPED_TRACE(std::to_string(c.lost) + options);
      std::string out = dir.file("out.pdf");
      ToolRun r = tvtool("save " + q(in) + " " + q(out) + options);
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_NE(r.out.find(std::string("warning: 1 object could not be read and was ") + c.named), std::string::npos)
          << r.out;
      EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
      EXPECT_EQ(qpdfPages(out), 1);
    }
  }
}

TEST_F(DamagedSaves, ReferencesToADeletedPageBecomeNull) {
  // Page 2 (object 4) is the open action's, an outline item's, a named destination's and a link's
  // target.
  std::string in = dir.file("in.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R /OpenAction [4 0 R /Fit] /Outlines 6 0 R "
                         "/Dests << /Two [4 0 R /XYZ 0 0 0] >> /Names << /Dests 9 0 R >> >>",
                         "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [8 0 R] >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                         "<< /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >>",
                         "<< /Title (Two) /Parent 6 0 R /Dest [4 0 R /Fit] >>",
                         "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [4 0 R /Fit] >>",
                         "<< /Names [(two) [4 0 R /Fit]] >>"}));
  std::string deleted = dir.file("deleted.pdf");
  ToolRun r = tvtool("delete " + q(in) + " " + q(deleted) + " 2");
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun check = run("qpdf --check " + q(deleted));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(qpdfPages(deleted), 2);
  std::string written = readFile(deleted);
  EXPECT_EQ(written.find(" 4 0 R"), std::string::npos) << written;
  for (const char* kept : {"/OpenAction [null /Fit]", "/Two [null /XYZ 0 0 0]", "[(two) [null /Fit]]"})
    EXPECT_NE(written.find(kept), std::string::npos) << kept;
  // The result saves again, also optimised.
  std::string again = dir.file("again.pdf");
  r = tvtool("save " + q(deleted) + " " + q(again) + " --optimise");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(again)).status, 0);
  EXPECT_EQ(qpdfPages(again), 2);
}

TEST_F(DamagedSaves, TargetsThatAreNoRegularFilesAreRefused) {
  std::string in = dir.file("in.pdf");
  writeFile(in, pageFile(""));
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string folder = dir.file("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Target {
    std::string path;
    mode_t type;
  } targets[] = {{"/dev/null", S_IFCHR}, {fifo, S_IFIFO}, {folder, S_IFDIR}};
  auto entries = [&]() {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) n += e.path().filename().string()[0] == '.';
    return n;
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.path);
    ZPDoc* doc = zpDocOpen(in.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(zpSerialise(t.path.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), DVK_ERR_OPEN_FAILED);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find(t.path), std::string::npos) << dvkErrorGetMessage();
    zpDocClose(doc);
    ToolRun r = tvtool("save " + q(in) + " " + q(t.path));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("error 5"), std::string::npos) << r.out;
    struct stat status;
    ASSERT_EQ(stat(t.path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & S_IFMT, t.type);
    EXPECT_EQ(entries(), 0u);  // no temporary file left behind
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
