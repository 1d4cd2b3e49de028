/*
 * Checks how a run's entity table answers lookups, grows and reaches its limit, how a serif font
 * is told by flags and name, and how the tags of a tagged PDF join the table. The table tests
 * share a fixture that makes a fresh runway for each test, so ids given out in one test do not
 * carry over to the next. Standard entities hold ids 0 to 6 and added names follow from 7. The
 * document test writes a small PDF, opens it with a runway of its own and compares the entity
 * count before and after its tags are added.
 */
#include <gtest/gtest.h>

#include <string>

#include "analysis/dvkcharformat.h"
#include "analysis/dvkentity.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "document/dvkdoc.h"
#include "document/zpdoc_state.h"
#include "document/zptag.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

class EntityTable : public ::testing::Test {
 protected:
  ScopedGlobal global;
  Runway* runway = nullptr;
  void SetUp() override {
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
  }
  void TearDown() override {
    // Entities go first: entityFreeAll reaches them through the runway, which the next call frees.
    entityFreeAll(runway);
    runwayFree(runway);
  }
};

// An empty table and the table entityAddDefaults fills must answer alike: the analysis asks both.
TEST_F(EntityTable, AnEmptyTableAnswersAsTheStandardEntitiesDo) {
  struct Row {
    const char* name;
    int32_t id;
    // Expected results are exact, since EXPECT_EQ compares them with the returned value: a
    // predicate answering 2 for "yes" would fail.
    int flow, body, heading, byline, bodyText, caption, photo;
  };
  const Row rows[] = {
      {"Text", 0, 1, 1, 0, 0, 1, 0, 0},     {"Headline", 1, 0, 0, 1, 0, 0, 0, 0},
      {"BreakOut", 2, 0, 0, 0, 0, 0, 0, 0}, {"SubHead", 3, 0, 0, 1, 0, 0, 0, 0},
      {"Byline", 4, 0, 0, 0, 1, 0, 0, 0},   {"Caption", 5, 0, 0, 0, 0, 0, 1, 0},
      {"Photo", 6, 0, 0, 0, 0, 0, 0, 1},
  };
  // The empty pass has to run first, because nothing in the loop takes the defaults out again.
  for (int filled = 0; filled < 2; filled++) {
    if (filled) {
      // The result is one less than the entity count: ids 0 to 6 make seven entries.
      EXPECT_EQ(entityAddDefaults(runway), 6);
      EXPECT_EQ(runway->entityCount, 7);
    }
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.name) + (filled ? " filled" : " empty"));
      EXPECT_EQ(entityLookup(runway, r.name), r.id);
      EXPECT_STREQ(entityGetName(runway, r.id), r.name);
      EXPECT_EQ(entityGetFlow(runway, r.id), r.flow);
      EXPECT_EQ(entityIsBody(runway, r.id), r.body);
      EXPECT_EQ(entityIsHeading(runway, r.id), r.heading);
      EXPECT_EQ(entityIsByline(runway, r.id), r.byline);
      EXPECT_EQ(entityIsBodyText(runway, r.id), r.bodyText);
      EXPECT_EQ(entityIsCaption(runway, r.id), r.caption);
      EXPECT_EQ(entityIsPhoto(runway, r.id), r.photo);
    }
  }
}

TEST_F(EntityTable, NoEntityAndIdsOutsideTheTable) {
  // 255 is "no entity": it does not flow but counts as body; galleys made without one are text.
  EXPECT_EQ(entityGetFlow(runway, 255), 0);
  EXPECT_EQ(entityIsBody(runway, 255), 1);
  EXPECT_EQ(entityTextIfNone(runway, 255), 0);
  EXPECT_EQ(entityTextIfNone(runway, 5), 5);
  // These are the edges: below the table, the first id after the standard ones, the last before
  // the "no entity" value, and that value itself.
  for (int32_t id : {-1, 7, 254, 255}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(entityIsHeading(runway, id));
    EXPECT_FALSE(entityIsBodyText(runway, id));
    EXPECT_FALSE(entityIsCaption(runway, id));
  }
  // Cleared so that the code read below can come only from the failed name lookup.
  dvkErrorClear();
  EXPECT_EQ(entityGetName(runway, 7), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(entitySetFlow(runway, 99, 1), DVK_ERR_OUT_OF_RANGE);
  // An unknown name gives 0, which is also the id of "Text", so a caller cannot tell the two apart
  // by the result.
  EXPECT_EQ(entityLookup(runway, "Nonsense"), 0);
}

TEST_F(EntityTable, AddedEntitiesFollowTheStandardOnesAndKeepTheirIds) {
  // Nothing was added before, yet the first new name gets 7: the standard ids stay reserved even
  // in an empty table. Adding a name that exists returns its id and makes no second entry.
  const int32_t body = entityAdd(runway, "Body Text");
  EXPECT_EQ(body, 7);
  EXPECT_EQ(entityAdd(runway, "Headline"), 1);
  EXPECT_EQ(entityAdd(runway, "Body Text"), body);
  EXPECT_TRUE(entityIsBodyText(runway, body));
  EXPECT_FALSE(entityIsCaption(runway, body));
  ASSERT_EQ(entitySetCaption(runway, body), 0);
  EXPECT_TRUE(entityIsCaption(runway, body));
  EXPECT_EQ(entityLookup(runway, "Body Text"), body);
}

TEST_F(EntityTable, TheTableStopsAt999Entities) {
  // Starts at the current count, so the standard entities use up places too, and leaves one place
  // free. The names differ by number, as a repeated name would not make the table grow.
  for (int32_t i = entityGetCount(runway); i < DVK_ENTITY_MAX - 1; i++) ASSERT_GE(entityAdd(runway, ("E" + std::to_string(i)).c_str()), 0);
  ASSERT_EQ(entityGetCount(runway), 998);
  EXPECT_EQ(entityAdd(runway, "Last"), 998);
  dvkErrorClear();
  EXPECT_EQ(entityAdd(runway, "One too many"), -1);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
  EXPECT_EQ(entityGetCount(runway), 999);
  // A full table still accepts a name it holds, so the search for the name must come before the
  // limit check.
  EXPECT_EQ(entityAdd(runway, "Caption"), 5);
}

TEST(CharacterFormat, SerifNames) {
  struct Row {
    uint32_t flags;
    const char* name;
    int serif;
  } rows[] = {
      {0, "DejaVuSerif", 1}, {0, "DejaVuSans", 0}, {0x2, "Times", 1}, {0x2, "Noto Sans Serif", 1},
      {0, "Noto Sans Serif", 0}, {0, nullptr, 0}, {0x2, nullptr, 1},
  };
  // In these rows 0x2 makes the font serif whatever its name, even a null one; without it the name
  // decides, and "Noto Sans Serif" is then sans.
  for (const Row& r : rows) EXPECT_EQ(fontNameIsSerif(r.flags, r.name) != 0, r.serif != 0) << (r.name ? r.name : "null");
}

}  // namespace

// The tags of a tagged document become entities of their own, written as elements of their name;
// a tag the run context knows already is left as it is.
std::string Ascii(const ichar* text) {
  std::string out;
  // Keeps the low part of each character, which is enough for the plain ASCII markup compared
  // here; null gives an empty string.
  for (; text && *text; text++) out += char(*text);
  return out;
}

TEST(EntityDocumentTags, EachNewTagIsAnEntityWrittenAsItsElement) {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  const std::string path = dir.file("tagged.pdf");
  // Objects are referred to by their place in this list, counted from one: 5 0 R is the fifth
  // string. Inserting one shifts the later references. In a PDF name #20 stands for a space.
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R >>",
                           "<< /Length 0 >>\nstream\n\nendstream",
                           "<< /Type /StructTreeRoot /K [6 0 R 7 0 R 8 0 R] >>",
                           "<< /S /Headline /P 5 0 R /K 0 >>",
                           "<< /S /Note /P 5 0 R /K 1 >>",
                           "<< /S /My#20Tag /P 5 0 R /K 2 >>"}));
  Runway* runway = runwayCreate(nullptr);
  ASSERT_NE(runway, nullptr);
  DVKDoc* doc = dvkDocOpen(runway, path.c_str(), 0);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPDoc* pdf = dvkDocGetZPDoc(doc);
  ASSERT_NE(zpDocGetTagInfo(pdf), nullptr);
  const int32_t before = entityGetCount(runway);
  EXPECT_EQ(entityAddDocumentTags(doc), 0);
  // "Headline" is a standard entity; Note and "My Tag" are new.
  EXPECT_EQ(entityGetCount(runway), before + 2);
  // Lookup takes the tag's name with its space; the result must be above 0 because 0 would mean
  // "not found".
  const int32_t note = entityLookup(runway, "Note"), mine = entityLookup(runway, "My Tag");
  ASSERT_GT(note, 0);
  ASSERT_GT(mine, 0);
  const ichar *start = nullptr, *end = nullptr;
  ASSERT_EQ(entityGetMarkup(runway, mine, &start, &end), 0);
  // The space turns into a hyphen, since an element name cannot contain one.
  EXPECT_EQ(Ascii(start), "<My-Tag>\n");
  EXPECT_EQ(Ascii(end), "</My-Tag>\n");
  ASSERT_EQ(entityGetMarkup(runway, note, &start, &end), 0);
  EXPECT_EQ(Ascii(start), "<Note>\n");
  // A second pass adds nothing.
  EXPECT_EQ(entityAddDocumentTags(doc), 0);
  EXPECT_EQ(entityGetCount(runway), before + 2);
  EXPECT_EQ(entityAddDocumentTags(nullptr), 0);
  dvkDocFree(doc);
  runwayFree(runway);
}
