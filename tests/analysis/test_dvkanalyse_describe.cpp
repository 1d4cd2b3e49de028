// What tvtool analyse prints, from results filled by hand: valid JSON in reading order, boxes with
// y downwards from the top of the page, words with their text, tables with their real cells (their
// galleys only there), and the reading-order text of the galleys.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "analysis/analysis_testutil.h"
#include "analysis/dvkanalyse.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvkwords.h"
#include "runtime/quad.h"
#include "tool_testutil.h"

namespace {

// A page of 600 x 800 points: two galleys, the second made first, and a table whose cell holds a
// third galley.
struct HandFilled {
  BarePage bare;
  DVKWord words[5]{};
  DVKGalley* galleys[3]{};

  // A line of the given words (index range) with a box from top to bottom (y upwards).
  DVKLine* line(int from, int to, float top, float bottom) {
    DVKLine* l = lineAlloc(bare.page);
    ZPRect box{top, 1e9f, bottom, -1e9f};
    for (int i = from; i < to; i++) {
      l->words[l->wordCount++] = &words[i];
      box.left = std::min(box.left, words[i].box.left);
      box.right = std::max(box.right, words[i].box.right);
    }
    dvkRectToQuad(&l->quad, &box);
    return l;
  }

  HandFilled() {
    DVKPage* page = bare.page;
    const char16_t* texts[] = {u"Second", u"say \"hi\"", u"First", u"col\uE001umn", u"Cell"};
    for (int i = 0; i < 5; i++) {
      words[i].text = const_cast<ichar*>(reinterpret_cast<const ichar*>(texts[i]));
      words[i].box = ZPRect{700.0f - 100 * i, 72, 690.0f - 100 * i, 150};
    }
    ginfoCreate(page);
    // Created in the order: lower galley, upper galley, cell galley.
    DVKLine* lower = line(0, 2, 700, 690);
    DVKLine* upper = line(2, 4, 500, 490);
    upper->next = line(3, 4, 400, 390);
    DVKLine* cell = line(4, 5, 300, 290);
    DVKLine* chains[] = {lower, upper, cell};
    for (int i = 0; i < 3; i++) {
      DVKParaInfo* para = dvkPageAddParaInfo(page, chains[i]);
      galleys[i] = galleyCreate(page, page->galleyInfo);
      galleyAddPara(galleys[i], para);
      galleys[i]->hdr.box = para->hdr.box;
    }
    // Reading order: the upper galley's chain first.
    GalleyInfo* info = page->galleyInfo;
    info->heads = static_cast<DVKGalley**>(calloc(2, sizeof(DVKGalley*)));
    info->heads[0] = galleys[1];
    info->heads[1] = galleys[0];
    info->headCount = 2;
    DVKTable* table = tableCreate(page, nullptr);
    table->hdr.box = ZPRect{310, 50, 280, 300};
    DVKRow* row = tableAddRow(table);
    DVKCell* real = rowAddCellRaw(row, 2, 1, nullptr, 0, 0);
    rowAddCellRaw(row, 1, 1, nullptr, 1, 0);
    cellAddItem(real, &galleys[2]->hdr);
    page->storyCount = 1;
    page->stories[0].galleys[0] = galleys[0];
    page->stories[0].galleyCount = 1;
  }
};

TEST(AnalyseDescribe, JsonListsGalleysInReadingOrderWithShownBoxes) {
  HandFilled page;
  page.words[0].fakeBold = 1;  // printed several times over: bold without a bold face
  TempDir dir;
  // An independent reader: Python's json module, printing the facts one per line.
  auto describe = [&](std::string* json) {
    analyseDescribePage(page.bare.page, true, json);
    writeFile(dir.file("page.json"), *json);
    return runStdout("/usr/bin/python3 -c " + q(R"(
import json, sys
p = json.load(open(sys.argv[1]))
print(p["page"], p["width"], p["height"])
for g in p["galleys"]:
    print("galley", g["chain"], g["entity"], g["box"])
    for para in g["paragraphs"]:
        for line in para["lines"]:
            print(" line", line["box"], "|".join(w["text"] for w in line["words"]), [w["bold"] for w in line["words"]])
for t in p["tables"]:
    for r in t["rows"]:
        print("row", [(c["text"], c["rowSpan"], c["colSpan"]) for c in r["cells"]])
print("stories", [s["galleys"] for s in p["stories"]])
)") + " " + q(dir.file("page.json")));
  };
  std::string json;
  ToolRun read = describe(&json);
  ASSERT_EQ(read.status, 0) << json;
  EXPECT_EQ(read.out,
            "1 600 800\n"
            "galley 0 Text [72, 300, 150, 410]\n"
            // A run drawn with its spaces (or wide gaps) in it is a reader's several words.
            " line [72, 300, 150, 310] First|col|umn [False, False, False]\n"
            " line [72, 400, 150, 410] col|umn [False, False]\n"
            "galley 1 Text [72, 100, 150, 110]\n"
            " line [72, 100, 150, 110] Second|say|\"hi\" [True, False, False]\n"
            "row [('Cell', 1, 2)]\n"
            "stories [[1]]\n")
      << json;

  // Boxes start at the crop box's top-left corner.
  page.bare.page->cropBox = ZPRect{750, 50, 50, 550};
  json.clear();
  ToolRun cropped = describe(&json);
  ASSERT_EQ(cropped.status, 0) << json;
  EXPECT_EQ(cropped.out.substr(0, cropped.out.find(" line")), "1 500 700\ngalley 0 Text [22, 250, 100, 360]\n") << json;
}

TEST(AnalyseDescribe, ReadingTextGivesParagraphsInChainOrder) {
  HandFilled page;
  std::string text;
  analyseReadingText(page.bare.page, &text);
  EXPECT_EQ(text, "First col umn col umn\n\nSecond say \"hi\"\n");
}

}  // namespace

namespace {

// A reader's words of one line from runs as a producer may draw them: a word in two touching runs,
// a run holding two words, a run apart from the one before by a space's width, and words of
// right-to-left script drawn left to right, which read the other way round but for their digits.
TEST(AnalyseDescribe, WordsAreTheReadersWordsOfTheRuns) {
  BarePage bare;
  DVKPage* page = bare.page;
  struct Run {
    const char16_t* text;
    float left, right;
  } runs[] = {{u"Ci", 72, 80}, {u"rcle target", 80, 146}, {u"far", 150, 168},
              {u"\u05DD\u05D5\u05DC\u05E9", 172, 196}, {u"\u05D012\u05D1", 200, 224}};
  DVKWord words[5]{};
  DVKLine* line = lineAlloc(page);
  for (int i = 0; i < 5; i++) {
    words[i].text = const_cast<ichar*>(reinterpret_cast<const ichar*>(runs[i].text));
    words[i].box = ZPRect{700, runs[i].left, 690, runs[i].right};
    words[i].size = 10;
    line->words[line->wordCount++] = &words[i];
  }
  ZPRect box{700, 72, 690, 224};
  dvkRectToQuad(&line->quad, &box);
  ginfoCreate(page);
  DVKParaInfo* para = dvkPageAddParaInfo(page, line);
  DVKGalley* galley = galleyCreate(page, page->galleyInfo);
  galleyAddPara(galley, para);
  std::string json;
  analyseDescribePage(page, true, &json);
  std::regex word(R"re("text": "([^"]*)", "box": \[([0-9.]+),[0-9.]+,([0-9.]+))re");
  std::vector<std::string> found;
  for (std::sregex_iterator it(json.begin(), json.end(), word), end; it != end; ++it)
    found.push_back((*it)[1].str() + " " + (*it)[2].str() + "-" + (*it)[3].str());
  // Each character takes its share of its run's box: "rcle target" is 6 points a character.
  EXPECT_EQ(found, (std::vector<std::string>{"Circle 72-104", "target 110-146", "far 150-168",
                                             "\u05E9\u05DC\u05D5\u05DD 172-196", "\u05D112\u05D0 200-224"}))
      << json;
}

}  // namespace
