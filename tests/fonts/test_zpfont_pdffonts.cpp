// The font facts a font list shows (type text, embedded, ToUnicode) agree with pdffonts on files
// that reportlab and Ghostscript make at test time.
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include "document/zpdoc.h"
#include "document/zpresfonts.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

struct Facts {
  std::string type;
  bool embedded = false;
  bool toUnicode = false;
};

// name -> facts, from pdffonts' table (columns found from its header line).
std::map<std::string, Facts> pdffontsFacts(const std::string& file) {
  std::map<std::string, Facts> out;
  ToolRun r = runStdout("pdffonts " + q(file));
  std::istringstream lines(r.out);
  std::string header, rule, line;
  std::getline(lines, header);
  std::getline(lines, rule);
  size_t typeAt = header.find("type"), encAt = header.find("encoding"), embAt = header.find("emb");
  size_t uniAt = header.find("uni");
  while (std::getline(lines, line)) {
    if (line.size() < uniAt + 3) continue;
    auto trim = [](std::string s) {
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    };
    Facts f;
    f.type = trim(line.substr(typeAt, encAt - typeAt));
    f.embedded = line.compare(embAt, 3, "yes") == 0;
    f.toUnicode = line.compare(uniAt, 3, "yes") == 0;
    out[trim(line.substr(0, typeAt))] = f;
  }
  return out;
}

int collect(const char* /*key*/, ZPObj* value, void* user) {
  auto* state = static_cast<ZPFontEnumState*>(user);
  auto* out = static_cast<std::map<std::string, Facts>*>(state->user);
  ZPDict* dict = value && value->kind == ZPOBJ_REF ? zpDocGetDict(state->fontDict->doc, value) : nullptr;
  if (value && value->kind == ZPOBJ_DICT) dict = value->payload.dict;
  if (!dict) return 0;
  char name[256];
  if (zpFontDictGetName(dict, name, sizeof name) == 0) snprintf(name, sizeof name, "[none]");
  (*out)[name] = Facts{zpFontDictGetTypeText(dict), zpFontDictIsEmbedded(dict) != 0, zpFontDictHasToUnicode(dict) != 0};
  return 0;
}

std::map<std::string, Facts> ourFacts(const std::string& file) {
  std::map<std::string, Facts> out;
  ZPDoc* doc = zpDocOpen(file.c_str());
  EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
  if (!doc) return out;
  for (int32_t i = 0; i < doc->pageCount; i++) {
    ZPDict* page = zpDocGetDict(doc, zpDocGetObj(doc, static_cast<uint32_t>(doc->pageRefs[i])));
    ZPDict* resources = page ? zpDictProbeDict(page, "Resources") : nullptr;
    ZPFontEnumState state{nullptr, &out};
    if (resources) {
      EXPECT_EQ(zpResourcesEnumFonts(resources, page, collect, &state), 0);
    }
  }
  zpDocClearObjStates(doc);
  zpDocClose(doc);
  return out;
}

class FontFacts : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    if (!have("pdffonts")) GTEST_SKIP() << "pdffonts is not installed";
  }
  void expectAgreement(const std::string& file) {
    std::map<std::string, Facts> theirs = pdffontsFacts(file);
    std::map<std::string, Facts> ours = ourFacts(file);
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours.size(), theirs.size());
    for (auto& [name, f] : theirs) {
      auto it = ours.find(name);
      ASSERT_NE(it, ours.end()) << name;
      EXPECT_EQ(it->second.type, f.type) << name;
      EXPECT_EQ(it->second.embedded, f.embedded) << name;
      EXPECT_EQ(it->second.toUnicode, f.toUnicode) << name;
    }
  }
};

TEST_F(FontFacts, ReportlabFonts) {
  if (run("/usr/bin/python3 -c 'import reportlab'").status != 0) GTEST_SKIP() << "reportlab is not installed";
  std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string script = dir.path + "/make.py";
  std::string file = dir.path + "/rl.pdf";
  writeFile(script,
            "import os, sys\n"
            "from reportlab.pdfgen import canvas\n"
            "c = canvas.Canvas(sys.argv[1])\n"
            "for i, f in enumerate(['Helvetica', 'Times-BoldItalic', 'Courier', 'Symbol', 'ZapfDingbats']):\n"
            "    c.setFont(f, 12); c.drawString(72, 700 - 20 * i, 'Hello')\n"
            "if os.path.exists(sys.argv[2]):\n"
            "    from reportlab.pdfbase import pdfmetrics\n"
            "    from reportlab.pdfbase.ttfonts import TTFont\n"
            "    pdfmetrics.registerFont(TTFont('DejaVu', sys.argv[2]))\n"
            "    c.setFont('DejaVu', 12); c.drawString(72, 500, 'Gr\\u00fc\\u00dfe \\u0416')\n"
            "c.showPage(); c.save()\n");
  ASSERT_EQ(run("/usr/bin/python3 " + q(script) + " " + q(file) + " " + q(ttf)).status, 0);
  expectAgreement(file);
}

TEST_F(FontFacts, GhostscriptFonts) {
  if (!have("gs")) GTEST_SKIP() << "ghostscript is not installed";
  const char* page = "/Times-Roman findfont 14 scalefont setfont 72 700 moveto (Hello) show "
                     "/Helvetica-Bold findfont 14 scalefont setfont 72 680 moveto (World) show "
                     "/Symbol findfont 14 scalefont setfont 72 660 moveto (abc) show showpage";
  // Standard fonts named only, and embedded as Type 1C subsets.
  for (const char* options : {"-sDEVICE=pdfwrite", "-sDEVICE=pdfwrite -dPDFSETTINGS=/prepress"}) {
    std::string file = dir.path + "/gs.pdf";
    ASSERT_EQ(ghostscript(options, file, page).status, 0);
    expectAgreement(file);
  }
}

// A Type 3 font made by hand, and a Type 0 font over an embedded TrueType program.
TEST_F(FontFacts, HandWrittenType3AndType0) {
  std::string file = dir.path + "/hand.pdf";
  std::string content = "BT /F1 12 Tf 72 700 Td (a) Tj /F2 12 Tf <0001> Tj ET";
  std::string prog = "not really a font";
  writeFile(file, makePdf({
                      "<< /Type /Catalog /Pages 2 0 R >>",
                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                      "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
                      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                      "/CharProcs << /a 8 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
                      "/Widths [1000] >>",
                      "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Hand /Encoding /Identity-H "
                      "/DescendantFonts [7 0 R] >>",
                      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Hand /CIDSystemInfo << /Registry "
                      "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor << /Type /FontDescriptor "
                      "/FontName /ABCDEF+Hand /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 "
                      "/Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >> >>",
                      "<< /Length 9 >>\nstream\n0 0 m f\n \nendstream",
                      "<< /Length " + std::to_string(prog.size()) + " >>\nstream\n" + prog + "\nendstream",
                  }));
  expectAgreement(file);
}

}  // namespace
