// The page view draws the edited document: after a deletion the picture in a slot is the page that
// moved into it, a turned page is drawn turned, and Undo turns it back, all through the renderer's
// private snapshot (run on a display, ViewSnapshot.OnADisplay). The snapshot itself: encrypted as
// the file, private, replaced and deleted, and neither the writer's marks nor a later save changed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zpdoc_pagemap.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/gui_testutil.h"
#include "gui/view/docprogress.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/render_testutil.h"
#include "gui/view/rendersnapshot.h"
#include "pdf/zpd.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf/zpxref.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "pdf/save/zpsave.h"
#include "tool_testutil.h"

using namespace viewtest;

namespace {

constexpr const char* kInner = "TAVELO_VIEW_SNAPSHOT_DISPLAY";

// Five landscape pages, each filled with its own colour.
const uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF};

std::string colouredPagesPdf() {
  std::vector<PageSpec> pages;
  for (uint32_t rgb : kColours) {
    auto part = [rgb](int shift) { return std::to_string(((rgb >> shift) & 0xFF) / 255); };
    pages.push_back(PageSpec{part(16) + " " + part(8) + " " + part(0) + " rg 0 0 200 100 re f", 200, 100, 0});
  }
  return pagesPdf(pages);
}

ZPDoc* openWithPassword(const std::string& path, const char* password) {
  ichar* text = utf8toistrAlloc(password);
  zpSetUserPassword(text, (int64_t)istrlen(text));
  free(text);
  ZPDoc* doc = zpDocOpen(path.c_str());
  zpSetUserPassword(nullptr, 0);
  return doc;
}

class Snapshot : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* pdf = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    writeFile(dir.file("plain.pdf"), colouredPagesPdf());
    ASSERT_EQ(run("qpdf --encrypt user owner 256 -- " + q(dir.file("plain.pdf")) + " " + q(dir.file("locked.pdf"))).status, 0);
    pdf = openWithPassword(dir.file("locked.pdf"), "user");
    ASSERT_NE(pdf, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override { zpDocClose(pdf); }
};

TEST_F(Snapshot, IsEncryptedPrivateReplacedAndDeleted) {
  ASSERT_EQ(zpDocDeletePage(pdf, 1), 0) << dvkErrorGetMessage();
  const size_t registered = platTempFileCount();
  RenderSnapshot snapshot;
  ASSERT_EQ(snapshot.Write(pdf), 0) << dvkErrorGetMessage();
  const std::string first = snapshot.Path();
  char folder[512];
  ASSERT_EQ(platTempFolder(folder, sizeof folder), 0);
  EXPECT_EQ(first.rfind(std::string(folder) + "/", 0), 0u) << first;
  struct stat st {};
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // As protected as the file: nothing opens it without the password, which opens the edited pages.
  EXPECT_EQ(run("qpdf --requires-password " + q(first)).status, 0);
  EXPECT_EQ(run("qpdf --password=user --show-npages " + q(first)).out, "4\n");

  ASSERT_EQ(zpDocDeletePage(pdf, 0), 0);
  ASSERT_EQ(snapshot.Write(pdf), 0) << dvkErrorGetMessage();
  EXPECT_FALSE(exists(first)) << "the replaced snapshot is deleted";
  EXPECT_EQ(run("qpdf --password=user --show-npages " + q(snapshot.Path())).out, "3\n");
  const std::string second = snapshot.Path();
  snapshot.Clear();
  EXPECT_FALSE(exists(second));
  EXPECT_TRUE(snapshot.Path().empty());
  EXPECT_EQ(platTempFileCount(), registered);
}

TEST_F(Snapshot, LeavesTheLastSavesMarksAndALaterSaveAsTheyWere) {
  // What the last real save left out stays what the document reports.
  const uint32_t marked = zpDocGetPageRef(pdf, 4);
  zpXRefSetState(pdf, marked, ZPSTATE_OMITTED);
  pdf->saveOmitted = 1;
  const int32_t one[] = {2};
  ASSERT_EQ(zpDocDeletePage(pdf, one[0]), 0);
  RenderSnapshot snapshot;
  ASSERT_EQ(snapshot.Write(pdf), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpSerialiseGetOmitted(pdf), 1);
  uint32_t refs[4] = {};
  ASSERT_EQ(zpSerialiseListOmitted(pdf, refs, 4), 1);
  EXPECT_EQ(refs[0], marked);
  zpXRefSetState(pdf, marked, 0);

  // The real save writes the edited document whole.
  const std::string out = dir.file("saved.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --password=user --check " + q(out)).status, 0);
  EXPECT_EQ(run("qpdf --password=user --show-npages " + q(out)).out, "4\n");
  EXPECT_EQ(run("qpdf --requires-password " + q(out)).status, 0);
}

TEST_F(Snapshot, OneThatCannotBeWrittenLeavesNoneBehind) {
  const size_t registered = platTempFileCount();
  RenderSnapshot snapshot;
  ASSERT_EQ(snapshot.Write(pdf), 0) << dvkErrorGetMessage();
  const std::string stale = snapshot.Path();
  // A document the writer refuses: neither the stale snapshot nor a half-written one stays.
  pdf->incrementalSign = 1;
  EXPECT_EQ(snapshot.Write(pdf), DVK_ERR_NOT_AVAILABLE);
  pdf->incrementalSign = 0;
  EXPECT_NE(dvkErrorGetCode(), 0);
  EXPECT_TRUE(snapshot.Path().empty());
  EXPECT_FALSE(exists(stale));
  EXPECT_EQ(platTempFileCount(), registered);
}

// ---- On a display -------------------------------------------------------------------------------

class ViewOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that ViewSnapshot.OnADisplay starts";
  }
};

TEST_F(ViewOnDisplay, EditedPagesAreDrawnAsTheyAreNow) {
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  const std::string path = dir.file("colours.pdf");
  writeFile(path, colouredPagesPdf());
  doctest::WindowWorld world(wxSize(1100, 900));
  ASSERT_EQ(world.zpd.status, 0);
  ASSERT_NE(world.frame, nullptr);
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekDoc* doc = file.doc;
  COrvaloUnekView* view = file.view;
  view->OnInitialUpdate();
  // All five pages on the screen at once.
  ASSERT_TRUE(PumpUntil([&] { return view->IsFullyDrawn(); }));
  ASSERT_EQ(view->SetZoom(1.0, ZOOM_FREE), 0);

  // The renderer's picture of a slot once every visible page is drawn: its size and centre colour.
  struct Drawn {
    int32_t width = 0, height = 0;
    uint32_t centre = 0;
  };
  auto drawn = [&](int32_t slot) {
    Drawn d;
    const bool done = PumpUntil([&] {
      const auto& visible = view->GetVisiblePages();
      return view->IsFullyDrawn() && view->GetRenderer() &&
             std::find(visible.begin(), visible.end(), slot) != visible.end();
    });
    EXPECT_TRUE(done) << "slot " << slot << " is not drawn";
    auto picture = done ? view->GetRenderer()->Find(slot, view->GetZoomFactor(), 0) : nullptr;
    if (!picture) return d;
    d.width = picture->Width();
    d.height = picture->Height();
    d.centre = picture->RGBAt(d.width / 2, d.height / 2);
    return d;
  };
  EXPECT_EQ(drawn(1).centre, kColours[1]);

  // Page 2 goes: its slot shows the old page 3, and the last slot the old page 5.
  const int32_t second[] = {1};
  view->DeletePages(second, 1);
  ASSERT_EQ(doc->GetPageCount(), 4);
  EXPECT_EQ(drawn(1).centre, kColours[2]);
  EXPECT_EQ(drawn(3).centre, kColours[4]);

  // A quarter turn of the first page draws it upright; Undo draws it wide again.
  const int32_t first[] = {0};
  view->RotatePages(first, 1, 1, true);
  Drawn turned = drawn(0);
  EXPECT_GT(turned.height, turned.width);
  EXPECT_EQ(turned.centre, kColours[0]);
  if (zpDocGetSelect(doc->GetPdfDoc())) {
    view->OnEditUndo();
    Drawn back = drawn(0);
    EXPECT_GT(back.width, back.height);
    EXPECT_EQ(back.centre, kColours[0]);
  }
  EXPECT_EQ(drawn(1).centre, kColours[2]);

  // The save after the edits is whole and has the pages the view shows.
  const std::string out = dir.file("saved.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc->GetPdfDoc(), 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(run("qpdf --show-npages " + q(out)).out, "4\n");
  EXPECT_TRUE(world.messages.empty()) << world.messages.front();

  // The view that lets go of the document deletes its snapshot.
  const size_t registered = platTempFileCount();
  EXPECT_GT(registered, 0u);
  view->ReleaseDocumentState();
  EXPECT_EQ(platTempFileCount(), registered - 1);
}

// An edit patches the picture of its page at the zoom shown. At another zoom that patch no longer
// shows, and the renderer's drawing there ends the matter: the view is drawn and stays so. (The
// patch stayed, and every paint asked the renderer for its page again: the view drew that page
// over and over and never settled, as after a found word that the view zoomed in on.)
TEST_F(ViewOnDisplay, APatchOfAnotherZoomIsNotDrawnOverAndOver) {
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  const std::string path = dir.file("colours.pdf");
  writeFile(path, colouredPagesPdf());
  doctest::WindowWorld world(wxSize(1100, 900));
  ASSERT_NE(world.frame, nullptr);
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView* view = file.view;
  view->OnInitialUpdate();
  ASSERT_TRUE(PumpUntil([&] { return view->IsFullyDrawn(); }));
  auto drawnAt = [&](double zoom) {
    return PumpUntil([&] { return view->IsFullyDrawn() && view->GetRenderer() && view->GetRenderer()->Find(0, zoom, 0); });
  };
  ASSERT_EQ(view->SetZoom(1.0, ZOOM_FREE), 0);
  ASSERT_TRUE(drawnAt(1.0));
  view->RedrawEditedArea(0, ZPRect{80, 20, 20, 180});
  ASSERT_TRUE(PumpUntil([&] { return view->IsFullyDrawn(); }));
  ASSERT_EQ(view->SetZoom(2.0, ZOOM_FREE), 0);
  ASSERT_TRUE(drawnAt(2.0));
  int reports = 0;
  view->SetDrawnHook([&reports] { ++reports; });
  PumpUntil([] { return false; }, 2);
  view->SetDrawnHook(nullptr);
  EXPECT_LE(reports, 1);
  EXPECT_TRUE(view->IsFullyDrawn());
}

// The progress window of a long save lets the window's events run: what they would do to the
// document (an autosave, the snapshot for the renderer, a paint that takes the pages scrolled into
// view) waits for the end of the operation, and then happens.
TEST_F(ViewOnDisplay, WorkPostedWhileAnOperationHoldsTheDocumentWaitsForItsEnd) {
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  const std::string path = dir.file("colours.pdf");
  writeFile(path, colouredPagesPdf());
  doctest::WindowWorld world(wxSize(1100, 900));
  ASSERT_NE(world.frame, nullptr);
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView* view = file.view;
  view->OnInitialUpdate();
  ASSERT_TRUE(PumpUntil([&] { return view->IsFullyDrawn(); }));
  ASSERT_EQ(view->SetZoom(5.0, ZOOM_FREE), 0);
  ASSERT_TRUE(PumpUntil([&] { return view->IsFullyDrawn(); }));
  ASSERT_LT(view->GetVisiblePages().size(), 4u);
  file.doc->SetFilename(wxString::FromUTF8(path));

  AppPrefs* prefs = GetAppPrefs();
  const AppPrefs saved = *prefs;
  prefs->autoSave = 1;
  prefs->autoSaveInterval = 2;
  int64_t now = 1000;
  SetAutosaveClock([&now] { return now; });
  char autosave[ZPDOC_AUTOSAVE_PATH_SIZE];
  ASSERT_EQ(zpDocMakeAutosavePath(autosave, path.c_str()), 0);
  // A page command: the renderer goes and a snapshot of the edited document is posted; the
  // autosave's clock starts.
  const int32_t first[] = {0};
  view->RotatePages(first, 1, 1, true);
  ASSERT_EQ(view->GetRenderer(), nullptr);
  file.doc->Autosave();
  ASSERT_TRUE(view->HasAutosaveTimer());
  const std::vector<int32_t> shown = view->GetVisiblePages();
  now += 600;
  {
    DocProgressScope progress(view->GetCanvas(), GetDocRunway(), "Saving document");
    ASSERT_EQ(progress.Error(), 0);
    EXPECT_TRUE(DocWorkUnderWay());
    view->ScrollToPosition(ViewPoint{0, view->GetPageRect(4).top});
    // The engine's cancel tests let the events run, as they do all through a long save.
    for (int i = 0; i < 5; i++) {
      EXPECT_FALSE(progress.Cancelled());
      wxTheApp->Yield(true);
      view->GetCanvas()->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    view->OnAutosaveTimer();
    EXPECT_EQ(view->GetRenderer(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(autosave));
    EXPECT_EQ(view->GetVisiblePages(), shown);
  }
  EXPECT_FALSE(DocWorkUnderWay());
  view->RedrawAll();
  EXPECT_TRUE(PumpUntil([&] { return view->GetRenderer() != nullptr; }));
  EXPECT_TRUE(PumpUntil([&] { return view->GetVisiblePages() != shown; }));
  file.doc->Autosave();
  EXPECT_TRUE(std::filesystem::exists(autosave));
  SetAutosaveClock(nullptr);
  *prefs = saved;
}

}  // namespace

TEST(ViewSnapshot, OnADisplay) { ExpectPassesUnderXvfb(kInner, "ViewOnDisplay.*", 3); }
