// Stamp artwork and Text note icons: the committed artwork is what its generator writes, stamps are
// read once per page and shared, unknown names and missing files fall back to Confidential, stamps
// turn with the page, user stamps come from the settings' list only, icons take the note's colour,
// and the icon writer, the relative-appearance tests and the highlight list answer as they should.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "annots/annot_testutil.h"
#include "annots/zpannot.h"
#include "annots/zpannot_appear.h"
#include "annots/zpannot_stamp.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "annots/zpfannot_write.h"
#include "annots/zppageannots.h"
#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "platform/appfolders.h"
#include "runtime/ichar.h"

namespace {

const std::string kSourceData = taveloSourceDir() + "/data";

std::string annot(const std::string& subtype, const std::string& entries, const std::string& rect = "40 200 140 240") {
  return "<< /Type /Annot /Subtype /" + subtype + " /Rect [" + rect + "] " + entries + " >>";
}

// The DeviceRGB colours the list's paths fill with, as "r g b" texts.
std::vector<std::string> fills(ZPVisual* list) {
  std::vector<std::string> out;
  for (ZPVisual* v = list; v; v = zpVisualWalkNext(v)) {
    if (v->type != ZPVISUAL_PATH || !zpPathUsesFillColour(v)) continue;
    ZPColour fill{}, stroke{};
    zpPathGetColours(v, &fill, &stroke, 1);
    if (fill.kind != ZP_CS_DEVICE_RGB) continue;
    char text[64];
    snprintf(text, sizeof text, "%g %g %g", fill.components[0], fill.components[1], fill.components[2]);
    out.push_back(text);
  }
  return out;
}

bool has(const std::vector<std::string>& list, const std::string& value) {
  for (const std::string& s : list)
    if (s == value) return true;
  return false;
}

using StampTest = AnnotPageTest;

TEST(StampArtwork, CommittedFilesAreWhatTheGeneratorWritesAndAreSound) {
  TempDir dir;
  ToolRun r = run("/usr/bin/python3 " + q(taveloSourceDir() + "/tools/make_annot_artwork.py") + " " + q(dir.path));
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> files;
  for (const char* name : kZPStampNames) files.push_back(std::string("stamps-EN/") + name + ".pdf");
  for (const char* icon : {"Note", "Comment", "Help", "Insert", "Key", "NewParagraph", "Paragraph"}) {
    files.push_back(std::string("fonts/icons/") + icon + ".pdf");
    files.push_back(std::string("fonts/icons/") + icon + "Down.pdf");
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::string made = readFile(dir.file(file)), committed = readFile(kSourceData + "/" + file);
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(made, committed);
    if (have("qpdf")) {
      EXPECT_EQ(run("qpdf --check " + q(kSourceData + "/" + file)).status, 0);
    }
  }
  // An icon's colour slot is the exact yellow the engine replaces.
  EXPECT_NE(readFile(kSourceData + "/fonts/icons/Note.pdf").find("1 1 0 rg"), std::string::npos);
}

TEST_F(StampTest, StampsAreReadOncePerPageSharedAndFallBackToConfidential) {
  open(refs(kFirstExtra, 4), {annot("Stamp", "/Name /SBDraft"), annot("Stamp", "/Name /Draft", "10 10 50 50"),
                              annot("Stamp", "/Name /Urgent"), annot("Stamp", "/Name /Confidential")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 4u);
  ZPVisual* draft = zpPageAnnots(page)->stamps[zpStampSlotOf("Draft")].list;
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(got[0]->normal.list, draft);
  EXPECT_EQ(got[1]->normal.list, draft);
  // The record's pools are gone: the list is the page's.
  EXPECT_EQ(got[0]->normal.pool, nullptr);
  EXPECT_EQ(got[0]->down.pool, nullptr);
  // The artwork lies at the origin with its own size (the file's MediaBox: 36 high).
  ZPRect box = zpPageAnnots(page)->stamps[zpStampSlotOf("Draft")].box;
  EXPECT_NEAR(box.left, 0, 0.01);
  EXPECT_NEAR(box.bottom, 0, 0.01);
  EXPECT_NEAR(box.top, 36, 0.01);
  EXPECT_GT(box.right, 60);
  EXPECT_NEAR(got[0]->normal.box.top, 36, 0.01);
  // An unknown name shows the fallback slot's Confidential; the real Confidential has its own slot.
  ASSERT_NE(zpPageAnnots(page)->stamps[ZPSTAMP_FALLBACK_SLOT].list, nullptr);
  EXPECT_EQ(got[2]->normal.list, zpPageAnnots(page)->stamps[ZPSTAMP_FALLBACK_SLOT].list);
  EXPECT_EQ(got[3]->normal.list, zpPageAnnots(page)->stamps[zpStampSlotOf("Confidential")].list);
  EXPECT_TRUE(dvkRectEqual(&zpPageAnnots(page)->stamps[ZPSTAMP_FALLBACK_SLOT].box, &zpPageAnnots(page)->stamps[zpStampSlotOf("Confidential")].box));
  // A second read of the same stamp reads the kept list, with its box.
  ZPRect again{};
  EXPECT_EQ(zpStampGetAppearance(page, nullptr, got[1]->dict, &got[1]->rect, &again, -1), draft);
  EXPECT_TRUE(dvkRectEqual(&again, &box));
  // Reading the artwork is no change of the document or the page.
  EXPECT_EQ(zpDocIsModified(doc), 0);
  EXPECT_EQ(page->editCount, 0u);
  EXPECT_EQ(zpStampSlotOf("SHSignHere"), zpStampSlotOf("SignHere"));
  EXPECT_EQ(zpStampSlotOf("draft"), -1);
  EXPECT_EQ(zpStampSlotOf("../Draft"), -1);
}

TEST_F(StampTest, StampsTurnWithThePage) {
  // A page turned clockwise by q quarters: the stamp turns counter-clockwise and reads upright, its
  // box still at the origin: 36 wide and as high as the stamp is long on a quarter-turned page.
  for (int rotate : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotate);
    close();
    ensureStopOperators();
    std::string content = "0.9 g 0 0 300 300 re f";
    std::string path = dir.file("turned.pdf");
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Rotate " + std::to_string(rotate) +
                                 " /Contents 4 0 R /Annots [5 0 R] >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                             annot("Stamp", "/Name /Draft")}));
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr);
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
    std::vector<ZPAnnot*> got = records();
    ASSERT_EQ(got.size(), 1u);
    ZPRect box = got[0]->normal.box;
    const bool quarter = rotate % 180 != 0;
    EXPECT_NEAR(box.left, 0, 0.01);
    EXPECT_NEAR(box.bottom, 0, 0.01);
    EXPECT_NEAR(quarter ? box.right : box.top, 36, 0.01);
    EXPECT_GT(quarter ? box.top : box.right, 60);
  }
}

TEST_F(StampTest, MissingArtworkFallsBackAndAnotherLanguageUsesTheEnglishStamps) {
  TempDir data;
  ASSERT_EQ(run("mkdir -p " + q(data.file("stamps-EN")) + " && cp " + q(kSourceData + "/stamps-EN/Confidential.pdf") +
                " " + q(data.file("stamps-EN")))
                .status,
            0);
  {
    // Only Confidential is there: Draft shows it.
    ScopedEnv scoped("TAVELO_DATA_DIR", data.path.c_str());
    open(refs(kFirstExtra, 1), {annot("Stamp", "/Name /Draft")});
    std::vector<ZPAnnot*> got = records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(zpPageAnnots(page)->stamps[zpStampSlotOf("Draft")].list, nullptr);
    EXPECT_NE(got[0]->normal.list, nullptr);
    EXPECT_EQ(got[0]->normal.list, zpPageAnnots(page)->stamps[ZPSTAMP_FALLBACK_SLOT].list);
  }
  {
    // No artwork at all: a plain frame still shows where the stamp is.
    TempDir empty;
    ScopedEnv scoped("TAVELO_DATA_DIR", empty.path.c_str());
    open(refs(kFirstExtra, 1), {annot("Stamp", "/Name /Draft")});
    std::vector<ZPAnnot*> got = records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(zpPageAnnots(page)->stamps[ZPSTAMP_FALLBACK_SLOT].list, nullptr);
    EXPECT_NE(got[0]->normal.list, nullptr);
  }
  SetAppLanguageProvider([]() -> const char* { return "DE"; });
  open(refs(kFirstExtra, 1), {annot("Stamp", "/Name /Approved")});
  EXPECT_EQ(records().size(), 1u);
  SetAppLanguageProvider(nullptr);
  EXPECT_NE(zpPageAnnots(page)->stamps[zpStampSlotOf("Approved")].list, nullptr);
}

TEST_F(StampTest, RenamingPlacesTheNewArtworkAndUserStampsComeFromTheSettingsList) {
  open(refs(kFirstExtra, 1),
       {annot("Stamp", "/Name /Draft /AP << /N 6 0 R >>"), form("/BBox [0 0 10 10]", "0 0 10 10 re f")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(zpStampAnnotSetName(page, got[0], "Approved", nullptr, -1), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpDictProbe(got[0]->dict, "AP"), nullptr);
  EXPECT_STREQ(zpAnnotGetIcon(got[0]), "Approved");
  EXPECT_EQ(got[0]->normal.list, zpPageAnnots(page)->stamps[zpStampSlotOf("Approved")].list);
  EXPECT_TRUE(got[0]->normal.changed);
  // The rectangle keeps its upper-left corner and takes the artwork's size.
  EXPECT_FLOAT_EQ(got[0]->rect.left, 40);
  EXPECT_FLOAT_EQ(got[0]->rect.top, 240);
  EXPECT_NEAR(got[0]->rect.top - got[0]->rect.bottom, 36, 0.01);

  // A user stamp: the file named at index 0 of the settings, under the name given.
  TempDir stamps;
  ASSERT_EQ(run("cp " + q(kSourceData + "/stamps-EN/Void.pdf") + " " + q(stamps.file("Mine.pdf"))).status, 0);
  zpSetUserStampFolder(stamps.path.c_str());
  ASSERT_EQ(zpSetUserStamps(2), 0);
  int32_t count = 0;
  ichar** names = zpGetUserStamps(&count);
  names[0] = istrdup(u"Mine");
  names[1] = istrdup(u"../Mine");
  EXPECT_EQ(zpStampAnnotSetName(page, got[0], "My Stamp", nullptr, 0), 0) << dvkErrorGetMessage();
  ASSERT_NE(zpPageAnnots(page)->userStamps, nullptr);
  EXPECT_STREQ(zpNameGetStr(zpPageAnnots(page)->userStamps->name), "My Stamp");
  EXPECT_EQ(got[0]->normal.list, zpPageAnnots(page)->userStamps->list);
  EXPECT_NE(got[0]->normal.list, zpPageAnnots(page)->stamps[ZPSTAMP_FALLBACK_SLOT].list);
  // A listed name that would leave the folder is not read: the fallback shows.
  EXPECT_EQ(zpStampAnnotSetName(page, got[0], "Other", nullptr, 1), 0);
  EXPECT_EQ(got[0]->normal.list, zpPageAnnots(page)->stamps[ZPSTAMP_FALLBACK_SLOT].list);
  EXPECT_EQ(zpStampAnnotSetName(page, got[0], "Third", nullptr, 5), DVK_ERR_OUT_OF_RANGE);
  zpFreeUserStamps();
  zpSetUserStampFolder("");
}

TEST_F(StampTest, TextNotesShowTheirIconInTheirColour) {
  open(refs(kFirstExtra, 3),
       {annot("Text", "/Name /Comment /C [0 0 1]", "40 200 60 220"), annot("Text", "/Name /Key", "80 200 100 220"),
        annot("Text", "/Name /Custom /C [1 0 0]", "120 200 140 220")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 3u);
  ASSERT_NE(got[0]->normal.list, nullptr);
  EXPECT_TRUE(has(fills(got[0]->normal.list), "0 0 1"));
  EXPECT_FALSE(has(fills(got[0]->normal.list), "1 1 0"));
  // The down form comes from its own file.
  ASSERT_NE(got[0]->down.list, nullptr);
  EXPECT_NE(got[0]->down.list, got[0]->normal.list);
  EXPECT_TRUE(has(fills(got[0]->down.list), "0 0 1"));
  // Without C the icon keeps its yellow; an icon outside the list has no file to read.
  EXPECT_TRUE(has(fills(got[1]->normal.list), "1 1 0"));
  EXPECT_EQ(got[2]->normal.list, nullptr);

  // Recolouring: exact DeviceRGB only.
  const float blue[3] = {0, 0, 1}, green[3] = {0, 1, 0};
  zpVisListRecolourRGB(got[0]->normal.list, green, blue);
  EXPECT_TRUE(has(fills(got[0]->normal.list), "0 1 0"));
  EXPECT_FALSE(has(fills(got[0]->normal.list), "0 0 1"));
  const float nearlyGreen[3] = {0, 0.999f, 0};
  zpVisListRecolourRGB(got[0]->normal.list, blue, nearlyGreen);
  EXPECT_TRUE(has(fills(got[0]->normal.list), "0 1 0"));
}

TEST_F(StampTest, IconAppearancesAreWrittenOnlyWhereNeeded) {
  open(refs(kFirstExtra, 2), {annot("Text", "/Name /Comment /AP << /N 7 0 R >>", "40 200 60 220"),
                              annot("Text", "/Name /Custom /AP << /N 7 0 R >>", "80 200 100 220"),
                              form("/BBox [0 0 20 20]", "1 1 0 rg 0 0 20 20 re f")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 2u);
  const float yellow[3] = {1, 1, 0}, red[3] = {1, 0, 0};
  // Equal colours without force: nothing.
  EXPECT_EQ(zpAnnotWriteIconAppearance(page, got[1], yellow, yellow, got[1]->normal.list, 0, 0, 20, 20), 0);
  EXPECT_EQ(zpDictProbe(got[1]->dict, "C"), nullptr);
  // A standard icon loses its AP; readers draw it from its name.
  EXPECT_EQ(zpAnnotWriteIconAppearance(page, got[0], red, yellow, got[0]->normal.list, 0, 0, 20, 20), 0);
  EXPECT_EQ(zpDictProbe(got[0]->dict, "AP"), nullptr);
  // A custom icon gets a new stream; C, absent, becomes yellow for N and then the colour.
  ZPObj* oldN = zpDictProbe(zpDictProbeDict(got[1]->dict, "AP"), "N");
  ASSERT_EQ(zpAnnotWriteIconAppearance(page, got[1], red, yellow, got[1]->normal.list, 0, 0, 24, 20), 0)
      << dvkErrorGetMessage();
  ZPObj* newN = zpDictProbe(zpDictProbeDict(got[1]->dict, "AP"), "N");
  ASSERT_NE(newN, nullptr);
  ASSERT_EQ(newN->kind, ZPOBJ_STREAM);
  EXPECT_NE(newN, oldN);
  ZPRect bbox{};
  ASSERT_EQ(zpRectFromArray(&bbox, zpDictProbe(newN->payload.stream->dict, "BBox")->payload.array), 0);
  EXPECT_FLOAT_EQ(bbox.right, 24);
  EXPECT_FLOAT_EQ(bbox.top, 20);
  EXPECT_TRUE(has(fills(got[1]->normal.list), "1 0 0"));
  float rgb[3] = {};
  ASSERT_EQ(zpAnnotGetColour(got[1]->dict, &rgb[0], &rgb[1], &rgb[2]), 0);
  EXPECT_EQ(std::vector<float>(rgb, rgb + 3), std::vector<float>({1, 1, 0}));
  ASSERT_EQ(zpAnnotWriteIconAppearance(page, got[1], red, red, got[1]->normal.list, 1, 1, 24, 20), 0);
  ASSERT_EQ(zpAnnotGetColour(got[1]->dict, &rgb[0], &rgb[1], &rgb[2]), 0);
  EXPECT_EQ(std::vector<float>(rgb, rgb + 3), std::vector<float>({1, 0, 0}));
  EXPECT_NE(zpDictProbe(zpDictProbeDict(got[1]->dict, "AP"), "D"), nullptr);
}

TEST_F(StampTest, ACreatedNoteKeepsItsColour) {
  open("", {});
  const ZPRect at{250, 100, 200, 200};  // top, left, bottom, right
  const float blue[3] = {0, 0, 1};
  ZPAnnot* note =
      zpAnnotCreate(doc, 0, &at, "Comment", nullptr, nullptr, nullptr, nullptr, 0, blue, 1, 0, ZPANNOT_TEXT);
  ASSERT_NE(note, nullptr) << dvkErrorGetMessage();
  zpPageAppendAnnot(page, note);
  float rgb[3] = {-1, -1, -1};
  ASSERT_EQ(zpAnnotGetColour(note->dict, &rgb[0], &rgb[1], &rgb[2]), 0);
  EXPECT_EQ(std::vector<float>(rgb, rgb + 3), std::vector<float>({0, 0, 1}));
  EXPECT_EQ(zpDictProbe(note->dict, "AP"), nullptr);
  // It is drawn from its icon at once, in its colour.
  ASSERT_NE(note->normal.list, nullptr);
  EXPECT_TRUE(has(fills(note->normal.list), "0 0 1"));
}

TEST_F(StampTest, RelativeAppearancesAndTheHighlightList) {
  struct Row {
    std::string subtype, form;
    int relative;
  } rows[] = {
      {"Highlight", "/BBox [40 200 140 240] /Matrix [1 0 0 1 0 0]", 0},  // page space
      {"Highlight", "/BBox [40 200 140 240] /Matrix [1 0 0 1 -40 -200]", 1},
      {"Highlight", "/BBox [0 0 100 40] /Matrix [1 0 0 1 0 0]", 1},
      {"Highlight", "/BBox [40 200 140 240]", 0},  // no Matrix
      {"Square", "/BBox [40 200 140 240] /Matrix [1 0 0 1 0 0]", 1},
  };
  std::vector<std::string> extra;
  const int n = static_cast<int>(std::size(rows));
  for (int i = 0; i < n; i++)
    extra.push_back(annot(rows[i].subtype, "/C [1 1 0] /QuadPoints [40 240 140 240 40 200 140 200] /AP << /N " +
                                               std::to_string(kFirstExtra + n + i) + " 0 R >>"));
  for (const Row& row : rows) extra.push_back(form(row.form, "0 0 1 1 re f"));
  open(refs(kFirstExtra, n), extra);
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), std::size(rows));
  for (int i = 0; i < n; i++) EXPECT_EQ(zpAnnotAppearanceIsRelative(page, got[i]), rows[i].relative) << i;

  // A FreeText whose appearance box is the page is drawn in page space.
  ZPAnnot freeText{};
  freeText.kind = ZPANNOT_FREETEXT;
  freeText.normal.box = page->mediaBox;
  EXPECT_EQ(zpFreeTextAppearanceIsRelative(page, &freeText), 0);
  freeText.normal.box = ZPRect{50, 10, 10, 50};
  EXPECT_EQ(zpFreeTextAppearanceIsRelative(page, &freeText), 1);

  // A new highlight from its rectangle: one filled quad over the rectangle that multiplies over
  // the text with the record's opacity.
  ZPColour yellow{};
  yellow.kind = ZP_CS_DEVICE_RGB;
  yellow.count = 3;
  yellow.components[0] = yellow.components[1] = 1;
  got[0]->opacity = 0.4f;
  ZPVisual* list = zpHighlightAnnotCreateVisList(page, got[0], &yellow, 0);
  ASSERT_NE(list, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(list->next, nullptr);
  ZPVisual* quad = zpVisualIsGroup(list) ? zpGroupGetFirstChild(list) : list;
  ASSERT_NE(quad, nullptr);
  EXPECT_TRUE(has(fills(list), "1 1 0"));
  EXPECT_EQ(list->blendMode, ZP_BLEND_MULTIPLY);
  EXPECT_NEAR(zpVisualComputeAlpha(list), 0.4f, 1e-4f);
  ZPRect box = zpVisualGetBBox(quad);
  EXPECT_NEAR(box.right - box.left, 100, 0.5);
  EXPECT_NEAR(box.top - box.bottom, 40, 0.5);
}

}  // namespace
