// Check-box and radio-button appearances: the four states built for each check style, judged by
// qpdf and by what pdftoppm draws over the widgets; the box geometry and colours; an unknown style;
// the on-state names; the form's ZapfDingbats resource.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "annot_testutil.h"
#include "annots/zpacroform.h"
#include "annots/zpcheckbox.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "raster_testutil.h"

namespace {

class CheckBoxAppearTest : public AnnotPageTest {
 protected:
  ZPDict* object(int number) {
    ZPObj* v = zpDocLoadObj(doc, zpRefPack(uint32_t(number), 0), nullptr);
    return v && v->kind == ZPOBJ_DICT ? v->payload.dict : nullptr;
  }

  // A widget body on the page at the rectangle (left bottom right top).
  static std::string widget(const std::string& rect, const std::string& extra = "") {
    return "<< /Type /Annot /Subtype /Widget /FT /Btn /P 3 0 R /Rect [" + rect + "] " + extra + " >>";
  }

  // Opens a page whose Annots are the widgets (objects 6 on) of the form of object 5.
  // Objects of more follow the widgets.
  void openWidgets(const std::vector<std::string>& widgets, const std::string& formExtra = "",
                   const std::vector<std::string>& more = {}) {
    std::vector<std::string> extra = {"<< /Fields " + refs(6, int(widgets.size())) + " " + formExtra + " >>"};
    extra.insert(extra.end(), widgets.begin(), widgets.end());
    extra.insert(extra.end(), more.begin(), more.end());
    open(refs(6, int(widgets.size())), extra, "/AcroForm 5 0 R");
  }

  int build(int number, int kind, const char* style, const int32_t* background = nullptr,
            const int32_t* border = nullptr, float width = 0) {
    ZPDict* w = object(number);
    ZPObj* r = zpDictProbe(w, "Rect");
    ZPRect rect{};
    zpObjGetFiniteNumber(zpArrayGet(r->payload.array, 0), &rect.left);
    zpObjGetFiniteNumber(zpArrayGet(r->payload.array, 1), &rect.bottom);
    zpObjGetFiniteNumber(zpArrayGet(r->payload.array, 2), &rect.right);
    zpObjGetFiniteNumber(zpArrayGet(r->payload.array, 3), &rect.top);
    return zpCheckBoxCreateAppearance(doc, page, w, &rect, zpDocGetAcroForm(doc), background, border, width, kind,
                                      style);
  }

  static ZPDict* states(ZPDict* widget, const char* which) {
    return zpDictProbeDict(zpDictProbeDict(widget, "AP"), which);
  }

  static std::vector<std::string> keys(ZPDict* dict) {
    std::vector<std::string> out;
    for (ZPDictEntry* e = dict ? zpDictFirstEntry(dict) : nullptr; e; e = zpDictNextEntry(e)) out.push_back(e->key);
    return out;
  }

  // The content of a state's stream.
  static std::string content(ZPDict* widget, const char* which, const char* state) {
    ZPObj* s = zpDictProbe(states(widget, which), state);
    if (!s || s->kind != ZPOBJ_STREAM || zpStreamReset(s->payload.stream)) return "(none)";
    std::string text;
    char buffer[512];
    for (int64_t n; (n = zpStreamRead(s->payload.stream, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
  }

  // The on state (the key of N that is not Off) shown: AS set to it.
  static std::string turnOn(ZPDict* widget) {
    for (const std::string& k : keys(states(widget, "N")))
      if (k != "Off") {
        zpDictPutName(widget, "AS", k.c_str());
        return k;
      }
    return "";
  }

  std::string save() {
    std::string out = dir.file("out.pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    return out;
  }

  // pdftoppm's picture of the page at dpi.
  Raster render(const std::string& pdf, int dpi) {
    std::string base = dir.file("page");
    run("pdftoppm -q -r " + std::to_string(dpi) + " -singlefile " + q(pdf) + " " + q(base));
    return readPnm(base + ".ppm");
  }

  // The pixel at page point (x, y) of a 300-point page drawn at scale pixels a point.
  static const uint8_t* at(const Raster& r, float x, float y, int scale) {
    int px = int(x * scale), py = int((300 - y) * scale);
    return reinterpret_cast<const uint8_t*>(r.samples.data()) + (size_t(py) * r.width + px) * 3;
  }

  // Pixels darker than gray 0.3 inside the rectangle.
  static int darkPixels(const Raster& r, float left, float bottom, float right, float top, int scale) {
    int dark = 0;
    for (int py = int((300 - top) * scale); py < int((300 - bottom) * scale); py++)
      for (int px = int(left * scale); px < int(right * scale); px++) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(r.samples.data()) + (size_t(py) * r.width + px) * 3;
        dark += p[0] < 77 && p[1] < 77 && p[2] < 77;
      }
    return dark;
  }
};

using Keys = std::vector<std::string>;

// A dictionary's keys in its order (by key text).
Keys sorted(Keys k) {
  std::sort(k.begin(), k.end());
  return k;
}

// Every style of both kinds: N and D hold Off and the on state; the on state draws its mark
// inside the box and the off state draws nothing there.
TEST_F(CheckBoxAppearTest, EveryStyleDrawsItsMarkOnlyInTheOnState) {
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "needs qpdf and pdftoppm";
  const std::vector<const char*> styles = {nullptr, "4", "l", "n", "8", "u", "H"};
  // Columns of styles; rows: check box on, check box off, radio on, radio off. 24-point boxes.
  std::vector<std::string> widgets;
  for (int row = 0; row < 4; row++)
    for (size_t col = 0; col < styles.size(); col++) {
      const int x = 20 + int(col) * 36, y = 250 - row * 40;
      widgets.push_back(widget(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 24) + " " +
                               std::to_string(y + 24)));
    }
  openWidgets(widgets);
  for (int row = 0; row < 4; row++)
    for (size_t col = 0; col < styles.size(); col++) {
      const int number = 6 + row * int(styles.size()) + int(col);
      const int kind = row < 2 ? ZPCHECKBOX_KIND_CHECK : ZPCHECKBOX_KIND_RADIO;
      ASSERT_EQ(build(number, kind, styles[col]), 0) << (styles[col] ? styles[col] : "none") << dvkErrorGetMessage();
      ZPDict* w = object(number);
      const std::string on = row < 2 ? "Yes" : "Choice1";
      EXPECT_EQ(keys(states(w, "N")), sorted({on, "Off"}));
      EXPECT_EQ(keys(states(w, "D")), sorted({on, "Off"}));
      if (row % 2 == 0) EXPECT_EQ(turnOn(w), on);
      else zpDictPutName(w, "AS", "Off");
    }
  const Raster picture = render(save(), 144);
  ASSERT_GT(picture.width, 0);
  for (int row = 0; row < 4; row++)
    for (size_t col = 0; col < styles.size(); col++) {
      const float x = 20 + float(col) * 36, y = 250 - float(row) * 40;
      // Well inside the border (black, and round for a radio button).
      const int dark = darkPixels(picture, x + 5, y + 5, x + 19, y + 19, 2);
      const std::string what = std::string(row < 2 ? "check box " : "radio ") + (styles[col] ? styles[col] : "none");
      if (row % 2 == 0) EXPECT_GT(dark, 60) << what;
      else EXPECT_EQ(dark, 0) << what;
    }
}

// A 20 by 10 radio button draws a circle of diameter 10 centred at (10, 5) with a dot of diameter
// 5; without colours a check box is a white square with a black hairline border inset 0.5, gray
// 0.76 when pressed; with a background the pressed box is half as bright.
TEST_F(CheckBoxAppearTest, BoxGeometryAndColours) {
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "needs qpdf and pdftoppm";
  openWidgets({widget("100 100 120 110"), widget("140 100 160 110"), widget("200 200 220 220")});
  const int32_t red[3] = {255, 0, 0};
  ASSERT_EQ(build(6, ZPCHECKBOX_KIND_RADIO, nullptr, red), 0) << dvkErrorGetMessage();
  ASSERT_EQ(build(7, ZPCHECKBOX_KIND_RADIO, nullptr, red), 0) << dvkErrorGetMessage();
  ASSERT_EQ(build(8, ZPCHECKBOX_KIND_CHECK, nullptr), 0) << dvkErrorGetMessage();
  zpDictPutName(object(6), "AS", "Off");
  turnOn(object(7));
  EXPECT_NE(content(object(6), "D", "Off").find("0.5 0 0 rg"), std::string::npos) << content(object(6), "D", "Off");

  const std::string box = content(object(8), "N", "Off");
  // Black is the stroke a stream starts with: no stroke colour is written.
  EXPECT_EQ(box.find("RG"), std::string::npos) << box;
  for (const char* piece : {"1 g", "0 w", "0.5 0.5 m", "19.5 19.5 l"})
    EXPECT_NE(box.find(piece), std::string::npos) << piece << " in " << box;
  EXPECT_NE(content(object(8), "D", "Off").find("0.76 g"), std::string::npos) << content(object(8), "D", "Off");

  const Raster picture = render(save(), 288);
  ASSERT_GT(picture.width, 0);
  auto isRed = [&](float x, float y) {
    const uint8_t* p = at(picture, x, y, 4);
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
  };
  auto isPage = [&](float x, float y) {  // the page's gray 0.9
    const uint8_t* p = at(picture, x, y, 4);
    return p[0] > 215 && p[0] < 245 && p[1] > 215 && p[1] < 245;
  };
  auto isBlack = [&](float x, float y) {
    const uint8_t* p = at(picture, x, y, 4);
    return p[0] < 60 && p[1] < 60 && p[2] < 60;
  };
  for (float left : {100.0f, 140.0f}) {
    EXPECT_TRUE(isPage(left + 2, 105)) << left;    // outside the circle, inside the rectangle
    EXPECT_TRUE(isPage(left + 5.6f, 101.3f)) << left;
    EXPECT_TRUE(isRed(left + 10, 102)) << left;    // inside the circle, below the dot
    EXPECT_TRUE(isRed(left + 6.5f, 105)) << left;
  }
  EXPECT_TRUE(isRed(110, 105));    // off: no dot
  EXPECT_TRUE(isBlack(150, 105));  // on: the dot of radius 2.5
  EXPECT_TRUE(isBlack(151.8f, 105));
  EXPECT_TRUE(isRed(153.2f, 105));
}

// An unknown style fails with 35 and leaves the widget's appearance as it was.
TEST_F(CheckBoxAppearTest, UnknownStyleFailsAndKeepsTheAppearance) {
  openWidgets({widget("10 10 30 30", "/AP << /N << /On 8 0 R /Off 8 0 R >> >> /AS /On"), widget("40 10 60 30")}, "",
              {form("/BBox [0 0 20 20]", "0 0 20 20 re f")});
  ZPDict* ap = zpDictProbeDict(object(6), "AP");
  EXPECT_EQ(build(6, ZPCHECKBOX_KIND_CHECK, "x"), 35);
  EXPECT_EQ(zpDictProbeDict(object(6), "AP"), ap);
  EXPECT_EQ(keys(states(object(6), "N")), (Keys{"Off", "On"}));
  EXPECT_EQ(build(7, ZPCHECKBOX_KIND_RADIO, "x"), 35);
  EXPECT_EQ(zpDictProbe(object(7), "AP"), nullptr);
}

// A build that fails after the off states were written (the form's ZaDb is no font that loads)
// gives the widget its own appearance back.
TEST_F(CheckBoxAppearTest, FailureAfterSomeStatesKeepsTheAppearance) {
  openWidgets({widget("10 10 30 30", "/AP << /N << /On 7 0 R /Off 7 0 R >> >> /AS /On")},
              "/DR << /Font << /ZaDb 8 0 R >> >>",
              {form("/BBox [0 0 20 20]", "0 0 20 20 re f"), "<< /Type /Font /Subtype /Type0 /BaseFont /Broken >>"});
  ZPDict* ap = zpDictProbeDict(object(6), "AP");
  EXPECT_NE(build(6, ZPCHECKBOX_KIND_CHECK, "4"), 0);
  EXPECT_EQ(zpDictProbeDict(object(6), "AP"), ap);
  EXPECT_EQ(keys(states(object(6), "N")), (Keys{"Off", "On"}));
  EXPECT_EQ(zpDictProbe(ap, "D"), nullptr);
}

// A widget with an on state keeps it (its AS and V name it); a new radio button takes the first
// name its group does not use; a new check box's is Yes.
TEST_F(CheckBoxAppearTest, OnStateNamesKeptOrMadeFree) {
  openWidgets({widget("10 10 30 30", "/Parent 9 0 R /AP << /N << /Choice1 10 0 R /Off 10 0 R >> >>"),
               widget("40 10 60 30", "/Parent 9 0 R"),
               widget("70 10 90 30", "/AP << /N << /On 10 0 R /Off 10 0 R >> >> /AS /On")},
              "", {"<< /FT /Btn /Ff 49152 /T (group) /Kids [6 0 R 7 0 R] >>", form("/BBox [0 0 20 20]", "")});
  ASSERT_EQ(build(7, ZPCHECKBOX_KIND_RADIO, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(keys(states(object(7), "N")), (Keys{"Choice2", "Off"}));
  ASSERT_EQ(build(6, ZPCHECKBOX_KIND_RADIO, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(keys(states(object(6), "D")), (Keys{"Choice1", "Off"}));
  ASSERT_EQ(build(8, ZPCHECKBOX_KIND_CHECK, "4"), 0) << dvkErrorGetMessage();
  EXPECT_EQ(keys(states(object(8), "N")), (Keys{"Off", "On"}));
}

// The check mark's font joins the form's DR as ZaDb when it has none; a ZaDb of the form is kept
// as it is, and so are its other fonts.
TEST_F(CheckBoxAppearTest, ZapfDingbatsJoinsTheFormsResourcesWithoutReplacingAny) {
  openWidgets({widget("10 10 30 30")}, "/DR << /Font << /Helv 7 0 R >> >>",
              {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  ZPObj* helvBefore = zpDictProbe(zpDictProbeDict(zpDictProbeDict(zpDocGetAcroForm(doc), "DR"), "Font"), "Helv");
  ASSERT_EQ(build(6, ZPCHECKBOX_KIND_CHECK, nullptr), 0) << dvkErrorGetMessage();
  ZPDict* fonts = zpDictProbeDict(zpDictProbeDict(zpDocGetAcroForm(doc), "DR"), "Font");
  EXPECT_EQ(keys(fonts), (Keys{"Helv", "ZaDb"}));
  EXPECT_EQ(zpDictProbe(fonts, "Helv"), helvBefore);
  ZPDict* zadb = zpDictProbeDict(fonts, "ZaDb");
  ASSERT_NE(zadb, nullptr);
  EXPECT_NE(zpDictGetID(zadb), 0u);
  ZPObj* base = zpDictProbe(zadb, "BaseFont");
  ASSERT_TRUE(base && base->kind == ZPOBJ_NAME);
  EXPECT_STREQ(zpNameGetStr(base->payload.name), "ZapfDingbats");
  EXPECT_NE(content(object(6), "N", "Yes").find("/ZaDb"), std::string::npos);

  // A form whose ZaDb is its own (direct, with an entry of its own) keeps it untouched.
  openWidgets({widget("10 10 30 30")},
              "/DR << /Font << /ZaDb << /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Mine 1 >> >> >>");
  ZPDict* own = zpDictProbeDict(zpDictProbeDict(zpDictProbeDict(zpDocGetAcroForm(doc), "DR"), "Font"), "ZaDb");
  ASSERT_EQ(build(6, ZPCHECKBOX_KIND_CHECK, "4"), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpDictProbeDict(zpDictProbeDict(zpDictProbeDict(zpDocGetAcroForm(doc), "DR"), "Font"), "ZaDb"), own);
  EXPECT_EQ(keys(own), (Keys{"BaseFont", "Mine", "Subtype", "Type"}));
}

}  // namespace
