// The comments pane's list, built on a hand-written file without a window: which annotations are
// listed, the three groups and their sort orders, the labels, and the items of one annotation
// found, relabelled and deleted wherever they are listed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annots/zpannot.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "gui/annots/annotview.h"
#include "pdf/zpfdict.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Page 1: a sticky note by Zoe, a link, a square by Adam, a widget, a pop-up and a stamp without an
// author; page 2: a square by Adam and a highlight by Zoe; page 3: no annotations.
std::string listFile() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 10 0 R 13 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>",
      "<< /Type /Annot /Subtype /Text /Rect [20 350 40 370] /T (Zoe) /Contents (Call\\rme) /C [1 0 0] "
      "/Popup 8 0 R >>",
      "<< /Type /Annot /Subtype /Link /Rect [20 300 120 320] /A << /S /URI /URI (https://example.org/) >> >>",
      "<< /Type /Annot /Subtype /Square /Rect [150 150 250 200] /T (Adam) /Contents (Box one) /C [0 0 1] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [20 50 220 74] >>",
      "<< /Type /Annot /Subtype /Popup /Rect [150 250 350 390] /Parent 4 0 R >>",
      "<< /Type /Annot /Subtype /Stamp /Rect [200 20 300 60] /Name /Approved >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [11 0 R 12 0 R] >>",
      "<< /Type /Annot /Subtype /Square /Rect [50 50 100 100] /T (Adam) /Contents (Box two) >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [50 200 150 220] /T (Zoe) /Contents (Bright) "
      "/QuadPoints [50 220 150 220 50 200 150 200] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] >>",
  });
}

// The tree as lines: two spaces of indent per level, the label, and " [Kind]" for an item.
std::vector<std::string> lines(const CStaticTree& tree) {
  std::vector<std::string> out;
  for (const CTreeNode* n = tree.GetFirstChild(tree.GetRootNode()); n; n = tree.GetNextNode(n)) {
    int depth = 0;
    for (const CTreeNode* up = n->pParent; up && up != tree.GetRootNode(); up = up->pParent) depth++;
    std::string line(size_t(2 * depth), ' ');
    line += n->csLabel.utf8_string();
    if (AnnotListIsItem(n)) line += " [" + n->csKind.utf8_string() + "]";
    out.push_back(line);
  }
  return out;
}

class AnnotListTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* pdf = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    const std::string path = dir.path + "/list.pdf";
    writeFile(path, listFile());
    pdf = zpDocOpen(path.c_str());
    ASSERT_NE(pdf, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    if (pdf) zpDocClose(pdf);
    dvkErrorClear();
  }
  ZPDict* annot(int32_t page, int32_t index) {
    ZPPage* p = zpDocGetPage(pdf, page);
    ZPDict* d = zpPageGetAnnot(p, index);
    zpPageRelease(p);
    return d;
  }
};

TEST_F(AnnotListTest, ListsCommentsByPageTypeAndAuthorInTheirSortOrders) {
  CStaticTree tree;
  EXPECT_EQ(AnnotListBuild(tree, pdf), 5);
  // Links, widgets and pop-ups are never listed; a page without comments has no item; a stamp's
  // label starts with its name; the author group prefixes the type; the stamp without an author
  // stands after every author's group.
  const std::vector<std::string> expected = {
      "Pages",
      "  Page 1",
      "    Callme [Text]",
      "    Box one [Square]",
      "    Approved:  [Stamp]",
      "  Page 2",
      "    Box two [Square]",
      "    Bright [Highlight]",
      "Types",
      "  Highlight",
      "    Bright [Highlight]",
      "  Square",
      "    Box one [Square]",
      "    Box two [Square]",
      "  Stamp",
      "    Approved:  [Stamp]",
      "  Text",
      "    Callme [Text]",
      "Authors",
      "  Adam",
      "    Square: Box one [Square]",
      "    Square: Box two [Square]",
      "  Zoe",
      "    Text: Callme [Text]",
      "    Highlight: Bright [Highlight]",
      "  Approved:  [Stamp]",
  };
  EXPECT_EQ(lines(tree), expected);
}

TEST_F(AnnotListTest, StampLabelIsItsNameWithoutContentsAndSubtypeAloneWhenEmpty) {
  // A stamp without contents: its name and the separator; a comment without contents: its kind.
  EXPECT_EQ(AnnotListLabel(annot(0, 5), false).utf8_string(), "Approved: ");
  EXPECT_EQ(AnnotListLabel(annot(0, 0), true).utf8_string(), "Text: Callme");
}

TEST_F(AnnotListTest, AnEmptyDocumentListsNothing) {
  const std::string path = dir.path + "/empty.pdf";
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>",
                           "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>"}));
  ZPDoc* empty = zpDocOpen(path.c_str());
  ASSERT_NE(empty, nullptr);
  CStaticTree tree;
  EXPECT_EQ(AnnotListBuild(tree, empty), 0);
  EXPECT_EQ(tree.GetFirstChild(tree.GetRootNode()), nullptr);  // not even "Pages"
  zpDocClose(empty);
}

TEST_F(AnnotListTest, OneCommentsItemsAreFoundInTheSelectedGroupRelabelledAndDeletedTogether) {
  CStaticTree tree;
  ASSERT_EQ(AnnotListBuild(tree, pdf), 5);
  ZPDict* box = annot(0, 2);
  const std::vector<CTreeNode*> items = AnnotListItemsOf(tree, box);
  ASSERT_EQ(items.size(), 3u);
  // Without a selection the first is under its page; with one in the types group, the one there.
  EXPECT_EQ(AnnotListFind(tree, box), items[0]);
  tree.SelectNode(AnnotListItemsOf(tree, annot(1, 0))[1], false);  // "Box two" under Types
  EXPECT_EQ(AnnotListFind(tree, box), items[1]);

  // New contents: every item follows, each with its own prefix.
  ichar text[] = u"Renamed";
  ASSERT_EQ(zpAnnotSetString(pdf, box, nullptr, text, "Contents"), 0);
  EXPECT_EQ(AnnotListRelabel(tree, box), 3);
  EXPECT_EQ(items[0]->csLabel.utf8_string(), "Renamed");
  EXPECT_EQ(items[2]->csLabel.utf8_string(), "Square: Renamed");

  EXPECT_EQ(AnnotListDeleteItems(tree, box), 3);
  EXPECT_TRUE(AnnotListItemsOf(tree, box).empty());
  EXPECT_EQ(AnnotListItemsOf(tree, annot(1, 0)).size(), 3u);  // the other square stays
  EXPECT_EQ(AnnotListRelabel(tree, box), 0);
}

TEST_F(AnnotListTest, DeletingManyItemsOfOneDictionaryTakesAtMost399AtOnce) {
  CStaticTree tree;
  ZPDict* box = annot(0, 2);
  CTreeNode* group = tree.InsertChild("Group", nullptr);
  for (int i = 0; i < 450; i++) {
    CTreeNode* item = tree.InsertChild("Box", group);
    tree.SetNodeData(item, box);
    tree.SetNodeKindText(item, "Square");
  }
  EXPECT_EQ(AnnotListDeleteItems(tree, box), 399);
  EXPECT_EQ(AnnotListItemsOf(tree, box, 1000).size(), 51u);
}

}  // namespace
