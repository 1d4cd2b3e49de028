// Annotation editing: what creation writes, how moving carries the point lists, delete and
// restore, the colours and widths of records and their lists, the free-text style text, link
// action entries, and hostile records and numbers; a document edited and saved under a
// decimal-comma locale as qpdf reads it.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annots/annot_testutil.h"
#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_write.h"
#include "annots/zpfannot_edit.h"
#include "annots/zpformcreate.h"
#include "content/zpvisual_geom.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf/zpstring.h"
#include "runtime/ichar.h"
#include "runtime/range.h"

namespace {

std::string annot(const std::string& subtype, const std::string& entries = "",
                  const std::string& rect = "10 10 60 40") {
  return "<< /Type /Annot /Subtype /" + subtype + " /Rect [" + rect + "] " + entries + " >>";
}

// The numbers of an array entry (one level of nesting flattened), empty when absent.
std::vector<float> numbers(ZPDict* dict, const char* key) {
  std::vector<float> out;
  ZPObj* value = zpDictProbe(dict, key);
  if (!value || value->kind != ZPOBJ_ARRAY) return out;
  for (int32_t i = 0; i < zpArrayGetCount(value->payload.array); i++) {
    ZPObj* item = zpArrayGet(value->payload.array, i);
    float v = 0;
    if (item && item->kind == ZPOBJ_ARRAY) {
      for (int32_t k = 0; k < zpArrayGetCount(item->payload.array); k++)
        if (zpObjGetFiniteNumber(zpArrayGet(item->payload.array, k), &v)) out.push_back(v);
    } else if (zpObjGetFiniteNumber(item, &v)) {
      out.push_back(v);
    }
  }
  return out;
}

void expectNumbers(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], want[i], 0.001) << "number " << i;
}

std::string nameOf(ZPDict* dict, const char* key) {
  ZPObj* value = zpDictProbe(dict, key);
  return value && value->kind == ZPOBJ_NAME ? value->payload.name->text : "";
}

std::u16string textOf(ZPDict* dict, const char* key) {
  ZPObj* value = zpDictProbe(dict, key);
  ichar* text = value && value->kind == ZPOBJ_STRING ? zpString2ichar(value->payload.str) : nullptr;
  std::u16string out = text ? text : u"(none)";
  free(text);
  return out;
}

ichar* dup(const char16_t* text) { return istrdup(text); }

using AnnotEditTest = AnnotPageTest;

TEST_F(AnnotEditTest, CreatedAnnotationsAreWrittenIntoTheirDictionaries) {
  open("", {});
  // A note takes its icon's box from the rectangle's top-left corner, and has a popup.
  const ZPRect at{700, 100, 600, 300};  // top, left, bottom, right
  const ZPRect popupAt{650, 150, 550, 300};
  const float red[3] = {1, 0, 0};
  ZPAnnot* note = zpAnnotCreate(doc, 0, &at, "Insert", dup(u"Ann"), dup(u"Hello"), nullptr, &popupAt, 1, red, 1, 0,
                                ZPANNOT_TEXT);
  ASSERT_NE(note, nullptr) << dvkErrorGetMessage();
  zpPageAppendAnnot(page, note);
  EXPECT_FLOAT_EQ(note->rect.left, 100);
  EXPECT_FLOAT_EQ(note->rect.top, 700);
  EXPECT_FLOAT_EQ(note->rect.right, 112);
  EXPECT_FLOAT_EQ(note->rect.bottom, 687);
  EXPECT_FLOAT_EQ(note->opacity, 1.0f);
  EXPECT_EQ(note->iconDirty, 1u);
  expectNumbers(numbers(note->dict, "Rect"), {100, 687, 112, 700});
  EXPECT_EQ(nameOf(note->dict, "Name"), "Insert");
  EXPECT_EQ(textOf(note->dict, "T"), u"Ann");
  EXPECT_EQ(textOf(note->dict, "Contents"), u"Hello");
  EXPECT_NE(zpDictProbe(note->dict, "M"), nullptr);
  ASSERT_NE(note->popupDict, nullptr);
  EXPECT_EQ(zpDictProbeDict(note->popupDict, "Parent"), note->dict);
  EXPECT_GE(zpPageGetAnnotIndex(page, note->dict), 0);
  EXPECT_GE(zpPageGetAnnotIndex(page, note->popupDict), 0);

  // A shape writes its colour and no interior; a highlight without a colour is yellow.
  const ZPRect box{200, 50, 150, 120};
  ZPAnnot* square = zpAnnotCreate(doc, 0, &box, nullptr, nullptr, nullptr, nullptr, nullptr, 0, red, 1, 0.5f,
                                  ZPANNOT_SQUARE);
  ASSERT_NE(square, nullptr) << dvkErrorGetMessage();
  expectNumbers(numbers(square->dict, "C"), {1, 0, 0});
  EXPECT_EQ(zpDictProbe(square->dict, "IC"), nullptr);
  EXPECT_FLOAT_EQ(square->opacity, 0.5f);
  ZPAnnot* highlight = zpAnnotCreate(doc, 0, &box, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 1, 1,
                                     ZPANNOT_HIGHLIGHT);
  ASSERT_NE(highlight, nullptr) << dvkErrorGetMessage();
  expectNumbers(numbers(highlight->dict, "C"), {1, 1, 0});
  expectNumbers(numbers(highlight->dict, "Rect"), {50, 150, 120, 200});
  EXPECT_EQ(highlight->normal.changed, 1u);
  zpPageAppendAnnot(page, square);
  zpPageAppendAnnot(page, highlight);

  // A page outside the document and hostile numbers make nothing.
  EXPECT_EQ(zpAnnotCreate(doc, 5, &box, nullptr, nullptr, nullptr, nullptr, nullptr, 0, red, 1, 1, ZPANNOT_SQUARE),
            nullptr);
  const ZPRect huge{1e30f, 0, 0, 10};
  EXPECT_EQ(zpAnnotCreate(doc, 0, &huge, nullptr, nullptr, nullptr, nullptr, nullptr, 0, red, 1, 1, ZPANNOT_SQUARE),
            nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  const float bright[3] = {2, 0, 0};
  EXPECT_EQ(zpAnnotCreate(doc, 0, &box, nullptr, nullptr, nullptr, nullptr, nullptr, 0, bright, 1, 1, ZPANNOT_SQUARE),
            nullptr);
}

// Moving carries each kind's point list by the move of the lower-left corner, unless the
// appearance is marked changed (its list then carries the geometry).
TEST_F(AnnotEditTest, MovingCarriesThePointLists) {
  struct Row {
    std::string body;
    const char* key;
    std::vector<float> before;
    bool changed;
  };
  const std::vector<Row> rows = {
      {annot("Ink", "/InkList [[10 10 50 40] [20 20 30 30 40 40]]"), "InkList", {10, 10, 50, 40, 20, 20, 30, 30, 40, 40}, false},
      {annot("Line", "/L [10 10 50 40]"), "L", {10, 10, 50, 40}, false},
      {annot("Polygon", "/Vertices [10 10 50 10 30 40]"), "Vertices", {10, 10, 50, 10, 30, 40}, false},
      {annot("Highlight", "/QuadPoints [10 40 60 40 10 10 60 10]"), "QuadPoints", {10, 40, 60, 40, 10, 10, 60, 10}, false},
      {annot("Ink", "/InkList [[10 10 50 40]]"), "InkList", {10, 10, 50, 40}, true},
  };
  std::vector<std::string> extra;
  for (const Row& row : rows) extra.push_back(row.body);
  open(refs(5, static_cast<int>(rows.size())), extra);
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), rows.size());
  for (size_t i = 0; i < rows.size(); i++) {
    SCOPED_TRACE(rows[i].body);
    ZPAnnot* a = got[i];
    a->normal.changed = rows[i].changed ? 1 : 0;
    const ZPRect moved{35, 20, 5, 70};  // by (+10, -5)
    ASSERT_EQ(zpAnnotUpdate(doc, a, &moved, nullptr, 0, a->title, a->contents, a->subject, nullptr), 0)
        << dvkErrorGetMessage();
    expectNumbers(numbers(a->dict, "Rect"), {20, 5, 70, 35});
    std::vector<float> want = rows[i].before;
    if (!rows[i].changed)
      for (size_t k = 0; k < want.size(); k++) want[k] += k % 2 == 0 ? 10 : -5;
    expectNumbers(numbers(a->dict, rows[i].key), want);
  }
}

// A free text's texts live in its appearance: an update moves it and dates it but keeps them. Other
// kinds take the new texts; an unchanged text is left as it was read.
TEST_F(AnnotEditTest, UpdateReplacesTextsButNotThoseOfFreeText) {
  open(refs(5, 2), {annot("FreeText", "/T (Ann) /Subj (S) /Contents (Typed)"),
                    annot("Square", "/T <416E6E> /Contents (Old)")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 2u);
  const ZPRect moved{50, 0, 20, 50};
  ASSERT_EQ(zpAnnotUpdate(doc, got[0], &moved, nullptr, 0, dup(u"New"), dup(u"New"), dup(u"New"), "D:20260102030405Z"),
            0);
  expectNumbers(numbers(got[0]->dict, "Rect"), {0, 20, 50, 50});
  EXPECT_EQ(textOf(got[0]->dict, "M"), u"D:20260102030405Z");
  EXPECT_EQ(textOf(got[0]->dict, "T"), u"Ann");
  EXPECT_EQ(textOf(got[0]->dict, "Subj"), u"S");
  EXPECT_EQ(textOf(got[0]->dict, "Contents"), u"Typed");

  ZPAnnot* square = got[1];
  ZPObj* titleBefore = zpDictProbe(square->dict, "T");
  ASSERT_EQ(zpAnnotUpdate(doc, square, &square->rect, nullptr, 0, dup(u"Ann"), dup(u"Ново"), nullptr, nullptr), 0);
  EXPECT_EQ(zpDictProbe(square->dict, "T"), titleBefore);  // the same text: not written again
  EXPECT_EQ(textOf(square->dict, "Contents"), u"Ново");
  EXPECT_EQ(zpDictProbe(square->dict, "Subj"), nullptr);
  ASSERT_EQ(zpAnnotSetContents(doc, square, nullptr), 0);
  EXPECT_EQ(zpDictProbe(square->dict, "Contents"), nullptr);
  EXPECT_EQ(square->contents, nullptr);
}

// Delete takes the annotation and its popup out of Annots and the record out of the list; insert
// gives both new numbers that refer to each other and puts them back.
TEST_F(AnnotEditTest, DeleteThenInsertRestoresTheAnnotationAndItsPopup) {
  open("[5 0 R 6 0 R 7 0 R]", {annot("Text", "/Contents (Note) /Popup 6 0 R"),
                               annot("Popup", "/Parent 5 0 R /Open true", "100 100 200 200"), annot("Square")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 2u);
  ZPAnnot* note = got[0];
  ZPDict* dict = note->dict;
  ZPDict* popup = note->popupDict;
  ASSERT_EQ(zpAnnotDelete(page, note), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpPageGetAnnotCount(page), 1);
  EXPECT_EQ(zpPageGetAnnotIndex(page, dict), -1);
  EXPECT_EQ(zpPageGetAnnotIndex(page, popup), -1);
  EXPECT_EQ(zpPageFindAnnot(page, dict), nullptr);
  // Once gone, it cannot be deleted again.
  EXPECT_EQ(zpAnnotDelete(page, note), DVK_ERR_NO_SUCH_OBJECT);

  ASSERT_EQ(zpPageInsertAnnot(page, note), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpPageGetAnnotCount(page), 3);
  EXPECT_GE(zpPageGetAnnotIndex(page, dict), 0);
  EXPECT_GE(zpPageGetAnnotIndex(page, popup), 0);
  EXPECT_NE(zpDictGetID(dict), 0u);
  EXPECT_NE(zpDictGetID(dict), 5u << 8);  // a new number, not the freed one
  EXPECT_EQ(zpDictProbeDict(dict, "Popup"), popup);
  EXPECT_EQ(zpDictProbeDict(popup, "Parent"), dict);
  EXPECT_EQ(textOf(dict, "Contents"), u"Note");
  EXPECT_EQ(zpPageFindAnnot(page, dict), note);
}

TEST_F(AnnotEditTest, ColoursAndWidthsByKind) {
  open(refs(5, 3), {annot("Text"), annot("Square", "/C [0 0 1]"), annot("Highlight", "/QuadPoints [10 40 60 40 10 10 60 10]")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 3u);
  ZPAnnot *note = got[0], *square = got[1], *highlight = got[2];
  const float green[3] = {0, 1, 0};
  // A note has no stroke colour to change and no line width.
  EXPECT_EQ(zpAnnotSetStrokeColour(doc, note, green), 0);
  EXPECT_EQ(zpDictProbe(note->dict, "C"), nullptr);
  EXPECT_EQ(zpAnnotSetLineWidth(doc, note, 2), DVK_ERR_TYPE_CHECK);
  EXPECT_EQ(zpAnnotSetLineWidth(doc, highlight, 2), DVK_ERR_TYPE_CHECK);
  EXPECT_EQ(zpAnnotSetInteriorColour(note, green), DVK_ERR_TYPE_CHECK);

  ASSERT_EQ(zpAnnotSetStrokeColour(doc, square, green), 0);
  expectNumbers(numbers(square->dict, "C"), {0, 1, 0});
  ASSERT_EQ(zpAnnotSetInteriorColour(square, green), 0);
  expectNumbers(numbers(square->dict, "IC"), {0, 1, 0});
  ASSERT_EQ(zpAnnotSetFillColour(square, 0, nullptr), 0);
  EXPECT_EQ(zpDictProbe(square->dict, "IC"), nullptr);
  ASSERT_EQ(zpAnnotSetLineWidth(doc, square, 2.5f), 0);
  ZPObj* w = zpDictProbe(zpDictProbeDict(square->dict, "BS"), "W");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->kind, ZPOBJ_REAL);
  ASSERT_EQ(zpAnnotPutBorderWidth(doc, square->dict, 3, 1), 0);
  EXPECT_EQ(zpDictProbe(zpDictProbeDict(square->dict, "BS"), "W")->kind, ZPOBJ_INT);

  // A markup's colour is its C, and the record's.
  ASSERT_EQ(zpAnnotSetInteriorColour(highlight, green), 0);
  expectNumbers(numbers(highlight->dict, "C"), {0, 1, 0});
  EXPECT_FLOAT_EQ(highlight->colour[1], 1);
  ASSERT_EQ(zpAnnotSetMarkupColour(page, highlight, 1, 0, 1), 0);
  expectNumbers(numbers(highlight->dict, "C"), {1, 0, 1});
  EXPECT_EQ(highlight->normal.changed, 1u);
}

// A stored appearance drawn with a blue two-point line: recolouring and widening change the list
// and mark it for the writer; a list taken from a tool gives the rectangle, C, BS and P.
TEST_F(AnnotEditTest, AppearanceListsFollowTheEdits) {
  open("[6 0 R]", {form("/BBox [0 0 40 20]", "2 w 0 0 1 RG 5 5 30 10 re S"),
                   annot("Circle", "/C [0 0 1] /AP << /N 5 0 R >>", "10 20 50 40")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 1u);
  ZPAnnot* circle = got[0];
  ASSERT_NE(circle->normal.list, nullptr);
  const float red[3] = {1, 0, 0};
  ASSERT_EQ(zpAnnotSetStrokeColour(doc, circle, red), 0);
  EXPECT_EQ(circle->normal.changed, 1u);
  float rgb[3];
  int found = 0;
  float width = 0;
  zpAnnotGetStrokeColour(circle, rgb, &found, &width);
  EXPECT_EQ(found, 1);
  EXPECT_FLOAT_EQ(rgb[0], 1);
  EXPECT_FLOAT_EQ(rgb[2], 0);
  ASSERT_EQ(zpAnnotSetLineWidth(doc, circle, 4), 0);
  zpAnnotGetStrokeColour(circle, rgb, &found, &width);
  EXPECT_FLOAT_EQ(width, 4);

  // The list as a tool would hand it over: its rectangle grows by the width at top and right and
  // the list moves by (-left + w/2, -bottom + w/2).
  ZPRect bounds{};
  zpVisualListGetBounds(&bounds, circle->normal.list);
  dvkRectNormalise(&bounds);
  ZPRect rect{};
  float w = 2;
  ASSERT_EQ(zpAnnotSetFromVisList(page, circle, circle->normal.list, &rect, &w), 0) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(rect.left, bounds.left);
  EXPECT_FLOAT_EQ(rect.bottom, bounds.bottom);
  EXPECT_FLOAT_EQ(rect.right, bounds.right + 2);
  EXPECT_FLOAT_EQ(rect.top, bounds.top + 2);
  EXPECT_FLOAT_EQ(w, 4);  // the width the list was drawn with
  EXPECT_NEAR(circle->normal.box.left, 1, 0.01);
  EXPECT_NEAR(circle->normal.box.bottom, 1, 0.01);
  expectNumbers(numbers(circle->dict, "C"), {1, 0, 0});
  expectNumbers(numbers(circle->dict, "Rect"), {rect.left, rect.bottom, rect.right, rect.top});
  EXPECT_EQ(zpDictProbeDict(circle->dict, "P"), page->dict);
}

// A free text's colour is its text's: the list, DA from the text's font and size, DS, and the
// rich-text entries that would contradict it removed. Without text in its list there is nothing to
// recolour.
TEST_F(AnnotEditTest, FreeTextColourGoesToItsTextDaAndDs) {
  open("[6 0 R 7 0 R]",
       {form("/BBox [0 0 100 20] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
             "BT /F1 12 Tf 2 5 Td (Hi) Tj ET"),
        annot("FreeText", "/AP << /N 5 0 R >> /DA (/Helv 12 Tf 0 g) /DS (font: Helvetica 12pt) /RC (<p>Hi</p>)",
              "10 10 110 30"),
        annot("FreeText", "/DA (/Helv 12 Tf 0 g)")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 2u);
  const float red[3] = {1, 0, 0};
  ASSERT_EQ(zpAnnotSetStrokeColour(doc, got[0], red), 0) << dvkErrorGetMessage();
  EXPECT_EQ(got[0]->normal.changed, 1u);
  EXPECT_EQ(textOf(got[0]->dict, "DA"), u"/Helvetica 12 Tf 1 0 0 rg");
  EXPECT_EQ(textOf(got[0]->dict, "DS"), u"font: Helvetica 12pt;color:#FF0000");
  EXPECT_EQ(zpDictProbe(got[0]->dict, "RC"), nullptr);
  float size = 0;
  char* font = zpFreeTextAnnotGetFont(doc, got[0], &size);
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font, "Helvetica");
  EXPECT_FLOAT_EQ(size, 12);
  free(font);
  // Without DS a new one is written from the text's font.
  zpAnnotRemoveKey(got[0]->dict, "DS");
  const float blue[3] = {0, 0, 1};
  ASSERT_EQ(zpAnnotSetStrokeColour(doc, got[0], blue), 0);
  EXPECT_EQ(textOf(got[0]->dict, "DS"),
            u"font: Helvetica 12.0pt;font - stretch:Normal; text - align:left; color:#0000FF");

  EXPECT_EQ(zpAnnotSetStrokeColour(doc, got[1], red), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_EQ(textOf(got[1]->dict, "DA"), u"/Helv 12 Tf 0 g");
  // Contents of a free text live in its appearance.
  EXPECT_EQ(zpAnnotSetContents(doc, got[1], u"New"), 0);
  EXPECT_EQ(zpDictProbe(got[1]->dict, "Contents"), nullptr);
}

TEST(FreeTextStyle, ColourIsReplacedOrAppended) {
  const float red[3] = {1, 0, 0};
  const struct {
    const char* ds;
    const char* want;
  } cases[] = {
      {"font: Helvetica 12pt", "font: Helvetica 12pt;color:#FF0000"},
      {"color:#000000; font: Arial", "color:#FF0000; font: Arial"},
      {"font: Arial; color:#00F", "font: Arial; color:#FF0000"},
      {"", ";color:#FF0000"},
  };
  for (const auto& c : cases) {
    char* got = zpFreeTextStyleWithColour(c.ds, red);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, c.want) << c.ds;
    free(got);
  }
}

TEST_F(AnnotEditTest, IconsLinkActionsAndWidgetRotation) {
  open("[5 0 R 6 0 R 7 0 R 8 0 R]",
       {annot("Text", "/Name /Comment /AP << /N 9 0 R >>", "100 680 119 700"), annot("Link", "/A << /S /GoTo >>"),
        annot("Link"), annot("Widget"), form("/BBox [0 0 19 20]", "0 0 1 rg 0 0 19 20 re f")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 1u);
  ZPAnnot* note = got[0];
  ASSERT_EQ(zpAnnotSetIcon(doc, note, "Key", nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(nameOf(note->dict, "Name"), "Key");
  EXPECT_STREQ(note->icon, "Key");
  EXPECT_EQ(zpDictProbe(note->dict, "AP"), nullptr);
  EXPECT_EQ(note->normal.list, nullptr);
  expectNumbers(numbers(note->dict, "Rect"), {100, 687, 125, 700});
  for (const char* bad : {"", "../../icons/Note", "Note.pdf", "a b"})
    EXPECT_EQ(zpAnnotSetIcon(doc, note, bad, nullptr), DVK_ERR_INVALID_ARG) << bad;
  EXPECT_EQ(nameOf(note->dict, "Name"), "Key");

  ZPDict* link = zpPageGetAnnot(page, 1);
  ZPDict* bare = zpPageGetAnnot(page, 2);
  ZPDict* widget = zpPageGetAnnot(page, 3);
  ASSERT_EQ(zpAnnotSetLinkActionFlags(link, 6), 0);
  int32_t flags = 0;
  ASSERT_EQ(zpAnnotGetLinkActionFlags(link, &flags), 0);
  EXPECT_EQ(flags, 6);
  DVKPageRange range{};
  ASSERT_EQ(dvkRangeParse(&range, "3-7"), 0);
  ASSERT_EQ(zpAnnotSetLinkActionEnd(link, &range), 0);
  ZPObj* end = zpDictProbe(zpDictProbeDict(link, "A"), "End");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(zpObjGetInt(end), dvkRangePartLength(&range, 0));
  EXPECT_EQ(zpAnnotSetLinkActionFlags(bare, 6), 0);  // no action: nothing to hold it
  EXPECT_EQ(zpDictProbe(bare, "A"), nullptr);
  EXPECT_EQ(zpAnnotSetLinkActionFlags(widget, 6), DVK_ERR_TYPE_CHECK);
  EXPECT_EQ(zpAnnotGetLinkActionFlags(note->dict, &flags), DVK_ERR_TYPE_CHECK);

  ASSERT_EQ(zpPageSetRotation(page, 90), 0);
  ASSERT_EQ(zpWidgetSetRotation(page, widget), 0);
  EXPECT_EQ(zpObjGetInt(zpDictProbe(zpDictProbeDict(widget, "MK"), "R")), 90);
  // A new check box's or radio button's caption goes into its MK as text; other kinds, an empty
  // caption and a widget without MK get none.
  ZPWidgetPrefs prefs;
  zpWidgetPrefsInit(&prefs);
  EXPECT_EQ(zpRadioSetCaption(page, widget, &prefs, ZPNEWFIELD_CHECKBOX), nullptr);
  snprintf(prefs.checkCaption, sizeof prefs.checkCaption, "8");
  EXPECT_EQ(zpRadioSetCaption(page, widget, &prefs, ZPNEWFIELD_TEXT), nullptr);
  EXPECT_EQ(zpDictProbe(zpDictProbeDict(widget, "MK"), "CA"), nullptr);
  EXPECT_EQ(zpRadioSetCaption(page, bare, &prefs, ZPNEWFIELD_RADIO), nullptr);
  ASSERT_STREQ(zpRadioSetCaption(page, widget, &prefs, ZPNEWFIELD_RADIO), "8");
  ZPObj* ca = zpDictProbe(zpDictProbeDict(widget, "MK"), "CA");
  ASSERT_NE(ca, nullptr);
  ASSERT_EQ(ca->kind, ZPOBJ_STRING);
  size_t n = 0;
  const char* bytes = zpObjGetString(ca, &n);
  EXPECT_EQ(std::string(bytes, n), "8");
}

// Records whose dictionaries were damaged after parsing, and numbers no page holds: errors, no
// crash, and nothing half-written where a check comes first.
TEST_F(AnnotEditTest, HostileRecordsAndNumbers) {
  open(refs(5, 3), {annot("Ink", "/C [1 0 0] /InkList [[10 10 50 40]]"), annot("Line", "/L [10 10 50 40]"),
                    annot("Text", "/Popup 7 0 R /Contents (Self)")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 3u);
  ZPAnnot *ink = got[0], *line = got[1], *self = got[2];

  // An annotation naming itself as its Popup has no popup: its own rectangle is not the popup's,
  // and it is deleted and restored alone.
  const ZPRect popupAt{300, 200, 250, 280};
  ASSERT_EQ(zpAnnotUpdate(doc, self, &self->rect, &popupAt, 1, self->title, self->contents, self->subject, nullptr), 0);
  expectNumbers(numbers(self->dict, "Rect"), {10, 10, 60, 40});
  ASSERT_EQ(zpAnnotDelete(page, self), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpPageGetAnnotCount(page), 2);
  ASSERT_EQ(zpPageInsertAnnot(page, self), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpPageGetAnnotCount(page), 3);

  // The dictionary lost its Rect and its colour became two numbers: edits write them anew.
  zpAnnotRemoveKey(ink->dict, "Rect");
  ZPArray* two = zpArrayCreateInPool(doc, 2, doc->file.pool);
  ASSERT_NE(two, nullptr);
  ASSERT_EQ(zpDictPutArray(ink->dict, "C", two), 0);
  const ZPRect moved{45, 20, 15, 70};
  ASSERT_EQ(zpAnnotUpdate(doc, ink, &moved, nullptr, 0, ink->title, ink->contents, ink->subject, nullptr), 0)
      << dvkErrorGetMessage();
  expectNumbers(numbers(ink->dict, "Rect"), {20, 15, 70, 45});
  const float blue[3] = {0, 0, 1};
  ASSERT_EQ(zpAnnotSetStrokeColour(doc, ink, blue), 0);
  expectNumbers(numbers(ink->dict, "C"), {0, 0, 1});

  // A point list holding a name: refused before anything moves.
  ZPObj* lValue = zpDictProbe(line->dict, "L");
  ASSERT_TRUE(lValue && lValue->kind == ZPOBJ_ARRAY);
  ZPArray* l = lValue->payload.array;
  ZPObj name;
  ASSERT_EQ(zpArraySet(l, 1, zpObjSetName("x", &name)), 0);
  const ZPRect shifted{50, 20, 20, 70};
  EXPECT_EQ(zpAnnotUpdate(doc, line, &shifted, nullptr, 0, line->title, line->contents, line->subject, nullptr),
            DVK_ERR_SYNTAX);
  float first = 0;
  ASSERT_TRUE(zpObjGetFiniteNumber(zpArrayGet(l, 0), &first));
  EXPECT_FLOAT_EQ(first, 10);

  // Numbers no page holds.
  const ZPRect huge{1e30f, 0, 0, 10};
  const ZPRect nan{NAN, 0, 0, 10};
  const ZPRect before = ink->rect;
  EXPECT_EQ(zpAnnotUpdate(doc, ink, &huge, nullptr, 0, ink->title, ink->contents, ink->subject, nullptr),
            DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpAnnotUpdate(doc, ink, &nan, nullptr, 0, ink->title, ink->contents, ink->subject, nullptr),
            DVK_ERR_INVALID_ARG);
  EXPECT_EQ(memcmp(&ink->rect, &before, sizeof before), 0);
  EXPECT_EQ(zpAnnotSetLineWidth(doc, ink, 1e9f), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpAnnotSetLineWidth(doc, ink, NAN), DVK_ERR_INVALID_ARG);
  const float bad[3] = {0, NAN, 1};
  EXPECT_EQ(zpAnnotSetStrokeColour(doc, ink, bad), DVK_ERR_INVALID_ARG);
  expectNumbers(numbers(ink->dict, "C"), {0, 0, 1});
  EXPECT_EQ(zpAnnotOffsetPoints(nullptr, &before, &before), DVK_ERR_INVALID_ARG);
}

// Edits saved while the process writes numbers with a decimal comma: qpdf reads what was meant.
TEST_F(AnnotEditTest, EditsAreSavedLocaleFree) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  open(refs(5, 1), {annot("Square", "/C [0 0 1]", "10.5 20.25 60.75 40.5")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 1u);
  const std::string out = dir.file("out.pdf");
  const std::string old = setlocale(LC_ALL, nullptr);
  const bool comma = setlocale(LC_ALL, "de_DE.UTF-8") || setlocale(LC_ALL, "de_DE.utf8");
  const ZPRect moved{50.75f, 12.5f, 30.5f, 62.75f};
  const float colour[3] = {0.5f, 0.25f, 0.125f};
  int rc = zpAnnotUpdate(doc, got[0], &moved, nullptr, 0, got[0]->title, got[0]->contents, got[0]->subject, nullptr);
  if (!rc) rc = zpAnnotSetStrokeColour(doc, got[0], colour);
  if (!rc) rc = zpAnnotSetLineWidth(doc, got[0], 1.5f);
  const int saved = rc ? rc : zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0);
  setlocale(LC_ALL, old.c_str());
  ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
  ASSERT_EQ(saved, 0) << dvkErrorGetMessage();
  if (!comma) std::cerr << "no comma-decimal locale installed: written under the C locale only\n";
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  const std::string script = dir.file("judge.py");
  writeFile(script, R"(
import json, sys
d = json.load(open(sys.argv[1]))
objs = d["qpdf"][1]
val = lambda r: objs.get("obj:" + r, {}).get("value") if isinstance(r, str) and r.endswith(" R") else r
for ref in val(d["pages"][0]["object"])["/Annots"]:
    a = val(ref)
    print(a["/Rect"], a["/C"], val(a["/BS"])["/W"])
)");
  EXPECT_EQ(pythonOnQpdfJson(dir, "out", script, out), "[12.5, 30.5, 62.75, 50.75] [0.5, 0.25, 0.125] 1.5\n");
  EXPECT_EQ(readFile(out).find("0,5"), std::string::npos);
}

}  // namespace
