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
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkbuffer.h"
#include "runtime/xml.h"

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
  // List items are not in this version: refused before anything changes.
  Flat li = flatten("<ul><li>abcdef</li></ul>");
  dvkBufferClear(records);
  for (const ZPFormatSpec& r : li.records) dvkBufferAppend(records, &r, sizeof r);
  EXPECT_EQ(zpTLSelectReplaceFromXML(doc, records, s.get(), nullptr, nullptr, 0, nullptr, 0), DVK_ERR_NOT_IN_VERSION);
  EXPECT_FLOAT_EQ(zpVisualAsText(l->chars[0])->fontSize, 10);
  // So is the font audit, whenever the thread enters characters as Unicode values.
  int32_t unicodeWas = zpSetUnicodeChars(1);
  EXPECT_EQ(zpTLSelectReplaceFromXML(doc, records, s.get(), nullptr, nullptr, 0, nullptr, 0), DVK_ERR_NOT_IN_VERSION);
  zpSetUnicodeChars(unicodeWas);
  dvkBufferFree(records);
}

}  // namespace
