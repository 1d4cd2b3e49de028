// The font browser on a real frame under Xvfb: the example pictures the font-example worker drew
// show in the family rows (the browser draws none of the installed fonts' examples itself), a
// family row lists its variations and draws the chosen one's preview, and "Use Font" loads the
// chosen font into the document and, without a text selection, puts it into the font box.
#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>

#include "fonts/zpfont.h"
#include "gui/dialogs/fontdlg.h"
#include "gui/gui_testutil.h"
#include "gui/shell/fontexamples.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/textformatboxes.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf_testutil.h"
#include "platform/appfolders.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_FONTDLG_WINDOW_TEST";
const char* const kFaces[] = {"Regular", "Bold", "Italic", "BoldItalic"};
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-";

class FontDlgWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 800)); }
};

// Looks for an exact match in the last column, so the same helper serves the family list, whose
// names are read from column 1 below, and the variation list, whose styles are read from column 0.
// Gives the first matching row, or -1.
long rowOf(wxListCtrl* list, const char* text) {
  for (long r = 0; r < list->GetItemCount(); r++)
    if (list->GetItemText(r, list->GetColumnCount() - 1) == text) return r;
  return -1;
}

// Selects the row as a click would: the state change makes the list send its selection event,
// which the dialog needs to fill in what depends on the row. The mask repeats both flags because
// only masked states are altered.
void choose(wxListCtrl* list, long row) {
  list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

TEST_F(FontDlgWindow, ShowsTheWorkersExamplesAndUseFontLoadsTheChosenFont) {
  // Where this gives false the body ends here without a failure, and nothing below has been run.
  if (!doctest::OnTheDisplay(kInner)) return;
  for (const char* face : kFaces)
    if (!exists(kLiberation + face + ".ttf")) GTEST_SKIP() << "needs fonts-liberation2";
  // Must be set before the application folder is asked for, since that folder is derived from it.
  // The prefix check below confirms that the worker will write inside the temporary directory and
  // not in the user's own data.
  ScopedEnv data("XDG_DATA_HOME", dir.file("data").c_str());
  // The worker draws the examples of Liberation Sans's four faces into the per-user folder.
  std::filesystem::create_directories(dir.file("fonts"));
  // A folder holding links to just these four faces keeps the worker's job small, whatever else is
  // installed.
  for (const char* face : kFaces)
    std::filesystem::create_symlink(kLiberation + face + ".ttf", dir.file("fonts/") + face + ".ttf");
  char folder[APP_PATH_SIZE] = "", templatePath[APP_PATH_SIZE] = "";
  ASSERT_TRUE(GetAppFolder(APP_FOLDER_FONT_EXAMPLE, folder) && folder[0]);
  ASSERT_EQ(std::string(folder).rfind(dir.file("data"), 0), 0u) << folder;
  GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, templatePath);
  {
    // The worker lives in its own block, so it has finished and is destroyed before the browser
    // opens and looks for the pictures. The job is moved into Start and is not used afterwards.
    FontExampleWorker worker;
    FontExampleJob job;
    job.templatePath = templatePath;
    job.folder = folder;
    job.fontFolders = {dir.file("fonts")};
    job.fontCache = dir.file("fontcache");
    ASSERT_TRUE(worker.Start(world->global.global, std::move(job)));
    ASSERT_TRUE(PumpUntil([&] { return worker.IsDone(); }, 120));
  }

  // The page's one font is Helvetica, so a Liberation font found later cannot have come from the
  // document.
  const std::string content = "BT /F1 14 Tf 60 600 Td (Hello) Tj ET";
  const std::string path = dir.file("page.pdf");
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
                           "/Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr);

  FontDlg* dialog = world->frame->GetFontDlg();
  // No selection and an empty font name make the browser open with nothing chosen, which is why
  // "Use Font" is expected to be disabled at first. The selection is set before the lists are
  // reloaded, here and in the second round.
  dialog->SetSelectionInfo(nullptr, "");
  dialog->ReloadFontLists(file.view);
  int asked = 0;
  // Stands in for the user while DoModal runs, and its return value becomes DoModal's result. A
  // dialog of another type is cancelled and not counted, so asked proves that the browser itself
  // appeared once.
  world->dialog = [&](CDialog& shown) {
    auto* d = dynamic_cast<FontDlg*>(&shown);
    if (!d) return int(IDCANCEL);
    asked++;
    EXPECT_EQ(d->GetTitle(), "Font Browser");
    EXPECT_FALSE(d->GetUseButton()->IsEnabled()) << "nothing chosen yet";
    // SetValue sends a text event, unlike ChangeValue, so the list is already filtered when the
    // next line reads it. The lower-case text also shows that the filter ignores case.
    d->GetFilterEdit()->SetValue("liberation sans");
    wxListCtrl* families = d->GetFamilyList();
    const long row = rowOf(families, "Liberation Sans");
    EXPECT_GE(row, 0);
    EXPECT_LT(rowOf(families, "DejaVu Sans"), 0) << "the filter keeps what holds its text";
    // The ASSERT macros need a function returning void and this lambda returns int, so a missing
    // row is left by hand before it is used as an index.
    if (row < 0) return int(IDCANCEL);
    // The family's example is the worker's picture.
    EXPECT_TRUE(d->ExampleShownAt(row));
    choose(families, row);
    wxListCtrl* variations = d->GetVariationList();
    EXPECT_EQ(variations->GetItemCount(), 4);
    const long bold = rowOf(variations, "Bold");
    EXPECT_GE(bold, 0);
    if (bold < 0) return int(IDCANCEL);
    choose(variations, bold);
    EXPECT_TRUE(d->GetUseButton()->IsEnabled());
    EXPECT_TRUE(d->GetPreview()->IsShown()) << "the preview of Bold is drawn";
    EXPECT_FALSE(d->GetWarning()->IsShown()) << "the standard sample has no character the font lacks";
    // The OK button is never pressed, so the step wx would run for it is called here. A font that
    // cannot be taken over turns into IDCANCEL and fails the DoModal check.
    return d->TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
  };
  EXPECT_EQ(dialog->DoModal(), IDOK);
  EXPECT_EQ(asked, 1);
  ZPFont* font = dialog->GetChosenFont();
  ASSERT_NE(font, nullptr);
  char name[512] = "";
  zpFontGetName(font, name, sizeof name);
  EXPECT_NE(std::string(name).find("Bold"), std::string::npos) << name;
  EXPECT_NE(std::string(name).find("Liberation"), std::string::npos) << name;
  if (TextFontBox* box = FindTextFontBox(world->frame)) {
    EXPECT_NE(box->GetValue().utf8_string().find("Liberation"), std::string::npos) << box->GetValue();
  }
  // The selection's font is the row and variation chosen when the browser opens; Cancel gives no
  // font.
  dialog->SetSelectionInfo(nullptr, "LiberationSans-Bold");
  dialog->ReloadFontLists(file.view);
  world->dialog = [](CDialog& shown) {
    auto* d = dynamic_cast<FontDlg*>(&shown);
    if (!d) return int(IDCANCEL);
    wxListCtrl* families = d->GetFamilyList();
    // GetNextItem gives -1 when no row is selected. The empty string used then fails the
    // comparison without reading a row that does not exist.
    const long row = families->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    EXPECT_EQ(row >= 0 ? families->GetItemText(row, 1) : wxString(), "Liberation Sans");
    wxListCtrl* variations = d->GetVariationList();
    const long item = variations->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    EXPECT_EQ(item >= 0 ? variations->GetItemText(item) : wxString(), "Bold");
    EXPECT_TRUE(d->ExampleShownAt(row));
    return int(IDCANCEL);
  };
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
}

}  // namespace
