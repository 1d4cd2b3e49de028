// The clipboard of selections: the clipboard file holds only what was selected and is written into
// a private folder without following anything planted there; pasting a file places it on a page of
// another document that then saves soundly; the paste moves and the selection of pasted visuals.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "edit/test_zpselect_fixture.h"
#include "content/zpimage.h"
#include "edit/zpselect_clipboard.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"

namespace {

const char* kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
const char* kFontResources = "<< /Font << /F1 5 0 R >> >>";
// "Keep" and a blue square in the upper half, "Drop" and a red square in the lower half.
const char* kTwoHalves =
    "BT /F1 12 Tf 10 80 Td (Keep) Tj ET 0 0 1 rg 60 70 20 20 re f "
    "BT /F1 12 Tf 10 20 Td (Drop) Tj ET 1 0 0 rg 60 10 20 20 re f";

class ClipboardTest : public SelectPageTest {
 protected:
  void load(const char* content = kTwoHalves) {
    ASSERT_NE(loadContent(content, "0 0 100 100", kFontResources, {kFont}), nullptr) << dvkErrorGetMessage();
  }
  // Selects the top-level visuals whose boxes start at or above y.
  void selectAbove(float y) {
    zpSelectClear(sel());
    for (ZPVisual* v = page->head->next; v; v = v->next) {
      ZPRect box = v->bbox;
      dvkRectNormalise(&box);
      if (box.bottom >= y) {
        ASSERT_EQ(zpSelectAppend(sel(), page, v), 0);
      }
    }
    ASSERT_GT(zpSelectCount(sel()), 0u);
  }
  std::string text(const std::string& pdf) { return run("pdftotext " + q(pdf) + " -").out; }
  void expectSound(const std::string& pdf) {
    ToolRun check = run("qpdf --check " + q(pdf));
    EXPECT_EQ(check.status, 0) << check.out;
  }
};

TEST_F(ClipboardTest, FileHoldsOnlyTheSelectionAndTheNextWriteReplacesIt) {
  if (!have("qpdf") || !have("pdftotext")) GTEST_SKIP() << "qpdf or poppler-utils are missing";
  load();
  selectAbove(50);
  std::string clip = dir.file("clip/pallexClipboard");
  uint32_t edits = page->editCount;
  ASSERT_EQ(zpSelectWriteClipboard(sel(), 0, clip.c_str(), 0), 0) << dvkErrorGetMessage();
  expectSound(clip);
  std::string first = text(clip);
  EXPECT_NE(first.find("Keep"), std::string::npos) << first;
  EXPECT_EQ(first.find("Drop"), std::string::npos) << first;
  // Writing changed nothing on the page.
  EXPECT_EQ(page->editCount, edits);
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) EXPECT_FALSE(zpVisualIsRemoved(v));
  // The folder was made private; only the file itself is left in it.
  struct stat folder;
  ASSERT_EQ(lstat(dir.file("clip").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  zpSelectClear(sel());
  for (ZPVisual* v = page->head->next; v; v = v->next)
    if (v->bbox.bottom < 50 && v->bbox.top < 50 && v->type != ZPVISUAL_PATH) zpSelectAppend(sel(), page, v);
  ASSERT_GT(zpSelectCount(sel()), 0u);
  ASSERT_EQ(zpSelectWriteClipboard(sel(), 0, clip.c_str(), 0), 0) << dvkErrorGetMessage();
  std::string second = text(clip);
  EXPECT_NE(second.find("Drop"), std::string::npos) << second;
  EXPECT_EQ(second.find("Keep"), std::string::npos) << second;
  EXPECT_EQ(run("ls -A " + q(dir.file("clip"))).out, "pallexClipboard\n");

  // Nothing selected: nothing written, and a page that is not there is an error.
  zpSelectClear(sel());
  EXPECT_EQ(zpSelectWriteClipboard(sel(), 0, dir.file("none").c_str(), 0), 0);
  EXPECT_FALSE(exists(dir.file("none")));
  selectAbove(50);
  EXPECT_NE(zpSelectWriteClipboard(sel(), 3, dir.file("none").c_str(), 0), 0);
  EXPECT_FALSE(exists(dir.file("none")));
}

TEST_F(ClipboardTest, FolderThatIsNotPrivateIsRefusedAndNothingIsWrittenThroughALink) {
  load();
  selectAbove(50);
  // Folders that someone else could swap or read.
  std::string elsewhere = dir.file("elsewhere");
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("open").c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.file("open").c_str(), 0755), 0);
  writeFile(dir.file("plain"), "x");
  for (const char* folder : {"link", "open", "plain"}) {
    SCOPED_TRACE(folder);
    std::string clip = dir.file(std::string(folder) + "/pallexClipboard");
    EXPECT_NE(zpSelectWriteClipboard(sel(), 0, clip.c_str(), 0), 0);
    EXPECT_NE(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
    dvkErrorClear();
  }
  EXPECT_EQ(run("ls -A " + q(elsewhere)).out, "");
  EXPECT_EQ(run("ls -A " + q(dir.file("open"))).out, "");
  EXPECT_EQ(readFile(dir.file("plain")), "x");

  // A link planted under the fixed name in a private folder is replaced, its target left alone.
  std::string victim = dir.file("victim");
  writeFile(victim, "precious");
  std::string folder = dir.file("private");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string clip = folder + "/pallexClipboard";
  ASSERT_EQ(symlink(victim.c_str(), clip.c_str()), 0);
  ASSERT_EQ(zpSelectWriteClipboard(sel(), 0, clip.c_str(), 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(readFile(victim), "precious");
  struct stat status;
  ASSERT_EQ(lstat(clip.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(clip).compare(0, 5, "%PDF-"), 0);
}

TEST_F(ClipboardTest, ClipboardPathIsTheFixedNameInThePrivateTemporaryFolder) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path.c_str());
  char path[512];
  ASSERT_EQ(zpSelectGetClipboardPath(path), 0) << dvkErrorGetMessage();
  EXPECT_EQ(std::string(path), dir.file("taveloPDF/pallexClipboard"));
  struct stat folder;
  ASSERT_EQ(lstat(dir.file("taveloPDF").c_str(), &folder), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_FALSE(exists(path));
}

// Pasting the clipboard file onto a page of another document.
class PasteFileTest : public ClipboardTest {
 protected:
  ZPDoc* target = nullptr;
  void TearDown() override {
    if (target) zpDocClose(target);
    ClipboardTest::TearDown();
  }
  // A document of one page of 200 x 200 holding a green square.
  void openTarget() {
    std::string path = dir.file("target.pdf");
    writeFile(path, onePagePdf("0 1 0 rg 5 5 10 10 re f", "0 0 200 200"));
    target = zpDocOpen(path.c_str());
    ASSERT_NE(target, nullptr) << dvkErrorGetMessage();
    ASSERT_NE(target->select, nullptr);
  }
  std::string clipboard() {
    load();
    selectAbove(50);
    std::string clip = dir.file("clip/pallexClipboard");
    EXPECT_EQ(zpSelectWriteClipboard(sel(), 0, clip.c_str(), 0), 0) << dvkErrorGetMessage();
    return clip;
  }
  std::string save(ZPDoc* d) {
    std::string out = dir.file("saved.pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), d, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    return out;
  }
};

TEST_F(PasteFileTest, PastedPageIsSelectedKeepsThePageAndSavesAfterTheFileIsGone) {
  if (!have("qpdf") || !have("pdftotext")) GTEST_SKIP() << "qpdf or poppler-utils are missing";
  std::string clip = clipboard();
  openTarget();
  ZPPage* tp = zpDocGetPage(target, 0);
  ASSERT_NE(tp, nullptr);
  int status = 0;
  ZPVisual* green = zpPageGetVisList(tp, &status);
  ASSERT_NE(green, nullptr);
  ASSERT_EQ(tp->editCount, 0u);
  int validBefore = zpDocStructureIsValid(target);

  ZPSelect* ts = target->select;
  ZPRect where{150, 20, 100, 120};
  ZPRect out{}, placed{};
  int mode = 0;
  ASSERT_EQ(zpSelectPaste(ts, 0, clip.c_str(), &where, &out, 0, &mode, &placed), 0) << dvkErrorGetMessage();
  // The page's own square stayed in its list (the list was not read again under the selection);
  // what follows it is the paste, all of it selected.
  EXPECT_EQ(tp->head->next, green);
  ASSERT_NE(green->next, nullptr);
  EXPECT_GT(zpSelectCount(ts), 0u);
  for (ZPVisual* v : std::vector<ZPVisual*>{green}) EXPECT_FALSE(zpSelectContains(ts, v));
  for (ZPVisual* v = green->next; v; v = v->next)
    if (zpVisualIsSelectable(v) && !(zpVisualIsGroup(v) && zpGroupIsClip(v))) {
      EXPECT_TRUE(zpSelectContains(ts, v));
    }
  // Placed at its size with the clipboard page's top-left corner at the target's: 20 right and
  // 50 up. The page's box comes along as the clip around the pasted objects.
  for (const ZPRect& r : {out, placed}) {
    EXPECT_FLOAT_EQ(r.left, 20);
    EXPECT_FLOAT_EQ(r.bottom, 50);
    EXPECT_FLOAT_EQ(r.right, 120);
    EXPECT_FLOAT_EQ(r.top, 150);
  }
  ZPVisual* square = green->next;
  while (square && !(square->type == ZPVISUAL_PATH && square->bbox.left == 80)) square = zpVisualWalkNext(square);
  ASSERT_NE(square, nullptr);
  EXPECT_FLOAT_EQ(square->bbox.bottom, 120);
  EXPECT_TRUE(zpSelectContains(ts, square));
  EXPECT_EQ(zpDocStructureIsValid(target), validBefore);
  zpPageRelease(tp);

  // The document reads its own copy of the file: a later copy or a deleted file changes nothing.
  ASSERT_EQ(unlink(clip.c_str()), 0);
  std::string saved = save(target);
  expectSound(saved);
  std::string words = text(saved);
  EXPECT_NE(words.find("Keep"), std::string::npos) << words;
  EXPECT_EQ(words.find("Drop"), std::string::npos) << words;
}

TEST_F(PasteFileTest, FailedPlacementChangesNeitherPageNorFlags) {
  openTarget();
  std::string junk = dir.file("junk");
  writeFile(junk, "not a PDF at all");
  ZPPage* tp = zpDocGetPage(target, 0);
  ASSERT_NE(tp, nullptr);
  int status = 0;
  ZPVisual* green = zpPageGetVisList(tp, &status);
  ZPSelect* ts = target->select;
  for (int valid : {0, 1}) {
    SCOPED_TRACE(valid);
    zpDocSetStructureValid(target, valid);
    ZPRect out{};
    EXPECT_NE(zpSelectPaste(ts, 0, junk.c_str(), nullptr, &out, 0, nullptr, nullptr), 0);
    EXPECT_EQ(zpDocStructureIsValid(target), valid);
    EXPECT_EQ(tp->editCount, 0u);
    EXPECT_EQ(tp->head->next, green);
    EXPECT_EQ(green->next, nullptr);
    EXPECT_EQ(zpSelectCount(ts), 0u);
  }
  // A file that is not there, and a page that is not there.
  EXPECT_NE(zpSelectPaste(ts, 0, dir.file("missing").c_str(), nullptr, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_NE(zpSelectPaste(ts, 7, junk.c_str(), nullptr, nullptr, 0, nullptr, nullptr), 0);
  zpPageRelease(tp);
}

TEST_F(ClipboardTest, PasteMovesCentreInTheTargetOnThePageOrKeepTheOffsetToTheCropBox) {
  ASSERT_NE(loadContent("0 0 1 rg 10 10 20 10 re f", "0 0 200 100"), nullptr);
  selectAbove(0);
  ZPVisual* square = at(10);
  ASSERT_NE(square, nullptr);
  const ZPRect bounds{20, 10, 10, 30};
  struct Case {
    const char* name;
    bool centre;
    ZPRect rect;  // centre: the target; otherwise: the source page's crop box
    ZPRect expected;
  } cases[] = {
      {"centred in the target", true, ZPRect{100, 100, 50, 200}, ZPRect{80, 140, 70, 160}},
      // Half of the target lies off the page: the part on it counts.
      {"target cut to the page", true, ZPRect{100, 150, 0, 250}, ZPRect{55, 165, 45, 185}},
      {"no target: the page", true, ZPRect{}, ZPRect{55, 90, 45, 110}},
      {"source crop further out", false, ZPRect{130, -20, 30, 180}, ZPRect{-10, 30, -20, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPRect out{};
    bool none = c.centre && dvkRectIsEmpty(&c.rect) && c.rect.left == 0 && c.rect.right == 0;
    int rc = c.centre ? zpSelectPasteCentre(sel(), page, &bounds, none ? nullptr : &c.rect, &out, 0)
                      : zpSelectPasteKeepOffset(sel(), page, &bounds, &c.rect, &out, 0);
    EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
    EXPECT_FLOAT_EQ(out.left, c.expected.left);
    EXPECT_FLOAT_EQ(out.right, c.expected.right);
    EXPECT_FLOAT_EQ(out.bottom, c.expected.bottom);
    EXPECT_FLOAT_EQ(out.top, c.expected.top);
    dvkErrorClear();
  }
  // Pages of one crop box: the selection stays where it is, nothing to move.
  ZPRect same{100, 0, 0, 200}, out{};
  ZPRect before = square->bbox;
  EXPECT_EQ(zpSelectPasteKeepOffset(sel(), page, &bounds, &same, &out, 0), 0) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(out.left, 10);
  EXPECT_FLOAT_EQ(out.bottom, 10);
  EXPECT_TRUE(dvkRectEqual(&square->bbox, &before));
  EXPECT_NE(zpSelectPasteCentre(sel(), nullptr, &bounds, nullptr, &out, 0), 0);
}

TEST_F(ClipboardTest, SelectingPastedVisualsEntersClipGroupsAndSkipsLockedAndRemovedOnes) {
  // a, then a Clip group holding b and c, then d, e, f.
  ASSERT_NE(loadContent("0 0 5 5 re f q 9 0 30 9 re W n 10 0 5 5 re f 20 0 5 5 re f Q "
                        "30 0 5 5 re f 40 0 5 5 re f 50 0 5 5 re f",
                        "0 0 200 200"),
            nullptr);
  ZPVisual* a = at(0);
  ZPVisual* d = at(30);
  zpVisualSetLocked(at(40), 1);
  zpVisualSetRemoved(d, 1);
  ASSERT_EQ(zpPageSelectVisuals(page, sel(), a, at(50), 0), 0);
  EXPECT_EQ(held(), (std::vector<ZPVisual*>{a, at(10), at(20)}));
  // Without a stop: to the end of the list.
  zpSelectClear(sel());
  ASSERT_EQ(zpPageSelectVisuals(page, sel(), d, nullptr, 0), 0);
  EXPECT_EQ(held(), (std::vector<ZPVisual*>{at(50)}));
}

TEST_F(ClipboardTest, AnImageGetsAnXObjectOfItsOwnThatTheSavedPageNames) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is missing";
  ASSERT_NE(loadContent("q 10 0 0 10 10 10 cm /Im1 Do Q q 10 0 0 10 50 50 cm /Im1 Do Q", "0 0 100 100",
                        "<< /XObject << /Im1 5 0 R >> >>", {kSelectImage}),
            nullptr);
  auto* first = reinterpret_cast<ZPImageVisual*>(at(10, ZPVISUAL_IMAGE));
  auto* second = reinterpret_cast<ZPImageVisual*>(at(50, ZPVISUAL_IMAGE));
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->xobjectStream, second->xobjectStream);
  ZPStream* shared = first->xobjectStream;
  ASSERT_EQ(zpPageCopyImageXObject(page, &second->header), 0) << dvkErrorGetMessage();
  EXPECT_EQ(first->xobjectStream, shared);
  EXPECT_NE(second->xobjectStream, shared);
  ASSERT_TRUE(first->resourceName && second->resourceName);
  EXPECT_NE(first->resourceName, second->resourceName);
  EXPECT_GT(page->editCount, 0u);
  EXPECT_NE(zpPageCopyImageXObject(page, nullptr), 0);

  std::string saved = dir.file("saved.pdf");
  ASSERT_EQ(zpSerialise(saved.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  expectSound(saved);
  // Two image objects on the page, and both drawn: each grey square is 10 x 10 pixels at 72 dpi.
  std::string images = run("qpdf --show-pages --with-images " + q(saved)).out;
  std::vector<std::string> refs;
  std::istringstream lines(images);
  for (std::string line; std::getline(lines, line);) {
    size_t colon = line.find(": "), comma = line.find(", 1 x 1");
    if (colon != std::string::npos && comma != std::string::npos) refs.push_back(line.substr(colon + 2, comma - colon - 2));
  }
  ASSERT_EQ(refs.size(), 2u) << images;
  EXPECT_NE(refs[0], refs[1]) << images;
  if (!have("pdftoppm")) return;
  std::string picture = dir.file("page");
  ASSERT_EQ(run("pdftoppm -r 72 -gray -singlefile " + q(saved) + " " + q(picture)).status, 0);
  std::string bytes = readFile(picture + ".pgm");
  int width = 0, height = 0, maxValue = 0, consumed = 0;
  ASSERT_EQ(sscanf(bytes.c_str(), "P5 %d %d %d%n", &width, &height, &maxValue, &consumed), 3);
  int grey = 0;
  for (size_t i = static_cast<size_t>(consumed) + 1; i < bytes.size(); i++) {
    auto value = static_cast<unsigned char>(bytes[i]);
    if (value > 90 && value < 170) grey++;
  }
  EXPECT_GT(grey, 150);
}

}  // namespace
