/*
 * Exercises text fields: numbered dictionaries whose ID is stored as FID in the attribute dict of
 * each tagged character and listed in the page's fidArray. The tests tag ranges of small hand-made
 * lines, then read the result back through characters, selections, page lookups and the
 * marked-content text written to a stream. Lookup by id depends on both sides: the characters
 * carry the FID, and the page list lets a page be found without building its lines. Lookups inside
 * a page need galleysBuilt set, which the box helper does by hand.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/zppage.h"
#include "content/zpvisual.h"
#include "text/zptlchars.h"
#include "text/zptlselect.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "test_zptline_fixture.h"
#include "text/zpstyle.h"
#include "text/zptlfield.h"
#include "edit/zpcharedit_type.h"

namespace {

// Adds helpers to the shared line fixture, which supplies the document, page and font. Selections
// are heap blocks released with free, so a helper that takes or makes one also frees it.
class FieldTest : public TextLineTest {
 protected:
  // A box on the page holding the text (its last line ends with the box's paragraph mark).
  ZPTLine* box(const std::u16string& text) {
    // The order is top, left, bottom, right, so this box is 200 wide and 100 high, enough for the
    // short texts to stay on one line.
    ZPRect rect{250, 20, 150, 220};
    ZPTLine* first = zpPageAddTextGalley(page, &rect, font, 10, 0);
    EXPECT_NE(first, nullptr) << dvkErrorGetMessage();
    if (!first) return nullptr;
    // Inserting at index 0 puts the text ahead of the paragraph mark a new box starts with. The
    // call returns the number of characters inserted, so "abcd" must give 4.
    EXPECT_EQ(zpTLInsertString(first, 0, reinterpret_cast<const ichar*>(text.c_str()), font, 10, nullptr, nullptr),
              int32_t(text.size()))
        << dvkErrorGetMessage();
    // Field lookups on the page find nothing while this is 0, so a box made by hand has to be
    // declared built.
    page->galleysBuilt = 1;
    return first;
  }

  // Tags characters from..to (inclusive) of the line with the field.
  int tag(ZPDict* field, ZPTLine* l, int32_t from, int32_t to) {
    ZPTLSelect* s = zpTLSelectRange(l, from, l, to);
    EXPECT_NE(s, nullptr);
    int rc = zpTLSelectSetField(field, s);
    free(s);
    return rc;
  }

  // Consumes the selection: both it and its text are freed here, so a caller must not use s
  // afterwards. The bracketed results keep a missing selection and missing text apart from an
  // empty string.
  static std::u16string selected(ZPTLSelect* s) {
    if (!s) return u"(none)";
    ichar* t = zpTLSelectGetText(s);
    std::u16string out = t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"(null)";
    free(t);
    free(s);
    return out;
  }

  // Reads each entry's integer payload without checking its type, so it suits only lists known to
  // hold integers.
  static std::vector<int64_t> ids(ZPPage* p) {
    std::vector<int64_t> out;
    for (int32_t i = 0; p && i < zpArrayGetCount(p->fidArray); i++) out.push_back(zpArrayGet(p->fidArray, i)->payload.i);
    return out;
  }
};

TEST_F(FieldTest, FieldDictsAreNumberedRegisteredAndColoured) {
  EXPECT_EQ(zpDocCreateFieldDict(nullptr, "PageNum"), nullptr);
  ZPDict* a = zpDocCreateFieldDict(page, "PageNum");
  ZPDict* b = zpDocCreateFieldDict(page, nullptr);
  ASSERT_TRUE(a && b) << dvkErrorGetMessage();
  // Numbering starts at 1 in a fresh document, which leaves 0 free to mean "no usable ID".
  EXPECT_EQ(zpFieldGetId(a), 1u);
  EXPECT_EQ(zpFieldGetId(b), 2u);
  char* name = zpStyleGetStr(a, "CalloutName");
  EXPECT_STREQ(name, "PageNum");
  free(name);
  EXPECT_EQ(zpDictFind(b, zpNameIntern("CalloutName")), nullptr);
  ZPObj id;
  EXPECT_EQ(zpDocFindNamedStyle(doc, "Field", "ID", zpObjSetInt(2, &id)), b);

  ZPColour own{}, distinct{}, expected{};
  ZPArray* rgb = zpArrayCreate(doc, 3);
  // Gives the components 0, 0.5 and 1, the same colour built directly as the expected value below.
  for (int i = 0; i < 3; i++) zpArraySet(rgb, i, zpObjSetReal(i * 0.5f, &id));
  zpDictPutArray(a, "Colour", rgb);
  zpFieldGetColour(a, &own);
  zpColourSetRGB(&expected, 0, 0.5f, 1);
  EXPECT_EQ(memcmp(&own, &expected, sizeof own), 0);
  // This field has no Colour entry, so its colour is derived from its ID, 2, used as the colour
  // index.
  zpFieldGetColour(b, &distinct);
  zpColourFromIndex(&expected, 2);
  EXPECT_EQ(memcmp(&distinct, &expected, sizeof distinct), 0);

  // An ID read from a file is bounded: a Parent chain that meets itself, a negative or huge ID.
  ZPDict* loop = zpDictCreate(doc);
  // The dict is its own parent and has no ID, so a lookup that followed Parent without a bound
  // would never return.
  zpDictPutDict(loop, "Parent", loop);
  EXPECT_EQ(zpFieldGetId(loop), 0u);
  for (int64_t bad : {int64_t(-4), int64_t(1) << 40}) {
    zpDictPutInt64(b, "ID", bad);
    EXPECT_EQ(zpFieldGetId(b), 0u) << bad;
  }
}

TEST_F(FieldTest, TaggingASelectionLeavesCharactersThatShareItsDictAlone) {
  std::vector<ZPTLine*> l = chain({"abcd\n"});
  ZPDict* shared = zpDictCreate(doc);
  zpDictPutInt(shared, "Lang", 3);
  // All four characters point at one dict, so writing FID straight into it would tag the whole
  // line instead of the two selected characters.
  for (int i = 0; i < 4; i++) zpVisualAsText(l[0]->chars[i])->textAttribs = shared;
  ZPDict* field = zpDocCreateFieldDict(page, "TRANSEG");
  ASSERT_EQ(tag(field, l[0], 1, 2), 0) << dvkErrorGetMessage();
  // -1 means no field. Range 1 to 2 is inclusive, so exactly "b" and "c" get id 1.
  int32_t want[] = {-1, 1, 1, -1};
  for (int i = 0; i < 4; i++) EXPECT_EQ(zpTextGetFID(l[0]->chars[i]), want[i]) << i;
  EXPECT_EQ(zpDictFind(shared, zpNameIntern("FID")), nullptr);
  EXPECT_EQ(zpStyleGetInt(zpVisualAsText(l[0]->chars[1])->textAttribs, "Lang"), 3);  // a copy of the first's
  EXPECT_EQ(ids(page), std::vector<int64_t>{1});
  EXPECT_EQ(zpTextGetFieldDict(l[0]->chars[2]), field);

  // Starting from "c" the run also reaches back to "b", so any index inside a field yields the
  // whole of it; index 0, outside the field, yields null.
  ZPTLSelect* run = zpTLSelectFieldRun(l[0], 2);
  EXPECT_EQ(zpTLSelectGetFieldDict(run), field);
  EXPECT_EQ(selected(run), u"bc");
  EXPECT_EQ(zpTLSelectFieldRun(l[0], 0), nullptr);
  // Covers "abc". Since "a" has no field, the selection has no single field to report.
  ZPTLSelect* mixed = zpTLSelectRange(l[0], 0, l[0], 2);
  EXPECT_EQ(zpTLSelectGetFieldDict(mixed), nullptr);
  free(mixed);

  // Untagging takes FID off the selection only; the page keeps the id.
  ASSERT_EQ(tag(field, l[0], 0, 0), 0);
  // A null field means untag. "a" was tagged just before, so its surviving id shows that only the
  // selected characters are changed.
  ASSERT_EQ(tag(nullptr, l[0], 1, 2), 0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(zpTextGetFID(l[0]->chars[i]), i == 0 ? 1 : -1) << i;
  EXPECT_EQ(zpStyleGetInt(zpVisualAsText(l[0]->chars[1])->textAttribs, "Lang"), 3);
  EXPECT_EQ(ids(page), std::vector<int64_t>{1});

  // A first character without a dict gets a new one.
  std::vector<ZPTLine*> m = chain({"xy\n"});
  ASSERT_EQ(tag(field, m[0], 0, 1), 0);
  EXPECT_EQ(zpTextGetFID(m[0]->chars[0]), 1);
  EXPECT_EQ(zpTextGetFID(m[0]->chars[1]), 1);
}

TEST_F(FieldTest, MarkersAndParagraphMarksLoseFieldsTheyDoNotCarry) {
  std::vector<ZPTLine*> l = chain({"a b\n"});
  ZPDict* field = zpDocCreateFieldDict(page, nullptr);
  // Indices are "a" 0, the space 1, "b" 2 and the paragraph mark 3, so the mark is tagged as well.
  ASSERT_EQ(tag(field, l[0], 0, 3), 0);
  // Turns the space into a blank marker, the kind of character that trimming looks at.
  zpVisualAsText(l[0]->chars[1])->chars->chars[0].code = ZPTEXT_BLANK;
  zpTLTrimFieldMarkers(l[0]);
  EXPECT_EQ(zpTextGetFID(l[0]->chars[1]), 1);  // the next character is in the field too
  zpTLClearMarkFID(l[0]);
  EXPECT_EQ(zpTextGetFID(l[0]->chars[3]), -1);
  EXPECT_EQ(zpTextGetFID(l[0]->chars[2]), 1);  // the mark's dict was shared
  // With "b" out of the field, the marker no longer has a tagged character after it, so the second
  // trim takes its FID away. "a" keeps its own because it is ordinary text.
  zpTextClearFID(l[0]->chars[2]);
  zpTLTrimFieldMarkers(l[0]);
  EXPECT_EQ(zpTextGetFID(l[0]->chars[1]), -1);
  EXPECT_EQ(zpTextGetFID(l[0]->chars[0]), 1);
}

TEST_F(FieldTest, AFieldIsFoundAndSelectedAsOneWithoutItsParagraphMarks) {
  ZPTLine* l = box(u"abcd");
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->count, 5);  // the box's paragraph mark ends it
  ZPDict* f1 = zpDocCreateFieldDict(page, nullptr);
  ZPDict* f2 = zpDocCreateFieldDict(page, nullptr);
  ZPDict* f3 = zpDocCreateFieldDict(page, nullptr);
  ASSERT_EQ(tag(f1, l, 1, 2), 0);
  ASSERT_EQ(tag(f2, l, 3, 4), 0);  // "d" and the mark
  EXPECT_EQ(zpPageFindFieldChar(page, 1), l->chars[1]);
  EXPECT_EQ(selected(zpDocSelectField(page, 1)), u"bc");
  EXPECT_EQ(selected(zpDocSelectFieldById(page, 1, nullptr, nullptr)), u"bc");
  // The two selectors differ here: zpDocSelectField returns the tagged run as it stands, while
  // zpDocSelectFieldById drops the paragraph mark at its end.
  EXPECT_EQ(selected(zpDocSelectField(page, 2)), u"d\n");
  EXPECT_EQ(selected(zpDocSelectFieldById(page, 2, nullptr, nullptr)), u"d");
  // Retagging moves the mark from field 2 to field 3. Field 3 then has nothing left once its mark
  // is dropped, so selecting it by id gives null, while field 2 still gives "d".
  ASSERT_EQ(tag(f3, l, 4, 4), 0);  // the mark alone
  EXPECT_EQ(zpDocSelectFieldById(page, 3, nullptr, nullptr), nullptr);
  EXPECT_EQ(selected(zpDocSelectFieldById(page, 2, nullptr, nullptr)), u"d");
  EXPECT_EQ(zpDocSelectFieldById(page, 9, nullptr, nullptr), nullptr);

  // Not built: nothing is looked for, and the filter is asked with the page number.
  page->galleysBuilt = 0;
  EXPECT_EQ(zpPageFindFieldChar(page, 1), nullptr);
  int asked = -1;
  // The lambda captures nothing so that it can pass as a plain function pointer; the page number
  // comes back through data. Reading 0 instead of the initial -1 proves it was called.
  auto refuse = [](int32_t n, void* data) {
    *static_cast<int*>(data) = n;
    return 1;
  };
  EXPECT_EQ(zpDocSelectFieldById(page, 1, refuse, &asked), nullptr);
  EXPECT_EQ(asked, 0);
}

TEST_F(FieldTest, StepsThroughTheFieldsOfAPageAndStartsOver) {
  ZPTLine* l = box(u"abcd");
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(tag(zpDocCreateFieldDict(page, nullptr), l, 0, 1), 0);
  ASSERT_EQ(tag(zpDocCreateFieldDict(page, nullptr), l, 2, 2), 0);
  std::vector<int32_t> seen;
  for (int i = 0; i < 4; i++) {
    // Both outputs are reset on each round, so the progress from one field to the next cannot come
    // from them; the search keeps its place between calls.
    ZPTLine* at = nullptr;
    int32_t index = -1;
    if (zpDocFindNextField(page, &at, &index)) {
      EXPECT_EQ(at, l);
      seen.push_back(index);
    } else {
      seen.push_back(-1);
    }
  }
  // The first field starts at index 0 and the second at 2; the third call reports the end, and the
  // fourth begins again at 0.
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 2, -1, 0}));
}

TEST_F(FieldTest, AFieldPageIsFoundThroughThePagesIdListsWithoutBuildingThem) {
  // Five pages; ids on pages 2 (with junk a file may hold) and 5.
  std::string fids[] = {"", "/FIDArray [(x) 9999999999 /N 4 4]", "", "", "/FIDArray [7]"};
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>"};
  // The pages follow the catalog and page tree, so they become objects 3 to 7, as the Kids array
  // expects.
  for (const std::string& f : fids) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] " + f + " >>");
  std::string path = dir.file("fields.pdf");
  writeFile(path, makePdf(objects));
  ZPDoc* d = zpDocOpen(path.c_str());
  ASSERT_NE(d, nullptr) << dvkErrorGetMessage();
  ZPPage* first = zpDocGetPage(d, 0);
  ZPPage* last = zpDocGetPage(d, 4);
  ASSERT_TRUE(first && last);
  // Page numbers count from 0, and -1 means not found. The cases search forwards, backwards and on
  // the starting page itself. 1410065407 is what 9999999999 becomes when cut to 32 bits
  // (9999999999 - 2 * 4294967296), so a match would mean the oversized entry had been truncated.
  struct Case {
    ZPPage* from;
    int32_t id;
    int32_t page;
  } cases[] = {{first, 7, 4}, {first, 4, 1}, {last, 4, 1}, {last, 7, 4}, {first, 5, -1}, {last, 1410065407, -1}};
  for (const Case& c : cases) {
    ZPPage* found = zpDocFindFieldPage(c.from, c.id);
    EXPECT_EQ(found ? found->index : -1, c.page) << c.from->index << " " << c.id;
    // A found page carries its own reference, even when it is the page the search started from,
    // and must be released separately.
    if (found) zpPageRelease(found);
  }
  for (int i = 1; i < 4; i++) {
    ZPPage* p = zpDocGetLoadedPage(d, i);
    EXPECT_TRUE(!p || p->galleysBuilt == 0) << i;
  }
  // Adding lists an id once, on a page that had no list.
  EXPECT_EQ(zpPageAddFID(first, 3), 0);
  EXPECT_EQ(zpPageAddFID(first, 3), 0);
  EXPECT_EQ(ids(first), std::vector<int64_t>{3});
  zpPageRelease(first);
  zpPageRelease(last);
  zpDocClose(d);
}

TEST_F(FieldTest, CharacterAttributesAreWrittenAsOneBlockPerRun) {
  std::vector<ZPTLine*> l = chain({"abcd"});
  ZPDict* one = zpDictCreate(doc);
  ZPDict* same = zpDictCreate(doc);
  for (ZPDict* d : {one, same}) zpDictPutInt(d, "FID", 6);
  ZPText* c[4];
  for (int i = 0; i < 4; i++) c[i] = zpVisualAsText(l[0]->chars[i]);
  // Characters 0 and 1 have equal dicts, 2 has none and 3 has the first dict again. That makes two
  // blocks: one over 0 and 1, closed at 2, and another over 3.
  c[0]->textAttribs = one;
  c[1]->textAttribs = same;  // equal, not the same dict
  c[3]->textAttribs = one;
  zpTextSetIsUnicode(&c[3]->header, 1);

  char* out = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&out, &size);
  ASSERT_NE(f, nullptr);
  // Carries the currently open block from call to call; it must start null, and a final call with
  // a null character closes what is still open.
  ZPDict* open = nullptr;
  for (ZPText* t : c) ASSERT_EQ(zpTLWriteTextAttribs(f, page, &t->header, &open), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpTLWriteTextAttribs(f, page, nullptr, &open), 0);
  EXPECT_EQ(zpTLWriteTextAttribs(f, page, nullptr, &open), 0);  // nothing open: nothing written
  // The memory stream's buffer and size are only dependable after a flush or close, so the text is
  // copied after this and the buffer then freed.
  fclose(f);
  std::string text(out, size);
  free(out);
  EXPECT_EQ(count(text, "/DravikObject <<\n"), 2) << text;
  EXPECT_EQ(count(text, ">> DP\n"), 2) << text;
  EXPECT_EQ(count(text, "\n/TextAttribsEnd MP\n"), 2) << text;
  EXPECT_EQ(count(text, "/FID 6 "), 2) << text;
  EXPECT_EQ(count(text, "/Type /TextAttribs "), 2) << text;
  EXPECT_LT(text.find("TextAttribsEnd"), text.rfind("DravikObject"));
  EXPECT_EQ(open, nullptr);
  // No selection was tagged here: writing the attributes is what listed the id, once for both
  // blocks.
  EXPECT_EQ(ids(page), std::vector<int64_t>{6});
  ZPObj* unicode = zpDictGet(page->dict, "TextIsUnicode", ZPOBJ_BOOL);
  ASSERT_NE(unicode, nullptr);
  EXPECT_EQ(zpObjGetBool(unicode), 1);
}

}  // namespace

namespace {

TEST_F(FieldTest, AttributesAreWrittenWithTheirParentsCharacterEntriesAndOnlyWhatContentHolds) {
  std::vector<ZPTLine*> l = chain({"a"});
  // A character's own dict over a direct character dict over a paragraph style: the block holds
  // the first two, nearest first, and nothing that page content cannot hold.
  ZPDict* para = zpDictCreate(doc);
  zpDictPutName(para, "Type", "Para");
  zpDictPutReal(para, "FontSize", 12);
  ZPDict* base = zpDictCreate(doc);
  zpDictPutInt(base, "FID", 4);
  zpDictPutInt(base, "SuperScript", 1);
  zpDictPutDict(base, "Parent", para);
  ZPDict* indirect = zpDictCreateIndirect(doc);
  ZPDict* own = zpDictCreate(doc);
  zpDictPutInt(own, "SuperScript", 2);
  zpDictPutDict(own, "Parent", base);
  // Link holds a reference and Target a dict that is an object of its own; neither may appear in
  // page content, which the search for " R" below also checks.
  zpDictPutRef(own, "Link", indirect->id);
  zpDictPutDict(own, "Target", indirect);
  zpStyleSetInternal(own, "Font", own);
  zpVisualAsText(l[0]->chars[0])->textAttribs = own;

  char* out = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&out, &size);
  ASSERT_NE(f, nullptr);
  ZPDict* open = nullptr;
  ASSERT_EQ(zpTLWriteTextAttribs(f, page, l[0]->chars[0], &open), 0) << dvkErrorGetMessage();
  fclose(f);
  std::string text(out, size);
  free(out);
  // Searching backwards from position 0 can match only there, so this tests that the output starts
  // with the block's opening.
  EXPECT_EQ(text.rfind("/DravikObject <<\n/Type /TextAttribs ", 0), 0u) << text;
  EXPECT_EQ(count(text, "/Type "), 1) << text;
  EXPECT_EQ(count(text, "/SuperScript 2 "), 1) << text;  // the nearest value only
  EXPECT_EQ(count(text, "/SuperScript"), 1) << text;
  EXPECT_EQ(count(text, "/FID 4 "), 1) << text;
  for (const char* left : {"Parent", "FontSize", "Link", "Target", "Font", " R"}) EXPECT_EQ(count(text, left), 0) << left;
  EXPECT_EQ(ids(page), std::vector<int64_t>{4});  // the field through the chain is listed
  EXPECT_EQ(zpDictFind(own, zpNameIntern("Type")), nullptr);  // the dict itself is left as it was
}

}  // namespace
