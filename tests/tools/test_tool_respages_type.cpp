// Typing a character the page's font cannot show takes the font of the same name that the
// document's resource pages carry (tvtool respages --add, then tvtool type), unless the font is
// marked OffDisc; without one an installed substitute is taken. Judged by pdffonts and pdftotext.
#include <gtest/gtest.h>

#include <string>

#include "tool_testutil.h"

namespace {

// A one-page file drawing text in "TaveloOnlySans" (DejaVu Sans renamed, so that no installed font
// has the name), embedded whole or cut down to the glyphs the text uses; extra goes into the font
// dictionary.
std::string fontFile(const TempDir& dir, const std::string& name, const std::string& text, bool cutDown,
                     const std::string& extra = "") {
  const std::string out = dir.file(name);
  const std::string script = dir.file(name + ".py");
  writeFile(script,
            "from fontTools.ttLib import TTFont\n"
            "from fontTools import subset\n"
            "f = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
            "for rec in f['name'].names:\n"
            "    if rec.nameID in (1, 3, 4, 6, 16): rec.string = 'TaveloOnlySans'\n"
            "ttf = '" + out + ".ttf'\n"
            "f.save(ttf)\n"
            "if " + (cutDown ? "True" : "False") + ":\n"
            "    o = subset.Options(); o.name_IDs = ['*']; o.notdef_outline = True\n"
            "    s = subset.Subsetter(o); s.populate(text='" + text + "'); small = TTFont(ttf); s.subset(small)\n"
            "    small.save(ttf)\n"
            "data = open(ttf, 'rb').read()\n"
            "ft = TTFont(ttf); cmap = ft.getBestCmap(); hmtx = ft['hmtx']; upm = ft['head'].unitsPerEm\n"
            "widths = b' '.join(b'%d' % (int(hmtx[cmap[c]][0] * 1000 / upm) if c in cmap else 0) for c in range(32, 123))\n"
            "content = b'BT /F1 14 Tf 72 720 Td (" + text + ") Tj ET'\n"
            "objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',\n"
            "  b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>',\n"
            "  b'<< /Length %d >>\\nstream\\n' % len(content) + content + b'\\nendstream',\n"
            "  b'<< /Type /Font /Subtype /TrueType /BaseFont /TaveloOnlySans /Encoding /WinAnsiEncoding /FirstChar 32 "
            "/LastChar 122 /Widths [' + widths + b'] /FontDescriptor 6 0 R " + extra + " >>',\n"
            "  b'<< /Type /FontDescriptor /FontName /TaveloOnlySans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
            "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >>',\n"
            "  b'<< /Length %d /Length1 %d >>\\nstream\\n' % (len(data), len(data)) + data + b'\\nendstream']\n"
            "pdf = b'%PDF-1.4\\n'; offs = []\n"
            "for i, o in enumerate(objs):\n"
            "    offs.append(len(pdf)); pdf += b'%d 0 obj\\n' % (i + 1) + o + b'\\nendobj\\n'\n"
            "x = len(pdf)\n"
            "pdf += b'xref\\n0 %d\\n0000000000 65535 f \\n' % (len(objs) + 1) + b''.join(b'%010d 00000 n \\n' % o for o in offs)\n"
            "pdf += b'trailer\\n<< /Size %d /Root 1 0 R >>\\nstartxref\\n%d\\n%%%%EOF\\n' % (len(objs) + 1, x)\n"
            "open('" + out + "', 'wb').write(pdf)\n");
  ToolRun r = run("/usr/bin/python3 " + q(script));
  EXPECT_EQ(r.status, 0) << r.out;
  return out;
}

TEST(ResourcePageFonts, ACharacterThePagesFontLacksIsTypedInTheResourcePagesFontOfItsName) {
  TempDir dir;
  const std::string fonts = fontFile(dir, "fonts.pdf", "xyz", false);
  struct Case {
    const char* what;
    std::string page;
    bool addPages;
    bool substitute;  // the x goes into an installed font (DejaVu Sans)
  } cases[] = {
      {"no resource pages", fontFile(dir, "plain.pdf", "abc cab", true), false, true},
      {"resource pages", fontFile(dir, "page.pdf", "abc cab", true), true, false},
      {"OffDisc", fontFile(dir, "off.pdf", "abc cab", true, "/OffDisc 1"), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string in = c.page;
    if (c.addPages) {
      in = c.page + "-with.pdf";
      ToolRun add = tvtool("respages " + q(c.page) + " " + q(in) + " --add " + q(fonts));
      ASSERT_EQ(add.status, 0) << add.out;
    }
    const std::string out = c.page + "-typed.pdf";
    ToolRun t = tvtool("type " + q(in) + " " + q(out) + " 1 --at 80,725 --text x");
    ASSERT_EQ(t.status, 0) << t.out;
    std::vector<std::string> text = pdfPageTexts(out);
    ASSERT_EQ(text.size(), 1u);
    for (char& ch : text[0]) ch = ch == '\n' ? ' ' : ch;  // the box may wrap the longer line
    EXPECT_EQ(text[0], "axbc cab");
    std::string page1;
    for (const std::string& line : pdfFontLines(out, 1, 1)) page1 += line + "\n";
    EXPECT_EQ(page1.find("DejaVu") != std::string::npos, c.substitute) << page1;
    if (!c.substitute) {
      // The resource page's font itself, whole (not the page's own font made a subset).
      EXPECT_NE(page1.find("TaveloOnlySans                       TrueType          WinAnsi          yes no"),
                std::string::npos)
          << page1;
    }
  }
}

}  // namespace
