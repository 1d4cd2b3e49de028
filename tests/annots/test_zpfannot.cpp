// Parsed annotations: which annotations of a page become records and in what order, what a record
// reads from its dictionary, the list operations, and annotations kept without an appearance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "annots/annot_testutil.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"

namespace {

std::string annot(const std::string& subtype, const std::string& entries = "",
                  const std::string& rect = "10 10 60 40") {
  return "<< /Type /Annot /Subtype /" + subtype + " /Rect [" + rect + "] " + entries + " >>";
}

std::u16string text(const ichar* t) { return t ? std::u16string(t) : u"(null)"; }

using AnnotListTest = AnnotPageTest;

// Every valid markup annotation keeps its record, with or without a stored appearance and with any
// form of colour; links, popups, widgets, unsupported kinds and broken entries do not make one.
TEST_F(AnnotListTest, ValidAnnotationsAreKeptInAnnotsOrder) {
  const std::string ap = "/AP << /N 5 0 R >>";
  struct Row {
    std::string body;
    uint8_t kind;  // 0: no record
    float rgb[3];
    uint8_t hasColour;
    bool hasList;
  };
  const std::vector<Row> rows = {
      {annot("Text"), ZPANNOT_TEXT, {0, 0, 0}, 0, true},  // the Note icon
      {annot("Link", ap), 0, {}, 0, false},
      {annot("Popup"), 0, {}, 0, false},
      {annot("Widget", ap), 0, {}, 0, false},
      {annot("Highlight", "/QuadPoints [10 40 60 40 10 10 60 10]"), ZPANNOT_HIGHLIGHT, {0, 0, 0}, 0, true},
      {annot("Circle", "/C [0 0 1]"), ZPANNOT_CIRCLE, {0, 0, 1}, 1, true},
      {annot("Ink", "/InkList [[10 10 50 40]]"), ZPANNOT_INK, {0, 0, 0}, 0, true},
      {annot("Line", "/L [10 10 50 40]"), ZPANNOT_LINE, {0, 0, 0}, 0, true},
      {annot("Polygon", "/Vertices [10 10 50 10 30 40]"), ZPANNOT_POLYGON, {0, 0, 0}, 0, true},
      {annot("Square", "/C [0.5] " + ap), ZPANNOT_SQUARE, {0.5f, 0.5f, 0.5f}, 1, true},
      {annot("Square", "/C [0 1 1 0]"), ZPANNOT_SQUARE, {1, 0, 0}, 1, true},
      {annot("Square", "/C []"), ZPANNOT_SQUARE, {0, 0, 0}, 1, true},
      {annot("Square", "/C [1 0]"), 0, {}, 0, false},
      {annot("PolyLine", ap), 0, {}, 0, false},
      {annot("FileAttachment", ap), 0, {}, 0, false},
      {"<< /Type /Annot /Subtype /Square >>", 0, {}, 0, false},
      {annot("Stamp", "/Name /Approved"), ZPANNOT_STAMP, {0, 0, 0}, 0, true},
      {annot("FreeText", "/DA (/Helv 12 Tf 0 g)"), ZPANNOT_FREETEXT, {0, 0, 0}, 0, false},
      {"null", 0, {}, 0, false},
  };
  std::vector<std::string> extra = {form("/BBox [0 0 50 30]", "1 0 0 rg 0 0 50 30 re f")};
  for (const Row& row : rows) extra.push_back(row.body);
  open(refs(6, static_cast<int>(rows.size())), extra);
  std::vector<ZPAnnot*> got = records();
  size_t at = 0;
  for (const Row& row : rows) {
    if (!row.kind) continue;
    ASSERT_LT(at, got.size()) << row.body;
    ZPAnnot* a = got[at++];
    EXPECT_EQ(a->kind, row.kind) << row.body;
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(a->colour[i], row.rgb[i]) << row.body;
    EXPECT_EQ(a->hasColour, row.hasColour) << row.body;
    EXPECT_EQ(a->normal.list != nullptr, row.hasList) << row.body;
    EXPECT_EQ(a->page, 0);
  }
  EXPECT_EQ(at, got.size());
}

TEST_F(AnnotListTest, RecordReadsItsDictionary) {
  std::string longDate(120, '7');
  open(refs(5, 3),
       {annot("Text", "/Name /Key /F 34 /Contents (one\\r\\ntwo\\nthree\\rfour) /T <FEFF005A006F00EB> "
                      "/Subj (Sub) /M (" + longDate + ") /Open false /FillOpacity 0.5 /CA 0.3 /Popup 6 0 R",
              "50 80 60 100"),
        annot("Popup", "/Open true", "200 -10 250 -60"), annot("Text", "/Name /Star /Popup 8 0 R /CA 0.3", "0 0 10 10"),
        annot("Popup", "/Open true", "100 -150 200 150")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 2u);
  ZPAnnot* key = got[0];
  EXPECT_EQ(key->flags, 34u);
  EXPECT_EQ(std::string(key->icon), "Key");
  // The Key icon's box at the rectangle's lower-left corner.
  EXPECT_FLOAT_EQ(key->normal.box.left, 50);
  EXPECT_FLOAT_EQ(key->normal.box.bottom, 80);
  EXPECT_FLOAT_EQ(key->normal.box.right, 75);
  EXPECT_FLOAT_EQ(key->normal.box.top, 93);
  EXPECT_EQ(text(key->contents), u"one\rtwo\rthree\rfour");
  EXPECT_EQ(text(key->title), u"Zo\u00eb");
  EXPECT_EQ(text(key->subject), u"Sub");
  EXPECT_EQ(std::string(key->date), longDate.substr(0, 99));
  EXPECT_EQ(key->open, 1);  // the popup's Open wins
  EXPECT_FLOAT_EQ(key->opacity, 0.5f);
  EXPECT_FLOAT_EQ(key->parsedOpacity, 0.5f);
  EXPECT_TRUE(zpAnnotHasPopup(key));
  // With Contents the note opens beside the annotation, wherever the popup's Rect is.
  EXPECT_FLOAT_EQ(key->popupRect.left, 70);
  EXPECT_FLOAT_EQ(key->popupRect.right, 220);
  EXPECT_FLOAT_EQ(key->popupRect.top, 90);
  EXPECT_FLOAT_EQ(key->popupRect.bottom, -110);

  ZPAnnot* star = got[1];
  EXPECT_EQ(star->contents, nullptr);
  EXPECT_FLOAT_EQ(star->opacity, 0.3f);
  // A custom icon keeps the box of its appearance (none here); the popup's Rect, its bottom and
  // right taken as absolute values, without Contents.
  EXPECT_FLOAT_EQ(star->normal.box.right, 0);
  EXPECT_FLOAT_EQ(star->popupRect.left, 100);
  EXPECT_FLOAT_EQ(star->popupRect.right, 200);
  EXPECT_FLOAT_EQ(star->popupRect.bottom, 150);
}

TEST_F(AnnotListTest, ListIsParsedOnceAndEditedInPlace) {
  open(refs(5, 3), {annot("Square"), annot("Circle"), annot("Ink")});
  ZPAnnot* first = zpPageGetAnnotList(page);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(zpPageGetAnnotList(page), first);
  int32_t count = 0;
  ZPAnnot** array = zpAnnotListGetArray(first, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(array[0], first);
  EXPECT_EQ(array[2]->kind, ZPANNOT_INK);
  ZPAnnot* circle = array[1];
  free(array);

  EXPECT_EQ(zpPageFindAnnot(page, circle->dict), circle);
  EXPECT_EQ(zpDocFindAnnotPage(doc, circle->dict), 0);
  EXPECT_EQ(zpDocFindAnnotPage(doc, page->dict), -1);
  EXPECT_EQ(zpPageRemoveAnnot(page, circle, 0), 0);
  EXPECT_EQ(zpPageFindAnnot(page, circle->dict), nullptr);
  EXPECT_EQ(zpPageAppendAnnot(page, circle), 0);
  EXPECT_EQ(records().back(), circle);
  EXPECT_EQ(zpPageRemoveAnnot(page, circle, 1), 0);  // freed
  EXPECT_EQ(records().size(), 2u);
}

// The colours a view shows for an annotation come from what its appearance paints.
TEST_F(AnnotListTest, ColoursAreReadFromTheAppearance) {
  open(refs(6, 3), {form("/BBox [0 0 50 30]", "0 0 50 30 re W n 1 0 0 rg 0 0 1 RG 3 w 5 5 40 20 re B"),
                    annot("Square", "/AP << /N 5 0 R >>"), annot("Circle"), annot("Text", "/AP << /N 5 0 R >>")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 3u);
  float rgb[3] = {9, 9, 9}, width = 0;
  int found = 0;
  zpAnnotGetFillColour(got[0], rgb, &found);
  EXPECT_EQ(found, 1);
  EXPECT_FLOAT_EQ(rgb[0], 1);
  EXPECT_FLOAT_EQ(rgb[2], 0);
  zpAnnotGetStrokeColour(got[0], rgb, &found, &width);
  EXPECT_EQ(found, 1);
  EXPECT_FLOAT_EQ(rgb[0], 0);
  EXPECT_FLOAT_EQ(rgb[2], 1);
  EXPECT_FLOAT_EQ(width, 3);
  // An annotation that stores no appearance is drawn from its geometry: a colourless Circle is
  // stroked in black and not filled.
  EXPECT_NE(zpAnnotLoadAppearance(page, got[1]), nullptr);
  zpAnnotGetFillColour(got[1], rgb, &found);
  EXPECT_EQ(found, 0);
  EXPECT_FLOAT_EQ(rgb[2], 0);
  zpAnnotGetStrokeColour(got[1], rgb, &found, &width);
  EXPECT_EQ(found, 1);
  EXPECT_FLOAT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
  // A Text annotation's icon colour is its own.
  rgb[0] = 9;
  zpAnnotGetStrokeColour(got[2], rgb, &found, &width);
  EXPECT_EQ(found, 0);
  EXPECT_FLOAT_EQ(rgb[0], 9);
}

TEST(AnnotKinds, NamesAndCodesGoBothWays) {
  for (uint8_t code : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17})
    EXPECT_EQ(zpAnnotKindFromName(zpAnnotKindName(code)), code) << int(code);
  for (uint8_t code : {0, 9, 18, 255}) EXPECT_STREQ(zpAnnotKindName(code), "Text") << int(code);
  for (const char* name : {"PolyLine", "FileAttachment", "Sound", "square", ""})
    EXPECT_EQ(zpAnnotKindFromName(name), ZPANNOT_NONE) << name;
  EXPECT_TRUE(zpAnnotKindIsShape(ZPANNOT_SQUARE) && zpAnnotKindIsShape(ZPANNOT_POLYGON));
  EXPECT_FALSE(zpAnnotKindIsShape(ZPANNOT_TEXT) || zpAnnotKindIsShape(ZPANNOT_HIGHLIGHT));
}

}  // namespace
