// tvtool annot-edit on the hand-written file of every common kind: each edit saved, checked by qpdf
// and judged entry by entry in qpdf's JSON (the edited annotation holds what the steps wrote, every
// other entry and annotation is as it was); delete and undo; hostile numbers refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

ToolFiles& files() { return toolFiles("tools/annots_producers.py"); }

// The file made by the producer, or empty (with the reason printed) when it could not be made.
std::string handmade() {
  const std::string file = files().path("handmade.pdf");
  if (!exists(file)) {
    std::cerr << "handmade.pdf was not made: " << files().make().out << "\n";
    return "";
  }
  return file;
}

// What annotedit_judge.py says about the annotations of page 1 of in and out.
std::string judge(const TempDir& dir, const std::string& in, const std::string& out, const std::string& what) {
  const std::string before = dir.file("before.json"), after = dir.file("after.json");
  if (run("qpdf --json " + q(in) + " > " + q(before)).status != 0 ||
      run("qpdf --json " + q(out) + " > " + q(after)).status != 0)
    return "qpdf --json failed";
  return run("python3 " + q(testFile("tools/annotedit_judge.py")) + " " + q(before) + " " + q(after) + " " + what)
      .out;
}

// Page 1 of handmade.pdf: parsed records 1 Text (Annots 0, with its Popup at 1), 2 Square (2),
// 3 Highlight (3), 4 FreeText (4), 5 Ink (5); a Link at 6. Page 1 of LibreOffice's comments.pdf:
// two notes (Annots 0 and 2), each followed by its popup.
TEST(AnnotEditTool, EachEditWritesItsEntriesAndNothingElse) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::string in = handmade();
  if (in.empty()) GTEST_SKIP() << "handmade.pdf could not be made";
  const std::string comments = files().path("comments.pdf");
  struct Case {
    const char* file;
    const char* record;  // INDEX of the command
    const char* steps;
    const char* annots;  // position in Annots
    const char* changes;
  };
  const std::vector<Case> cases = {
      {"handmade.pdf", "2", "move 10 -5", "2", R"({"/Rect": [210.5, 495.25, 310.75, 555]})"},
      {"handmade.pdf", "3", "move 5 5", "3",
       R"({"/Rect": [77, 405, 305, 445],
           "/QuadPoints": [77, 445, 305, 445, 77, 430, 305, 430, 77, 423, 205, 423, 77, 405, 205, 405]})"},
      {"handmade.pdf", "5", "resize 60,95,160,195", "5",
       R"({"/Rect": [60, 95, 160, 195], "/InkList": [[70, 105, 110, 185, 150, 105]]})"},
      {"handmade.pdf", "4", "move 0 10", "4", R"({"/Rect": [320, 310, 520, 350]})"},
      {"handmade.pdf", "2", "colour 0.25,0.5,1 width 2.5", "2", R"({"/C": [0.25, 0.5, 1], "/BS": {"/W": 2.5}})"},
      {"handmade.pdf", "3", "interior 0,1,0", "3", R"({"/C": [0, 1, 0]})"},
      {"handmade.pdf", "1", "icon Key", "0", R"({"/Name": "/Key", "/Rect": [100, 707, 125, 720]})"},
      {"handmade.pdf", "1", "contents 'Plain text' title Bob", "0", R"({"/Contents": "u:Plain text", "/T": "u:Bob"})"},
      {"handmade.pdf", "2", "contents ''", "2", R"({"/Contents": null})"},
      {"comments.pdf", "2", "move 10 -5 contents Changed", "2",
       R"({"/Rect": [192.3, 695.15, 192.35, 707.95], "/Contents": "u:Changed"})"},
      {"comments.pdf", "1", "icon Help", "0", R"({"/Name": "/Help", "/Rect": [227.5, 711.4, 248.5, 734.4]})"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.record + ": " + c.steps);
    const std::string file = std::string(c.file) == "handmade.pdf" ? in : comments;
    if (!exists(file)) {
      std::cerr << c.file << " was not made: " << files().make().out << "\n";
      continue;
    }
    const std::string out = dir.file("out.pdf");
    ToolRun edit = tvtool("annot-edit " + q(file) + " " + q(out) + " 1 " + c.record + " " + c.steps);
    ASSERT_EQ(edit.status, 0) << edit.out;
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(judge(dir, file, out, std::string(c.annots) + " " + q(c.changes)), "ok\n");
  }
}

// A new annotation is added at the end of Annots with what creation and the steps wrote; the others
// stay as they were.
TEST(AnnotEditTool, NewAnnotationsAreAddedWithTheirEntries) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::string in = handmade();
  if (in.empty()) GTEST_SKIP() << "handmade.pdf could not be made";
  const struct {
    const char* args;
    const char* changes;
  } cases[] = {
      {"new:Square:100,100,200,150 colour 0,0.5,1 width 3 contents Neu",
       R"({"/Subtype": "/Square", "/Rect": [100, 100, 200, 150], "/C": [0, 0.5, 1], "/BS": {"/W": 3},
           "/Contents": "u:Neu", "/IC": null})"},
      {"new:Text:100,700,200,800 title Ann",
       R"({"/Subtype": "/Text", "/Rect": [100, 780, 118, 800], "/Name": "/Note", "/T": "u:Ann", "/F": 28})"},
      {"new:Highlight:72,400,300,440",
       R"({"/Subtype": "/Highlight", "/C": [1, 1, 0], "/QuadPoints": [72, 440, 300, 440, 72, 400, 300, 400]})"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string out = dir.file("out.pdf");
    ToolRun edit = tvtool("annot-edit " + q(in) + " " + q(out) + " 1 " + c.args);
    ASSERT_EQ(edit.status, 0) << edit.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    EXPECT_EQ(judge(dir, in, out, std::string("added ") + q(c.changes)), "ok\n");
  }
}

// Texts beyond plain ASCII are written as UTF-16BE with its byte-order mark, plain ones as they are.
TEST(AnnotEditTool, TextsAreWrittenAsPdfTextStrings) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::string in = handmade();
  if (in.empty()) GTEST_SKIP() << "handmade.pdf could not be made";
  TempDir dir;
  const std::string out = dir.file("out.pdf");
  // The Square is object 9 of the file; a save keeps its number.
  ASSERT_EQ(tvtool("annot-edit " + q(in) + " " + q(out) + " 1 2 contents 'Привет ✓'").status, 0);
  EXPECT_NE(run("qpdf --show-object=9 " + q(out)).out.find("/Contents <feff041f0440043804320435044200202713>"),
            std::string::npos);
  ASSERT_EQ(tvtool("annot-edit " + q(in) + " " + q(out) + " 1 2 contents 'Plain (text)'").status, 0);
  EXPECT_NE(run("qpdf --show-object=9 " + q(out)).out.find("/Contents (Plain \\(text\\))"), std::string::npos);
}

// Delete takes the note and its popup off the page; undo brings both back with the same entries.
TEST(AnnotEditTool, DeleteThenUndoRestoresTheAnnotation) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::string in = handmade();
  if (in.empty()) GTEST_SKIP() << "handmade.pdf could not be made";
  TempDir dir;
  const std::string deleted = dir.file("deleted.pdf"), restored = dir.file("restored.pdf");
  ToolRun del = tvtool("annot-edit " + q(in) + " " + q(deleted) + " 1 1 delete");
  ASSERT_EQ(del.status, 0) << del.out;
  EXPECT_NE(del.out.find("deleted"), std::string::npos);
  EXPECT_EQ(run("qpdf --check " + q(deleted)).status, 0);
  ToolRun list = tvtool("annots " + q(deleted) + " 1");
  EXPECT_EQ(list.out.find(": Text "), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find(": Popup "), std::string::npos) << list.out;

  ToolRun undo = tvtool("annot-edit " + q(in) + " " + q(restored) + " 1 1 delete undo");
  ASSERT_EQ(undo.status, 0) << undo.out;
  EXPECT_EQ(run("qpdf --check " + q(restored)).status, 0);
  EXPECT_EQ(judge(dir, in, restored, "same"), "ok\n");
}

// Hostile numbers and arguments: refused with the engine's error (exit 1) or as usage (exit 2),
// never a crash, and no output file.
TEST(AnnotEditTool, BadNumbersAreRefused) {
  const std::string in = handmade();
  if (in.empty()) GTEST_SKIP() << "handmade.pdf could not be made";
  struct Case {
    const char* args;
    int status;
  };
  const std::vector<Case> cases = {
      {"1 2 move 1e30 0", 1},        {"1 2 resize 0,0,1e9,10", 1}, {"1 2 width 1e9", 1},
      {"1 2 width -1", 1},           {"1 2 colour 2,0,0", 1},      {"1 1 width 2", 1},
      {"1 2 colour 1,0", 2},         {"1 2 move 1,5 0", 2},        {"1 1 icon ../../etc/passwd", 2},
      {"1 9 move 1 1", 2},           {"1 2 undo", 2},              {"1 2 delete move 1 1", 2},
      {"1 2 move nan 0", 2},         {"1 new:Ink:0,0,10,10", 2},   {"1 new:Square:0,0,1e30,10", 1},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string out = dir.file("out.pdf");
    ToolRun edit = tvtool("annot-edit " + q(in) + " " + q(out) + " " + c.args);
    EXPECT_EQ(edit.status, c.status) << edit.out;
    EXPECT_FALSE(exists(out));
  }
}

}  // namespace
