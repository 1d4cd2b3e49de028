// Widget appearance streams: regenerating each kind of field from its record, the save rebuilding
// the fields marked dirty, a failed write leaving the stored stream, and the rasteriser drawing a
// field from its value without changing the document; on a small hand-written form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annot_testutil.h"
#include "annots/zpacroform.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfield.h"
#include "annots/zpfielddisplay.h"
#include "annots/zpwidgetappear.h"
#include "content/zpcolour.h"
#include "content/zppagedraw.h"
#include "content/zpgstate.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "render/ripappearances.h"
#include "runtime/dvkchainbuff.h"

namespace {

const char kFont[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

class WidgetAppearTest : public AnnotPageTest {
 protected:
  // Object 5 is the form; the page shows the widgets of objects 6 on.
  void openForm(const std::vector<std::string>& widgets, const std::string& formExtra,
                       const std::vector<std::string>& more) {
    std::vector<std::string> extra = {"<< /Fields " + refs(6, int(widgets.size())) + " /DR << /Font << /Helv " +
                                      std::to_string(6 + widgets.size()) + " 0 R >> >> /DA (/Helv 12 Tf 0 g) " +
                                      formExtra + " >>"};
    extra.insert(extra.end(), widgets.begin(), widgets.end());
    extra.push_back(kFont);
    extra.insert(extra.end(), more.begin(), more.end());
    open(refs(6, int(widgets.size())), extra, "/AcroForm 5 0 R");
  }

  ZPAcroForm* named(const char* name) {
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
      if (zpAcroFormGetName(r) && std::string(zpAcroFormGetName(r)) == name) return r;
    ADD_FAILURE() << "no field " << name;
    return nullptr;
  }

  static uint32_t normalRef(ZPAcroForm* r) {
    ZPDict* ap = zpDictProbeDict(zpAcroFormGetWidgetDict(r), "AP");
    ZPDictEntry* entry = ap ? zpDictFind(ap, zpNameIntern("N")) : nullptr;
    ZPObj* n = entry ? zpDictEntryGetObj(entry) : nullptr;
    dvkErrorClear();
    return n && n->kind == ZPOBJ_REF ? n->payload.ref : 0;
  }

  static std::vector<std::string> streams() {
    return {form("/BBox [0 0 200 24] /Resources << /Font << /Helv 11 0 R >> >>",
                 "/Tx BMC BT /Helv 12 Tf 2 8 Td (Old) Tj ET EMC"),
            form("/BBox [0 0 120 20] /Resources << /Font << /Helv 11 0 R >> >>",
                 "/Tx BMC BT /Helv 12 Tf 2 6 Td (One) Tj ET EMC"),
            form("/BBox [0 0 60 20]", "0.5 g 0 0 60 20 re f"), form("/BBox [0 0 60 20]", "0 0 60 20 re S")};
  }

  std::string saved() {
    const std::string out = dir.file("saved.pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    return out;
  }
};

// Visuals of the type (0: text boxes) in the list, groups searched.
int countType(ZPVisual* first, uint8_t type) {
  int n = 0;
  for (ZPVisual* v = first; v; v = zpVisualGetNext(v)) {
    n += type ? v->type == type : zpGroupIsText(v);
    if (zpVisualIsGroup(v) && !zpGroupIsText(v)) n += countType(zpGroupGetFirstChild(v), type);
  }
  return n;
}

// Objects 6 to 10 are the widgets, 11 the font, 12 on the streams.
const std::vector<std::string> kWidgets = {
    "<< /FT /Tx /T (name) /V (Old) /Subtype /Widget /Rect [20 250 220 274] /P 3 0 R /DA (/Helv 12 Tf 0 g) "
    "/MK << /BG [1 1 0] /BC [0 0 1] >> /AP << /N 12 0 R >> >>",
    "<< /FT /Ch /Ff 131072 /T (pick) /Opt [(One) (Two)] /V (One) /Subtype /Widget /Rect [20 200 140 220] "
    "/DA (/Helv 12 Tf 0 g) /AP << /N 13 0 R >> >>",
    "<< /FT /Ch /T (list) /Opt [(o0) (o1) (o2) (o3) (o4) (o5) (o6) (o7) (o8) (o9)] /I [9] /V (o9) /Subtype /Widget "
    "/Rect [20 40 140 82] /DA (/Helv 12 Tf 0 g) >>",
    "<< /FT /Btn /Ff 65536 /T (push) /Subtype /Widget /Rect [160 150 220 170] /MK << /CA (Go) >> "
    "/DA (/Helv 12 Tf 0 g) /AP << /N 14 0 R >> >>",
    "<< /FT /Sig /T (sig) /Subtype /Widget /Rect [160 40 220 60] /AP << /N 15 0 R >> >>"};

// Each kind as its look asks: the text field's stream keeps its number and shows the new value; a
// combo box gets a stream that shows its choice; a list box of 10 options in a frame 40 high shows 4 rows (14 a
// row) and, with option 9 selected, starts its window at 6; a push button without colours gets a
// white background and a black border of width 0 inset by 0.5; a signature keeps its stream.
TEST_F(WidgetAppearTest, RegeneratesEachKindAsItsLookAsks) {
  openForm(kWidgets, "", streams());
  ZPAcroForm* text = named("name");
  ASSERT_NE(text, nullptr);
  const uint32_t before = normalRef(text);
  ASSERT_NE(before, 0u);
  ASSERT_EQ(zpAcroFormSetText(doc, text, u"New value"), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpAcroFormUpdateAppearance(page, text), 0) << dvkErrorGetMessage();
  EXPECT_EQ(normalRef(text), before);
  EXPECT_EQ(countType(text->appearance, ZPVISUAL_BMC), 1);
  {
    // The stream written is read back as any stored appearance is.
    DVKChain* pool = dvkChainCreate(ZPACROFORM_POOL_BLOCK);
    ZPRect at{};
    EXPECT_NE(zpAnnotReadDictAppearance(page, zpAcroFormGetWidgetDict(text), pool, &at), nullptr);
    dvkChainFree(pool);
  }

  ZPAcroForm* combo = named("pick");
  ASSERT_EQ(zpAcroFormUpdateAppearance(page, combo), 0) << dvkErrorGetMessage();
  EXPECT_NE(normalRef(combo), 0u);
  EXPECT_EQ(countType(combo->appearance, ZPVISUAL_BMC), 1);

  ZPAcroForm* list = named("list");
  ASSERT_EQ(zpAcroFormUpdateAppearance(page, list), 0) << dvkErrorGetMessage();
  EXPECT_EQ(countType(list->appearance, 0), 4);
  EXPECT_EQ(zpObjGetInt(zpDictProbe(zpAcroFormGetWidgetDict(list), "TI")), 6);
  EXPECT_NE(normalRef(list), 0u);

  ZPAcroForm* push = named("push");
  ASSERT_EQ(zpAcroFormGetType(push), ZPFIELD_BUTTON);
  ASSERT_EQ(zpAcroFormUpdateAppearance(page, push), 0) << dvkErrorGetMessage();
  ZPVisual* back = push->appearance;
  ZPVisual* border = back ? zpVisualGetNext(back) : nullptr;
  ASSERT_NE(border, nullptr);
  ZPColour fill{}, stroke{};
  zpPathGetColours(back, &fill, &stroke, 1);
  EXPECT_EQ(fill.kind, ZP_CS_DEVICE_GRAY);
  EXPECT_FLOAT_EQ(fill.components[0], 1.0f);
  zpPathGetColours(border, &fill, &stroke, 1);
  EXPECT_TRUE(zpPathIsStroked(border, 0));
  EXPECT_FLOAT_EQ(stroke.components[0], 0.0f);

  ZPAcroForm* sig = named("sig");
  const uint32_t sigRef = normalRef(sig);
  EXPECT_EQ(zpAcroFormUpdateAppearance(page, sig), 0);
  EXPECT_EQ(normalRef(sig), sigRef);

  // Other readers see what was written.
  const std::string out = saved();
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // The push button's border lies half a point inside its rectangle.
  EXPECT_NE(run("qpdf --qdf --object-streams=disable " + q(out) + " -").out.find("59.5 19.5 l"), std::string::npos);
  ToolRun shown = run("pdftotext " + q(out) + " -");
  EXPECT_NE(shown.out.find("New value"), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find("Old"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("o9"), std::string::npos) << shown.out;
}

// The save rebuilds the appearance of a field marked dirty, and the field is clean afterwards.
TEST_F(WidgetAppearTest, SaveRegeneratesTheFieldsMarkedDirty) {
  openForm(kWidgets, "", streams());
  ZPAcroForm* text = named("name");
  ASSERT_EQ(zpAcroFormSetText(doc, text, u"Saved text"), 0) << dvkErrorGetMessage();
  ASSERT_TRUE(zpAcroFormIsDirty(text));
  const std::string out = saved();
  EXPECT_FALSE(zpAcroFormIsDirty(text));
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  ToolRun shown = run("pdftotext " + q(out) + " -");
  EXPECT_NE(shown.out.find("Saved text"), std::string::npos) << shown.out;
}

// A stream that another widget of the page shows too is left to it: the regenerated widget gets a
// stream of its own, and the other keeps the old one.
TEST_F(WidgetAppearTest, AStreamAnotherWidgetShowsIsLeftToIt) {
  openForm({"<< /FT /Tx /T (a) /V (A) /Subtype /Widget /Rect [20 250 220 274] /DA (/Helv 12 Tf 0 g) "
            "/AP << /N 9 0 R >> >>",
            "<< /FT /Tx /T (b) /V (B) /Subtype /Widget /Rect [20 200 220 224] /DA (/Helv 12 Tf 0 g) "
            "/AP << /N 9 0 R >> >>"},
           "", {form("/BBox [0 0 200 24]", "")});
  ZPAcroForm* a = named("a");
  ZPAcroForm* b = named("b");
  const uint32_t shared = normalRef(a);
  ASSERT_EQ(shared, normalRef(b));
  ASSERT_EQ(zpAcroFormUpdateAppearance(page, a), 0) << dvkErrorGetMessage();
  EXPECT_NE(normalRef(a), shared);
  EXPECT_EQ(normalRef(b), shared);
}

// A write that fails leaves AP/N as it was, never pointing at a half-written stream.
TEST_F(WidgetAppearTest, AFailedWriteLeavesTheStoredAppearance) {
  openForm(kWidgets, "", streams());
  ZPAcroForm* text = named("name");
  const uint32_t before = normalRef(text);
  ZPFont unnumbered{};
  ZPDict* loose = zpDictCreate(doc);
  unnumbered.dict = loose;
  ZPColour none{};
  ZPRect r{10, 0, 0, 10};
  ZPAppearanceJob job{};
  job.doc = doc;
  job.page = page;
  job.widget = zpAcroFormGetWidgetDict(text);
  job.rect = *zpAcroFormGetRect(text);
  job.font = &unnumbered;
  job.fontResource = "F9";
  job.list = zpPageDrawRect(page, &r, nullptr, nullptr, 0, &none, &none, 0);
  ASSERT_NE(job.list, nullptr);
  EXPECT_NE(zpWidgetWriteAppearance(&job), 0);
  EXPECT_EQ(normalRef(text), before);
  dvkErrorClear();
}

int collect(ZPVisual* list, const ZPMatrix* place, float, int, void* user) {
  auto* seen = static_cast<std::vector<std::pair<ZPVisual*, ZPMatrix>>*>(user);
  seen->push_back({list, *place});
  return 0;
}

// A form that asks readers to build its appearances is drawn from its values: the rasteriser's walk
// gives the text field a list with its text, placed at its rectangle, and the document stays as it
// was (no AP written, nothing modified).
TEST_F(WidgetAppearTest, DrawingFromValuesChangesNothingInTheDocument) {
  openForm({"<< /FT /Tx /T (name) /V (Shown) /Subtype /Widget /Rect [20 250 220 274] /DA (/Helv 12 Tf 0 g) "
            "/MK << /BG [1 1 0] >> >>",
            "<< /FT /Btn /Ff 49152 /T (r) /V /a /AS /a /Subtype /Widget /Rect [20 200 40 220] "
            "/MK << /BC [1 0 0] >> >>"},
           "/NeedAppearances true", {});
  std::vector<std::pair<ZPVisual*, ZPMatrix>> seen;
  ASSERT_EQ(zpRipVisitAppearances(page, ZPRIP_APPEARANCES_WIDGETS, collect, &seen), 0);
  ASSERT_EQ(seen.size(), 2u);
  int texts = 0;
  for (auto &[list, place] : seen) texts += countType(list, 0);
  EXPECT_EQ(texts, 1);
  EXPECT_FLOAT_EQ(seen[0].second.e, 20);
  EXPECT_FLOAT_EQ(seen[0].second.f, 250);
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
    EXPECT_EQ(zpDictProbe(zpAcroFormGetWidgetDict(r), "AP"), nullptr);
  EXPECT_FALSE(zpDocIsModified(doc));
  EXPECT_EQ(zpPageGetEditCount(page), 0u);
  dvkErrorClear();
}

// Around the rewriting of a widget's appearance group: its visuals at (100, 200) go to the origin
// with Tx -100 and Ty -200 stored and the Rect set to their bounds; moving back takes both away.
TEST_F(WidgetAppearTest, ShiftingAWidgetsFormToTheOriginAndBack) {
  openForm({"<< /FT /Tx /T (name) /Subtype /Widget /Rect [0 0 10 10] >>"}, "", {});
  ZPAcroForm* field = named("name");
  ZPColour none{}, black{};
  black.kind = ZP_CS_DEVICE_GRAY;
  black.count = 1;
  ZPRect at{220, 100, 200, 150};
  ZPVisual* path = zpPageDrawRect(page, &at, nullptr, nullptr, 0, &none, &black, 0);
  ASSERT_NE(path, nullptr);
  ZPFormGroup* form = zpGroupCreateFormGroup(page, path, nullptr, 0);
  ASSERT_NE(form, nullptr) << dvkErrorGetMessage();
  form->group.kind = ZPGROUP_FORM_CONTROL;
  form->fields = field;
  ZPDict* widget = zpAcroFormGetWidgetDict(field);
  zpWidgetFormShiftToOrigin(page, &form->group.header, path);
  EXPECT_FLOAT_EQ(zpObjGetReal(zpDictProbe(widget, "Tx")), -100);
  EXPECT_FLOAT_EQ(zpObjGetReal(zpDictProbe(widget, "Ty")), -200);
  EXPECT_NEAR(zpVisualGetBBox(path).left, 0, 0.01);
  EXPECT_NEAR(zpVisualGetBBox(path).bottom, 0, 0.01);
  ZPRect rect{};
  ASSERT_EQ(zpRectFromArrayObj(&rect, zpDictProbe(widget, "Rect")), 0);
  EXPECT_FLOAT_EQ(rect.left, 100);
  EXPECT_FLOAT_EQ(rect.top, 220);
  zpWidgetFormShiftBack(page, &form->group.header, path);
  EXPECT_EQ(zpDictProbe(widget, "Tx"), nullptr);
  EXPECT_EQ(zpDictProbe(widget, "Ty"), nullptr);
  EXPECT_NEAR(zpVisualGetBBox(path).left, 100, 0.01);
  EXPECT_NEAR(zpVisualGetBBox(path).bottom, 200, 0.01);
  dvkErrorClear();
}

}  // namespace

namespace {

// A field's records go before their page (a save reading the fields again, a page's fields read
// anew): the text lines of their appearances, which live in the records' pools, are off the page's
// list of lines with buffers by then, so that the page's release reads none of them (the sanitizer
// build reads freed memory without it).
TEST_F(WidgetAppearTest, RecordsFreedBeforeTheirPageLeaveNoTextLineBehind) {
  openForm(kWidgets, "", streams());
  ZPAcroForm* text = named("name");
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(zpAcroFormSetText(doc, text, u"Twice written"), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpAcroFormUpdateAppearance(page, text), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpAcroFormUpdateAppearance(page, text), 0) << dvkErrorGetMessage();
  ASSERT_NE(zpAcroFormCreateVisList(page, text), nullptr) << dvkErrorGetMessage();
  zpPageFreeFieldList(page, zpPageGetFieldList(page));
}

}  // namespace
