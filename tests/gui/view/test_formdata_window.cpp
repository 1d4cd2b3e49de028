// The form data commands in a real window under Xvfb, on a form reportlab draws at test time:
// Export proposes "NAME-data", writes FDF or, with the XML type, XFDF, and keeps the type; the FDF
// it writes is one `tvtool form-import` reads back into a copy to the same values. Import asks
// again after a missing file, sets the fields a file names, marks the document changed and leaves
// an unchanged document alone. Without a display, the rules of the export's names and types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/modalhook.h>

#include "annots/zpformdata.h"
#include "annots/zpformextract.h"
#include "edit/reportlab_testutil.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_formdata.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_FORMDATA_WINDOW_TEST";

TEST(FormDataNames, TypesExtensionsAndProposal) {
  const struct {
    const char* chosen;
    int filter;
    const char* path;
    int32_t format;
  } cases[] = {
      {"/t/data", FORMDATA_FILTER_FDF, "/t/data.fdf", ZP_FORMDATA_FDF},
      {"/t/data.FDF", FORMDATA_FILTER_FDF, "/t/data.FDF", ZP_FORMDATA_FDF},
      {"/t/data", FORMDATA_FILTER_XML, "/t/data.xml", ZP_FORMDATA_XFDF},
      {"/t/data.fdf", FORMDATA_FILTER_XML, "/t/data.fdf.xml", ZP_FORMDATA_XFDF},
      {"/t/data", 0, "/t/data.fdf", ZP_FORMDATA_FDF},
  };
  for (const auto& c : cases) {
    int32_t format = -1;
    EXPECT_EQ(FormDataExportPath(c.chosen, c.filter, &format), c.path) << c.chosen;
    EXPECT_EQ(format, c.format) << c.chosen;
  }
  EXPECT_EQ(FormDataFilterFromProfile("2"), FORMDATA_FILTER_XML);
  for (const char* kept : {"", "1", "3", "0", "2x"}) EXPECT_EQ(FormDataFilterFromProfile(kept), FORMDATA_FILTER_FDF);
  EXPECT_EQ(FormDataExportProposal("/docs/tax form.pdf"), "tax form-data");
}

// Answers the file choosers in turn with a path and a type index (from 0; -1 leaves it), keeping
// what each proposed and which type it started with; Cancel once the answers are used up.
class Chooser : public wxModalDialogHook {
 public:
  struct Answer {
    std::string path;
    int filter = -1;
  };
  explicit Chooser(std::vector<Answer> answers) : m_answers(std::move(answers)) { Register(); }
  ~Chooser() override { Unregister(); }
  std::vector<std::string> proposed;
  std::vector<int> startFilters;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
    if (!chooser) return wxID_NONE;
    proposed.push_back(chooser->GetFilename().utf8_string());
    startFilters.push_back(chooser->GetFilterIndex());
    if (m_next >= m_answers.size()) return wxID_CANCEL;
    const Answer& a = m_answers[m_next++];
    chooser->SetPath(wxString::FromUTF8(a.path));
    if (a.filter >= 0) chooser->SetFilterIndex(a.filter);
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}

 private:
  std::vector<Answer> m_answers;
  size_t m_next = 0;
};

class FormDataWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner); }
  // The field lines of `tvtool form-fields` (names, types and values).
  static std::string fields(const std::string& file) {
    const ToolRun r = tvtool("form-fields " + q(file));
    std::string out;
    for (size_t at = 0; at < r.out.size();) {
      const size_t end = r.out.find('\n', at);
      const std::string line = r.out.substr(at, end - at);
      if (line.rfind("field ", 0) == 0) out += line + "\n";
      at = end == std::string::npos ? r.out.size() : end + 1;
    }
    return out;
  }
  std::string form() {
    return reportlabtest::pdf(dir, "tax form.pdf",
                              "f = c.acroForm\n"
                              "f.textfield(name='name', value='Gr\\u00fc\\u00dfe 42', x=20, y=700, width=200, height=24)\n"
                              "f.checkbox(name='agree', checked=True, x=20, y=660, size=20)\n"
                              "f.textfield(name='city', value='Brno', x=20, y=620, width=200, height=24)\n"
                              "c.showPage()\n");
  }
};

TEST_F(FormDataWindow, ExportWritesWhatFormImportReadsBackAndImportSetsTheFields) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = form();
  if (file.empty()) GTEST_SKIP() << "needs python3-reportlab";
  const std::string shownFields = fields(file);
  ASSERT_NE(shownFields.find("field \"name\" type Tx flags 0 value \"Grüße 42\""), std::string::npos) << shownFields;
  // Another copy of the form with other values, and its data as a file.
  const std::string other = dir.file("other.pdf"), otherData = dir.file("other.fdf");
  ASSERT_EQ(tvtool("form-set " + q(file) + " " + q(other) + " name=Anna city=Praha agree=Off").status, 0);
  ASSERT_EQ(tvtool("form-data " + q(other) + " " + q(otherData)).status, 0);

  doctest::OpenedAndShown shown(file);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  COrvaloUnekDoc& doc = *shown.file.doc;
  ZPDoc* pdf = shown.file.pdf;

  // Export, FDF first: the type kept is the filter's number.
  {
    Chooser chooser({{dir.file("out")}, {dir.file("out2"), 1}});
    world->frame->OnFormExport();
    world->frame->OnFormExport();
    ASSERT_EQ(chooser.proposed.size(), 2u);
    EXPECT_EQ(chooser.proposed[0], "tax form-data");
    EXPECT_EQ(chooser.startFilters[0], 0);
    EXPECT_EQ(chooser.startFilters[1], 0);
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages[0];
  EXPECT_EQ(GetProfileString("Extract Form Data Dialog", "Extract Form Format").utf8_string(), "2");
  ASSERT_TRUE(exists(dir.file("out.fdf")));
  EXPECT_EQ(readFile(dir.file("out.fdf")).rfind("%FDF-", 0), 0u);
  ASSERT_TRUE(exists(dir.file("out2.xml")));
  EXPECT_NE(readFile(dir.file("out2.xml")).find("<name>Grüße 42</name>"), std::string::npos);
  // The XML type is where the next export starts.
  {
    Chooser chooser({});
    world->frame->OnFormExport();
    ASSERT_EQ(chooser.startFilters.size(), 1u);
    EXPECT_EQ(chooser.startFilters[0], 1);
  }
  // The exported FDF (and the XFDF) set the other copy back to this form's values.
  for (const char* data : {"out.fdf", "out2.xml"}) {
    const std::string back = dir.file(std::string("back-") + data + ".pdf");
    ASSERT_EQ(tvtool("form-import " + q(other) + " " + q(dir.file(data)) + " " + q(back)).status, 0) << data;
    EXPECT_EQ(fields(back), shownFields) << data;
    EXPECT_EQ(run("qpdf --check " + q(back)).status, 0) << data;
  }
  EXPECT_FALSE(doc.IsModified());

  // Import: a missing file is named and the chooser asks again; the other copy's data is set.
  world->messages.clear();
  {
    Chooser chooser({{dir.file("missing.fdf")}, {otherData}});
    world->frame->OnFormImport();
    EXPECT_EQ(chooser.proposed.size(), 2u);
  }
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_NE(world->messages[0].find("missing.fdf\nFile not found"), std::string::npos) << world->messages[0];
  EXPECT_TRUE(doc.IsModified());
  const std::string now = dir.file("now.fdf");
  ASSERT_EQ(zpDocExtractFormToFile(pdf, now.c_str(), ZP_FORMDATA_FDF, 1, nullptr, 0, 0), 0) << dvkErrorGetMessage();
  const std::string nowDoc = dir.file("now.pdf");
  ASSERT_EQ(tvtool("form-import " + q(file) + " " + q(now) + " " + q(nowDoc)).status, 0);
  EXPECT_EQ(fields(nowDoc), fields(other));

  // A file of values the form holds already changes nothing.
  doc.SetModifiedFlag(false);
  {
    Chooser chooser({{now}});
    world->frame->OnFormImport();
  }
  EXPECT_FALSE(doc.IsModified());
  // Cancel: nothing happens.
  {
    Chooser chooser({});
    world->frame->OnFormImport();
    EXPECT_EQ(chooser.proposed.size(), 1u);
  }
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(world->messages.size(), 1u);
}

}  // namespace
