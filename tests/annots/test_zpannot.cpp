// Annotation dictionaries of a page: the Annots array (hostile entries included), new
// dictionaries, the shared entries, icons, the list summary and the quad of a text markup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "annots/zpannot.h"
#include "document/doc_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpserialise.h"
#include "runtime/ichar.h"

namespace {

// Tests that need a page call makePage; the rest build dictionaries straight in m and leave page
// null. The members are destroyed in reverse order, so m goes before zpd and global, which were
// set up ahead of it.
class AnnotDicts : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  ZPPage* page = nullptr;

  // One page with the entries (its Annots among them), taken as page 0.
  void makePage(const std::string& entries) {
    // An ASSERT in a helper returns from the helper only. After a failure here the test body still
    // runs, with page left null.
    ASSERT_EQ(m.definePages(1, entries), 0) << dvkErrorGetMessage();
    page = zpDocGetPage(m.doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    // Starts the test with no recorded error, so a later check for code 0 speaks only of the calls
    // the test made itself.
    dvkErrorClear();
  }
  // Runs before the fixture's members are destroyed, so the page is given back while its document
  // still exists.
  void TearDown() override {
    if (page) zpPageRelease(page);
  }

  // The value under key as PDF syntax ("" when absent).
  std::string text(ZPDict* dict, const char* key) {
    // A name that is not found counts as an absent key, so "" stands for both cases.
    ZPName* name = zpNameFind(key);
    ZPDictEntry* entry = name ? zpDictFind(dict, name) : nullptr;
    if (!entry) return "";
    int64_t n = 0;
    char* t = zpObjSerialiseToMem(m.doc, &entry->value, &n);
    return t ? std::string(t, static_cast<size_t>(n)) : "?";  // t is in the document's pool
  }
  // Takes ownership of units and frees it, so a getter's result can be passed in directly. Null
  // gives "(null)", which keeps a missing text apart from an empty one.
  std::string utf8(ichar* units) {
    char* t = units ? istrtoUTF8Alloc(units) : nullptr;
    std::string out = t ? t : "(null)";
    free(t);
    free(units);
    return out;
  }
};

// The count is of array slots, not of usable annotations: the null, the string and the reference
// to nothing each keep their index and give a null dictionary.
TEST_F(AnnotDicts, AnnotsEntriesOfEveryKindAreCountedAndOnlyDictionariesGiven) {
  m.define("a", "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>");
  m.define("b", "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>");
  makePage("/Annots [@a null @b (text) << /Subtype /Circle >> @missing]");
  EXPECT_EQ(zpPageGetAnnotCount(page), 6);
  EXPECT_EQ(zpPageGetAnnot(page, 0), m.dict("a"));
  EXPECT_EQ(zpPageGetAnnot(page, 1), nullptr);
  // An entry that is no dictionary is not an error. Only this check tells the null result apart
  // from the out-of-range null below.
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpPageGetAnnot(page, 3), nullptr);
  EXPECT_NE(zpPageGetAnnot(page, 4), nullptr);  // a direct dictionary
  EXPECT_EQ(zpPageGetAnnot(page, 5), nullptr);
  dvkErrorClear();
  // The nearest bad index on each side of 0..5. Clearing inside the loop keeps the code of the
  // first from satisfying the check for the second.
  for (int32_t bad : {-1, 6}) {
    EXPECT_EQ(zpPageGetAnnot(page, bad), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
    dvkErrorClear();
  }
  // Indexes count the unusable slots too: b is the second annotation but sits at 2, after the
  // null.
  EXPECT_EQ(zpPageGetAnnotIndex(page, m.dict("b")), 2);
  EXPECT_EQ(zpPageGetAnnotIndex(page, zpPageGetAnnot(page, 4)), 4);
  EXPECT_EQ(zpPageGetAnnotIndex(page, nullptr), -1);
}

// A dictionary or a number counts as no entries, so the added annotation lands at index 0. The
// array that names itself is a real array: its one entry is kept and the addition follows at index
// 1.
TEST_F(AnnotDicts, AnnotsThatIsNoArrayHasNoEntriesAndIsReplacedByAnAddition) {
  for (const char* annots : {"<< /Subtype /Text >>", "42", "@self"}) {
    SCOPED_TRACE(annots);
    MemDoc fresh;
    fresh.define("self", "[@self]", ZPOBJ_ARRAY);  // an array naming itself is an array of one junk entry
    ASSERT_EQ(fresh.definePages(1, std::string("/Annots ") + annots), 0);
    ZPPage* p = zpDocGetPage(fresh.doc, 0);
    ASSERT_NE(p, nullptr);
    const bool isArray = std::string(annots) == "@self";
    EXPECT_EQ(zpPageGetAnnotCount(p), isArray ? 1 : 0);
    EXPECT_EQ(zpPageGetAnnot(p, 0), nullptr);
    // An empty dictionary is enough here: adding and finding work without a Subtype or Rect.
    ZPDict* made = zpDictCreateIndirect(fresh.doc);
    ASSERT_EQ(zpPageAddAnnot(p, made), 0);
    EXPECT_EQ(zpPageGetAnnotIndex(p, made), isArray ? 1 : 0);
    zpPageRelease(p);
  }
}

// Covers both ways out of the array: one entry by index, where the last argument decides whether
// the object survives, and all entries at once, which frees the objects.
TEST_F(AnnotDicts, DeletingEntriesFreesTheirAnnotationsButNeverThePageOrItsTree) {
  std::string list;
  for (int i = 0; i < 5; i++) {
    m.define("a" + std::to_string(i), "<< /Type /Annot /Subtype /Square /Rect [0 0 1 1] >>");
    list += "@a" + std::to_string(i) + " ";
  }
  makePage("/Annots [" + list + "]");
  // Five entries end at index 4, so 5 is refused and the array stays as it was.
  EXPECT_EQ(zpPageDeleteAnnot(page, 5, 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(zpPageGetAnnotCount(page), 5);
  EXPECT_EQ(zpPageDeleteAnnot(page, 4, 1), 0);  // kept
  EXPECT_NE(m.dict("a4"), nullptr);
  zpPageDeleteAnnots(page);
  EXPECT_EQ(zpPageGetAnnotCount(page), 0);
  // Stops at a3 because a4 had already left the array with its object kept, so the bulk deletion
  // never met it.
  for (int i = 0; i < 4; i++) EXPECT_EQ(m.dict("a" + std::to_string(i)), nullptr) << i;

  // Hostile entries: the page itself, the page tree, one annotation twice.
  MemDoc h;
  h.define("x", "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>");
  // By the time the second @x is reached, its object may already be gone through the first, so the
  // deletion has to cope with a reference that no longer leads anywhere.
  ASSERT_EQ(h.definePages(1, "/Annots [@p0 @root @x @x]"), 0);
  ZPPage* p = zpDocGetPage(h.doc, 0);
  ASSERT_NE(p, nullptr);
  zpPageDeleteAnnots(p);
  EXPECT_EQ(zpPageGetAnnotCount(p), 0);
  // The label must still lead to the very dictionary the open page holds; freeing it would leave
  // p->dict dangling before the release below.
  EXPECT_EQ(h.dict("p0"), p->dict);
  EXPECT_NE(h.dict("root"), nullptr);
  EXPECT_EQ(h.dict("x"), nullptr);
  zpPageRelease(p);
}

TEST_F(AnnotDicts, NewDictionariesCarryTheFlagsOfTheirKindAndAPopupEntersTheAnnots) {
  makePage("");
  // ZPRect starts with the top, while a PDF Rect runs left, bottom, right, top. So {720, 100, 700,
  // 120} is written as [100 700 120 720].
  const ZPRect rect{720, 100, 700, 120};  // top, left, bottom, right
  const struct {
    uint8_t kind;
    const char* subtype;
    const char* flags;
  } cases[] = {{1, "/Text", "28"}, {2, "/Link", ""}, {4, "/Square", "4"}, {12, "/Highlight", "4"}, {9, "/Text", "4"}};
  // Kinds 1 and 9 both become Text but differ in F: 28 is 4 + 8 + 16 (print, no zoom, no rotate),
  // 4 is print alone. An empty text means the link gets no F at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subtype);
    ZPDict* dict = zpAnnotCreateDict(m.doc, page, &rect, nullptr, 0, c.kind);
    ASSERT_NE(dict, nullptr) << dvkErrorGetMessage();
    // A nonzero id means an indirect object, which other dictionaries can name by reference.
    EXPECT_NE(zpDictGetID(dict), 0u);
    EXPECT_EQ(text(dict, "Subtype"), c.subtype);
    EXPECT_EQ(text(dict, "Type"), "/Annot");
    EXPECT_EQ(text(dict, "F"), c.flags);
    EXPECT_EQ(text(dict, "Rect"), "[100 700 120 720]");
  }
  EXPECT_EQ(zpPageGetAnnotCount(page), 0);  // the caller enters them

  const ZPRect popupRect{700, 130, 600, 330};
  // With a popup rectangle a second dictionary is made, and that one is entered in Annots by the
  // call itself. The count of 1 is the popup; the note is still left to the caller.
  ZPDict* note = zpAnnotCreateDict(m.doc, page, &rect, &popupRect, 0x100, 1);
  ASSERT_NE(note, nullptr);
  ASSERT_EQ(zpPageGetAnnotCount(page), 1);
  ZPDict* popup = zpPageGetAnnot(page, 0);
  ASSERT_NE(popup, nullptr);
  // Reads the stored entry rather than what it leads to, so the comparison is between ids. Note
  // and popup must name each other: Popup one way, Parent the other.
  EXPECT_EQ(zpDictFind(note, zpNameFind("Popup"))->value.payload.ref, zpDictGetID(popup));
  EXPECT_EQ(text(popup, "Subtype"), "/Popup");
  EXPECT_EQ(text(popup, "F"), "28");
  EXPECT_EQ(text(popup, "Open"), "false");  // only the low byte of the flag counts
  EXPECT_EQ(zpDictFind(popup, zpNameFind("Parent"))->value.payload.ref, zpDictGetID(note));

  ZPRect infinite = rect;
  // One infinite edge is enough to refuse the whole rectangle, with no dictionary returned.
  infinite.top = INFINITY;
  EXPECT_EQ(zpAnnotCreateDict(m.doc, page, &infinite, nullptr, 0, 4), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
}

// Corners may come in any order: [300 500 100 400] is read as left 100, right 300, bottom 400, top
// 500. Where a dictionary has both R and Rect, as a bead does, R is the one read.
TEST_F(AnnotDicts, RectanglesAreReadNormalisedAndMalformedOnesLeftUntouched) {
  m.define("bead", "<< /R [1 2 3 4] /Rect [9 9 9 9] >>");
  m.define("turned", "<< /Rect [300 500 100 400] >>");
  m.define("three", "<< /Rect [10 20 30] >>");
  m.define("words", "<< /Rect [10 20 30 /Forty] >>");
  m.define("none", "<< /Subtype /Text >>");
  m.define("inf", "<< /Rect [0 0 0 0] >>");
  ZPObj inf;
  // PDF syntax has no way to write infinity, so it is put into the parsed array afterwards, as the
  // third element.
  zpArraySet(zpDictProbe(m.dict("inf"), "Rect")->payload.array, 2, zpObjSetReal(INFINITY, &inf));
  const struct {
    const char* label;
    int status;
    ZPRect rect;  // top, left, bottom, right
  } cases[] = {{"bead", 0, {4, 1, 2, 3}},
               {"turned", 0, {500, 100, 400, 300}},
               {"three", DVK_ERR_SYNTAX, {-1, -1, -1, -1}},
               {"words", DVK_ERR_SYNTAX, {-1, -1, -1, -1}},
               {"none", DVK_ERR_MISSING_KEY, {-1, -1, -1, -1}},
               {"inf", DVK_ERR_INVALID_ARG, {-1, -1, -1, -1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The -1 values are no result of any case, so finding them again after a failure shows that
    // nothing was written, not even the edges that could be read.
    ZPRect r{-1, -1, -1, -1};
    EXPECT_EQ(zpAnnotGetRect(m.dict(c.label), &r), c.status);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.bottom, c.rect.bottom);
    EXPECT_EQ(r.right, c.rect.right);
  }
  // A bead's R is what changes; a malformed Rect is replaced.
  const ZPRect moved{40, 10, 20, 30};
  // Writing follows the same choice as reading: R is present, so it changes and Rect keeps its
  // nines.
  ASSERT_EQ(zpAnnotSetRect(m.dict("bead"), &moved), 0);
  EXPECT_EQ(text(m.dict("bead"), "R"), "[10 20 30 40]");
  EXPECT_EQ(text(m.dict("bead"), "Rect"), "[9 9 9 9]");
  ASSERT_EQ(zpAnnotSetRect(m.dict("three"), &moved), 0);
  EXPECT_EQ(text(m.dict("three"), "Rect"), "[10 20 30 40]");
}

TEST_F(AnnotDicts, ColoursAreWrittenAsThreeRealsWithoutChangingSharedArrays) {
  m.define("shared", "[0 1 0]", ZPOBJ_ARRAY);
  m.define("four", "<< /C [1 0 0 0] >>");
  m.define("one", "<< /C [1] >>");
  m.define("ref", "<< /C @shared >>");
  // The three start from an array that is too long, one that is too short and one held by
  // reference; each ends as three numbers under C.
  for (const char* label : {"four", "one", "ref"}) {
    SCOPED_TRACE(label);
    ASSERT_EQ(zpAnnotSetColour(m.dict(label), 0.25f, 0.5f, 1, 1), 0);
    EXPECT_EQ(text(m.dict(label), "C"), "[0.25 0.5 1]");
  }
  // The dictionary "ref" pointed at this array. Writing the colour through the reference would
  // have recoloured every other user of it, so the array must still read [0 1 0].
  int64_t n = 0;
  char* shared = zpObjSerialiseToMem(m.doc, zpDocGetObj(m.doc, m.ref("shared")), &n);
  EXPECT_EQ(std::string(shared, static_cast<size_t>(n)), "[0 1 0]");
  // The last argument picks the key: 0 writes IC, 1 writes C.
  ASSERT_EQ(zpAnnotSetColour(m.dict("one"), 1, 0, 0, 0), 0);
  EXPECT_EQ(text(m.dict("one"), "IC"), "[1 0 0]");
  EXPECT_EQ(zpAnnotSetColour(m.dict("one"), NAN, 0, 0, 1), DVK_ERR_INVALID_ARG);
}

// The number of elements decides the colour space: one is grey, three RGB, four CMYK, while none,
// like a missing C, gives black. Two or five are a syntax error. Values are clamped to 0..1, so [2
// -1 0.5] reads as 1, 0, 0.5.
TEST_F(AnnotDicts, ColoursAreReadInTheirColourSpaces) {
  const struct {
    const char* dict;
    int status;
    float r, g, b;
  } cases[] = {
      {"<< >>", 0, 0, 0, 0},
      {"<< /C [] >>", 0, 0, 0, 0},
      {"<< /C [0.5] >>", 0, 0.5f, 0.5f, 0.5f},  // grey is a colour, not a short array
      {"<< /C [1 0.5 0] >>", 0, 1, 0.5f, 0},
      {"<< /C [0 1 0 0] >>", 0, 1, 0, 1},  // magenta
      {"<< /C [2 -1 0.5] >>", 0, 1, 0, 0.5f},
      {"<< /C [1 0] >>", DVK_ERR_SYNTAX, 0, 0, 0},
      {"<< /C [1 0 (x)] >>", DVK_ERR_SYNTAX, 0, 0, 0},
      {"<< /C [1 0 0 0 0] >>", DVK_ERR_SYNTAX, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    ZPObj v = m.value(c.dict, ZPOBJ_DICT);
    // Unlike a rectangle, a colour that fails to read still sets its outputs: the error cases
    // expect zeros in place of these -1 values.
    float r = -1, g = -1, b = -1;
    EXPECT_EQ(zpAnnotGetColour(v.payload.dict, &r, &g, &b), c.status);
    EXPECT_FLOAT_EQ(r, c.r);
    EXPECT_FLOAT_EQ(g, c.g);
    EXPECT_FLOAT_EQ(b, c.b);
  }
}

// Fractions are cut off, so 2.7 reads as 2. A Border whose width is missing or not a number reads
// as 1, but no Border at all reads as 0. Setting keeps the first two elements, so [1 1 /Wide]
// becomes [1 1 3].
TEST_F(AnnotDicts, BorderWidthIsTheThirdElementAndSettingItDropsTheDashes) {
  const struct {
    const char* dict;
    int32_t width;
    int dashed;
    const char* afterSet;  // Border after setting the width 3
  } cases[] = {
      {"<< /Border [0 0 1 [3 2]] >>", 1, 1, "[0 0 3]"},
      {"<< /Border [0 0 2.7] >>", 2, 0, "[0 0 3]"},
      {"<< /Border [1 1 /Wide] >>", 1, 0, "[1 1 3]"},
      {"<< /Border [0 0] >>", 1, 0, "[0 0 3]"},
      {"<< >>", 0, 0, "[0 0 3]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    ZPDict* dict = m.value(c.dict, ZPOBJ_DICT).payload.dict;
    int32_t width = -1;
    int dashed = -1;
    EXPECT_EQ(zpAnnotGetBorderWidth(dict, &width, &dashed), 0);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(dashed, c.dashed);
    EXPECT_EQ(zpAnnotSetBorderWidth(dict, 3), 0);
    EXPECT_EQ(text(dict, "Border"), c.afterSet);
  }
  EXPECT_EQ(zpAnnotGetBorderWidth(nullptr, nullptr, nullptr), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "zpAnnotSetBorderWidth: Not an annot");
  EXPECT_EQ(zpAnnotSetBorderWidth(nullptr, 1), DVK_ERR_TYPE_CHECK);
}

TEST_F(AnnotDicts, TextsAreWrittenAsPdfTextStringsAndReadInBothEncodings) {
  // T holds single bytes, where E4 is ä. Contents starts with the mark FEFF and so is read as
  // 16-bit units: 00C4, 00DF, 20AC.
  ZPDict* dict = m.value("<< /Subtype /Text /T <E46E6E> /Contents <FEFF00C400DF20AC> >>", ZPOBJ_DICT).payload.dict;
  EXPECT_EQ(utf8(zpAnnotGetContents(dict)), "\u00c4\u00df\u20ac");
  EXPECT_EQ(utf8(zpAnnotGetTitleIStr(dict)), "\u00e4nn");  // PDFDocEncoding
  char* title = zpAnnotGetTitle(dict);
  EXPECT_STREQ(title, "\xe4nn");  // the bytes as they are
  free(title);

  // UTF-8 from the caller is never written as raw bytes.
  ASSERT_EQ(zpAnnotSetString(m.doc, dict, "Gr\u00fc\u00dfe", nullptr, "T"), 0);
  const ZPString* written = zpDictProbe(dict, "T")->payload.str;
  // The length is given because the text contains zero bytes: 2 for the mark plus 5 characters of
  // 2 bytes each make 12.
  EXPECT_EQ(std::string(written->bytes, written->length), std::string("\xFE\xFF\0G\0r\0\xFC\0\xDF\0e", 12));
  // Plain ASCII needs no 16-bit form and is stored as a simple string, even when it comes in as
  // 16-bit units.
  ASSERT_EQ(zpAnnotSetString(m.doc, dict, nullptr, u"plain", "Contents"), 0);
  EXPECT_EQ(text(dict, "Contents"), "(plain)");
  EXPECT_EQ(utf8(zpAnnotGetContents(dict)), "plain");
  // With both texts null there is nothing left to read: the getter gives null, not an empty
  // string.
  ASSERT_EQ(zpAnnotSetString(m.doc, dict, nullptr, nullptr, "Contents"), 0);
  EXPECT_EQ(zpAnnotGetContents(dict), nullptr);
  EXPECT_EQ(zpAnnotSetString(nullptr, dict, "x", nullptr, "T"), 0);

  // The item label, the icon name and the render settings.
  ASSERT_EQ(zpAnnotSetIID(dict, "Box \u00e9"), 0);
  char* iid = zpAnnotGetIID(dict);
  EXPECT_STREQ(iid, "Box \u00e9");
  free(iid);
  // An empty label counts as none, so it reads back as null.
  ASSERT_EQ(zpAnnotSetIID(dict, ""), 0);
  EXPECT_EQ(zpAnnotGetIID(dict), nullptr);
  EXPECT_EQ(zpAnnotSetIID(nullptr, "x"), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "zpAnnotAddAction: Not an annot");
  // NM is set only so that the icon change below has something to drop: after zpAnnotSetIconName
  // the entry is gone.
  ASSERT_EQ(zpAnnotSetString(m.doc, dict, "id", nullptr, "NM"), 0);
  ASSERT_EQ(zpAnnotSetIconName(m.doc, dict, "Key"), 0);
  EXPECT_EQ(text(dict, "Name"), "/Key");
  EXPECT_EQ(text(dict, "NM"), "");
  ASSERT_EQ(zpAnnotSetRenderSettings(dict, 1, 24, 300, 0), 0);
  int32_t format = -1, depth = -1, transparent = -1;
  int found = 0;
  // Outputs the caller does not want may be null. found is what tells stored settings from absent
  // ones.
  zpAnnotGetRenderSettings(dict, &format, &depth, nullptr, &transparent, &found);
  EXPECT_EQ(format, 1);
  EXPECT_EQ(depth, 24);
  EXPECT_EQ(transparent, 0);
  EXPECT_EQ(found, 1);
  zpAnnotGetRenderSettings(m.value("<< >>", ZPOBJ_DICT).payload.dict, &format, nullptr, nullptr, nullptr, &found);
  EXPECT_EQ(found, 0);
}

// Index 1 is both Note and the answer for an unknown name, so only zpAnnotHasStandardIcon tells
// them apart. Names are case-sensitive: Help is 3, help falls back to 1. Stamp names lose their SB
// or SH prefix.
TEST_F(AnnotDicts, IconNamesAndIndexes) {
  const struct {
    const char* dict;
    const char* name;
    int index;
    bool standard;
  } cases[] = {
      {"<< /Subtype /Text >>", "Note", 1, true},
      {"<< /Subtype /Text /Name /Help >>", "Help", 3, true},
      {"<< /Subtype /Text /Name /Paragraph >>", "Paragraph", 7, true},
      {"<< /Subtype /Text /Name /Star >>", "Star", 1, false},
      {"<< /Subtype /Text /Name /help >>", "help", 1, false},
      {"<< /Subtype /Stamp /Name /SBApproved >>", "Approved", 1, false},
      {"<< /Subtype /Stamp /Name /SHSignHere >>", "SignHere", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    ZPDict* dict = m.value(c.dict, ZPOBJ_DICT).payload.dict;
    char name[ZPANNOT_ICON_NAME_SIZE];
    zpAnnotGetIconName(dict, name);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(zpAnnotGetIconIndex(dict), c.index);
    EXPECT_EQ(zpAnnotHasStandardIcon(dict), c.standard);
  }
  // Room for three characters and the terminator, so NewParagraph is cut to "New". A null
  // dictionary still leaves a terminated, empty string.
  char small[4];
  zpAnnotGetIconName(m.value("<< /Name /NewParagraph >>", ZPOBJ_DICT).payload.dict, small, sizeof small);
  EXPECT_STREQ(small, "New");
  zpAnnotGetIconName(nullptr, small, sizeof small);
  EXPECT_STREQ(small, "");
}

// Line breaks are dropped without a space in their place, hence "twolines". Without contents the
// kind is given even when it was not asked for, as with Square. A link shows its URI and ignores
// Contents. A stampName of 0x100 acts like 0.
TEST_F(AnnotDicts, SummariesAreOneLine) {
  const struct {
    const char* dict;
    int withKind, stampName;
    const char16_t* summary;
  } cases[] = {
      {"<< /Subtype /Text /Contents (two\r\nlines) >>", 1, 0, u"Text: twolines"},
      {"<< /Subtype /Text /Contents (two\r\nlines) >>", 0, 0, u"twolines"},
      {"<< /Subtype /Stamp /Name /Draft >>", 1, 1, u"Draft: "},
      {"<< /Subtype /Stamp /Name /Draft >>", 1, 0x100, u"Stamp: "},
      {"<< /Subtype /Square >>", 0, 0, u"Square"},
      {"<< /Subtype /Link /A << /S /URI /URI (https://example.org) >> >>", 1, 0, u"Link: https://example.org"},
      {"<< /Subtype /Link /Contents (ignored) >>", 0, 0, u"Link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    ichar* summary = zpAnnotGetSummary(m.value(c.dict, ZPOBJ_DICT).payload.dict, c.withKind, c.stampName);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(std::u16string(summary), c.summary);
    free(summary);
  }
  // Contents alone are not enough: without a Subtype there is no summary.
  EXPECT_EQ(zpAnnotGetSummary(m.value("<< /Contents (x) >>", ZPOBJ_DICT).payload.dict, 1, 0), nullptr);
}

// Eight numbers make one quad. Twelve hold one whole group, and the last four are ignored. A group
// with a non-number is skipped as a whole, so the /x case yields only the second group, 0..5 by
// 0..10. Other kinds, or no QuadPoints, give the rectangle.
TEST_F(AnnotDicts, MarkupQuadEnclosesEveryQuadInEitherCornerOrder) {
  const ZPRect rect{440, 72, 400, 300};
  // Two lines of text: 72..300 x 425..440 and 72..200 x 400..418.
  const struct {
    const char* dict;
    uint8_t kind;
    ZPRect bounds;  // top, left, bottom, right of the quad
  } cases[] = {
      {"<< /QuadPoints [72 440 300 440 72 425 300 425 72 418 200 418 72 400 200 400] >>", 12, {440, 72, 400, 300}},
      {"<< /QuadPoints [72 425 300 425 300 440 72 440 72 400 200 400 200 418 72 418] >>", 15, {440, 72, 400, 300}},
      // Twelve numbers: the first group only.
      {"<< /QuadPoints [72 418 200 418 72 400 200 400 1 2 3 4] >>", 17, {418, 72, 400, 200}},
      // Not a text markup: the rectangle.
      {"<< /QuadPoints [0 1 1 1 0 0 1 0] >>", 4, {440, 72, 400, 300}},
      {"<< >>", 12, {440, 72, 400, 300}},
      // A group with a name in it is passed over.
      {"<< /QuadPoints [72 418 200 418 72 400 /x 400 0 10 5 10 0 0 5 0] >>", 14, {10, 0, 0, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    ZPQuad quad{};
    zpAnnotGetMarkupQuad(m.value(c.dict, ZPOBJ_DICT).payload.dict, c.kind, &rect, &quad);
    ZPRect bounds;
    // Comparing bounds leaves the corner order out of it, which is why the order is checked
    // separately below.
    dvkQuadBounds(&bounds, &quad);
    EXPECT_NEAR(bounds.top, c.bounds.top, 0.01);
    EXPECT_NEAR(bounds.left, c.bounds.left, 0.01);
    EXPECT_NEAR(bounds.bottom, c.bounds.bottom, 0.01);
    EXPECT_NEAR(bounds.right, c.bounds.right, 0.01);
    // Corners run bottom-left, top-left, top-right, bottom-right.
    EXPECT_LT(quad.pt[0].y, quad.pt[1].y);
    EXPECT_LT(quad.pt[1].x, quad.pt[2].x);
  }
  // Seven numbers are less than one group. Here the quad keeps what the caller put in it, with no
  // fall back to the rectangle as when QuadPoints is missing, so callers should initialise it.
  ZPQuad untouched{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
  zpAnnotGetMarkupQuad(m.value("<< /QuadPoints [1 2 3 4 5 6 7] >>", ZPOBJ_DICT).payload.dict, 12, &rect, &untouched);
  EXPECT_EQ(untouched.pt[3].x, 7);
}

}  // namespace
