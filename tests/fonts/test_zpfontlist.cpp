// Font-list records: making, filling, sorting, reading and freeing the entries.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "fonts/zpecnames.h"
#include "fonts/zpfontlist.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"
#include "runtime/dvkbuffer.h"
#include "runtime/file.h"
#include "fonts/zpdocfonts.h"

namespace {

// Lists made here are freed by the test with the count they were created with. The exception is
// the test that hands its lists to the document, the one place where the fixture's doc is used.
class FontListRecords : public DocTest {};

// Writes the name field alone, past zpFontListSetEntry, so the other fields stay zeroed as they
// were created. Longer names are cut to the field.
void setName(ZPFontListEntry* entry, const char* name) { snprintf(entry->name, sizeof entry->name, "%s", name); }

TEST_F(FontListRecords, CreateGivesZeroedEntriesAndNoneForZero) {
  EXPECT_EQ(zpFontListCreate(0), nullptr);
  EXPECT_EQ(zpFontListCreate(-3), nullptr);
  ZPFontListEntry* list = zpFontListCreate(3);
  ASSERT_NE(list, nullptr);
  // The null pointers matter later: filling an entry releases what it held, so a fresh entry must
  // hold nothing.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(list[i].name[0], 0);
    EXPECT_EQ(list[i].font, nullptr);
    EXPECT_EQ(list[i].filePath, nullptr);
  }
  EXPECT_EQ(zpFontListEntryAt(nullptr, 0), nullptr);
  EXPECT_EQ(zpFontListEntryAt(list, 2), &list[2]);
  EXPECT_EQ(zpFontListGetFontAt(nullptr, 1), nullptr);
  zpFontListFree(list, 3);
}

TEST_F(FontListRecords, SetEntryCopiesTextsAndTidiesTheFamily) {
  ZPFontListEntry* list = zpFontListCreate(2);
  ASSERT_NE(list, nullptr);
  std::string path = "/usr/share/fonts/x/Arial-BoldMT.ttf";
  ASSERT_EQ(zpFontListSetEntry(list, 1, "Arial-BoldMT", path.c_str(), "Arial", "Bold", 2, 7), 0);
  path[0] = 'X';  // the entry holds its own copy
  EXPECT_STREQ(list[1].name, "Arial-BoldMT");
  EXPECT_STREQ(list[1].filePath, "/usr/share/fonts/x/Arial-BoldMT.ttf");
  EXPECT_STREQ(list[1].family, "Arial");
  EXPECT_STREQ(list[1].style, "Bold");
  ASSERT_NE(zpFontListEntryFamily(&list[1]), nullptr);
  EXPECT_STREQ(list[1].internalFamily, "Arial");
  EXPECT_EQ(list[1].faceIndex, 2u);
  // 7 was passed as the last argument and 1 is stored: the flag is reduced to 0 or 1.
  EXPECT_EQ(list[1].symbolic, 1u);
  // Filling an entry again lets go of what it held.
  ASSERT_EQ(zpFontListSetEntry(list, 1, "DejaVuSans", nullptr, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(list[1].filePath, nullptr);
  // Without a family the name is used. The "Arial" worked out for the earlier filling must not
  // survive here.
  EXPECT_STREQ(zpFontListEntryFamily(&list[1]), "DejaVuSans");
  EXPECT_NE(zpFontListSetEntry(nullptr, 0, "A", nullptr, nullptr, nullptr, 0, 0), 0);
  zpFontListFree(list, 2);
}

TEST_F(FontListRecords, LongNamesAreCutWithoutSplittingACharacter) {
  ZPFontListEntry* list = zpFontListCreate(1);
  ASSERT_NE(list, nullptr);
  // 126 ASCII bytes and then a 3-byte character that does not fit in 127.
  std::string name(126, 'A');
  // The literal is split before B because B is a hex digit, and a hex escape takes in all the
  // digits that follow it. The name is now 126 + 3 + 1 = 130 bytes. A plain cut at 127 would keep
  // the lone byte E6, so the cut has to fall back to 126.
  name += "\xE6\x97\xA5" "B";
  ASSERT_EQ(zpFontListSetEntry(list, 0, name.c_str(), nullptr, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(std::string(list[0].name), std::string(126, 'A'));
  zpFontListFree(list, 1);
}

TEST_F(FontListRecords, SortPutsNamedBeforeDottedBeforeEmptyAndIgnoresCaseAndMarkers) {
  // The list mixes what the order depends on: an empty name, a leading dot, lower and upper case,
  // a subset tag and the MT ending.
  const char* names[] = {"", ".LastResort", "courier", "ABCDEF+ArialMT", "Arial-BoldMT", "Times-Roman", "ARIALMT"};
  const int n = sizeof names / sizeof names[0];
  ZPFontListEntry* list = zpFontListCreate(n);
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < n; i++) setName(&list[i], names[i]);
  zpFontListSort(list, n);
  // "ArialMT" with and without a subset tag tidy to the same "Arial": they stay neighbours.
  std::string order;
  for (int i = 0; i < n; i++) order += std::string("|") + list[i].name;
  // Two orders are accepted because the two Arial names compare equal and either may come first.
  // The bar at the end belongs to the empty name, which sorts last.
  EXPECT_TRUE(order == "|ABCDEF+ArialMT|ARIALMT|Arial-BoldMT|courier|Times-Roman|.LastResort|" ||
              order == "|ARIALMT|ABCDEF+ArialMT|Arial-BoldMT|courier|Times-Roman|.LastResort|")
      << order;
  // After sorting, the first two entries are the equal pair, whichever way round they stand.
  EXPECT_EQ(zpFontListEntryCompare(&list[0], &list[1]), 0);
  zpFontListFree(list, n);
}

TEST_F(FontListRecords, DistinctEntriesAndFontIndex) {
  // Equal names must be neighbours to count as one run. Here A fills entries 0 and 1, B entry 2,
  // and C entries 3 to 5.
  const char* names[] = {"A", "A", "B", "C", "C", "C"};
  ZPFontListEntry* list = zpFontListCreate(6);
  ASSERT_NE(list, nullptr);
  ZPFont* fonts[6];
  for (int i = 0; i < 6; i++) {
    setName(&list[i], names[i]);
    fonts[i] = reinterpret_cast<ZPFont*>(&list[i]);  // only compared, never used
    list[i].font = fonts[i];
  }
  struct Case {
    int32_t run;
    int32_t entry;
  } cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, -1}, {-1, -1}};
  // A run number gives the first entry of that run: run 1 is B at entry 2, run 2 is C at entry 3.
  // Run 3 does not exist and gives null, as does a negative number.
  for (const Case& c : cases) {
    ZPFontListEntry* found = zpFontListGetDistinctEntry(list, 6, c.run);
    EXPECT_EQ(found, c.entry < 0 ? nullptr : &list[c.entry]) << c.run;
  }
  EXPECT_EQ(zpFontListIndexOfFont(list, 6, fonts[4]), 4);
  EXPECT_EQ(zpFontListIndexOfFont(list, 6, nullptr), -1);
  // The count limits the search: with 4, only entries 0 to 3 are looked at, and the font sits at
  // 4.
  EXPECT_EQ(zpFontListIndexOfFont(list, 4, fonts[4]), -1);
  EXPECT_EQ(zpFontListGetFontAt(list, 3), fonts[3]);
  // The font fields point into the list itself, so freeing the list must leave fonts alone. An
  // entry does not own its font.
  zpFontListFree(list, 6);
}

TEST_F(FontListRecords, CharArrayCopyNeverReadsPastTheBuffer) {
  ZPFontListEntry* list = zpFontListCreate(1);
  ASSERT_NE(list, nullptr);
  int32_t count = -1;
  // An entry with no character buffer gives null, and the count is still written: the -1 becomes
  // 0.
  EXPECT_EQ(zpFontListLoadICharArray(list, 0, &count), nullptr);
  EXPECT_EQ(count, 0);
  list[0].chars = dvkBufferCreateX();
  ZPFontMappedChar records[2] = {{u'a', nullptr}, {u'b', nullptr}};
  ASSERT_EQ(dvkBufferAppend(list[0].chars, records, sizeof records), 0);
  // The buffer holds two records, so the count handed back is 2 and not the 1000 claimed. Trusting
  // charCount would read 998 records past the end.
  list[0].charCount = 1000;  // more than the buffer holds
  ZPFontMappedChar* copy = zpFontListLoadICharArray(list, 0, &count);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(copy[0].value, u'a');
  EXPECT_EQ(copy[1].value, u'b');
  // The copy belongs to the caller and is released with free, apart from the list.
  free(copy);
  EXPECT_EQ(zpFontListLoadICharArray(nullptr, 0, &count), nullptr);
  EXPECT_EQ(count, 0);
  zpFontListFree(list, 1);
}

TEST_F(FontListRecords, FreeDeletesTheEntryTemporaryFile) {
  ZPFontListEntry* list = zpFontListCreate(1);
  ASSERT_NE(list, nullptr);
  // A writable array, because mkstemp replaces the six X characters in place with the real name.
  char path[] = "/tmp/zpfontlist-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only the path is needed from here on. The file stays on disk, empty, until the list is freed.
  close(fd);
  snprintf(list[0].tempPath, sizeof list[0].tempPath, "%s", path);
  zpFontListFree(list, 1);
  EXPECT_FALSE(dvkFileExists(path));
}

TEST_F(FontListRecords, NameToUTF8) {
  char* text = zpFontListNameToUTF8(u"\u5B8B\u4F53 Bold");
  ASSERT_NE(text, nullptr);
  // U+5B8B becomes three bytes: its bits split as 0101, 101110 and 001011, which gives E5 AE 8B.
  // The ASCII part passes through unchanged.
  EXPECT_STREQ(text, "\xE5\xAE\x8B\xE4\xBD\x93 Bold");
  free(text);
  EXPECT_EQ(zpFontListNameToUTF8(nullptr), nullptr);
}

// The document owns its lists: replacing an owned installed list frees the old one, and closing the
// document frees both (the sanitizer build sees a leak otherwise).
TEST_F(FontListRecords, DocumentFreesItsListsWhenReplacedAndAtClose) {
  ZPFontListEntry* first = zpFontListCreate(1);
  ZPFontListEntry* second = zpFontListCreate(2);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(zpFontListSetEntry(first, 0, "Old", "/x/old.ttf", "Old", "Regular", 0, 0), 0);
  ASSERT_EQ(zpFontListSetEntry(second, 1, "New", "/x/new.ttf", "New", "Regular", 0, 0), 0);
  zpDocSetFontList2(doc, first, 1, 1);
  // The last argument hands ownership to the document. Setting second frees first, so first must
  // not be touched after this line.
  zpDocSetFontList2(doc, second, 2, 1);
  int32_t count = 0;
  EXPECT_EQ(zpDocGetFontList2(doc, &count), second);
  EXPECT_EQ(count, 2);
  // The replaced list and the new one are the same pointer here. Freeing the old one without
  // comparing them would leave the document holding freed memory.
  zpDocSetFontList2(doc, second, 2, 1);  // the same list again stays
  EXPECT_EQ(zpDocGetFontList2(doc, &count), second);

  // Set directly in the document's state, so the count has to be set with it to match the list
  // that closing will free.
  zpDocFonts(doc)->fontList = zpFontListCreate(1);
  zpDocFonts(doc)->fontListCount = 1;
  ASSERT_EQ(zpFontListSetEntry(zpDocFonts(doc)->fontList, 0, "Doc", nullptr, "Doc", nullptr, 0, 0), 0);
  // TearDown closes the document.
}

// Local names from the encoding-names table: the look-ups of installed fonts try the name a local
// name stands for.
TEST_F(FontListRecords, EncodingNamesGiveTheInstalledNameOfALocalName) {
  TempDir dir;
  // One line ends in CRLF and the other in LF with a space after the colon. Neither the carriage
  // return nor the space may become part of the local name, or the look-ups below would miss.
  writeFile(dir.file("ecnames.txt"), "SimSun:\xE5\xAE\x8B\xE4\xBD\x93\r\nMS Mincho: MSMinchoLocal\n");
  ASSERT_EQ(zpSetCMapFolder(dir.path.c_str()), 0);
  EXPECT_STREQ(zpECNamesFindIstr(u"\u5B8B\u4F53"), "SimSun");
  // The table is searched by local name only. SimSun stands on the installed side, so it is not
  // found, and "MS Mincho" below gives 0 for the same reason.
  EXPECT_EQ(zpECNamesFindIstr(u"SimSun"), nullptr);
  EXPECT_EQ(zpECNamesFindIstr(nullptr), nullptr);
  struct Case {
    const char* name;
    int has;
  } cases[] = {{"MSMinchoLocal", 1},
               {"ABCDEF+MSMinchoLocal", 1},                      // ASCII before the plus: the part after it
               {"\xE5\xAE\x8B\xE4\xBD\x93+Bold", 1},            // otherwise the part before it
               {"ABCDEF+\xE5\xAE\x8B\xE4\xBD\x93", 1},
               {"MS Mincho", 0},
               {"Nothing+Else", 0}};
  for (const Case& c : cases) EXPECT_EQ(zpECNamesHasLocalName(c.name), c.has) << c.name;

  // An installed entry found through the local name it stands for.
  ZPFontListEntry* list = zpFontListCreate(1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(zpFontListSetEntry(list, 0, "SimSun", "/x/simsun.ttc", "SimSun", "Regular", 0, 0), 0);
  ZPFont* loaded = reinterpret_cast<ZPFont*>(list);  // stands for a font the document holds
  list[0].font = loaded;
  // The local name leads to SimSun and so to entry 0, whose font is already set. Getting that same
  // pointer back shows that the held font is used, with neither a document nor the file at the
  // entry's path needed.
  EXPECT_EQ(zpFontListLoadFont(list, 1, nullptr, "\xE5\xAE\x8B\xE4\xBD\x93", 0), loaded);
  zpFontListFree(list, 1);
}

}  // namespace
