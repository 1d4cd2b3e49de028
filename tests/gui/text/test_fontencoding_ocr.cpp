// Auto Correct of the font remapping dialog: on a page that Ghostscript writes from a font whose
// codes are the letters a..g but whose glyphs draw HELLO WORLD (its ToUnicode map gives the codes'
// letters, so pdftotext reads "abccd edfcg"), the glyphs are read from their pictures by the OCR
// engine and OK writes the characters read, so that pdftotext reads the words drawn; the page
// draws as before. The language rule of the spelling language is checked without a display.
#include <gtest/gtest.h>

#include <string>

#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/fontencodingdlg.h"
#include "gui/text/insertcharwnd.h"
#include "gui/text/textedit_window_testutil.h"
#include "gui/controls/taskdialog.h"
#include "gui/view/orvalounekview_public.h"
#include "fonts/dvkcharmap.h"
#include "pdf/zpsettings.h"

namespace {

TEST(FontEncodingOcrRules, TheRecognitionLanguageFollowsTheSpellingLanguage) {
  const struct {
    const char* spelling;
    const char* language;
  } cases[] = {{nullptr, "English"},         {"English (UK)", "English"}, {"Portuguese (Brazil)", "Portuguese"},
               {"German", "German"},         {"Klingon", "English"}};
  for (const auto& c : cases) EXPECT_EQ(AutoCorrectLanguage(c.spelling), c.language) << (c.spelling ? c.spelling : "none");
}

constexpr const char* kInner = "TAVELO_FONTENCODING_OCR_WINDOW_TEST";

// Codes a..g draw H, E, L, O, W, R, D (the font's glyphs renamed so that no name says which).
constexpr const char* kScrambled = R"(/NimbusSans-Regular findfont dup length dict begin
  { 1 index /FID ne 2 index /CharStrings ne and { def } { pop pop } ifelse } forall
  /CharStrings 40 dict def
  /Encoding 256 array def
  0 1 255 { Encoding exch /.notdef put } for
  CharStrings /.notdef /NimbusSans-Regular findfont /CharStrings get /.notdef get put
  [ [ 97 /H /zqa ] [ 98 /E /zqb ] [ 99 /L /zqc ] [ 100 /O /zqd ] [ 101 /W /zqe ] [ 102 /R /zqf ]
    [ 103 /D /zqg ] [ 32 /space /space ] ] {
    aload pop exch
    /NimbusSans-Regular findfont /CharStrings get exch get
    CharStrings 2 index 3 -1 roll put
    Encoding 3 1 roll put
  } forall
  /FontName /Scrambled def
  currentdict
end
/Scrambled exch definefont pop
/Scrambled findfont 36 scalefont setfont
72 700 moveto (abccd edfcg) show
showpage
)";

class FontEncodingOcrWindow : public TextEditWindowTest {
 protected:
  FontEncodingOcrWindow() : TextEditWindowTest(kInner) {}
  ~FontEncodingOcrWindow() override { dvkInputMapFree(zpSetInputMap(nullptr)); }
};

TEST_F(FontEncodingOcrWindow, AutoCorrectGivesTheGlyphsTheLettersTheyDraw) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ScopedEnv library("TAVELO_OCR_LIBRARY", (taveloBinDir() + "/ocr/libtvocr.so").c_str());
  const std::string ps = dir.file("scrambled.ps"), pdf = dir.file("scrambled.pdf");
  writeFile(ps, kScrambled);
  ASSERT_EQ(run("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile=" + q(pdf) + " " + q(ps)).status, 0);
  ASSERT_NE(runStdout("pdftotext " + q(pdf) + " -").out.find("abccd edfcg"), std::string::npos);
  doctest::OpenedFile opened(pdf, true);
  showPrepared(opened);
  const std::string before = save(opened, "before.pdf");
  int asked = 0, dialogs = 0;
  SetModalHook([&](CDialog& dialog) {
    if (dynamic_cast<CTaskDialog*>(&dialog)) {
      ++asked;
      return 1;  // "Continue with Auto Correct"
    }
    auto* d = dynamic_cast<FontEncodingDlg*>(&dialog);
    if (!d) return int(IDCANCEL);
    ++dialogs;
    d->OnAutoCorrect();
    EXPECT_EQ(d->RemappedFonts().size(), 1u);
    d->OnClose(IDOK);
    return int(IDOK);
  });
  RunFontEncodingDlg(world->frame, opened.view, nullptr, "");
  SetModalHook(nullptr);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(asked, 1);
  const std::string saved = save(opened, "corrected.pdf");
  const std::string text = runStdout("pdftotext " + q(saved) + " - 2>/dev/null").out;
  EXPECT_NE(text.find("HELLO WORLD"), std::string::npos) << text;
  EXPECT_EQ(renderPdftoppm(dir, saved, 1, "corrected").samples, renderPdftoppm(dir, before, 1, "before").samples)
      << "the page draws the same glyphs";
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
