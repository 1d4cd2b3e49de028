#include <cmath>
#include <string>

#include "document/zpdoc_state.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "test_zptline_fixture.h"
#include "text/zpstyle.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfstream.h"
#include "text/zptllist.h"
#include "text/zptlstyle.h"
#include "text/zptltab.h"

namespace {

class ListTest : public TextLineTest {
 protected:
  uint8_t bulletsWere = 0;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextLineTest::SetUp());
    bulletsWere = zpSetDoBullets(1);
  }
  void TearDown() override {
    zpSetDoBullets(bulletsWere);
    TextLineTest::TearDown();
  }

  // A level style in the test font: its bullet is an ASCII character the font shows.
  ZPDict* level(float start, float indent, int bullet, int32_t tabPos = 0) {
    ZPDict* d = zpDocNewNamedStyle(doc, zpNameIntern("Bullet"));
    EXPECT_NE(d, nullptr);
    zpStyleSetReal(d, "StartIndent", start);
    zpStyleSetReal(d, "TextIndent", indent);
    zpStyleSetFont(d, font);
    zpStyleSetReal(d, "FontSize", 1);
    zpStyleSetInt(d, "Char", bullet);
    if (tabPos) zpStyleSetInt(d, "TabPos", tabPos);
    EXPECT_EQ(zpDocAddNamedStyle(zpNameIntern("Bullet"), d), 0);
    return d;
  }

  // Each line its own paragraph with a paragraph dict of its own.
  std::vector<ZPTLine*> paras(const std::vector<std::string>& texts) {
    std::vector<ZPTLine*> lines = chain(texts);
    for (ZPTLine* l : lines) {
      ZPDict* d = zpDictCreate(doc);
      zpDictPutName(d, "Type", "Para");
      zpVisualAsText(l->chars[l->count - 1])->paraStyle = d;
    }
    return lines;
  }

  static ZPDict* para(ZPTLine* l) { return zpTLGetParaAttribs(l, nullptr); }
  static ZPText* at(ZPTLine* l, int i) { return zpVisualAsText(l->chars[i]); }

  static int labels(ZPTLine* l) {
    int n = 0;
    for (int i = 0; i < l->count; i++) n += zpTextIsListLabel(l->chars[i]);
    return n;
  }

  // The label must be the bullet then a tab, both flagged, then the text.
  static void expectLabel(ZPTLine* l, ichar bullet, const std::u16string& rest) {
    ASSERT_GE(l->count, 2);
    EXPECT_TRUE(zpTextIsListLabel(l->chars[0]));
    EXPECT_TRUE(zpTextIsListLabel(l->chars[1]));
    EXPECT_EQ(zpTLGetUnichar(l, 0), bullet);
    EXPECT_TRUE(zpTextIsTabChar(l->chars[1]));
    EXPECT_EQ(labels(l), 2);
    EXPECT_EQ(text(l).substr(2), rest);
  }

  // Positions of the stops named Bullet in the paragraph's own Tabs.
  static std::vector<float> bulletTabs(ZPTLine* l) {
    std::vector<float> out;
    ZPObj* tabs = zpDictGet(para(l), "Tabs", ZPOBJ_ARRAY);
    dvkErrorClear();
    for (int32_t i = 0; tabs && i < zpArrayGetCount(tabs->payload.array); i++) {
      ZPDict* tab = zpObjGetDict(zpArrayGet(tabs->payload.array, i));
      ZPName* name = zpStyleGetName(tab, "Name");
      if (name && std::string(zpNameGetStr(name)) == "Bullet") out.push_back(zpTabGetPos(tab));
    }
    return out;
  }
};

TEST_F(ListTest, MissingLevelsAreMadeFromTheDefaultBulletEachIndentedFurther) {
  std::string was = zpGetDefaultFont() ? zpGetDefaultFont() : "";
  ASSERT_EQ(zpDocCountListLevels(doc), 0);
  EXPECT_EQ(zpDocGetListLevelStyle(doc, 0, 0), nullptr);
  // Without a font that shows U+2022 no level is made.
  zpSetDefaultFont("");
  EXPECT_EQ(zpDocGetListLevelStyle(doc, 1, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "No bullet found in default font ()");
  EXPECT_EQ(zpDocCountListLevels(doc), 0);

  zpSetDefaultFont("LiberationSans");
  ZPDict* third = zpDocGetListLevelStyle(doc, 3, 0);
  zpSetDefaultFont(was.c_str());
  ASSERT_NE(third, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(zpDocCountListLevels(doc), 3);
  const float start[] = {36, 54, 72}, tab[] = {0, 54, 72};
  for (int v = 1; v <= 3; v++) {
    ZPDict* d = zpDocGetListLevelStyle(doc, v, 0);
    EXPECT_FLOAT_EQ(zpStyleGetReal(d, "StartIndent"), start[v - 1]) << v;
    EXPECT_FLOAT_EQ(zpStyleGetReal(d, "TextIndent"), -18) << v;
    EXPECT_EQ(zpStyleGetInt(d, "TabPos"), tab[v - 1]) << v;
    EXPECT_EQ(zpStyleGetInt(d, "Char"), 0x2022) << v;
    EXPECT_NE(zpStyleGetFont(d), nullptr) << v;
    EXPECT_EQ(zpDocGetListLevelOf(doc, d, nullptr), v);
  }
  EXPECT_EQ(zpDocGetListLevelStyle(doc, 3, 0), third);  // found, not made again
  EXPECT_EQ(zpDocCountListLevels(doc), 3);
  EXPECT_FLOAT_EQ(zpDocListIndentDelta(doc, 1, 3), 36);
  EXPECT_EQ(zpDocGetListLevelOf(doc, nullptr, nullptr), 1);
  EXPECT_EQ(zpDocGetListLevelOf(doc, zpDictCreate(doc), nullptr), 0);
}

TEST_F(ListTest, LevelsOfAGalleyComeFirstAndDuplicatesAndOrderAreTidied) {
  ZPDict* deep = level(72, -18, '-');
  ZPDict* a = level(36, -18, '*');
  ZPDict* twin = level(36, -18, '*');
  ZPDict* own = level(20, -10, 'o');
  zpStyleSetInt(own, "GID", 7);
  EXPECT_EQ(zpDocGetListLevelStyle(doc, 1, 7), own);
  EXPECT_EQ(zpDocGetListLevelStyle(doc, 1, 0), deep);
  EXPECT_EQ(zpDocFindListLevelByGID(zpDocGetNamedStyles(doc, zpNameIntern("Bullet")), 0, 7), own);
  EXPECT_EQ(zpDocFindListLevelByGID(zpDocGetNamedStyles(doc, zpNameIntern("Bullet")), 1, 7), nullptr);
  EXPECT_EQ(zpDocDedupListLevels(doc), 1);
  zpDocSortListLevels(doc);
  ASSERT_EQ(zpDocCountListLevels(doc), 3);
  EXPECT_EQ(zpDocGetListLevelStyle(doc, 1, 0), own);
  EXPECT_EQ(zpDocGetListLevelStyle(doc, 2, 0), a);
  EXPECT_EQ(zpDocGetListLevelStyle(doc, 3, 0), deep);
  (void)twin;
}

TEST_F(ListTest, ATwoLevelListGetsLabelsThatFollowALevelChange) {
  level(36, -18, '*');
  level(54, -18, '-', 72);
  std::vector<ZPTLine*> l = paras({"ab\n", "cd\n"});
  EXPECT_EQ(zpTLSetListLevel(l[0], para(l[0]), 2, 1), 1) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLSetListLevel(l[1], para(l[1]), 2, 2), 1) << dvkErrorGetMessage();
  expectLabel(l[0], '*', u"ab\n");
  expectLabel(l[1], '-', u"cd\n");
  EXPECT_FLOAT_EQ(zpTLGetParaReal(l[0], "StartIndent"), 36);
  EXPECT_FLOAT_EQ(zpTLGetParaReal(l[0], "TextIndent"), -18);
  EXPECT_EQ(bulletTabs(l[0]), std::vector<float>{36});  // TabPos 0: at StartIndent
  EXPECT_EQ(bulletTabs(l[1]), std::vector<float>{72});
  EXPECT_EQ(zpStyleGetInt(para(l[1]), "ListLevel"), 2);

  // The caret passes over the labels: back from the first letter lands in the paragraph before.
  ZPTLine* cl = l[1];
  int32_t ci = 2;
  ASSERT_EQ(zpTLStepBackward(&cl, &ci), 1);
  EXPECT_EQ(cl, l[0]);

  // The same level again changes nothing; another level moves indents, stop and label together.
  EXPECT_EQ(zpTLSetListLevel(l[0], para(l[0]), 2, 1), 0);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpTLSetListLevel(l[0], para(l[0]), 2, 2), 1);
  expectLabel(l[0], '-', u"ab\n");
  EXPECT_FLOAT_EQ(zpTLGetParaReal(l[0], "StartIndent"), 54);
  EXPECT_EQ(bulletTabs(l[0]), std::vector<float>{72});

  // Leaving the list: the label goes with the next application of labels.
  EXPECT_EQ(zpTLSetListLevel(l[0], para(l[0]), 2, 0), 1);
  EXPECT_EQ(zpStyleGetInt(para(l[0]), "ListType"), 0);
  EXPECT_FLOAT_EQ(zpTLGetParaReal(l[0], "StartIndent"), 0);
  EXPECT_TRUE(bulletTabs(l[0]).empty());
  l[0]->needsReflow = 1;
  l[1]->needsReflow = 0;
  EXPECT_EQ(zpTLChainApplyListLabels(l[0]), 0);
  EXPECT_EQ(text(l[0]), u"ab\n");
  EXPECT_EQ(labels(l[0]), 0);
  expectLabel(l[1], '-', u"cd\n");
}

TEST_F(ListTest, ATypedBulletAndLeadingSpaceGiveWayToTheLabel) {
  level(36, -18, '*');
  std::vector<ZPTLine*> l = paras({" * * ab\n", "\n"});
  ASSERT_EQ(zpTLSetListLevel(l[0], para(l[0]), 1, 1), 1) << dvkErrorGetMessage();
  // Only the first typed bullet is taken: the second is text.
  expectLabel(l[0], '*', u"* ab\n");
  EXPECT_EQ(l[0]->count, 7);
  // Applying again refreshes without adding a second label.
  l[0]->needsReflow = 1;
  EXPECT_EQ(zpTLChainApplyListLabels(l[0]), 0);
  EXPECT_EQ(l[0]->count, 7);
  expectLabel(l[0], '*', u"* ab\n");
}

TEST_F(ListTest, AnEmptyParagraphTakesTheLabelSizeFromTheLevel) {
  ZPDict* d = level(36, -18, '*');
  zpStyleSetReal(d, "FSze", 20);
  zpStyleSetReal(d, "FontSize", 0.5f);
  std::vector<ZPTLine*> l = paras({"\n"});
  ASSERT_EQ(zpTLSetListLevel(l[0], para(l[0]), 1, 1), 1) << dvkErrorGetMessage();
  ASSERT_EQ(l[0]->count, 3);
  EXPECT_TRUE(zpTextIsListLabel(l[0]->chars[0]));
  EXPECT_NEAR(zpTextGetFontSize(l[0]->chars[0]), 10, 0.01);
  EXPECT_NEAR(zpTextGetFontSize(l[0]->chars[1]), 20, 0.01);
}

TEST_F(ListTest, RefusedAndUntouchedParagraphs) {
  level(36, -18, '*');
  std::vector<ZPTLine*> l = paras({"ab\n", "cd\n"});
  zpSetDoBullets(0);
  EXPECT_EQ(zpTLSetListLevel(l[0], para(l[0]), 1, 1), 0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_AVAILABLE);
  EXPECT_STREQ(dvkErrorGetMessage(), "Enable 'Do Bullets' to use bullets");
  EXPECT_EQ(text(l[0]), u"ab\n");
  zpSetDoBullets(1);
  // Tab stops of its own (not inheriting the field) keep a paragraph out of lists.
  ZPDict* tab = zpStyleAddTab(para(l[1]), ZPTAB_LEFT, 100);
  zpStyleSetInt(tab, "TabInheritsFID", 0);
  EXPECT_EQ(zpTLParaHasOwnTabs(l[1]), 1);
  EXPECT_EQ(zpTLParaHasOwnTabs(l[0]), 0);
  EXPECT_EQ(zpTLSetListLevel(l[1], para(l[1]), 1, 1), 0);
  EXPECT_EQ(text(l[1]), u"cd\n");
  EXPECT_EQ(zpStyleGetInt(para(l[1]), "ListLevel"), 0);
  // Asking for the recognised level of a paragraph without a typed bullet leaves the list.
  ASSERT_EQ(zpTLSetListLevel(l[0], para(l[0]), 1, 1), 1);
  EXPECT_EQ(zpTLSetListLevel(l[0], para(l[0]), 1, -1), 1);
  EXPECT_EQ(zpStyleGetInt(para(l[0]), "ListLevel"), 0);
}

TEST_F(ListTest, RemovingLabelsStopsAtTheParagraphMark) {
  level(36, -18, '*');
  std::vector<ZPTLine*> l = paras({"ab", "cd\n", "ef\n"});
  ASSERT_EQ(zpTLSetListLevel(l[0], para(l[0]), 1, 1), 1) << dvkErrorGetMessage();
  ASSERT_EQ(zpTLSetListLevel(l[2], para(l[2]), 1, 1), 1) << dvkErrorGetMessage();
  // A stray label later in the paragraph (left by an edit) goes; the kept label stays in mode 2.
  at(l[1], 1)->flags |= ZPTEXT_LIST_LABEL;
  EXPECT_EQ(zpTLRemoveListLabels(l[1], para(l[1]), 2), 0);
  EXPECT_EQ(text(l[1]), u"c\n");
  expectLabel(l[0], '*', u"ab");
  // Mode 1 takes the whole label and the bullet stop, and never the next paragraph's.
  EXPECT_EQ(zpTLRemoveListLabels(l[0], para(l[0]), 1), 0);
  EXPECT_EQ(text(l[0]), u"ab");
  EXPECT_TRUE(bulletTabs(l[0]).empty());
  expectLabel(l[2], '*', u"ef\n");
}

}  // namespace

namespace {

TEST_F(ListTest, UndoTakesTheParagraphOutOfTheListAgain) {
  level(36, -18, '*');
  std::vector<ZPTLine*> l = paras({"ab\n"});
  ZPSelect* select = zpDocGetSelect(doc);
  ASSERT_EQ(zpSelectUndoBegin(select, "list"), 0);
  ASSERT_EQ(zpTLSetListLevel(l[0], para(l[0]), 2, 1), 1) << dvkErrorGetMessage();
  zpSelectUndoEndMark(select);
  expectLabel(l[0], '*', u"ab\n");
  zpUndoInfoFree(zpSelectUndoRun(select));
  EXPECT_EQ(zpStyleGetInt(para(l[0]), "ListLevel"), 0);
  EXPECT_EQ(zpStyleGetInt(para(l[0]), "ListType"), 0);
  EXPECT_FLOAT_EQ(zpTLGetParaReal(l[0], "StartIndent"), 0);
  l[0]->needsReflow = 1;
  EXPECT_EQ(zpTLChainApplyListLabels(l[0]), 0);
  EXPECT_EQ(text(l[0]), u"ab\n");
}

}  // namespace

namespace {

// Bulleted paragraphs as a page shows them: a typed U+2022 at x 50, its text from x 68.
class ListDetectTest : public ListTest {
 protected:
  // The text placed from x; a leading '*' becomes a U+2022 bullet and the text after "* " starts at
  // textX. A closing '\n' gets a paragraph dict of its own below a named style, as page text has.
  ZPTLine* placed(const std::string& s, float x, float y, ZPTLine* after, float textX = 68) {
    ZPTLine* l = line(s, after);
    bool bulleted = !s.empty() && s[0] == '*';
    if (bulleted) {
      at(l, 0)->chars->chars[0].code = 0x2022;
      at(l, 0)->flags |= ZPTEXT_UNICODE;
    }
    ZPPoint pen{x, y};
    for (int32_t i = 0; i < l->count; i++) {
      if (bulleted && i == 2) pen.x = textX;
      zpTLPlaceChars(l, i, i + 1, &pen);
    }
    if (s.back() == '\n') at(l, l->count - 1)->paraStyle = zpStyleDeriveChild(zpDocGetParaStyle(doc, font, 10));
    zpTLMeasureLine(l);
    return l;
  }
};

TEST_F(ListDetectTest, TypedBulletsMakeListParagraphsThatShareALevel) {
  ZPTLine* intro = placed("intro text\n", 50, 250, nullptr);
  ZPTLine* a = placed("* aaaa\n", 50, 238, intro);
  ZPTLine* b = placed("* bbbb", 50, 226, a);  // no mark: the next bullet still starts a paragraph
  ZPTLine* c = placed("* cccc\n", 50, 214, b);
  ASSERT_EQ(zpTLDetectLists(intro), 0) << dvkErrorGetMessage();

  // One level for the three bullets of one geometry: indents from where bullet and text stood.
  ASSERT_EQ(zpDocCountListLevels(doc), 1);
  ZPDict* lv = zpDocGetListLevelStyle(doc, 1, 0);
  EXPECT_FLOAT_EQ(zpStyleGetReal(lv, "StartIndent"), 68);
  EXPECT_FLOAT_EQ(zpStyleGetReal(lv, "TextIndent"), -18);
  EXPECT_EQ(zpStyleGetInt(lv, "TabPos"), 68);
  EXPECT_EQ(zpStyleGetInt(lv, "Char"), 0x2022);
  EXPECT_FLOAT_EQ(zpStyleGetReal(lv, "FontSize"), 1);
  EXPECT_FLOAT_EQ(zpStyleGetReal(lv, "FSze"), 10);

  EXPECT_TRUE(zpTLEndsWithParaMark(b));
  for (ZPTLine* l : {a, b, c}) {
    const std::u16string said = text(l);
    SCOPED_TRACE(std::string(said.begin(), said.end()));
    EXPECT_EQ(zpStyleGetInt(para(l), "ListLevel"), 1);
    EXPECT_EQ(zpStyleGetInt(para(l), "ListType"), 2);
    // The typed bullet and its space gave way to the label.
    expectLabel(l, 0x2022, text(l).substr(2));
    EXPECT_EQ(text(l)[2], u'a' + (l == b) + 2 * (l == c));
    EXPECT_FLOAT_EQ(zpTLGetParaReal(l, "StartIndent"), 68);
  }
  EXPECT_EQ(labels(intro), 0);
  EXPECT_EQ(zpStyleGetInt(para(intro), "ListLevel"), 0);

  // The bullet's glyph is kept as the level's appearance, and reads back as the bullet.
  ZPObj* ap = zpDictGet(lv, "AP", ZPOBJ_STREAM);
  ASSERT_NE(ap, nullptr) << "the glyph was not captured";
  ZPText glyph{};
  ZPChar entry{};
  ASSERT_EQ(zpDocGetBulletAppearance(doc, lv, &glyph.header, &entry), 1) << dvkErrorGetMessage();
  EXPECT_EQ(zpFontCodeToUnicode(glyph.font, entry.code), 0x2022);
  EXPECT_EQ(glyph.font, at(a, 0)->font);
}

// An appearance that holds no character, or another one than the level's, is no appearance: the
// label is drawn from the level's own font and character.
TEST_F(ListDetectTest, AnAppearanceThatIsNotTheBulletIsPassedOver) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {{"no text", "0 0 m 5 5 l S"}, {"another character", "BT /F1 10 Tf (x) Tj ET"}, {"junk", "BT ((( Tj"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPDict* lv = level(36, -18, '*');
    uint32_t id = 0;
    ZPStream* stream = zpStreamCreateDeflated(doc, c.content.data(), c.content.size(), &id);
    ASSERT_NE(stream, nullptr) << dvkErrorGetMessage();
    // Its resources name the test font, so that "x" reads as an x.
    ZPDict* fonts = zpDictCreate(doc);
    ZPDict* resources = zpDictCreate(doc);
    ASSERT_EQ(zpDictPutDict(fonts, "F1", font->dict), 0);
    ASSERT_EQ(zpDictPutDict(resources, "Font", fonts), 0);
    ASSERT_EQ(zpDictPutDict(stream->dict, "Resources", resources), 0);
    ZPObj ref;
    ASSERT_EQ(zpDictPut(lv, zpNameIntern("AP"), zpObjSetRef(id, &ref)), 0);
    std::vector<ZPTLine*> l = paras({"ab\n"});
    ASSERT_EQ(zpTLSetListLevel(l[0], para(l[0]), 2, 1), 1) << dvkErrorGetMessage();
    expectLabel(l[0], '*', u"ab\n");
    EXPECT_EQ(at(l[0], 0)->font, font);
    zpDocDedupListLevels(doc);
  }
}

TEST_F(ListDetectTest, AParagraphAtTheItemsIndentContinuesTheItem) {
  struct Case {
    const char* name;
    float textIndent, startIndent;  // of the paragraph after the item
    bool joins;
  } cases[] = {
      {"same indent, TextIndent 1", 1, 68, true},
      {"first-line indent of its own", 12, 68, false},
      {"set further in", 0, 80, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZPTLine* item = placed("* aaaa\n", 50, 238, nullptr);
    ZPTLine* more = placed("more\n", 68, 226, item);
    ASSERT_EQ(zpTLSetParaRealAttr(more, "TextIndent", k.textIndent), 0);
    ASSERT_EQ(zpTLSetParaRealAttr(more, "StartIndent", k.startIndent), 0);
    ASSERT_EQ(zpTLDetectLists(item), 0) << dvkErrorGetMessage();
    EXPECT_EQ(zpTLEndsWithLineBreak(item) != 0, k.joins);
    EXPECT_EQ(zpTLGetParaAttribs(item, nullptr) == zpTLGetParaAttribs(more, nullptr), k.joins);
    EXPECT_EQ(labels(item), 2);
    EXPECT_EQ(labels(more), 0);
  }
}

TEST_F(ListDetectTest, NothingIsRecognisedWithBulletsOffOrWithoutTextAfterTheBullet) {
  ZPTLine* a = placed("* aaaa\n", 50, 238, nullptr);
  zpSetDoBullets(0);
  EXPECT_EQ(zpTLDetectLists(a), 0);
  EXPECT_EQ(labels(a), 0);
  zpSetDoBullets(1);
  ZPTLine* bare = placed("*  \n", 50, 226, a);
  EXPECT_EQ(zpTLDetectBullet(bare), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  ZPTLine* plain = placed("aaaa\n", 50, 214, bare);
  EXPECT_EQ(zpTLDetectBullet(plain), nullptr);
  EXPECT_EQ(zpTLDetectLists(nullptr), 0);
}

}  // namespace
