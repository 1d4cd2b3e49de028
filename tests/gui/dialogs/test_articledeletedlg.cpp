// The "Delete Article Thread" dialog and the article tool's deletion on a display: the dialog fills
// its fields from the bead, refuses ranges outside the thread or the document and turns a range of
// every bead into the whole thread; each choice answered through the test hook deletes what it says
// and leaves the tool on the right bead, and Cancel deletes nothing.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "annots/dvkannot.h"
#include "annots/zparticle.h"
#include "document/doc_testutil.h"
#include "gui/dialogs/articledeletedlg.h"
#include "gui/gui_testutil.h"
#include "gui/view/layout_testutil.h"
#include "gui/view/orvaloarticlerect.h"
#include "platform/gui/msgbox.h"

namespace {

// Drives the article deletion dialog both alone and through the article tool, in a child process
// with a virtual display. The fixture builds a document in memory with one thread of four beads
// and installs two hooks: one records message boxes, the other answers each modal dialog from a
// queue. The first test reads and fills the dialog directly; the second queues an answer, calls
// DeleteBeads and compares the beads left with the original ones. Answers must be queued before
// the call that opens the dialog, and build() must run again after a deletion.
constexpr const char* kInner = "TAVELO_TEST_ARTICLE_DELETE_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_dialogs_tests");

std::string u8(const wxString& text) { return text.utf8_string(); }

// What a user does: the radio's click event, then the two numbers typed.
void choose(CArticleDeleteDialog& dialog, int mode, const char* from = nullptr, const char* to = nullptr) {
  wxRadioButton* radio = dialog.GetRadio(mode);
  radio->SetValue(true);
  // SetValue on a radio button sends no event, so the click is sent by hand; without it the dialog
  // would not learn of the new mode or enable the matching fields.
  wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
  event.SetEventObject(radio);
  radio->ProcessWindowEvent(event);
  if (!from) return;
  wxTextCtrl* first = mode == CArticleDeleteDialog::kBeadIds ? dialog.GetBeadEdit(0) : dialog.GetPageEdit(0);
  wxTextCtrl* last = mode == CArticleDeleteDialog::kBeadIds ? dialog.GetBeadEdit(1) : dialog.GetPageEdit(1);
  // ChangeValue sets the text without sending a text event, unlike SetValue, so the dialog sees
  // the numbers only when it reads its fields.
  first->ChangeValue(from);
  last->ChangeValue(to);
}

// A view host over three letter pages showing the document.
class Host : public OrvaloRectHost {
 public:
  explicit Host(COrvaloUnekViewLayout& layout) : m_layout(layout) {}
  COrvaloUnekViewLayout& GetRectLayout() override { return m_layout; }
  ZPDoc* GetRectDoc() override { return doc; }
  int GetRectMouseMode() override { return kArticleRectKind; }
  void InvalidateClientRect(const ViewRect&, bool) override { invalidated++; }
  wxDC* GetPaintDC() override { return nullptr; }
  // Not owned; build() points it at each new document.
  ZPDoc* doc = nullptr;
  int invalidated = 0;

 private:
  COrvaloUnekViewLayout& m_layout;
};

// Shared set-up for the tests that need a display. Beads are known by their number in the thread
// as built, 1 to 4, so expectations stay readable after deletions shift the indexes.
class ArticleDelete : public LayoutTest {
 protected:
  using Answer = std::function<int(CArticleDeleteDialog&)>;

  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that ArticleDeleteDialog.OnADisplay starts";
    ASSERT_EQ(zpd.status, 0);
    build();
    letters(3);
    open(900, 2400, 1.0);
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      messages.push_back(u8(text));
      return IDOK;
    });
    // An unexpected dialog fails the test and is cancelled instead of waiting for a user who is
    // not there. The cast to a reference throws if some other kind of dialog opens.
    SetModalHook([this](CDialog& dialog) {
      if (answers.empty()) {
        ADD_FAILURE() << "a dialog nobody answers: " << u8(dialog.GetTitle());
        return int(IDCANCEL);
      }
      // Copied out first, since pop_front destroys the stored function.
      Answer next = answers.front();
      answers.pop_front();
      return next(dynamic_cast<CArticleDeleteDialog&>(dialog));
    });
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped, and in that case no hooks were set.
    if (!IsInnerDisplayRun(kInner)) return;
    SetModalHook(nullptr);
    SetMessageBoxHook(nullptr);
    // A leftover answer means that an expected dialog never opened.
    EXPECT_TRUE(answers.empty()) << answers.size() << " answers left over";
  }
  // Three pages and one thread "Untitled" of four beads: two on page 1, one on 2, one on 3.
  void build() {
    // Replacing the document invalidates every bead pointer into the old one, so the list is
    // emptied first and host.doc is set again at the end.
    beads.clear();
    doc = std::make_unique<MemDoc>();
    ASSERT_EQ(doc->definePages(3, "/MediaBox [0 0 612 792]"), 0);
    thread = zpDocAddThread(doc->doc);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(zpThreadSetDefaultInfo(doc->doc, thread), 0);
    for (int32_t page : {0, 0, 1, 2}) {
      const ZPRect r{700, 72, 600, 300};
      beads.push_back(zpThreadInsertBead(doc->doc, thread, nullptr, page, &r));
      ASSERT_NE(beads.back(), nullptr);
    }
    host.doc = doc->doc;
  }
  // The beads left, by their number in the original thread (0 for a bead not among them).
  std::vector<int> left() {
    std::vector<int> out;
    // Checked before anything is read from the thread: a negative index means the document no
    // longer has it, and its pointer must not be followed.
    if (zpDocGetThreadIndex(doc->doc, thread) < 0) return out;
    for (int32_t i = 0; i < zpThreadGetBeadCount(thread); i++) {
      ZPDict* bead = zpThreadGetBead(thread, i);
      int number = 0;
      // Looks each remaining bead up among the originals, so after bead 2 is deleted the result is
      // {1, 3, 4} and not {1, 2, 3}.
      for (size_t k = 0; k < beads.size(); k++)
        if (zpDictSame(beads[k], bead)) number = int(k) + 1;
      out.push_back(number);
    }
    return out;
  }

  // Members are destroyed in reverse order, so the document goes while global and zpd still exist.
  ScopedGlobal global;
  ScopedZpd zpd;
  std::unique_ptr<MemDoc> doc;
  ZPDict* thread = nullptr;
  std::vector<ZPDict*> beads;
  Host host{layout};
  std::deque<Answer> answers;
  std::vector<std::string> messages;
};

TEST_F(ArticleDelete, TheDialogShowsTheBeadAndRefusesRangesOutsideTheThread) {
  {
    CArticleDeleteDialog dialog;
    // The bead must be set before OnInitDialog, which fills the fields from it. beads[2] is the
    // third bead and lies on page index 1, hence "3" and "2" below.
    dialog.SetBead(doc->doc, thread, beads[2]);
    dialog.OnInitDialog();
    EXPECT_EQ(u8(dialog.GetThreadLabel()->GetLabel()), "1 - \"Untitled\"");
    EXPECT_EQ(u8(dialog.GetRadio(1)->GetLabel()), "Bead 3 only");
    EXPECT_TRUE(dialog.GetRadio(1)->GetValue());
    EXPECT_EQ(dialog.GetMode(), CArticleDeleteDialog::kThisBead);
    EXPECT_EQ(u8(dialog.GetBeadEdit(0)->GetValue()), "3");
    EXPECT_EQ(u8(dialog.GetBeadEdit(1)->GetValue()), "3");
    EXPECT_EQ(u8(dialog.GetPageEdit(0)->GetValue()), "2");
    EXPECT_FALSE(dialog.GetBeadEdit(0)->IsEnabled());
    choose(dialog, CArticleDeleteDialog::kBeadIds);
    EXPECT_TRUE(dialog.GetBeadEdit(1)->IsEnabled());
    EXPECT_FALSE(dialog.GetPageEdit(0)->IsEnabled());
    choose(dialog, CArticleDeleteDialog::kBeadPages);
    EXPECT_FALSE(dialog.GetBeadEdit(0)->IsEnabled());
    EXPECT_TRUE(dialog.GetPageEdit(1)->IsEnabled());
  }
  const std::string beadsRefused = "Please enter a valid range for the bead IDs.";
  const std::string pagesRefused = "Please enter a valid page range";
  // Numbers are typed 1-based and read back 0-based: "2" to "3" gives 1 and 2. Beads "1" to "4"
  // cover the whole thread, so the mode changes to kEntireThread. Page "4" is refused because the
  // document has three pages, and blanks around a number are accepted. The last three values of a
  // refused row are not looked at.
  struct Case {
    int mode;
    const char *from, *to;
    std::string refusal;  // empty: accepted
    int mode2;            // the mode after OK
    int32_t first, last;  // the range read, 0-based
  } cases[] = {
      {CArticleDeleteDialog::kBeadIds, "2", "3", "", CArticleDeleteDialog::kBeadIds, 1, 2},
      {CArticleDeleteDialog::kBeadIds, "1", "4", "", CArticleDeleteDialog::kEntireThread, 0, 3},
      {CArticleDeleteDialog::kBeadIds, "3", "2", beadsRefused, 0, 0, 0},
      {CArticleDeleteDialog::kBeadIds, "0", "1", beadsRefused, 0, 0, 0},
      {CArticleDeleteDialog::kBeadIds, "2", "5", beadsRefused, 0, 0, 0},
      {CArticleDeleteDialog::kBeadIds, "x", "2", beadsRefused, 0, 0, 0},
      {CArticleDeleteDialog::kBeadPages, " 2", "3 ", "", CArticleDeleteDialog::kBeadPages, 1, 2},
      {CArticleDeleteDialog::kBeadPages, "2", "4", pagesRefused, 0, 0, 0},
      {CArticleDeleteDialog::kBeadPages, "99999999999", "1", pagesRefused, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ".." + c.to);
    CArticleDeleteDialog dialog;
    dialog.SetBead(doc->doc, thread, beads[0]);
    dialog.OnInitDialog();
    choose(dialog, c.mode, c.from, c.to);
    // Emptied for each case, so the comparison below sees only this dialog's messages.
    messages.clear();
    const bool accepted = dialog.TransferDataFromWindow();
    EXPECT_EQ(accepted, c.refusal.empty());
    EXPECT_EQ(messages, c.refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.refusal});
    if (!accepted) continue;
    EXPECT_EQ(dialog.GetMode(), c.mode2);
    // Bead and page ranges are kept apart, so the getters must match the mode that was chosen.
    const bool beadRange = c.mode == CArticleDeleteDialog::kBeadIds;
    EXPECT_EQ(beadRange ? dialog.GetFirstBead() : dialog.GetFirstPage(), c.first);
    EXPECT_EQ(beadRange ? dialog.GetLastBead() : dialog.GetLastPage(), c.last);
  }
  // A thread of one bead can only go as a whole.
  ASSERT_EQ(zpThreadDeleteBeadRange(doc->doc, thread, 1, 3), 0);
  // The range 1 to 3 just deleted is 0-based and includes both ends, so of the four beads only the
  // first remains.
  CArticleDeleteDialog dialog;
  dialog.SetBead(doc->doc, thread, beads[0]);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.GetMode(), CArticleDeleteDialog::kEntireThread);
  EXPECT_TRUE(dialog.GetRadio(4)->GetValue());
  for (int mode = 1; mode <= 3; mode++) EXPECT_FALSE(dialog.GetRadio(mode)->IsEnabled()) << mode;
}

TEST_F(ArticleDelete, EachChoiceDeletesWhatItSaysAndCancelNothing) {
  struct Case {
    const char* name;
    Answer answer;
    int rc;
    std::vector<int> left;  // beads left, by number
    // Deleting just the current bead moves the tool on to the next one, here from 2 to 3; a range
    // or the whole thread leaves it with none, even when beads remain.
    int current;            // the tool's bead afterwards, by number; 0 none
  } cases[] = {
      {"cancel", [](CArticleDeleteDialog&) { return int(IDCANCEL); }, DVK_ERR_CANCEL, {1, 2, 3, 4}, 2},
      {"this bead", [](CArticleDeleteDialog&) { return int(IDOK); }, 0, {1, 3, 4}, 3},
      {"beads 2 to 3",
       [](CArticleDeleteDialog& d) {
         // The hook stands in for the OK button, so it has to call TransferDataFromWindow itself;
         // otherwise the typed range would never be read. A refused range turns into a cancel and
         // fails the case.
         choose(d, CArticleDeleteDialog::kBeadIds, "2", "3");
         return d.TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
       },
       0, {1, 4}, 0},
      {"pages 1 to 2",
       [](CArticleDeleteDialog& d) {
         choose(d, CArticleDeleteDialog::kBeadPages, "1", "2");
         return d.TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
       },
       0, {4}, 0},
      {"pages 1 to 3: no bead left",
       [](CArticleDeleteDialog& d) {
         choose(d, CArticleDeleteDialog::kBeadPages, "1", "3");
         return d.TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
       },
       0, {}, 0},
      {"entire thread",
       [](CArticleDeleteDialog& d) {
         choose(d, CArticleDeleteDialog::kEntireThread);
         return int(IDOK);
       },
       0, {}, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case deletes from the thread, so each starts on a fresh document.
    build();
    CArticleRect article;
    article.SetHost(&host);
    // The tool starts on bead 2, which is the one "this bead" deletes and the one it still holds
    // after a cancel.
    ASSERT_EQ(article.SetBead(beads[1]), 1);
    answers.push_back(c.answer);
    host.invalidated = 0;
    EXPECT_EQ(article.DeleteBeads(), c.rc) << dvkErrorGetMessage();
    EXPECT_EQ(left(), c.left);
    // A thread does not outlive its last bead: with none left the document's thread count drops to
    // 0.
    EXPECT_EQ(zpDocGetThreadCount(doc->doc), c.left.empty() ? 0 : 1);
    EXPECT_EQ(article.GetBead(), c.current ? beads[c.current - 1] : nullptr);
    if (c.rc == 0) {
      EXPECT_GT(host.invalidated, 0);  // the deleted beads' places are repainted
    }
  }
  // Removing the last bead selects the bead after the first; the only bead takes its thread along.
  build();
  CArticleRect article;
  article.SetHost(&host);
  EXPECT_EQ(article.RemoveBead(doc->doc, beads[3]), beads[1]);
  // With no document nothing is removed and the given bead comes back unchanged.
  EXPECT_EQ(article.RemoveBead(nullptr, beads[3]), beads[3]);
  // Beads 1 to 3 are left at this point; deleting indexes 1 to 2 leaves bead 1 alone for the last
  // call.
  ASSERT_EQ(zpThreadDeleteBeadRange(doc->doc, thread, 1, 2), 0);
  EXPECT_EQ(article.RemoveBead(doc->doc, beads[0]), nullptr);
  EXPECT_EQ(zpDocGetThreadCount(doc->doc), 0);
}

}  // namespace

// Runs in the ordinary process and starts the child. The filter's dot is literal, so it matches
// the fixture's tests but not this one, and the child does not start another child.
TEST(ArticleDeleteDialog, OnADisplay) {
  if (IsInnerDisplayRun(kInner)) GTEST_SKIP() << "the outer run's test";
  ExpectPassesUnderXvfb(kInner, "ArticleDelete.*", 2);
}
