// The find engine over the galleys of hand-written pages: what a pattern matches (case, whole
// words, wildcards, skipped white space, ligatures, regular expressions), the pages a search visits
// (ranges, even and odd pages, wrap-round from a start point) and cancelling through the callback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "text/zptlchars.h"
#include "text/zptlselect.h"
#include "runtime/diag.h"
#include "text/zptlfield.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"
#include "testutil.h"

namespace {

// A document of one page per content stream, each drawing with Helvetica (standard encoding, so
// \256 is the fi ligature) as /F1.
std::string pagesPdf(const std::vector<std::string>& contents) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (const std::string& c : contents) {
    const int page = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                      " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    objects.push_back("<< /Length " + std::to_string(c.size()) + " >>\nstream\n" + c + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
  return makePdf(objects);
}

// One line of text at the height y.
std::string line(const std::string& text, int y = 700, double size = 12) {
  char head[64];
  snprintf(head, sizeof head, "BT /F1 %g Tf 72 %d Td (", size, y);
  return head + text + ") Tj ET\n";
}

struct EditDoc {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = nullptr;
  explicit EditDoc(const std::vector<std::string>& contents) {
    std::string pdf = dir.file("in.pdf");
    writeFile(pdf, pagesPdf(contents));
    doc = dvkDocOpen(runway, pdf.c_str(), 0);
  }
  ~EditDoc() {
    if (doc) {
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }
  // The first line of the page's first galley (the page opened for editing).
  ZPTLine* firstLine(int32_t index) {
    DVKPage* page = dvkDocGetPage(doc, index);
    if (!page) return nullptr;
    ZPTLine* first = nullptr;
    if (dvkPageBeginEdit(page, nullptr) == 0 && page->corePage && page->corePage->galleys)
      first = zpGalleyGetFirstLine(zpPageGetLastTextGroup(page->corePage));
    dvkPageRelease(page);
    return first;
  }
};

struct Found {
  std::u16string text;
  int32_t page;
};

std::vector<Found> findAll(DVKFind* find) {
  std::vector<Found> out;
  while (ZPTLSelect* match = dvkFindNext(find)) {
    // The length is what the selection's own count gives (replacement relies on it).
    EXPECT_EQ(match->length, zpTLSelectGetLength(match));
    ichar* text = zpTLSelectGetText(match);
    out.push_back({text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"", zpTLGetPageNum(match->line)});
    free(text);
    free(match);
    if (out.size() > 100) break;  // a search that does not end
  }
  return out;
}

std::vector<std::u16string> texts(const std::vector<Found>& found) {
  std::vector<std::u16string> out;
  for (const Found& f : found) out.push_back(f.text);
  return out;
}

std::vector<int32_t> pages(const std::vector<Found>& found) {
  std::vector<int32_t> out;
  for (const Found& f : found) out.push_back(f.page);
  return out;
}

std::string utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '#';
  return out;
}

enum Flags { kCase = 1, kWords = 2, kWild = 4, kSkipWhite = 8, kRegex = 16 };

std::vector<std::u16string> search(const std::string& text, const std::u16string& pattern, int flags) {
  EditDoc edit({line(text)});
  EXPECT_NE(edit.doc, nullptr);
  if (!edit.doc) return {};
  DVKFind* find = dvkFindCreate(edit.doc, reinterpret_cast<const ichar*>(pattern.c_str()), flags & kCase ? 1 : 0,
                                flags & kWords ? 1 : 0);
  if (!find) return {};
  if (flags & kWild) dvkFindSetWildcards(find, 1);
  if (flags & kSkipWhite) dvkFindSetSkipWhiteSpace(find);
  if (flags & kRegex) dvkFindSetRegex(find, 1);
  std::vector<std::u16string> out = texts(findAll(find));
  EXPECT_EQ(find->matchCount, static_cast<int32_t>(out.size()));
  dvkFindFree(find);
  return out;
}

}  // namespace

TEST(DvkFindMatch, PatternsMatchAsTheOptionsSay) {
  struct Case {
    const char* text;
    const char16_t* pattern;
    int flags;
    std::vector<std::u16string> expected;
  } cases[] = {
      {"The THE the", u"the", 0, {u"The", u"THE", u"the"}},
      {"The THE the", u"the", kCase, {u"the"}},
      {"there the other", u"the", kWords, {u"the"}},
      {"there the other", u"the", 0, {u"the", u"the", u"the"}},
      // '+' is at least one character; with whole words the star stops at the space.
      {"axb axyzb ab", u"a+b", kWild | kWords, {u"axb", u"axyzb"}},
      {"cats and dogs", u"cat*", kWild | kWords, {u"cats"}},
      {"the cat sat", u"c?t", kWild, {u"cat"}},
      // Without wildcards '?' and '*' are characters like any other.
      {"whats what?", u"what?", 0, {u"what?"}},
      {"a*b axb", u"a*b", 0, {u"a*b"}},
      // White space the pattern does not have is passed over only when asked.
      {"ab cd", u"abcd", kSkipWhite, {u"ab cd"}},
      {"ab cd", u"abcd", 0, {}},
      // A match of one character moves the search on: each is found once, and the search ends.
      {"aaa", u"a", 0, {u"a", u"a", u"a"}},
      {"aaaa", u"aa", 0, {u"aa", u"aa"}},
      // The ligature fi (\256 in the standard encoding) reads as its letters.
      {"\\256le", u"file", 0, {u"\xFB01le"}},
      {"10-20 and 3-4", u"[0-9]+-[0-9]+", kRegex, {u"10-20", u"3-4"}},
      {"Alpha alphabet", u"ALPHA\\b", kRegex, {u"Alpha"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(search(c.text, c.pattern, c.flags), c.expected) << c.text << " / " << utf8(c.pattern) << " / " << c.flags;
}

// Text that a clip cuts away: a find passes over it unless it includes cropped text, as a new find
// does.
TEST(DvkFindMatch, CroppedTextIsFoundOnlyWhenTheFindIncludesIt) {
  for (int include : {1, 0}) {
    SCOPED_TRACE(include);
    EditDoc edit({line("shown words", 200) + "q 0 0 300 300 re W n\n" + line("hidden words", 700) + "Q\n"});
    ASSERT_NE(edit.doc, nullptr);
    DVKFind* find = dvkFindCreate(edit.doc, u"words", 0, 0);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->includeCropped, 1);
    find->includeCropped = include;
    EXPECT_EQ(texts(findAll(find)).size(), include ? 2u : 1u);
    dvkFindFree(find);
  }
}

TEST(DvkFindMatch, LigatureGivesPrefixAndSuffix) {
  struct Case {
    const char16_t* pattern;
    ichar prefix, suffix;
  } cases[] = {{u"i", u'f', 0}, {u"f", 0, u'i'}, {u"fi", 0, 0}};
  for (const Case& c : cases) {
    EditDoc edit({line("\\256")});
    DVKFind* find = dvkFindCreate(edit.doc, reinterpret_cast<const ichar*>(c.pattern), 0, 0);
    ASSERT_NE(find, nullptr);
    ZPTLSelect* match = dvkFindNext(find);
    ASSERT_NE(match, nullptr) << utf8(c.pattern);
    EXPECT_EQ(find->prefix[0], c.prefix) << utf8(c.pattern);
    EXPECT_EQ(find->suffix[0], c.suffix) << utf8(c.pattern);
    free(match);
    dvkFindFree(find);
  }
}

TEST(DvkFindMatch, BadRegularExpressionEndsTheSearchWithItsError) {
  EditDoc edit({line("xy")});
  DVKFind* find = dvkFindCreate(edit.doc, reinterpret_cast<const ichar*>(u"x("), 0, 0);
  ASSERT_NE(find, nullptr);
  dvkFindSetRegex(find, 1);
  EXPECT_EQ(dvkFindNext(find), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_EXPRESSION);
  dvkFindFree(find);
}

TEST(DvkFindFormat, SizeWithinATenth) {
  EditDoc edit({line("large", 700, 11.95) + line("small", 600, 11.85)});
  DVKFind* find = dvkFindCreate(edit.doc, nullptr, 0, 0);
  ASSERT_NE(find, nullptr);
  dvkFindSetFormat(nullptr, find, nullptr, nullptr, 0, nullptr, 0, 12);
  std::vector<std::u16string> found = texts(findAll(find));
  ASSERT_FALSE(found.empty());
  for (const std::u16string& t : found) EXPECT_NE(t.find(u"large"), std::u16string::npos) << utf8(t);
  dvkFindFree(find);
}

TEST(DvkFindPages, RangesAndEvenOrOddPages) {
  const std::vector<std::string> five(5, line("word"));
  struct Case {
    int first, last;  // -1: whole document
    int parity;       // 0 all, 1 even page numbers, 2 odd
    std::vector<int32_t> pages;
  } cases[] = {
      {-1, -1, 0, {0, 1, 2, 3, 4}},
      {1, 3, 0, {1, 2, 3}},
      {-1, -1, 1, {1, 3}},  // page numbers 2 and 4: page 1 is never searched
      {-1, -1, 2, {0, 2, 4}},
      {2, 4, 1, {3}},
  };
  for (const Case& c : cases) {
    EditDoc edit(five);
    DVKFind* find = dvkFindCreate(edit.doc, reinterpret_cast<const ichar*>(u"word"), 0, 1);
    ASSERT_NE(find, nullptr);
    if (c.first >= 0) dvkFindSetPageRange(find, c.first, c.last);
    if (c.parity == 1) dvkFindSetEvenPagesOnly(find);
    if (c.parity == 2) dvkFindSetOddPagesOnly(find);
    EXPECT_EQ(pages(findAll(find)), c.pages) << c.first << "-" << c.last << " parity " << c.parity;
    dvkFindFree(find);
  }
}

// A page whose extracted text holds no match is passed over unopened; the pages that hold one are
// searched as ever, also a word the edited lines join over a hyphen at a line end (page 4).
TEST(DvkFindPages, PagesWithoutAMatchAreNotOpenedForEditing) {
  struct Case {
    const char16_t* pattern;
    bool wildcards;
    std::vector<int32_t> pages;
    std::vector<bool> opened;
  } cases[] = {
      {u"brown", false, {0, 2}, {true, false, true, false}},
      {u"quick brown", false, {0}, {true, false, false, false}},  // page 3 holds both words, apart
      {u"lazy dog", false, {1}, {false, true, false, false}},
      {u"qu?ck*fox", true, {0}, {true, false, false, false}},
      {u"l+y", true, {1}, {false, true, false, false}},
      {u"example", false, {3}, {false, false, false, true}},
  };
  for (const Case& c : cases) {
    EditDoc edit({line("the quick brown fox"), line("the lazy dog"), line("brown and quick, a dog"),
                  line("a good exam-", 700) + line("ple of it", 686)});
    ASSERT_NE(edit.doc, nullptr);
    DVKFind* find = dvkFindCreate(edit.doc, reinterpret_cast<const ichar*>(c.pattern), 0, 0);
    ASSERT_NE(find, nullptr);
    if (c.wildcards) dvkFindSetWildcards(find, 1);
    EXPECT_EQ(pages(findAll(find)), c.pages) << utf8(c.pattern);
    dvkFindFree(find);
    ZPDoc* core = dvkDocGetZPDoc(edit.doc);
    for (int32_t i = 0; i < 4; i++) {
      ZPPage* page = core && i < core->pageCount ? core->pages[i] : nullptr;
      EXPECT_EQ(page && page->galleysBuilt, c.opened[static_cast<size_t>(i)]) << utf8(c.pattern) << " page " << i;
    }
  }
}

TEST(DvkFindPages, WrapsRoundFromTheStartPointAndStopsThere) {
  EditDoc edit({line("one a1 a2"), line("two b1 b2 b3"), line("three c1")});
  ZPTLine* start = edit.firstLine(1);
  ASSERT_NE(start, nullptr);
  // The start: the 'b' of b2 on page 2.
  int32_t index = -1;
  for (int32_t i = 0; i < start->count; i++) {
    ichar u = zpTLGetUnichar(start, i);
    if (u == u'2' && i > 0 && zpTLGetUnichar(start, i - 1) == u'b') index = i - 1;
  }
  ASSERT_GE(index, 0);
  // Words of a letter and a digit.
  DVKFind* find = dvkFindCreate(edit.doc, reinterpret_cast<const ichar*>(u"\\b[a-c][0-9]\\b"), 0, 0);
  ASSERT_NE(find, nullptr);
  dvkFindSetRegex(find, 1);
  dvkFindSetStart(find, 1, start, index);
  const std::vector<std::u16string> expected = {u"b2", u"b3", u"c1", u"a1", u"a2", u"b1"};
  EXPECT_EQ(texts(findAll(find)), expected);
  EXPECT_EQ(dvkFindNext(find), nullptr);
  dvkFindFree(find);
}

// A search goes on after its last match over what the paragraph holds now: letters changed after
// the match since, even where the line keeps its length, are read again.
TEST(DvkFindPages, GoesOnOverTextChangedAfterTheLastMatch) {
  EditDoc edit({line("fox abc fox")});
  ASSERT_NE(edit.doc, nullptr);
  DVKFind* find = dvkFindCreate(edit.doc, reinterpret_cast<const ichar*>(u"fox"), 0, 0);
  ASSERT_NE(find, nullptr);
  ZPTLSelect* first = dvkFindNext(find);
  ASSERT_NE(first, nullptr);
  ZPTLine* line = first->line;
  free(first);
  int32_t at = -1;
  for (int32_t i = 0; line && i < line->count && at < 0; i++)
    if (zpTLGetUnichar(line, i) == u'a') at = i;
  ASSERT_GE(at, 0);
  const int32_t count = line->count;
  ZPFont* font = zpTextGetFont(line->chars[at]);
  const float size = zpTextGetFontSize(line->chars[at]);
  for (int32_t i = 0; i < 3; i++) ASSERT_EQ(zpTLDeleteChar(line, at), 0);
  for (char16_t c : std::u16string(u"fox"))
    ASSERT_EQ(zpTLInsertChar(line, at++, static_cast<ichar>(c), font, size, nullptr, nullptr), 0);
  ASSERT_EQ(line->count, count);
  EXPECT_EQ(texts(findAll(find)), (std::vector<std::u16string>{u"fox", u"fox"}));
  dvkFindFree(find);
}

TEST(DvkFindPages, CallbackCancels) {
  EditDoc edit({line("word"), line("word")});
  DVKFind* find = dvkFindCreate(edit.doc, reinterpret_cast<const ichar*>(u"word"), 0, 0);
  ASSERT_NE(find, nullptr);
  struct Seen {
    int calls = 0;
    int32_t page = 0;
    std::string message;
  } seen;
  dvkFindSetCallback(
      find,
      [](const char* message, int32_t page, void* user) {
        auto* s = static_cast<Seen*>(user);
        s->calls++;
        s->page = page;
        s->message = message;
        return 1;
      },
      &seen);
  EXPECT_EQ(dvkFindNext(find), nullptr);
  EXPECT_EQ(find->cancelled, 1);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.page, 1);
  EXPECT_EQ(seen.message.rfind("Searching page 1 of 2...", 0), 0u) << seen.message;
  EXPECT_EQ(dvkFindNext(find), nullptr);
  EXPECT_EQ(seen.calls, 1);  // a cancelled search stays ended
  dvkFindFree(find);
}

TEST(DvkFindPages, WildcardsSpellOutPlus) {
  ichar* expanded = expandPlus(reinterpret_cast<const ichar*>(u"a+b+"));
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(expanded)), u"a?*b?*");
  free(expanded);
}

TEST(DvkFindFields, MatchesAreFieldRunsWithTheirCalloutNames) {
  EditDoc edit({line("alpha beta gamma delta")});
  // Tag two words as fields.
  const char16_t* words[] = {u"beta", u"delta"};
  const char* names[] = {"First", "Second"};
  for (int i = 0; i < 2; i++) {
    DVKFind* word = dvkFindCreate(edit.doc, reinterpret_cast<const ichar*>(words[i]), 0, 1);
    ASSERT_NE(word, nullptr);
    ZPTLSelect* match = dvkFindNext(word);
    ASSERT_NE(match, nullptr);
    ZPDict* field = zpDocCreateFieldDict(zpTLGetPage(match->line), names[i]);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(zpTLSelectSetField(field, match), 0);
    free(match);
    dvkFindFree(word);
  }
  DVKFind* find = dvkFindCreate(edit.doc, nullptr, 0, 0);
  ASSERT_NE(find, nullptr);
  dvkFindSetFieldsMode(find, 1);
  std::vector<std::u16string> found;
  std::vector<std::string> callouts;
  while (ZPTLSelect* match = dvkFindNext(find)) {
    ichar* text = zpTLSelectGetText(match);
    found.push_back(text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"");
    callouts.push_back(find->calloutName ? find->calloutName : "(none)");
    free(text);
    free(match);
    if (found.size() > 10) break;
  }
  EXPECT_EQ(found, (std::vector<std::u16string>{u"beta", u"delta"}));
  EXPECT_EQ(callouts, (std::vector<std::string>{"First", "Second"}));
  dvkFindFree(find);
}
