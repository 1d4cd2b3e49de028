// The character palette: the glyph grid's rules and the font list's moves (without a display),
// and on a display a page made with reportlab: the palette lists the page's fonts, a separator and
// the installed fonts, and a glyph chosen in the grid goes in at the editor's caret in one undo step.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "text/zptlselect.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/custfontcombobox.h"
#include "gui/text/fontencodingdlg.h"
#include "gui/text/insertchardlg.h"
#include "gui/text/insertcharwnd.h"
#include "gui/text/textedit_window_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"

namespace {

TEST(GlyphGridRules, RowsAndScrollBar) {
  const struct {
    int count, range, limit;
    bool bar;
  } cases[] = {{0, 0, 0, false}, {4, 0, 0, false},  {15, 3, 1, true},
               {16, 3, 1, true}, {20, 6, 4, true},  {31, 6, 4, true}, {46, 9, 7, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(GlyphGridScrollRange(c.count), c.range);
    EXPECT_EQ(GlyphGridHasScrollBar(c.count), c.bar);
    EXPECT_EQ(GlyphGridScrollLimit(c.count), c.limit);
  }
}

TEST(GlyphGridRules, KeysMoveTheSelectionAndScrollByRows) {
  const struct {
    const char* what;
    GlyphGridState from;
    GlyphGridKey key;
    int selected, top, pos;
  } cases[] = {
      {"End of 20 shows 15 to 19 on top", {20, 0, 0, 0}, GRID_KEY_END, 19, 15, 4},
      {"End of 16 shows the page of 15", {16, 0, 0, 0}, GRID_KEY_END, 15, 15, 1},
      {"End of 4 stays on the page", {4, 0, 0, 0}, GRID_KEY_END, 3, 0, 0},
      {"Home scrolls to the top", {20, 19, 15, 4}, GRID_KEY_HOME, 0, 0, 0},
      {"Left at the first is ignored", {20, 0, 0, 0}, GRID_KEY_LEFT, 0, 0, 0},
      {"Right past the last is ignored", {20, 19, 15, 4}, GRID_KEY_RIGHT, 19, 15, 4},
      {"Down out of view scrolls a line", {20, 12, 0, 0}, GRID_KEY_DOWN, 17, 5, 1},
      {"Up out of view scrolls a line back", {20, 5, 5, 1}, GRID_KEY_UP, 0, 0, 0},
      {"Down to no entry is ignored", {20, 17, 5, 1}, GRID_KEY_DOWN, 17, 5, 1},
      {"Right within the page only moves", {20, 3, 0, 0}, GRID_KEY_RIGHT, 4, 0, 0},
      {"Page Down with 15 does nothing", {15, 2, 0, 0}, GRID_KEY_PAGE_DOWN, 2, 0, 0},
      {"Page Up with 15 does nothing", {15, 12, 0, 0}, GRID_KEY_PAGE_UP, 12, 0, 0},
      {"Page Down moves 15", {46, 2, 0, 0}, GRID_KEY_PAGE_DOWN, 17, 15, 3},
      {"Page Down without 15 more only scrolls to the end", {20, 6, 0, 0}, GRID_KEY_PAGE_DOWN, 6, 15, 4},
      {"Page Up moves 15 back", {46, 32, 30, 6}, GRID_KEY_PAGE_UP, 17, 15, 3},
      {"Page Down at the end of the bar does nothing", {20, 19, 15, 4}, GRID_KEY_PAGE_DOWN, 19, 15, 4},
      {"Page Up in the first 15 goes to the top", {46, 7, 5, 1}, GRID_KEY_PAGE_UP, 7, 0, 0},
      {"A key first brings the selection into view", {46, 40, 0, 0}, GRID_KEY_LEFT, 39, 35, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GlyphGridState s = c.from;
    GlyphGridKeyMove(s, c.key);
    EXPECT_EQ(s.selected, c.selected);
    EXPECT_EQ(s.top, c.top);
    EXPECT_EQ(s.pos, c.pos);
    EXPECT_EQ(s.top % kGlyphGridColumns, 0);
  }
}

TEST(GlyphGridRules, ScrollingAndHits) {
  GlyphGridState s{20, 0, 0, 0};
  GlyphGridScrollBy(s, GRID_LINE_UP);  // at the top already
  EXPECT_EQ(s.top, 0);
  GlyphGridScrollBy(s, GRID_PAGE_DOWN);
  EXPECT_EQ(s.pos, 3);
  EXPECT_EQ(s.top, 15);
  GlyphGridScrollBy(s, GRID_LINE_DOWN);  // the last row is on top already
  EXPECT_EQ(s.top, 15);
  EXPECT_EQ(s.VisibleEnd(), 20);
  GlyphGridScrollToThumb(s, 1);
  EXPECT_EQ(s.top, 5);
  GlyphGridScrollBy(s, GRID_BOTTOM);
  EXPECT_EQ(s.top, 15);
  EXPECT_EQ(s.pos, 4);
  GlyphGridScrollBy(s, GRID_TOP);
  EXPECT_EQ(s.top, 0);

  // Cells of 50 x 40: a click below the last glyph hits nothing, and the selection stays.
  const GlyphGridState seven{7, 3, 0, 0};
  EXPECT_EQ(GlyphGridHit(seven, 10, 10, 50, 40), 0);
  EXPECT_EQ(GlyphGridHit(seven, 60, 45, 50, 40), 6);
  EXPECT_EQ(GlyphGridHit(seven, 110, 45, 50, 40), -1);
  EXPECT_EQ(GlyphGridHit(seven, 10, 100, 50, 40), -1);
  EXPECT_EQ(GlyphGridHit(seven, 260, 10, 50, 40), -1);
  EXPECT_EQ(GlyphGridHit(GlyphGridState{40, 0, 15, 3}, 60, 45, 50, 40), 21);
}

TEST(GlyphGridRules, TheSearchListsTypedCharactersInTheirOrder) {
  // Entries for a, b, the ligature "fi", another a, and c.
  const std::vector<std::u16string> chars = {u"a", u"b", u"fi", u"a", u"c", u""};
  const struct {
    std::u16string text;
    std::vector<int> found;
  } cases[] = {
      {u"aa", {0, 3}}, {u"ba", {1, 0, 3}}, {u"i", {2}}, {u"zc", {4}}, {u"", {}}, {u"abab", {0, 3, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphSearchMatches(c.text, chars), c.found);
  EXPECT_EQ(GlyphSearchCharacters(u"banana"), u"ban");
}

TEST(FontListRules, MovesSkipTheSeparatorAndTheCounterIgnoresIt) {
  const FontListShape shape{3, 10};  // fonts 0-2, separator 3, installed 4-13, blank 14
  EXPECT_EQ(shape.N(), 14);
  const struct {
    int current, previous, next;
    const char* counter;
  } cases[] = {{0, 0, 1, "1/13"}, {2, 1, 4, "3/13"}, {4, 2, 5, "4/13"}, {13, 12, 13, "13/13"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    EXPECT_EQ(FontEntryPrevious(shape, c.current), c.previous);
    EXPECT_EQ(FontEntryNext(shape, c.current), c.next);
    EXPECT_EQ(FontEntryHasPrevious(shape, c.current), c.current != 0);
    EXPECT_EQ(FontEntryCounter(shape, c.current), c.counter);
  }
  // The separator chosen from below lands above it, from above below it; the blank item keeps.
  EXPECT_EQ(FontEntryChosen(shape, 3, 7), 2);
  EXPECT_EQ(FontEntryChosen(shape, 3, 3), 2);
  EXPECT_EQ(FontEntryChosen(shape, 3, 1), 4);
  EXPECT_EQ(FontEntryChosen(shape, 14, 5), 5);
  EXPECT_EQ(FontEntryChosen(shape, 9, 5), 9);
  // Without document fonts the separator is entry 0: nothing moves onto it.
  const FontListShape installedOnly{0, 4};
  EXPECT_EQ(FontEntryPrevious(installedOnly, 1), 1);
  EXPECT_FALSE(FontEntryHasPrevious(installedOnly, 1));
  EXPECT_EQ(FontEntryChosen(installedOnly, 0, 3), 1);
  EXPECT_EQ(FontEntryCounter(installedOnly, 1), "1/4");
}

// ---- On a display

constexpr const char* kInner = "TAVELO_INSERTCHAR_WINDOW_TEST";

class InsertCharWindow : public TextEditWindowTest {
 protected:
  InsertCharWindow() : TextEditWindowTest(kInner) {}

  // A page written by reportlab: "Alpha beta gamma" in 12-point Times near the top and a line of
  // Helvetica below it. "" when reportlab is missing.
  std::string reportlabPage() {
    const std::string script =
        "import sys\n"
        "from reportlab.pdfgen import canvas\n"
        "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
        "c.setFont('Times-Roman', 12)\n"
        "c.drawString(72, 748, 'Alpha beta gamma')\n"
        "c.setFont('Helvetica', 12)\n"
        "c.drawString(72, 148, 'Other words stay')\n"
        "c.showPage()\n"
        "c.save()\n";
    const std::string py = dir.file("page.py"), pdf = dir.file("page.pdf");
    writeFile(py, script);
    return run("/usr/bin/python3 " + q(py) + " " + q(pdf)).status == 0 ? pdf : "";
  }

  // The top box edited in place, the caret after "Alpha"; null when that could not be done.
  CTextEditor* caretAfterAlpha(doctest::OpenedFile& opened) {
    showPrepared(opened);
    if (HasFatalFailure()) return nullptr;
    COrvaloUnekView& view = *opened.view;
    ZPTLine* line = pickBox(view, 80, 750);
    if (!line) return nullptr;
    view.SelectTextEditMode();
    CTextEditor* editor = view.GetTextEditor();
    if (!editor) return nullptr;
    editor->Cursor().PlaceCaret(line, 5);
    return editor;
  }

  static int darkInRow(const wxImage& image, int y) {
    int dark = 0;
    for (int x = 0; x < image.GetWidth(); x++) dark += image.GetRed(x, y) < 128 ? 1 : 0;
    return dark;
  }

  static std::string words(const std::string& pdf) {
    std::string out;
    for (char ch : runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out) out += ch == '\n' || ch == '\f' ? ' ' : ch;
    return out;
  }
};

TEST_F(InsertCharWindow, TheChosenGlyphGoesInAtTheCaretInOneUndoStep) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = reportlabPage();
  ASSERT_FALSE(file.empty()) << "reportlab could not make the page";
  doctest::OpenedFile opened(file, true);
  CTextEditor* editor = caretAfterAlpha(opened);
  ASSERT_NE(editor, nullptr);
  COrvaloUnekView& view = *opened.view;
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  int dialogs = 0;
  SetModalHook([&](CDialog& dialog) {
    auto* d = dynamic_cast<InsertCharDialog*>(&dialog);
    if (!d) return int(IDCANCEL);
    dialogs++;
    EXPECT_EQ(d->GetTitle(), "Character Palette");
    // The page's fonts in their order, the separator, then the installed fonts and the blank.
    CCustFontComboBox* list = d->GetFontList();
    const FontListShape shape = list->Shape();
    EXPECT_EQ(shape.documentFonts, 2);
    if (shape.documentFonts != 2) return int(IDCANCEL);
    EXPECT_GT(shape.installedFonts, 0);
    const std::vector<wxString> own = {list->GetString(0), list->GetString(1)};
    EXPECT_TRUE((own == std::vector<wxString>{"Helvetica", "Times-Roman"}) ||
                (own == std::vector<wxString>{"Times-Roman", "Helvetica"}));
    EXPECT_EQ(list->GetCount(), unsigned(shape.N() + 1));
    EXPECT_EQ(list->GetString(unsigned(shape.N())), "");
    // The caret's font is shown, and Insert is on with an editor.
    const int times = d->GetCurrent();
    EXPECT_TRUE(times == 0 || times == 1) << times;
    if (times != 0 && times != 1) return int(IDCANCEL);
    EXPECT_EQ(list->GetString(unsigned(times)), "Times-Roman");
    // The box finds a font by name and gives the document's font of the entry chosen; the
    // separator gives none.
    list->SelectFontByName("Helvetica");
    EXPECT_EQ(list->GetSelection(), 1 - times);
    ZPFont* chosen = list->GetChosenFont();
    EXPECT_NE(chosen, nullptr);
    EXPECT_NE(chosen, d->GetFontAt(times));
    list->SetSelection(shape.documentFonts);
    EXPECT_EQ(list->GetChosenFont(), nullptr);
    list->SelectByText("Times-Roman");
    EXPECT_EQ(list->GetSelection(), times);
    EXPECT_EQ(list->GetChosenFont(), d->GetFontAt(times));
    EXPECT_EQ(d->GetCounter()->GetLabel(), wxString::Format("%d/%d", times + 1, shape.N() - 1));
    EXPECT_TRUE(d->GetInsertButton()->IsEnabled());
    EXPECT_EQ(d->GetPreviousButton()->IsEnabled(), times != 0);
    EXPECT_GT(d->GetGrid()->GetCount(), 50);
    // ">>" past the last page font lands on the first installed one, which shows its glyphs.
    d->OnFontChosen(1);
    d->OnNext();
    EXPECT_EQ(d->GetCurrent(), 3);
    EXPECT_EQ(d->GetCounter()->GetLabel(), wxString::Format("3/%d", shape.N() - 1));
    EXPECT_GT(d->GetGrid()->GetCount(), 0);
    d->OnFontChosen(2);  // the separator, from below
    EXPECT_EQ(d->GetCurrent(), 1);
    d->OnPrevious();
    EXPECT_EQ(d->GetCurrent(), 0);
    EXPECT_FALSE(d->GetPreviousButton()->IsEnabled());
    d->OnFontChosen(times);
    // The grid draws the glyphs right way up: T's bar is in its top rows, or its bottom ones
    // inverted.
    ZPPage* page = view.GetCurPage();
    const wxImage upright = GlyphPicture(page, d->GetGrid()->GetFont(0), 'T', 45, false);
    const wxImage inverted = GlyphPicture(page, d->GetGrid()->GetFont(0), 'T', 45, true);
    EXPECT_TRUE(upright.IsOk() && inverted.IsOk());
    if (upright.IsOk() && inverted.IsOk()) {
      const int h = upright.GetHeight();
      EXPECT_GT(h, 20);
      EXPECT_GT(darkInRow(upright, 1), 3 * darkInRow(upright, h - 2));
      EXPECT_GT(darkInRow(inverted, h - 2), 3 * darkInRow(inverted, 1));
    }
    // The search narrows Times' grid to the typed letter; Insert puts it at the caret.
    d->GetSearchText()->ChangeValue(wxString::FromUTF8("\xC3\xA9\xC3\xA9"));
    d->OnSearch();
    EXPECT_EQ(d->GetGrid()->GetCount(), 1);
    EXPECT_TRUE(d->GetResetSearchButton()->IsEnabled());
    EXPECT_EQ(d->GetGrid()->getMappedIchar(0), u"\u00E9");
    EXPECT_NE(d->GetCharNameLabel()->GetLabel().Upper().Find("LATIN SMALL LETTER E WITH ACUTE"), wxNOT_FOUND)
        << d->GetCharNameLabel()->GetLabel();
    d->OnInsert();
    d->OnResetSearch();
    const int32_t all = d->GetGrid()->GetCount();
    EXPECT_GT(all, 50);
    EXPECT_FALSE(d->GetResetSearchButton()->IsEnabled());
    // A search, then another font, then Reset Search: the new font's full list stays.
    d->GetSearchText()->ChangeValue("a");
    d->OnSearch();
    EXPECT_EQ(d->GetGrid()->GetCount(), 1);
    d->OnFontChosen(1 - times);
    const int32_t other = d->GetGrid()->GetCount();
    EXPECT_GT(other, 1);
    d->OnResetSearch();
    EXPECT_EQ(d->GetGrid()->GetCount(), other);
    const ZPFontMappedChar* first = d->GetGrid()->GetEntry(0);
    EXPECT_TRUE(first && first->font == d->GetFontAt(1 - times));
    EXPECT_EQ(d->GetGrid()->GetFont(0), d->GetFontAt(1 - times));
    d->OnClose(IDOK);
    return int(IDOK);
  });
  world->frame->OnCharacterPalette();
  SetModalHook(nullptr);
  EXPECT_EQ(dialogs, 1);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "insert");
  EXPECT_EQ(editor->Cursor().CaretIndex(), 6);
  const std::string saved = save(opened, "inserted.pdf");
  EXPECT_NE(words(saved).find("Alpha\xC3\xA9 beta gamma"), std::string::npos) << words(saved);
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  // One undo takes it back.
  view.OnEditUndo();
  const std::string undone = save(opened, "undone.pdf");
  EXPECT_NE(words(undone).find("Alpha beta gamma"), std::string::npos) << words(undone);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(InsertCharWindow, WithoutAnEditorTheFirstFontShowsAndNothingCanBeInserted) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = reportlabPage();
  ASSERT_FALSE(file.empty()) << "reportlab could not make the page";
  doctest::OpenedFile opened(file, true);
  showPrepared(opened);
  int dialogs = 0;
  std::string paletteFont, remapFont;
  SetModalHook([&](CDialog& dialog) {
    // "&Remap..." opens the remapping dialog on the palette's font.
    if (auto* remap = dynamic_cast<FontEncodingDlg*>(&dialog)) {
      remapFont = remap->GetCurFontName();
      return int(IDCANCEL);
    }
    auto* d = dynamic_cast<InsertCharDialog*>(&dialog);
    if (!d) return int(IDCANCEL);
    dialogs++;
    EXPECT_EQ(d->GetCurrent(), 0);
    EXPECT_FALSE(d->GetInsertButton()->IsEnabled());
    EXPECT_GT(d->GetGrid()->GetCount(), 0);
    EXPECT_FALSE(d->GetSearchButton()->IsEnabled());
    d->OnInsert();  // does nothing without an editor
    paletteFont = d->GetCurFontName();
    EXPECT_TRUE(d->GetRemapButton()->IsEnabled());
    d->OnRemap();
    return int(IDCANCEL);
  });
  world->frame->OnCharacterPalette();
  SetModalHook(nullptr);
  EXPECT_EQ(dialogs, 1);
  EXPECT_FALSE(paletteFont.empty());
  EXPECT_EQ(remapFont, paletteFont);
  EXPECT_FALSE(opened.doc->IsModified());
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
