// The object tool's Link of two picked text blocks in a real window under Xvfb, on a file whose
// boxes tvtool made at test time: the upper box holds more text than fits, so the link lets it run
// on into the lower box. Ctrl+Z (the view's Undo) cuts the link again: the saved file shows every
// word where the original file shows it, and neither box names the other as its neighbour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "pdf_testutil.h"
#include "pdftotext_words_testutil.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_LINKGROUPS_WINDOW_TEST";

class LinkGroupsWindow : public ObjWindowTest {
 protected:
  LinkGroupsWindow() : ObjWindowTest(kInner) {}

  // A blank A4 page with the boxes that tvtool's text steps (script lines) make; "" on failure.
  std::string boxFile(const std::string& name, const std::string& steps) {
    const std::string blank = dir.file("blank.pdf"), out = dir.file(name), script = dir.file(name + ".txt");
    writeFile(blank, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"}));
    writeFile(script, steps);
    ToolRun r = run("XDG_RUNTIME_DIR=" + q(dir.path) + " " + taveloBinDir() + "/tvtool edit " + q(blank) + " " +
                    q(out) + " --script " + q(script));
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0 ? out : "";
  }

  std::string save(doctest::OpenedFile& opened, const std::string& name) {
    const std::string out = dir.file(name);
    EXPECT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(out.c_str(), opened.doc->GetEditorDoc(), 0), 0)
        << dvkErrorGetMessage();
    return out;
  }

  // Whether a stored box of the saved file names a neighbour in a flow.
  bool savedLinks(const std::string& pdf) {
    const std::string plain = pdf + ".qdf";
    EXPECT_EQ(run("qpdf --qdf --object-streams=disable " + q(pdf) + " " + q(plain)).status, 0);
    const std::string text = runStdout("cat " + q(plain)).out;
    return std::regex_search(text, std::regex(R"(/(Next|Prev)ID\s)"));
  }

  static pdftotextwords::Word word(const std::string& pdf, const std::string& text) {
    for (const pdftotextwords::Word& w : pdftotextwords::read(pdf))
      if (w.text == text) return w;
    ADD_FAILURE() << text << " is not in " << pdf;
    return {};
  }
};

TEST_F(LinkGroupsWindow, UndoOfALinkPutsEachBlocksTextBackInItsPlace) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // The upper box holds two of its three lines; the lower one has room.
  const std::string file = boxFile("two.pdf",
                                   "new-text-box 1 72 700 260 740 --font LiberationSerif --size 12\n"
                                   "type Upper words fill this small box and run over its bottom edge into more "
                                   "lines here.\n"
                                   "new-text-box 1 72 400 260 600 --font LiberationSerif --size 12\n"
                                   "type Lower stays\n");
  ASSERT_FALSE(file.empty());
  ASSERT_FALSE(savedLinks(file));
  doctest::OpenedFile opened(file, true);
  ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
  int asked = -1;
  ASSERT_NO_FATAL_FAILURE(showPreparedInObjectTool(*world->frame, opened, &asked));
  COrvaloUnekView& view = *opened.view;
  ZPSelect* select = zpDocGetSelect(opened.pdf);

  // Both boxes picked with a band and linked, the upper one first.
  band(view, at(view, 60, 760), at(view, 280, 380));
  ASSERT_EQ(view.GetSelectedObjectCount(), 2);
  UnekSelectObj* tool = view.GetSelectObj();
  ASSERT_NE(tool, nullptr);
  ZPTLine* chain = tool->LinkSelectedBlocks();
  ASSERT_NE(chain, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLCountBoxes(chain), 1);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Link Text");
  const std::string linked = save(opened, "linked.pdf");
  EXPECT_TRUE(savedLinks(linked));
  // The overflow runs on into the lower box, above its own text.
  EXPECT_LT(word(linked, "lines").yMin, word(linked, "Lower").yMin);
  EXPECT_GT(word(linked, "Lower").yMin, word(file, "Lower").yMin + 5);

  view.OnEditUndo();
  const std::string undone = save(opened, "undone.pdf");
  EXPECT_FALSE(savedLinks(undone));
  for (const char* w : {"Upper", "edge", "lines", "here.", "Lower", "stays"}) {
    SCOPED_TRACE(w);
    EXPECT_NEAR(word(undone, w).yMin, word(file, w).yMin, 0.5);
    EXPECT_NEAR(word(undone, w).xMin, word(file, w).xMin, 0.5);
  }
  EXPECT_EQ(run("qpdf --check " + q(undone)).status, 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
