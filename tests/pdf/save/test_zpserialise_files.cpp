// Saving real files made at test time by several producers (Ghostscript, img2pdf, qpdf with object
// streams and with encryption): every save mode must give a file that outside readers accept and
// that shows the same pages, boxes, text and pixels as its source.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "pdf/zpoptable.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/ichar.h"
#include "security/zpsecurity_save.h"
#include "tool_testutil.h"

namespace {

// The values index the table in modeName, so a new mode needs its name at the same position there,
// and an entry in the loop of EveryModeKeepsPagesBoxesTextAndPixels to be tested.
enum Mode { kPlain, kXRefStream, kOptimise, kAes256 };
const char* modeName(Mode m) {
  static const char* names[] = {"plain", "xref-stream", "optimise", "aes256"};
  return names[m];
}

// The name goes into trace messages and output file names, so it has to be unique within the list.
// An empty password means that the tools are called without any password option.
struct Source {
  std::string name;
  std::string path;
  std::string password;  // of an encrypted source
};

class SaveFiles : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;

  // GTEST_SKIP returns from SetUp at the first tool not found, so the test body does not run,
  // while TearDown still does.
  void SetUp() override {
    for (const char* tool : {"gs", "qpdf", "img2pdf", "pdfinfo", "pdftotext", "pdftoppm", "mutool"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    ASSERT_TRUE(zpFindOperator("stream") && zpFindOperator("startxref")) << "the reader's operators are not registered";
    zpSetAppName("TaveloPDF");
  }
  // Both settings are made without a document argument and outlast the one saved, so they are put
  // back to 0 for the tests that follow.
  void TearDown() override {
    zpSetOptimise(0);
    zpSetSavePDF14(0);
  }

  // Builds the sources in a chain: the object-stream file is made from the Ghostscript one and the
  // encrypted file from the object-stream one. The Ghostscript file must stay first, because
  // TvtoolSave takes list[0]. EXPECT is used since ASSERT cannot return from a function with a
  // result.
  std::vector<Source> sources() {
    std::vector<Source> list;
    std::string gs = dir.file("gs.pdf");
    // The for loop leaves its counter on the stack; "3 string cvs show" turns it into text, so the
    // two pages read "Saved page 1" and "Saved page 2" and differ in text and pixels.
    std::string ps =
        "<< /PageSize [400 300] >> setpagedevice /Helvetica findfont 20 scalefont setfont "
        "1 1 2 { 40 200 moveto (Saved page ) show 3 string cvs show 0.2 0.4 0.8 setrgbcolor "
        "40 40 200 100 rectfill 0 setgray showpage } for";
    EXPECT_EQ(ghostscriptPdf(gs, ps).status, 0);
    list.push_back({"gs", gs, ""});
    std::string png = dir.file("picture.png");
    EXPECT_EQ(redRectanglePng(png).status, 0);
    std::string img = dir.file("img2pdf.pdf");
    EXPECT_EQ(run("img2pdf -o " + q(img) + " " + q(png)).status, 0);
    list.push_back({"img2pdf", img, ""});
    std::string objstm = dir.file("objstm.pdf");
    EXPECT_EQ(run("qpdf --object-streams=generate " + q(gs) + " " + q(objstm)).status, 0);
    list.push_back({"qpdf-objstm", objstm, ""});
    std::string encrypted = dir.file("encrypted.pdf");
    EXPECT_EQ(run("qpdf --encrypt secret owner 256 -- " + q(objstm) + " " + q(encrypted)).status, 0);
    list.push_back({"qpdf-aes256", encrypted, "secret"});
    return list;
  }

  // Opens and saves through the engine; the error message when it fails.
  std::string save(const Source& s, const std::string& out, Mode mode) {
    // The password has to be set before zpDocOpen, which gets only the path. It is cleared right
    // after the open, before the result is tested, so that a failed open does not leave it set for
    // the next source.
    if (!s.password.empty()) {
      ichar* text = utf8toistrAlloc(s.password.c_str());
      zpSetUserPassword(text, static_cast<int64_t>(istrlen(text)));
      free(text);
    }
    ZPDoc* doc = zpDocOpen(s.path.c_str());
    zpSetUserPassword(nullptr, 0);
    if (!doc) return std::string("open: ") + dvkErrorGetMessage();
    // Both settings are written on each call, so no mode inherits from the one before. kPlain
    // gives 1 and 0, kXRefStream 0 and 0, kOptimise 1 and 1, kAes256 0 and 0 with the passwords
    // added below.
    zpSetSavePDF14(mode == kXRefStream || mode == kAes256 ? 0 : 1);
    zpSetOptimise(mode == kOptimise ? 1 : 0);
    if (mode == kAes256) {
      zpDocSetEncryptVersion(doc, 5);
      // The numbers 4 and 5 are the lengths of "user" and "owner" and must change with them.
      zpDocSetUserPassword(doc, u"user", 4, 1);
      zpDocSetOwnerPassword(doc, u"owner", 5, 1);
    }
    int rc = zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0);
    std::string message = rc ? std::string("save: ") + dvkErrorGetMessage() : "";
    zpDocClose(doc);
    return message;
  }

  // The facts outside readers give about a file.
  struct Facts {
    std::string pages, boxes, text;
    std::vector<std::string> pixels;
  };
  Facts facts(const std::string& path, const std::string& password) {
    Facts f;
    std::string pw = password.empty() ? "" : " --password=" + password;
    std::string upw = password.empty() ? "" : " -upw " + password;
    f.pages = run("qpdf --show-npages" + pw + " " + q(path)).out;
    std::string info = run("pdfinfo -f 1 -l 99 -box" + upw + " " + q(path)).out;
    std::istringstream lines(info);
    // Keeps only lines such as "Page    1 MediaBox: ...". The "Pages:" line fails the test for
    // "Page " with its space, and dates or producer, which a save may change, are not compared.
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Page ", 0) == 0 && line.find("Box") != std::string::npos) f.boxes += line + "\n";
    f.text = run("pdftotext" + upw + " " + q(path) + " -").out;
    std::string prefix = path + ".render";
    EXPECT_EQ(run("pdftoppm -r 50" + upw + " " + q(path) + " " + q(prefix)).status, 0) << path;
    // pdftoppm pads page numbers to the width of the last one, so names like "-1.ppm" hold for up
    // to nine pages. The first missing image ends the list.
    for (int page = 1; page <= 9; page++) {
      std::string image = readFile(prefix + "-" + std::to_string(page) + ".ppm");
      if (image.empty()) break;
      f.pixels.push_back(image);
    }
    return f;
  }
};

TEST_F(SaveFiles, EveryModeKeepsPagesBoxesTextAndPixels) {
  for (const Source& s : sources()) {
    Facts before = facts(s.path, s.password);
    // Without this, two empty picture lists would compare as equal.
    ASSERT_FALSE(before.pixels.empty()) << s.name;
    for (Mode mode : {kPlain, kXRefStream, kOptimise, kAes256}) {
      SCOPED_TRACE(s.name + " " + modeName(mode));
      std::string out = dir.file(s.name + "-" + modeName(mode) + ".pdf");
      ASSERT_EQ(save(s, out, mode), "");
      // Only kAes256 sets new passwords; the other modes are read back with the password of the
      // source.
      std::string password = mode == kAes256 ? "user" : s.password;
      ToolRun check = run("qpdf --check" + (password.empty() ? "" : " --password=" + password) + " " + q(out));
      EXPECT_EQ(check.status, 0) << check.out;
      EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos) << check.out;
      Facts after = facts(out, password);
      EXPECT_EQ(after.pages, before.pages);
      EXPECT_EQ(after.boxes, before.boxes);
      EXPECT_EQ(after.text, before.text);
      // Must be fatal, as the loop below indexes after.pixels by the size of before.pixels.
      ASSERT_EQ(after.pixels.size(), before.pixels.size());
      for (size_t i = 0; i < before.pixels.size(); i++) EXPECT_TRUE(after.pixels[i] == before.pixels[i]) << "page " << i + 1;
      if (mode == kAes256) {
        // Opening with the owner password shows that this one works too, besides the user password
        // used above.
        EXPECT_NE(run("qpdf --show-encryption --password=owner " + q(out)).out.find("R = 6"), std::string::npos);
        ToolRun draw = run("mutool draw -p user -o " + q(out + ".png") + " " + q(out) + " 1");
        EXPECT_EQ(draw.status, 0) << draw.out;
        EXPECT_NE(run("qpdf --check " + q(out)).status, 0);  // not without the password
      }
    }
  }
}

TEST_F(SaveFiles, OptimisedSaveLeavesOutUnreachableObjects) {
  // A file with an object nothing refers to, made by qpdf from a hand-written one.
  std::string hand = dir.file("hand.pdf");
  writeFile(hand, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>", "<< /Orphan (left behind) >>",
                           "[1 2 3]"}));
  std::string in = dir.file("unreachable.pdf");
  // qpdf drops unreferenced objects by default; the option keeps objects 4 and 5 in the input.
  ASSERT_EQ(run("qpdf --preserve-unreferenced --object-streams=generate " + q(hand) + " " + q(in)).status, 0);
  // Counts the objects in use from qpdf's table listing, one per line, whether they stand alone or
  // in an object stream.
  auto count = [&](const std::string& file) {
    ToolRun r = run("qpdf --show-xref " + q(file));
    int n = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (line.find("uncompressed") != std::string::npos || line.find("compressed") != std::string::npos) n++;
    return n;
  };
  Source s{"unreachable", in, ""};
  std::string plain = dir.file("plain.pdf");
  std::string optimised = dir.file("optimised.pdf");
  ASSERT_EQ(save(s, plain, kPlain), "");
  ASSERT_EQ(save(s, optimised, kOptimise), "");
  EXPECT_NE(readFile(plain).find("left behind"), std::string::npos);
  EXPECT_EQ(readFile(optimised).find("left behind"), std::string::npos);
  // The two are the /Orphan dictionary and the array [1 2 3], which nothing refers to.
  EXPECT_EQ(count(plain) - count(optimised), 2);
  EXPECT_EQ(run("qpdf --check " + q(optimised)).status, 0);
}

TEST_F(SaveFiles, TvtoolSave) {
  ToolRun usage = tvtool("save");
  ASSERT_NE(usage.out.find("tvtool save IN OUT"), std::string::npos) << usage.out;
  EXPECT_EQ(usage.status, 2);
  std::vector<Source> list = sources();
  const Source& gs = list[0];
  std::string out = dir.file("tvtool.pdf");
  // Combines all three options in one save; the user password comes first, then the owner's, and
  // the next two checks open the file with one each.
  ToolRun r = tvtool("save " + q(gs.path) + " " + q(out) + " --xref-stream --optimise --encrypt-aes256 user owner");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check --password=user " + q(out)).status, 0);
  EXPECT_EQ(run("mutool draw -p owner -o /dev/null " + q(out)).status, 0);
  // Engine failures exit with 1 and leave an existing target alone.
  writeFile(out, "previous");
  r = tvtool("save " + q(dir.file("missing.pdf")) + " " + q(out));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error "), std::string::npos);
  EXPECT_EQ(readFile(out), "previous");
}

}  // namespace
