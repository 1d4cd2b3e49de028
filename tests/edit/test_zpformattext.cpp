// Formatted text: fragments flattened into text and format records (ranges, properties found on
// the element and its ancestors, style texts, bounds on hostile input), and records applied to a
// text selection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "edit/test_zptlselect_fixture.h"
#include "edit/zpformattext.h"
#include "document/zpdoc_state.h"
#include "edit/zptlcopy.h"
#include "text/zptyping.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpreplacedict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfobject.h"
#include "text/zptllist.h"
#include "text/zptlstyle.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkbuffer.h"
#include "runtime/xml.h"
#include "fonts/zptypedcode.h"
#include "fonts/zpdocfonts.h"

namespace {

struct Flat {
  std::string text;
  std::vector<ZPFormatSpec> records;
  int code = 0;
};

// Parses and flattens the fragment.
Flat flatten(const std::string& xml) {
  Flat out;
  std::string buffer = xml;
  EZXml* root = ezxml_parse_str(buffer.data(), buffer.size());
  EXPECT_NE(root, nullptr);
  EXPECT_STREQ(ezxml_error_text(root), "");
  DVKBuffer* records = dvkBufferCreateX();
  char* text = zpFormatTextFromXML(root, records);
  out.code = text ? 0 : dvkErrorGetCode();
  if (text) out.text = text;
  free(text);
  auto* specs = reinterpret_cast<const ZPFormatSpec*>(dvkBufferGetData(records));
  for (int64_t i = 0; i < dvkBufferGetLength(records) / int64_t(sizeof(ZPFormatSpec)); i++) out.records.push_back(specs[i]);
  dvkBufferFree(records);
  ezxml_free_tree(root);
  return out;
}

TEST(FormatTextFlatten, PiecesGetCharacterRangesAndTheirElementsProperties) {
  Flat f = flatten("<p>Hello <strong>bold \xC3\xA9</strong> and <em>it<u>al</u></em>!</p>");
  ASSERT_EQ(f.code, 0);
  EXPECT_EQ(f.text, "Hello bold \xC3\xA9 and ital!");
  struct Want {
    const char* element;
    int32_t first, last;
    int bold, italic, underline;
  } want[] = {
      {"p", 0, 5, 0, 0, 0},  {"strong", 6, 11, 1, 0, 0}, {"p", 12, 16, 0, 0, 0},
      {"em", 17, 18, 0, 1, 0}, {"u", 19, 20, 0, 1, 1},   {"em", 21, 20, 0, 1, 0},  // empty rest of em
      {"p", 21, 21, 0, 0, 0},
  };
  ASSERT_EQ(f.records.size(), std::size(want));
  for (size_t i = 0; i < f.records.size(); i++) {
    SCOPED_TRACE(i);
    const ZPFormatSpec& r = f.records[i];
    EXPECT_STREQ(r.elementName, want[i].element);
    EXPECT_EQ(r.first, want[i].first);
    EXPECT_EQ(r.last, want[i].last);  // characters, not bytes: the é counts once
    EXPECT_EQ(r.bold, want[i].bold);
    EXPECT_EQ(r.italic, want[i].italic);
    EXPECT_EQ(r.underline, want[i].underline);
  }
}

TEST(FormatTextFlatten, ElementsWithoutRecordsOrText) {
  Flat plain = flatten("<span>just text</span>");
  ASSERT_EQ(plain.records.size(), 1u);
  EXPECT_STREQ(plain.records[0].elementName, "span");
  EXPECT_TRUE(flatten("<Text>just text</Text>").records.empty());
  // Upper-case P, UL and LI contribute no text at all.
  Flat upper = flatten("<Text>a<P>b</P>c</Text>");
  EXPECT_EQ(upper.text, "ac");
  // List items: nesting level counted through the ul elements around them.
  Flat list = flatten("<ul><li id=\"4\">one</li><ul><li>two</li></ul></ul>");
  EXPECT_EQ(list.text, "onetwo");
  std::vector<ZPFormatSpec> items;
  for (const ZPFormatSpec& r : list.records)
    if (std::string(r.elementName) == "li") items.push_back(r);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].listLevel, 2);
  EXPECT_EQ(items[0].elementId, 4);
  EXPECT_EQ(items[1].listLevel, 3);
  EXPECT_EQ(items[1].first, 3);
}

TEST(FormatTextFlatten, StyleTexts) {
  auto spec = [](const char* style) {
    ZPFormatSpec s{};
    s.pending = ZPFORMAT_ALL;
    s.colourIndex = -1;
    s.relativeSize = -1;
    s.scale = -1;
    zpFormatSpecParseStyle(&s, style);
    return s;
  };
  // A weight key alone is no bold: bold comes from strong or the font shorthand.
  EXPECT_EQ(spec("font-weight: bold").bold, 0);
  ZPFormatSpec font = spec("font: italic bold 12pt Liberation Serif, serif");
  EXPECT_EQ(font.bold, 1);
  EXPECT_EQ(font.italic, 1);
  EXPECT_FLOAT_EQ(font.size, 12);
  EXPECT_STREQ(font.family, "Liberation Serif");
  ZPFormatSpec many = spec("color: #FF8000; font-family: Arial; text-rise: 2.5; text-scale: 80; font-size: 9pt;"
                           " link: http://x.test/a; text-align: right; israwchars:1");
  EXPECT_EQ(many.colourGiven, 1);
  EXPECT_EQ(many.colour, 0xFF8000);
  EXPECT_STREQ(many.family, "Arial");
  EXPECT_FLOAT_EQ(many.rise, 2.5f);
  EXPECT_FLOAT_EQ(many.scale, 80);
  EXPECT_FLOAT_EQ(many.size, 9);
  EXPECT_STREQ(many.link, "http://x.test/a");
  EXPECT_EQ(many.alignment, 'R');
  EXPECT_EQ(many.rawChars, 1);
  EXPECT_FLOAT_EQ(spec("font-size: large").relativeSize, 1.29f);
  EXPECT_FLOAT_EQ(spec("font-size: xx-large").relativeSize, 2.57f);
  // A link without its closing ';' is not taken; another property's colour is not the text's.
  EXPECT_STREQ(spec("link: http://x.test").link, "");
  EXPECT_EQ(spec("background-color: #00FF00").colourGiven, 0);
  ZPFormatSpec cls{};
  cls.colourIndex = -1;
  zpFormatSpecParseClass(&cls, "x colid:7");
  EXPECT_EQ(cls.colourIndex, 7);
  EXPECT_EQ(cls.colourGiven, 1);

  const struct {
    const char* name;
    int32_t code;
  } aligns[] = {{"justifyAll", 'A'}, {"justifyAll;", 'A'}, {"right;", 'R'}, {"middle", 'L'},
                {"JUSTIFY", 'F'},    {"justifyRight", 'f'}, {"center", 'C'}, {"", 'L'}};
  for (const auto& a : aligns) EXPECT_EQ(zpAlignFromName(a.name), a.code) << a.name;
}

TEST(FormatTextFlatten, HostileFragmentsAreBoundedOrRefused) {
  // Nesting deeper than the walk allows is refused, not recursed into.
  std::string deep;
  for (int i = 0; i < ZPFORMAT_MAX_DEPTH + 5; i++) deep += "<span>";
  deep += "x";
  for (int i = 0; i < ZPFORMAT_MAX_DEPTH + 5; i++) deep += "</span>";
  EXPECT_EQ(flatten(deep).code, DVK_ERR_LIMIT_CHECK);
  // Overlong fields are cut inside their records, never past them.
  std::string family(4000, 'F');
  Flat longFamily = flatten("<span style=\"font-family: " + family + "\">x</span>");
  ASSERT_EQ(longFamily.records.size(), 1u);
  EXPECT_EQ(std::string(longFamily.records[0].family), family.substr(0, 511));
  std::string name(100, 'n');
  Flat longName = flatten("<" + name + ">x</" + name + ">");
  ASSERT_EQ(longName.records.size(), 1u);
  EXPECT_EQ(std::string(longName.records[0].elementName), name.substr(0, 29));
}

class FormatTextApply : public TextSelectTest {};

TEST_F(FormatTextApply, RecordsFormatTheirRangesOnly) {
  ZPTLine* l = placed("abcdef\n");
  Sel s(zpTLSelectRange(l, 0, l, 5));
  Flat f = flatten("<span>ab<span style=\"color: #ff0000; font-size: 14pt; link: http://x.test/;\">cd</span>ef</span>");
  ASSERT_EQ(f.code, 0);
  DVKBuffer* records = dvkBufferCreateX();
  for (const ZPFormatSpec& r : f.records) dvkBufferAppend(records, &r, sizeof r);
  ASSERT_EQ(zpSelectUndoBegin(select, "formatted"), 0);
  int rc = zpTLSelectReplaceFromXML(doc, records, s.get(), nullptr, nullptr, 0, nullptr, 0);
  zpSelectUndoEndMark(select);
  ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    ZPText* t = zpVisualAsText(l->chars[i]);
    bool inside = i == 2 || i == 3;
    EXPECT_FLOAT_EQ(t->fontSize, inside ? 14 : 10);
    EXPECT_EQ(t->fillColour.kind == ZP_CS_DEVICE_RGB && t->fillColour.components[0] == 1, inside);
    EXPECT_EQ(t->privateDict && zpDictProbe(t->privateDict, "HREF"), inside);
  }
  // A range past the selection's text is refused with the message of the import.
  ZPFormatSpec far = f.records[0];
  far.first = 10;
  far.last = 12;
  ZPTLSelect* sub = nullptr;
  EXPECT_EQ(zpTLSelectFormatRange(s.get(), &far, &sub), DVK_ERR_SYSTEM);
  EXPECT_EQ(sub, nullptr);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Applying format to tokenised replace failed"), std::string::npos);
  dvkBufferFree(records);
}

// Records of a fragment in a buffer of their own.
struct Records {
  DVKBuffer* buffer = dvkBufferCreateX();
  explicit Records(const std::string& xml) {
    Flat f = flatten(xml);
    EXPECT_EQ(f.code, 0);
    for (const ZPFormatSpec& r : f.records) dvkBufferAppend(buffer, &r, sizeof r);
  }
  ~Records() { dvkBufferFree(buffer); }
};

class FormatTextParagraphs : public FormatTextApply {
 protected:
  // Applies the fragment to the whole of the line's text but its final mark, as one undo group.
  int apply(ZPTLine* l, const std::string& xml, int mode = 0, ZPTLCopy* old = nullptr, const char* missing = nullptr) {
    Records records(xml);
    Sel s(zpTLSelectRange(l, 0, l, l->count - 2));
    EXPECT_EQ(zpSelectUndoBegin(select, "formatted"), 0);
    int rc = zpTLSelectReplaceFromXML(doc, records.buffer, s.get(), nullptr, old, mode, missing, 0);
    zpSelectUndoEndMark(select);
    return rc;
  }
  ZPText* at(ZPTLine* l, int i) { return zpVisualAsText(l->chars[i]); }
  // The paragraph style of the line's mark made a dictionary of its own, as built lines have.
  void ownParaStyle(ZPTLine* l) { at(l, l->count - 1)->paraStyle = zpDictCreate(doc); }
};

TEST_F(FormatTextParagraphs, ASecondParagraphStartsWithAMarkAndShiftsTheLaterRanges) {
  ZPTLine* l = placed("abcdef\n");
  box({l});
  ASSERT_EQ(apply(l, "<Text><p>ab</p><p>cd<span style=\"font-size: 14pt\">ef</span></p></Text>"), 0)
      << dvkErrorGetMessage();
  EXPECT_EQ(chainText(l), u"ab\n|cdef\n|");
  ZPTLine* second = l->next;
  ASSERT_NE(second, nullptr);
  // The size lands on e and f, one character further on than the fragment counted them.
  const float want[] = {10, 10, 14, 14};
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(at(second, i)->fontSize, want[i]) << i;

  const struct {
    const char* xml;
    const char16_t* chain;
  } cases[] = {
      // A paragraph whose text begins with a child element starts a paragraph all the same.
      {"<Text><p>ab</p><p><strong>cd</strong>ef</p></Text>", u"ab\n|cdef\n|"},
      {"<Text><p><u>ab</u></p><p><strong>cd</strong></p><p>ef</p></Text>", u"ab\n|cd\n|ef\n|"},
      // One paragraph element over the whole text inserts nothing.
      {"<Text><p>ab<strong>cd</strong>ef</p></Text>", u"abcdef\n|"},
  };
  float y = 150;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    ZPTLine* one = placed("abcdef\n", nullptr, y -= 30);
    box({one});
    ASSERT_EQ(apply(one, c.xml), 0) << dvkErrorGetMessage();
    EXPECT_EQ(chainText(one), c.chain);
  }
}

TEST_F(FormatTextParagraphs, ListItemsBecomeListParagraphsAtTheirNestingLevel) {
  uint8_t bulletsWere = zpSetDoBullets(1);
  ZPDict* bullet = zpDocNewNamedStyle(doc, zpNameIntern("Bullet"));
  zpStyleSetFont(bullet, font);
  zpStyleSetReal(bullet, "FontSize", 1);
  zpStyleSetInt(bullet, "Char", '*');
  ASSERT_EQ(zpDocAddNamedStyle(zpNameIntern("Bullet"), bullet), 0);
  struct Case {
    const char* xml;
    int32_t level;
  } cases[] = {
      {"<ul><li>abcd</li></ul>", 1},
      {"<ul><li>x<ul><li>abcd</li></ul></li></ul>", 2},
  };
  float y = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    ZPTLine* l = placed("abcd\n", nullptr, y -= 30);
    box({l});
    ownParaStyle(l);
    Records records(c.xml);
    // The nested list's own text is not this paragraph's: only the inner item's record applies.
    Sel s(zpTLSelectRange(l, 0, l, 3));
    std::vector<ZPFormatSpec> specs;
    auto* all = reinterpret_cast<const ZPFormatSpec*>(dvkBufferGetData(records.buffer));
    int64_t n = dvkBufferGetLength(records.buffer) / int64_t(sizeof(ZPFormatSpec));
    DVKBuffer* inner = dvkBufferCreateX();
    for (int64_t i = 0; i < n; i++)
      if (std::string(all[i].elementName) == "li" && all[i].last - all[i].first == 3) {
        ZPFormatSpec r = all[i];
        r.last -= r.first;
        r.first = 0;
        dvkBufferAppend(inner, &r, sizeof r);
      }
    ASSERT_EQ(dvkBufferGetLength(inner), int64_t(sizeof(ZPFormatSpec)));
    ASSERT_EQ(zpSelectUndoBegin(select, "list"), 0);
    int rc = zpTLSelectReplaceFromXML(doc, inner, s.get(), nullptr, nullptr, 0, nullptr, 0);
    zpSelectUndoEndMark(select);
    dvkBufferFree(inner);
    ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
    EXPECT_EQ(zpStyleGetInt(zpTLGetParaAttribs(l, nullptr), "ListLevel"), c.level);
    EXPECT_EQ(zpStyleGetInt(zpTLGetParaAttribs(l, nullptr), "ListType"), 2);
  }
  // A paragraph element takes a list paragraph out of its list again.
  ZPTLine* l = placed("abcd\n", nullptr, 60);
  box({l});
  ownParaStyle(l);
  ASSERT_EQ(zpTLSetListLevel(l, zpTLGetParaAttribs(l, nullptr), 2, 1), 1) << dvkErrorGetMessage();
  ASSERT_EQ(apply(l, "<p>abcd</p>"), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpStyleGetInt(zpTLGetParaAttribs(l, nullptr), "ListLevel"), 0);
  zpSetDoBullets(bulletsWere);
}

TEST_F(FormatTextParagraphs, FamiliesGoThroughTheDocumentsReplacementsAndCatalogueColoursNeedACatalogue) {
  // "Ghost" is replaced by an installed family: the text takes it, and the bold the fragment asks
  // for was the old family's, so it is not applied.
  ASSERT_EQ(zpReplaceDictAdd(doc, "Ghost", "LiberationSerif", "u1"), 0) << dvkErrorGetMessage();
  ZPTLine* l = placed("abcd\n");
  box({l});
  ASSERT_EQ(apply(l, "<strong><span style=\"font-family: Ghost\">abcd</span></strong>"), 0) << dvkErrorGetMessage();
  char name[256] = "";
  zpFontGetName(at(l, 0)->font, name, sizeof name);
  EXPECT_EQ(std::string(name), "Liberation Serif");
  EXPECT_EQ(std::string(name).find("Bold"), std::string::npos) << name;
  // A font taken from the system joins the document's recently added fonts.
  int32_t added = 0;
  ZPAddedFontName* names = zpDocGetRecentlyAddedFontNames(doc, &added);
  ASSERT_EQ(added, 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(names[0].name)), u"Liberation Serif");
  // A catalogue colour in a document without a catalogue has no entry: the colour stays.
  ZPTLine* c = placed("ijkl\n", nullptr, 100);
  box({c});
  const ZPColour before = at(c, 0)->fillColour;
  ASSERT_EQ(apply(c, "<span class=\"colid:3\">ijkl</span>"), 0) << dvkErrorGetMessage();
  EXPECT_EQ(at(c, 0)->fillColour.kind, before.kind);
  EXPECT_EQ(at(c, 0)->fillColour.components[0], before.components[0]);
}

TEST_F(FormatTextParagraphs, AnAlignmentIsSetAfterTheChainIsReflowedAndTheSelectionFoundAgain) {
  std::vector<ZPTLine*> c = placedChain({"ab\n", "cd\n"});
  box(c);
  for (ZPTLine* l : c) ownParaStyle(l);
  Records records("<p style=\"text-align: right\">cd</p>");
  Sel s(zpTLSelectRange(c[1], 0, c[1], 1));
  ASSERT_EQ(zpSelectUndoBegin(select, "formatted"), 0);
  int rc = zpTLSelectReplaceFromXML(doc, records.buffer, s.get(), nullptr, nullptr, 0, nullptr, 0);
  zpSelectUndoEndMark(select);
  ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
  EXPECT_EQ(selText(s.get()), u"cd");
  EXPECT_EQ(zpTLGetParaAlign(c[1]), 'R');
  EXPECT_NE(zpTLGetParaAlign(c[0]), 'R');
}

TEST_F(FormatTextParagraphs, TheFontAuditMapsUnicodeValuesAndShowsWhatNoFontHasInRed) {
  ZPEditOptions unicode;
  unicode.unicodeChars = 1;
  ZPTypingScope typing(&unicode);
  ZPFont* sans = zpSystemFindFont(doc, "LiberationSans");
  ASSERT_NE(sans, nullptr) << "fonts-liberation2 is not installed";
  // Characters holding Unicode values in an installed font: a and b it has, c no font has.
  auto holding = [&](ZPTLine* l, int i, ichar u) {
    at(l, i)->font = sans;
    at(l, i)->flags |= ZPTEXT_UNICODE;
    at(l, i)->chars->chars[0].code = u;
  };
  ZPTLine* l = placed("abc\n");
  box({l});
  holding(l, 0, u'a');
  holding(l, 1, u'b');
  holding(l, 2, 0xE123);
  ASSERT_EQ(apply(l, "<Text>abc</Text>", 1, nullptr, "DejaVuSans"), 0) << dvkErrorGetMessage();
  for (int i = 0; i < 2; i++) {
    EXPECT_FALSE(at(l, i)->flags & ZPTEXT_UNICODE) << i;
    EXPECT_EQ(at(l, i)->font, sans) << i;
    EXPECT_EQ(at(l, i)->chars->chars[0].code, zpFontGetEditCharCode(sans, i == 0 ? u'a' : u'b')) << i;
  }
  ZPText* missing = at(l, 2);
  char name[256] = "";
  zpFontGetName(missing->font, name, sizeof name);
  EXPECT_EQ(std::string(name), "DejaVu Sans");
  EXPECT_TRUE(missing->flags & ZPTEXT_UNICODE);
  EXPECT_EQ(missing->fillColour.kind, ZP_CS_DEVICE_RGB);
  EXPECT_FLOAT_EQ(missing->fillColour.components[0], 1);
  EXPECT_FLOAT_EQ(missing->fillColour.components[1], 0);
  // A missing font that is nowhere is reported by its name.
  ZPTLine* m = placed("d\n", nullptr, 100);
  box({m});
  holding(m, 0, 0xE124);
  EXPECT_NE(apply(m, "<Text>d</Text>", 1, nullptr, "NoSuchFontAnywhere"), 0);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Unable to locate MissingFont: NoSuchFontAnywhere"),
            std::string::npos)
      << dvkErrorGetMessage();
  // The short audit makes the values codes of the character's own font.
  ZPTLine* s = placed("e\n", nullptr, 60);
  box({s});
  holding(s, 0, u'e');
  ASSERT_EQ(apply(s, "<Text>e</Text>", 0), 0) << dvkErrorGetMessage();
  EXPECT_FALSE(at(s, 0)->flags & ZPTEXT_UNICODE);
  EXPECT_EQ(at(s, 0)->chars->chars[0].code, zpFontGetEditCharCode(sans, u'e'));
}

TEST_F(FormatTextParagraphs, TheOldCharactersCodesAreTakenAtTheFirstCharacterTheyFit) {
  // The new b and b hold Unicode values in the control font; the old text had a b in the font.
  ZPTLine* l = placed("bb\n");
  box({l});
  for (int i = 0; i < 2; i++) {
    at(l, i)->font = control;
    at(l, i)->flags |= ZPTEXT_UNICODE;
  }
  auto* old = static_cast<ZPTLCopy*>(calloc(1, sizeof(ZPTLCopy) + sizeof(ZPText*)));
  old->kind = 1;
  old->count = 1;
  old->entries[0] = ch('b');
  Sel s(zpTLSelectRange(l, 0, l, 1));
  ASSERT_EQ(zpSelectUndoBegin(select, "map"), 0);
  EXPECT_EQ(zpTLSelectMapFontChars(s.get(), old, font, "TestFont"), 0) << dvkErrorGetMessage();
  zpSelectUndoEndMark(select);
  EXPECT_EQ(at(l, 0)->font, font);
  EXPECT_FALSE(at(l, 0)->flags & ZPTEXT_UNICODE);
  // The walk ends at the first character that fits.
  EXPECT_EQ(at(l, 1)->font, control);
  EXPECT_TRUE(at(l, 1)->flags & ZPTEXT_UNICODE);
  free(old);
}

TEST_F(FormatTextParagraphs, AFontsUidAndItsReplacementRecordAreKeptInStep) {
  EXPECT_EQ(zpFontUpdateUID(doc, font, "Fam", nullptr), 65);
  EXPECT_STREQ(dvkErrorGetMessage(), "UID NULL for updateFontUid");
  auto uidOf = [&]() -> std::string {
    ZPObj* v = zpDictProbe(font->dict, "DVUID");
    size_t n = 0;
    const char* t = v && v->kind == ZPOBJ_STRING ? zpObjGetString(v, &n) : nullptr;
    return t ? std::string(t, n) : "(none)";
  };
  // A font without a DVUID is not given one; one with another is given the record's.
  ASSERT_EQ(zpFontUpdateUID(doc, font, "Fam", "NEWUID"), 0);
  EXPECT_EQ(uidOf(), "(none)");
  ASSERT_EQ(zpDictPutString(font->dict, "DVUID", zpStringCreate(zpDocFile(doc)->pool, "OLDUID", 6)), 0);
  ASSERT_EQ(zpFontUpdateUID(doc, font, "Fam", "NEWUID"), 0);
  EXPECT_EQ(uidOf(), "NEWUID");
  // An empty uid text writes the font's uid into the family's record.
  ASSERT_EQ(zpReplaceDictAdd(doc, "Fam", "TestFont", "0"), 0);
  ASSERT_EQ(zpFontUpdateUID(doc, font, "Fam", ""), 0) << dvkErrorGetMessage();
  char uid[ZPREPLACE_UID_SIZE] = "";
  EXPECT_NE(zpReplaceDictGetFontName(doc, "Fam", uid), nullptr);
  EXPECT_STREQ(uid, "NEWUID");
}

}  // namespace
