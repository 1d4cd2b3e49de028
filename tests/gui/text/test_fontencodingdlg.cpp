// The font remapping dialog: the rules of its code fields (without a display), and on a display a
// reportlab page whose Helvetica glyph is given another character: OK writes it into the saved
// file (pdftotext reads the new character, the page draws as before), Cancel throws it away.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <string>

#include "fonts/dvkcharmap.h"
#include "export/dvkfontremap.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/custfontcombobox.h"
#include "gui/text/fontencodingdlg.h"
#include "gui/text/insertcharwnd.h"
#include "gui/text/textedit_window_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpsettings.h"

namespace {

TEST(FontEncodingRules, TheExportFieldsShowOneCharacterInThreeBases) {
  const ExportCodeTexts a = ExportCodeTextsFor(u"A");
  EXPECT_EQ(a.decimal, "65");
  EXPECT_EQ(a.octal, "101");
  EXPECT_EQ(a.hex, "41");
  EXPECT_TRUE(a.enabled);
  for (const char16_t* none : {static_cast<const char16_t*>(nullptr), u"", u"fi"}) {
    const ExportCodeTexts t = ExportCodeTextsFor(none);
    EXPECT_EQ(t.decimal + t.octal + t.hex, "---");
    EXPECT_FALSE(t.enabled);
  }
}

TEST(FontEncodingRules, ALeftFieldAssignsItsValueOrIsWrittenAgainFromAnother) {
  const struct {
    CodeField field;
    const char *decimal, *octal, *hex;
    bool assign;
    uint32_t value;
    const char* rewrite;  // null: the field stays
  } cases[] = {
      {CodeField::Decimal, "66", "101", "41", true, 66, nullptr},   // typed over A
      {CodeField::Decimal, "65", "101", "41", false, 0, nullptr},   // the value it has
      {CodeField::Decimal, "6x", "101", "41", false, 0, "65"},      // not decimal: from the hex field
      {CodeField::Decimal, "", "101", "41", false, 0, "65"},
      {CodeField::Octal, "65", "102", "41", true, 66, nullptr},
      {CodeField::Octal, "65", "108", "41", false, 0, "101"},       // 8 is no octal digit
      {CodeField::Hex, "65", "101", "263a", true, 0x263A, nullptr},
      {CodeField::Hex, "65", "101", "G1", false, 0, "41"},          // not hexadecimal: from decimal
      {CodeField::Hex, "-", "-", "42", true, 0x42, nullptr},        // a glyph without one character
      {CodeField::Hex, "65", "101", "10000", false, 0, nullptr},    // beyond 16 bits
      {CodeField::Decimal, "0", "101", "41", false, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.decimal) + "/" + c.octal + "/" + c.hex);
    const TypedCode t = TypedCodeRule(c.field, c.decimal, c.octal, c.hex);
    EXPECT_EQ(t.assign, c.assign);
    if (c.assign) EXPECT_EQ(t.value, c.value);
    EXPECT_EQ(t.rewrite, c.rewrite != nullptr);
    if (c.rewrite) EXPECT_EQ(t.text, c.rewrite);
  }
}

// ---- On a display

constexpr const char* kInner = "TAVELO_FONTENCODING_WINDOW_TEST";

class FontEncodingWindow : public TextEditWindowTest {
 protected:
  FontEncodingWindow() : TextEditWindowTest(kInner) {}
  // The remaps a test made live in the thread's input map for the session, as the program's do
  // until it ends.
  ~FontEncodingWindow() override { dvkInputMapFree(zpSetInputMap(nullptr)); }

  // A page written by reportlab: a line of Helvetica. "" when reportlab is missing.
  std::string reportlabPage() {
    const std::string py = dir.file("page.py"), pdf = dir.file("page.pdf");
    writeFile(py,
              "import sys\n"
              "from reportlab.pdfgen import canvas\n"
              "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
              "c.setFont('Helvetica', 24)\n"
              "c.drawString(72, 700, 'Other words')\n"
              "c.save()\n");
    return run("/usr/bin/python3 " + q(py) + " " + q(pdf)).status == 0 ? pdf : "";
  }

  static int entryOf(CInsertCharWnd* grid, int code) {
    for (int i = 0; i < grid->GetCount(); i++)
      if (grid->GetEntry(i) && grid->GetEntry(i)->value == code) return i;
    return -1;
  }
};

TEST_F(FontEncodingWindow, OKWritesTheTypedCharacterAndCancelThrowsItAway) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = reportlabPage();
  ASSERT_FALSE(file.empty()) << "reportlab could not make the page";
  doctest::OpenedFile opened(file, true);
  showPrepared(opened);
  COrvaloUnekView& view = *opened.view;
  const std::string before = save(opened, "before.pdf");

  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "OK" : "Cancel");
    int dialogs = 0;
    SetModalHook([&](CDialog& dialog) {
      auto* d = dynamic_cast<FontEncodingDlg*>(&dialog);
      if (!d) return int(IDCANCEL);
      dialogs++;
      EXPECT_EQ(d->GetTitle(), "Remap fonts...");
      // The three information lines are named for what they show here.
      for (const char* caption : {"Raw value is...", "Exports as...", "Font type"})
        EXPECT_NE(wxWindow::FindWindowByLabel(caption, d), nullptr) << caption;
      EXPECT_EQ(wxWindow::FindWindowByLabel("Glyph:", d), nullptr);
      // Only the document's font is listed, and it shows.
      EXPECT_EQ(d->GetFontList()->Shape().installedFonts, 0);
      EXPECT_EQ(d->GetCurFontName(), "Helvetica");
      CInsertCharWnd* grid = d->GetGrid();
      const int o = entryOf(grid, 'O');
      EXPECT_GE(o, 0);
      if (o < 0) return int(IDCANCEL);
      grid->Select(o);
      grid->ShowSelectionInfo();
      EXPECT_EQ(d->GetCodeField(CodeField::Decimal)->GetValue(), "79");
      // 81 typed in the decimal field gives the glyph Q; the fields follow.
      d->GetCodeField(CodeField::Decimal)->ChangeValue("81");
      d->OnCodeFieldDone(CodeField::Decimal);
      EXPECT_EQ(d->GetCodeField(CodeField::Octal)->GetValue(), "121");
      EXPECT_EQ(d->GetCodeField(CodeField::Hex)->GetValue(), "51");
      EXPECT_EQ(d->RemappedFonts().size(), 1u);
      // Text that is no hexadecimal number is written again from the decimal field.
      // A character typed on the grid goes the same way; the glyph is Q again afterwards.
      EXPECT_TRUE(d->RemapSelectedGlyph('R'));
      EXPECT_EQ(d->GetCodeField(CodeField::Decimal)->GetValue(), "82");
      EXPECT_TRUE(d->RemapSelectedGlyph('Q'));
      d->GetCodeField(CodeField::Hex)->ChangeValue("G1");
      d->OnCodeFieldDone(CodeField::Hex);
      EXPECT_EQ(d->GetCodeField(CodeField::Hex)->GetValue(), "51");
      d->OnClose(keep ? IDOK : IDCANCEL);
      return int(keep ? IDOK : IDCANCEL);
    });
    RunFontEncodingDlg(world->frame, &view, nullptr, "Helvetica");
    SetModalHook(nullptr);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(opened.doc->IsModified(), keep);
    const std::string saved = save(opened, keep ? "kept.pdf" : "dropped.pdf");
    const std::string text = runStdout("pdftotext " + q(saved) + " - 2>/dev/null").out;
    EXPECT_NE(text.find(keep ? "Qther words" : "Other words"), std::string::npos) << text;
    EXPECT_EQ(renderPdftoppm(dir, saved, 1, keep ? "kept" : "dropped").samples,
              renderPdftoppm(dir, before, 1, "before").samples)
        << "the page draws the same glyphs";
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// Remapping selected characters lists the selection's fonts and shows its characters only.
TEST_F(FontEncodingWindow, SelectedTextShowsItsOwnCharacters) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  showPrepared(opened);
  CTextEditor* editor = editAlpha(*opened.view);
  ASSERT_NE(editor, nullptr);
  int dialogs = 0;
  SetModalHook([&](CDialog& dialog) {
    auto* d = dynamic_cast<FontEncodingDlg*>(&dialog);
    if (!d) return int(IDCANCEL);
    dialogs++;
    EXPECT_EQ(d->GetTitle(), "Remap selected characters...");
    EXPECT_EQ(d->GetFontList()->Shape().documentFonts, 1);
    EXPECT_EQ(d->GetCurFontName(), "Times-Roman");
    std::u16string shown;
    CInsertCharWnd* grid = d->GetGrid();
    for (int i = 0; i < grid->GetCount(); i++) shown += grid->getMappedIchar(i);
    EXPECT_EQ(shown.size(), 5u) << "A, l, p, h and a: " << std::string(shown.begin(), shown.end());
    for (char16_t c : std::u16string(u"Alpha")) EXPECT_NE(shown.find(c), std::u16string::npos) << char(c);
    d->OnClose(IDCANCEL);
    return int(IDCANCEL);
  });
  RunFontEncodingDlg(world->frame, opened.view, editor, "");
  SetModalHook(nullptr);
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
