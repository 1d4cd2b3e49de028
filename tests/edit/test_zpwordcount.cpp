// Word and character counts: the rules on plain text, and tvtool word-count over documents made by
// reportlab, judged against pdftotext's words.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "edit/reportlab_testutil.h"
#include "edit/zpwordcount.h"
#include "runtime/dvkprogress.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

int32_t words(const std::u16string& text) {
  return zpTextCountWords(reinterpret_cast<const ichar*>(text.c_str()), int32_t(text.size()), nullptr);
}
int32_t chars(const std::u16string& text) {
  return zpTextCountChars(reinterpret_cast<const ichar*>(text.c_str()), int32_t(text.size()));
}

TEST(WordCount, TextCountsWordsByBoundariesAndOnlyLettersAndDigits) {
  struct Case {
    std::u16string text;
    int32_t words, chars;
  } cases[] = {
      {u"Hello, world!", 2, 10},
      {u"  ...  ,;  !", 0, 0},
      {u"", 0, 0},
      {u"don't stop", 2, 8},             // an apostrophe inside a word keeps it one
      {u"1,234 apples", 2, 10},          // a number with separators is one word
      {u"tab\there\rnew para", 4, 14},
      {u"Stra\u00dfe \u00fcber", 2, 10},  // letters beyond ASCII
      {u"\U0001D400bc", 1, 3},            // a surrogate pair is one character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(words(c.text), c.words);
    EXPECT_EQ(chars(c.text), c.chars);
  }
}

// The running count is the progress object's level-0 message; a cancel ends the count early.
TEST(WordCount, ReportsTheRunningCountAndStopsOnCancel) {
  struct Seen {
    std::string last;
    int messages = 0;
    int cancelAfter = -1;
  } seen;
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  dvkProgressSetCallbacks(
      progress,
      [](void* user, int level, const char* text) {
        auto* s = static_cast<Seen*>(user);
        if (level == 0) {
          s->last = text;
          s->messages++;
        }
      },
      nullptr, [](void* user) { auto* s = static_cast<Seen*>(user); return s->cancelAfter >= 0 && s->messages >= s->cancelAfter ? 1 : 0; },
      nullptr, &seen);
  std::u16string text;
  for (int i = 0; i < 1234; i++) text += u"word ";
  EXPECT_EQ(zpTextCountWords(reinterpret_cast<const ichar*>(text.c_str()), int32_t(text.size()), progress), 1234);
  EXPECT_EQ(seen.last, "1,234");
  dvkProgressReset(progress);
  seen = Seen{};
  seen.cancelAfter = 10;
  EXPECT_EQ(zpTextCountWords(reinterpret_cast<const ichar*>(text.c_str()), int32_t(text.size()), progress), 10);
  dvkProgressFree(progress);
}

int pdftotextWords(const std::string& file, const std::string& pages) {
  std::istringstream in(run("pdftotext " + pages + " " + q(file) + " -").out);
  int n = 0;
  for (std::string w; in >> w;) n++;
  return n;
}

TEST(WordCount, ToolCountsThePagesOfADocumentAsPdftotextDoes) {
  TempDir dir;
  std::string file = reportlabtest::pdf(dir, "doc.pdf",
                               "c.drawString(72, 720, 'Hello, world! This is a test.')\n"
                               "c.drawString(72, 700, 'Second line has five words')\n"
                               "c.showPage()\n"
                               "c.drawString(72, 720, 'Page two: 1,234 apples.')\n"
                               "c.showPage()\n");
  if (file.empty()) GTEST_SKIP() << "reportlab is missing";
  struct Case {
    const char* pages;
    const char* poppler;
    const char* chars;
  } cases[] = {{"", "", "chars: 60"}, {"--pages 2", "-f 2 -l 2", "chars: 17"}, {"--pages 1-1", "-f 1 -l 1", "chars: 43"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    ToolRun r = tvtool("word-count " + q(file) + " " + c.pages);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("words: " + std::to_string(pdftotextWords(file, c.poppler)) + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.chars), std::string::npos) << r.out;
  }
  // Text Plus boxes only: a file has none.
  ToolRun plus = tvtool("word-count --text-plus " + q(file));
  EXPECT_NE(plus.out.find("words: 0\nchars: 0"), std::string::npos) << plus.out;
  // A range past the end is the engine's error, a reversed one a usage error.
  EXPECT_EQ(tvtool("word-count --pages 3 " + q(file)).status, 1);
  EXPECT_EQ(tvtool("word-count --pages 2-1 " + q(file)).status, 2);
}

// A flow of linked boxes over two pages is counted once: the words of the document are pdftotext's.
TEST(WordCount, AFlowOverTwoPagesIsCountedOnce) {
  TempDir dir;
  std::string blank = reportlabtest::pdf(dir, "two.pdf", "c.showPage()\nc.showPage()\n");
  if (blank.empty()) GTEST_SKIP() << "reportlab is missing";
  std::string words;
  for (int i = 0; i < 120; i++) words += "word" + std::to_string(i) + " ";
  writeFile(dir.file("story.txt"), words + "\n");
  const std::string flowed = dir.file("flowed.pdf");
  ToolRun flow = tvtool("flow " + q(blank) + " " + q(flowed) + " 1 --box 72,600,200,100 --text " +
                        q(dir.file("story.txt")) + " --link-box 2:72,400,200,300");
  ASSERT_EQ(flow.status, 0) << flow.out;
  const int expected = pdftotextWords(flowed, "");
  ASSERT_GT(pdftotextWords(flowed, "-f 2 -l 2"), 0) << "the flow reaches page 2";
  ToolRun r = tvtool("word-count " + q(flowed));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("words: " + std::to_string(expected) + "\n"), std::string::npos) << r.out;
}

}  // namespace
