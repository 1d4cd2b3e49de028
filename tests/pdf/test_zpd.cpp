/*
 * Checks the core context that each thread owns: how nested zpdInit and zpdTerm calls open and
 * free it, and what the settings, operator table, value printing, folders and lists kept in it do.
 * Tests built on the ZpdTest fixture run inside one open context, so a changed switch is gone when
 * the test ends. The lifecycle tests handle the opening and closing themselves, partly with a
 * second thread or with failing allocations. Where a function hands out or takes over memory, the
 * test also shows who frees it.
 */
#include <gtest/gtest.h>
#include <array>
#include <cinttypes>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <locale.h>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "content/zpcolour.h"
#include "fonts/zpecnames.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpoptable.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "pdf/setup/zpsetup.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// The core context of one test: zpdInit on construction, the matching zpdTerm at the end.
class ZpdTest : public ::testing::Test {
 protected:
  // The global has to outlive the context: members are built in this order and destroyed in
  // reverse, so zpdTerm still finds it.
  ScopedGlobal global;
  ScopedZpd zpd;
  // A fatal failure in SetUp keeps the test body from running, so the tests can use the context
  // without checking it again.
  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
};

}  // namespace

// ---- Lifecycle -----------------------------------------------------------------------------------

TEST(ZpdLifecycle, NestingIsCountedAndTheLastTermFrees) {
  ScopedGlobal global;
  // Creating the keys does not create a context: the getter still gives null and the level is
  // still 0 afterwards.
  ASSERT_EQ(zpGlobalKeysCreate(), 0);
  ASSERT_EQ(zpGlobalKeysCreate(), 0);  // a second call does nothing
  EXPECT_EQ(zpGetGlobal(), nullptr);
  EXPECT_EQ(zpGetGlobalLevel(), 0);

  ASSERT_EQ(zpdInit(), 0);
  ZPGlobal* first = zpGetGlobal();
  ASSERT_NE(first, nullptr);
  // The odd value serves as a mark. If the second zpdInit built a new context or reset the old
  // one, 17 would be replaced by the default.
  zpSetComplexityLimit(17);
  ASSERT_EQ(zpdInit(), 0);
  EXPECT_EQ(zpGetGlobalLevel(), 2);
  EXPECT_EQ(zpGetGlobal(), first);

  // Two inits need two terms. The first only lowers the level from 2 to 1; pointer and settings
  // stay as they were.
  zpdTerm();
  EXPECT_EQ(zpGetGlobalLevel(), 1);
  EXPECT_EQ(zpGetGlobal(), first);
  EXPECT_EQ(zpGetComplexityLimit(), 17);  // the inner bracket kept the context

  zpdTerm();
  EXPECT_EQ(zpGetGlobalLevel(), 0);
  EXPECT_EQ(zpGetGlobal(), nullptr);
  // The operator table goes with the context, so even a name that is otherwise known gives null.
  EXPECT_EQ(zpFindOperator("obj"), nullptr);
  zpdTerm();  // at level 0 nothing happens
  EXPECT_EQ(zpGetGlobalLevel(), 0);

  // A fresh bracket starts from the defaults again.
  ASSERT_EQ(zpdInit(), 0);
  // The 17 from the first bracket is gone: settings do not outlive the last zpdTerm.
  EXPECT_EQ(zpGetComplexityLimit(), 4000000);
  zpdTerm();
}

TEST(ZpdLifecycle, EachThreadHasItsOwnContext) {
  ScopedGlobal global;
  ScopedZpd main;
  ASSERT_EQ(main.status, 0);
  ZPGlobal* mainContext = zpGetGlobal();
  zpSetShowOutlines(1);
  // The ids count up from 0 in each context. Using 0 and 1 here lets the end of the test see
  // whether the worker moved this counter.
  EXPECT_EQ(zpNewVisualId(), 0u);
  EXPECT_EQ(zpNewVisualId(), 1u);

  ZPGlobal* workerContext = nullptr;
  // The start values are ones that a successful worker can't leave behind, so a thread that gave
  // up early is noticed after the join.
  int workerOutlines = -1;
  std::vector<uint32_t> workerIds;
  int32_t workerCount = 0;
  int workerLevelBefore = -1;
  std::thread worker([&] {
    // The worker attaches to the same process-wide global before it touches the library. That
    // alone gives it no context, as its level of 0 shows.
    dvkGlobalAttach(global.global);
    workerLevelBefore = zpGetGlobalLevel();
    // On failure the worker simply returns; workerContext stays null and the assertion after the
    // join reports it.
    if (zpdInit() != 0) return;
    workerContext = zpGetGlobal();
    workerOutlines = zpGetShowOutlines();
    for (int i = 0; i < 3; i++) workerIds.push_back(zpNewVisualId());
    zpGetOperatorTable(&workerCount);
    zpdTerm();
  });
  // The worker writes the captured variables without a lock, so none of them may be read before
  // this join.
  worker.join();

  EXPECT_EQ(workerLevelBefore, 0);
  ASSERT_NE(workerContext, nullptr);
  // The main context is alive the whole time, so the worker's cannot have been given the same
  // address, even though it has been freed by now.
  EXPECT_NE(workerContext, mainContext);
  EXPECT_EQ(workerOutlines, 0);  // the main thread's switch is not shared
  EXPECT_EQ(workerIds, (std::vector<uint32_t>{0, 1, 2}));
  int32_t mainCount = 0;
  zpGetOperatorTable(&mainCount);
  EXPECT_EQ(workerCount, mainCount);
  // The worker's end left this thread's context alone.
  EXPECT_EQ(zpGetGlobal(), mainContext);
  EXPECT_EQ(zpGetShowOutlines(), 1);
  // The worker drew three ids of its own, yet this thread goes on with 2 after its 0 and 1.
  EXPECT_EQ(zpNewVisualId(), 2u);
}

TEST(ZpdLifecycle, OutOfMemoryAtAnyStepLeavesATerminableContext) {
  ScopedGlobal global;
  // Each run makes a different allocation of zpdInit fail; the context must still end cleanly.
  bool sawFailure = false;
  // Sixty is meant to exceed the number of allocations in zpdInit. For the high values of n the
  // call then succeeds, and the same checks cover the normal case.
  for (int n = 1; n <= 60; n++) {
    dvkErrorClear();
    dvkMallocFailAfter(n);
    int status = zpdInit();
    // The failure is switched off before anything else runs, so that it hits zpdInit and not the
    // checks or zpdTerm.
    dvkMallocFailAfter(0);
    if (status != 0) {
      sawFailure = true;
      EXPECT_EQ(status, DVK_ERR_NO_MEMORY) << "allocation " << n;
    }
    // The condition reads as "failed, and n is 1". If the very first allocation fails there is no
    // context and the level is 0; after a later failure a partly built context remains at level 1,
    // just like after a success.
    EXPECT_EQ(zpGetGlobalLevel(), status != 0 && n == 1 ? 0 : 1) << "allocation " << n;
    // The term call is needed after a failed init too, since the partly built context has to be
    // freed. At level 0 it does nothing.
    zpdTerm();
    EXPECT_EQ(zpGetGlobal(), nullptr);
  }
  // Without this check the test would pass even if no allocation had ever been made to fail.
  EXPECT_TRUE(sawFailure);
}

TEST(ZpdLifecycle, AccessorsWithoutAContextDoNothing) {
  ScopedGlobal global;
  ASSERT_EQ(zpGetGlobal(), nullptr);
  // A setter without a context reports 0 as the previous value and stores nothing, as the getter
  // after it confirms.
  EXPECT_EQ(zpSetBidi(1), 0);
  EXPECT_EQ(zpGetBidi(), 0);
  EXPECT_EQ(zpGetEncodingNames(), nullptr);
  zpSetEncodingNames(nullptr, nullptr);
  EXPECT_EQ(zpSetDetectTabs(0), 0);
  EXPECT_EQ(zpGetInvisibleCol(), nullptr);
  EXPECT_STREQ(zpGetCMapFolder(), "");
  // The x shows that the getter writes a terminator even when there is no password to give: the
  // caller's buffer never keeps old text.
  ichar buffer[ZP_PASSWORD_UNITS] = {u'x'};
  EXPECT_EQ(zpGetUserPassword(buffer), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(zpFindOperator("obj"), nullptr);
  EXPECT_EQ(zpGetTLocal(), nullptr);
}

// ---- Defaults and switches -----------------------------------------------------------------------

TEST_F(ZpdTest, DefaultsAfterInit) {
  // The getters return different integer types. Wrapping them in a function that gives long lets
  // one table and one loop handle them all.
  struct Case {
    const char* name;
    std::function<long()> get;
    long expected;
  };
  const Case cases[] = {
      {"ShowOutlines", zpGetShowOutlines, 0},
      {"ShowInvisibles", zpGetShowInvisibles, 1},
      {"ShowFields", zpGetShowFields, 0},
      {"ShowWidgets", zpGetShowWidgets, 0},
      {"ComplexityLimit", zpGetComplexityLimit, 4000000},
      {"ThinImages", zpGetThinImages, 0},
      {"WrapSingleLineParas", zpGetWrapSingleLineParas, 1},
      {"Reflowing", zpGetReflowing, 0},
      {"AddPallexInfo", zpGetAddPallexInfo, 0},
      {"NoSystemFonts", zpGetNoSystemFonts, 0},
      {"DetectUnderlines", zpGetDetectUnderlines, 1},
      {"DetectTabs", zpGetDetectTabs, 1},
      {"DoBullets", zpGetDoBullets, 0},
      {"Translating", zpGetTranslating, 0},
      {"DetectTables", zpGetDetectTables, 0},
      {"Bidi", zpGetBidi, 0},
      {"SubsetFonts", zpGetSubsetFonts, 1},
      {"TidyResources", zpGetTidyResources, 1},
      {"SaveRetainObjects", zpGetSaveRetainObjects, 0},
      {"Optimise", zpGetOptimise, 1},
      {"MakeUIDs", zpGetMakeUIDs, 1},
      {"SaveFinal", zpGetSaveFinal, 0},
      {"SavePDFA", zpGetSavePDFA, 0},
      {"SavePDF14", zpGetSavePDF14, 0},
      {"MakeTextLines", zpGetMakeTextLines, 1},
      {"DetectBold", zpGetDetectBold, 1},
      {"SmoothLines", zpGetSmoothLines, 1},
      {"ScaleLineWidth", zpGetScaleLineWidth, 1},
      {"OversetRemedy", zpGetOversetRemedy, 0},
      {"FontPreview", zpGetFontPreview, 0},
      {"RedactText", zpGetRedactText, 1},
      {"DocCounter", zpGetDocCounter, 0},
      {"MakingStamp", zpGetMakingStamp, 0},
      {"StampingPortfolio", zpGetStampingPortfolio, 0},
      {"UseFontAliases", zpGetUseFontAliases, 0},
      {"NoFormMarks", zpGetNoFormMarks, 0},
      {"NoUIDStamp", zpGetNoUIDStamp, 0},
      {"NoColourCatalogue", zpGetNoColourCatalogue, 0},
      {"CollectColours", zpGetCollectColours, 0},
      {"ManyPatterns", zpGetManyPatterns, 0},
      {"TransformGalleyContent", zpGetTransformGalleyContent, 1},
      {"GuidesActive", zpGetGuidesActive, 1},
      {"ReportOverset", zpGetReportOverset, 0},
      {"SelectTouching", zpGetSelectTouching, 0},
      {"ChangeCounter", zpGetChangeCounter, 0},
      {"ReshapeRuns", zpGetReshapeRuns, 0},
      {"NoImages", zpGetNoImages, 0},
      {"NoText", zpGetNoText, 0},
      {"NoRawFonts", zpGetNoRawFonts, 0},
      {"DrawGuides", zpGetDrawGuides, 1},
      {"SkipLineAnalysis", zpGetSkipLineAnalysis, 0},
      {"KeepClippedGalleys", zpGetKeepClippedGalleys, 1},
      {"JustifyScan", zpGetJustifyScan, 1},
      {"SubsetForDocument", zpGetSubsetForDocument, 0},
      {"SuppressParaAnalysis", zpGetSuppressParaAnalysis, 0},
      {"RenameHelvetica", zpGetRenameHelvetica, 1},
      {"DeleteTextClips", zpGetDeleteTextClips, 1},
      {"ClearOverset", zpGetClearOverset, 0},
      {"TextLineBounds", zpGetTextLineBounds, 1},
      {"KeepSoftHyphens", zpGetKeepSoftHyphens, 0},
  };
  // EXPECT lets the loop go on, so one run names every default that has changed.
  for (const Case& c : cases) EXPECT_EQ(c.get(), c.expected) << c.name;
  EXPECT_FLOAT_EQ(zpGetSnapDistance(), 5.0f);
  EXPECT_STREQ(zpGetDefaultFont(), "");
  // The installed fonts are fontconfig's until the application installs an enumerator of its own.
  EXPECT_EQ(zpGetFontListFilter(), static_cast<ZPFontListFilter>(zpFontEnumInstalled));
  EXPECT_EQ(zpGetInputMap(), nullptr);
  EXPECT_EQ(zpGetRedactLabel(), nullptr);
  EXPECT_EQ(zpGetRedactCol(), nullptr);
  EXPECT_EQ(zpGetHyphenDict(), nullptr);
  // The redraw rectangle is handed out as a pointer to an empty rectangle, not as null as long as
  // a context exists.
  const ZPRect* redraw = zpGetRedrawRect();
  ASSERT_NE(redraw, nullptr);
  EXPECT_EQ(redraw->top, 0.0f);
  EXPECT_EQ(redraw->right, 0.0f);
  // Both are set up by zpdInit itself, before any document is opened.
  EXPECT_NE(zpGetGlobal()->pool, nullptr);
  EXPECT_NE(zpGetGlobal()->nameTree, nullptr);
}

TEST_F(ZpdTest, SettersReturnThePreviousValueForScopedChanges) {
  struct Case {
    const char* name;
    std::function<long(long)> set;
    std::function<long()> get;
    long value;
  };
  // The setters come in three shapes: byte to byte, int32 to int32, and int to byte for the 0/1
  // flags. Each adapter turns one shape into the long-to-long form that the table stores.
  auto u8 = [](uint8_t (*f)(uint8_t)) { return [f](long v) { return static_cast<long>(f(static_cast<uint8_t>(v))); }; };
  auto i32 = [](int32_t (*f)(int32_t)) { return [f](long v) { return static_cast<long>(f(static_cast<int32_t>(v))); }; };
  auto flag = [](uint8_t (*f)(int)) { return [f](long v) { return static_cast<long>(f(static_cast<int>(v))); }; };
  // Each value differs from the default in the test above. With an equal value, a setter that
  // stored nothing would go unnoticed.
  const Case cases[] = {
      {"ShowOutlines", i32(zpSetShowOutlines), zpGetShowOutlines, 1},
      {"ShowInvisibles", i32(zpSetShowInvisibles), zpGetShowInvisibles, 0},
      {"ShowFields", i32(zpSetShowFields), zpGetShowFields, 1},
      {"ShowWidgets", i32(zpSetShowWidgets), zpGetShowWidgets, 1},
      {"ComplexityLimit", i32(zpSetComplexityLimit), zpGetComplexityLimit, 1000},
      {"Reflowing", u8(zpSetReflowing), zpGetReflowing, 1},
      {"AddPallexInfo", i32(zpSetAddPallexInfo), zpGetAddPallexInfo, 2},
      {"NoSystemFonts", i32(zpSetNoSystemFonts), zpGetNoSystemFonts, 1},
      {"DetectUnderlines", u8(zpSetDetectUnderlines), zpGetDetectUnderlines, 0},
      {"DetectTabs", u8(zpSetDetectTabs), zpGetDetectTabs, 0},
      {"DoBullets", u8(zpSetDoBullets), zpGetDoBullets, 1},
      {"Translating", u8(zpSetTranslating), zpGetTranslating, 1},
      {"DetectTables", u8(zpSetDetectTables), zpGetDetectTables, 1},
      {"SubsetFonts", u8(zpSetSubsetFonts), zpGetSubsetFonts, 0},
      {"TidyResources", u8(zpSetTidyResources), zpGetTidyResources, 0},
      {"SaveRetainObjects", u8(zpSetSaveRetainObjects), zpGetSaveRetainObjects, 1},
      {"Optimise", u8(zpSetOptimise), zpGetOptimise, 0},
      {"MakeUIDs", u8(zpSetMakeUIDs), zpGetMakeUIDs, 0},
      {"SaveFinal", u8(zpSetSaveFinal), zpGetSaveFinal, 1},
      {"SavePDFA", u8(zpSetSavePDFA), zpGetSavePDFA, 1},
      {"SavePDF14", u8(zpSetSavePDF14), zpGetSavePDF14, 1},
      {"MakeTextLines", u8(zpSetMakeTextLines), zpGetMakeTextLines, 0},
      {"DetectBold", u8(zpSetDetectBold), zpGetDetectBold, 0},
      {"SmoothLines", u8(zpSetSmoothLines), zpGetSmoothLines, 0},
      {"ScaleLineWidth", u8(zpSetScaleLineWidth), zpGetScaleLineWidth, 0},
      {"OversetRemedy", i32(zpSetOversetRemedy), zpGetOversetRemedy, 3},
      {"FontPreview", i32(zpSetFontPreview), zpGetFontPreview, 1},
      {"RedactText", i32(zpSetRedactText), zpGetRedactText, 0},
      {"DocCounter", i32(zpSetDocCounter), zpGetDocCounter, 9},
      {"MakingStamp", i32(zpSetMakingStamp), zpGetMakingStamp, 1},
      {"StampingPortfolio", i32(zpSetStampingPortfolio), zpGetStampingPortfolio, 1},
      {"UseFontAliases", i32(zpSetUseFontAliases), zpGetUseFontAliases, 1},
      {"NoFormMarks", i32(zpSetNoFormMarks), zpGetNoFormMarks, 1},
      {"NoUIDStamp", i32(zpSetNoUIDStamp), zpGetNoUIDStamp, 1},
      {"ManyPatterns", u8(zpSetManyPatterns), zpGetManyPatterns, 1},
      {"TransformGalleyContent", u8(zpSetTransformGalleyContent), zpGetTransformGalleyContent, 0},
      {"GuidesActive", u8(zpSetGuidesActive), zpGetGuidesActive, 0},
      {"ReportOverset", u8(zpSetReportOverset), zpGetReportOverset, 1},
      {"ReshapeRuns", u8(zpSetReshapeRuns), zpGetReshapeRuns, 1},
      {"NoImages", u8(zpSetNoImages), zpGetNoImages, 1},
      {"NoText", u8(zpSetNoText), zpGetNoText, 1},
      {"WrapSingleLineParas", flag(zpSetWrapSingleLineParas), zpGetWrapSingleLineParas, 0},
      {"Bidi", flag(zpSetBidi), zpGetBidi, 1},
      {"NoColourCatalogue", flag(zpSetNoColourCatalogue), zpGetNoColourCatalogue, 1},
      {"CollectColours", flag(zpSetCollectColours), zpGetCollectColours, 1},
      {"SelectTouching", flag(zpSetSelectTouching), zpGetSelectTouching, 1},
  };
  for (const Case& c : cases) {
    // Runs the pattern a caller uses for a temporary change: set the new value, keep what the
    // setter returns, and set that again at the end. With the complexity limit: the first call
    // returns 4000000, the second 1000, and 4000000 is in force again.
    long initial = c.get();
    EXPECT_EQ(c.set(c.value), initial) << c.name;
    EXPECT_EQ(c.get(), c.value) << c.name;
    EXPECT_EQ(c.set(initial), c.value) << c.name;  // the caller's restore
    EXPECT_EQ(c.get(), initial) << c.name;
  }
  // Switches marked 0/1 store 1 for any non-zero value; the others keep the byte as given.
  zpSetBidi(7);
  EXPECT_EQ(zpGetBidi(), 1);
  zpSetSelectTouching(200);
  EXPECT_EQ(zpGetSelectTouching(), 1);
  zpSetDetectTables(7);
  EXPECT_EQ(zpGetDetectTables(), 7);

  zpClearThinImages();
  EXPECT_EQ(zpGetThinImages(), 0);
  // Unlike the setters, this returns the value after the change: 1 on the first call, 2 on the
  // second.
  EXPECT_EQ(zpBumpChangeCounter(), 1);
  EXPECT_EQ(zpBumpChangeCounter(), 2);
  EXPECT_EQ(zpGetChangeCounter(), 2);
  EXPECT_FLOAT_EQ(zpSetSnapDistance(2.5f), 5.0f);
  EXPECT_FLOAT_EQ(zpGetSnapDistance(), 2.5f);
  // The context stores just the address of the text, so the array has to stay alive for as long as
  // the label may be read.
  const ichar label[] = u"REDACTED";
  EXPECT_EQ(zpSetRedactLabel(label), nullptr);
  EXPECT_EQ(zpGetRedactLabel(), label);  // kept, not copied
  // The lambda captures nothing and so converts to a plain function pointer; with a capture it
  // could not be passed here.
  auto filter = [](DVKBuffer*, int32_t* count, int) {
    *count = 0;
    return 0;
  };
  // The setter hands back the filter in force before, here the built-in one, so a caller can put
  // it back later.
  EXPECT_EQ(zpSetDefaultFontListFilter(filter), static_cast<ZPFontListFilter>(zpFontEnumInstalled));
  EXPECT_EQ(zpGetFontListFilter(), static_cast<ZPFontListFilter>(filter));
}

TEST_F(ZpdTest, DisplayColours) {
  const ZPColour* invisible = zpGetInvisibleCol();
  ASSERT_NE(invisible, nullptr);
  EXPECT_EQ(invisible->kind, ZP_CS_DEVICE_RGB);
  EXPECT_EQ(invisible->count, 3);
  // The components are on the 0 to 1 scale: 0.6392 is 163 of 255 and 0.8824 is 225 of 255.
  EXPECT_FLOAT_EQ(invisible->components[0], 1.0f);
  EXPECT_FLOAT_EQ(invisible->components[1], 0.6392f);
  EXPECT_FLOAT_EQ(invisible->components[2], 0.8824f);

  float opacity = 0;
  // The opacity comes back through the argument, since the colour record has no place for it. The
  // first component, 0.8666667, is 221 of 255.
  const ZPColour* field = zpGetFormFieldCol(&opacity);
  ASSERT_NE(field, nullptr);
  EXPECT_FLOAT_EQ(field->components[0], 0.8666667f);
  EXPECT_FLOAT_EQ(field->components[1], 0.89411765f);
  EXPECT_FLOAT_EQ(field->components[2], 1.0f);
  EXPECT_FLOAT_EQ(opacity, 0.75f);

  ZPColour copy{};
  // The 99 is no result of any call, so finding it again proves that the failed call did not write
  // to the record.
  copy.kind = 99;
  EXPECT_NE(zpGetChangeCol(&copy), 0);  // unset: the caller's record is untouched
  EXPECT_EQ(copy.kind, 99);
  // Here the numbers stay as they are given, unlike the redaction colour further down, which is
  // divided by 255: there 51 becomes 0.2. The two records can't be exchanged without converting
  // them.
  ASSERT_EQ(zpSetChangeCol(255, 0, 128), 0);
  ASSERT_EQ(zpGetChangeCol(&copy), 0);
  EXPECT_EQ(copy.kind, ZP_CS_DEVICE_RGB);
  EXPECT_FLOAT_EQ(copy.components[0], 255.0f);  // the rasteriser's 0-255 scale
  EXPECT_FLOAT_EQ(copy.components[2], 128.0f);

  ASSERT_EQ(zpSetRedactCol(255, 51, 0), 0);
  ASSERT_NE(zpGetRedactCol(), nullptr);
  EXPECT_FLOAT_EQ(zpGetRedactCol()->components[0], 1.0f);
  EXPECT_FLOAT_EQ(zpGetRedactCol()->components[1], 0.2f);

  // The invisible colour may be given in another colour space than its RGB default; kind and count
  // travel with the components.
  ZPColour grey{};
  grey.kind = ZP_CS_DEVICE_GRAY;
  grey.count = 1;
  grey.components[0] = 0.5f;
  ASSERT_EQ(zpSetInvisibleCol(&grey), 0);
  EXPECT_EQ(zpGetInvisibleCol()->kind, ZP_CS_DEVICE_GRAY);
  // As the context has its own copy, the caller's record may be a local variable that goes out of
  // scope.
  EXPECT_NE(zpGetInvisibleCol(), &grey);  // copied
}

TEST(ZpdColours, RGBFromIndex) {
  struct Case {
    int n;
    float r, g, b;
  };
  // The scale is 0 to 255. Index 6 is the colour of index 0, darkened by the factor 5/6: 255
  // becomes 212.5 and 204 becomes 170. The zeros in the row for -1 are not compared.
  const Case cases[] = {
      {0, 255, 204, 204}, {1, 204, 255, 255}, {2, 204, 255, 204}, {6, 212.5f, 170, 170}, {-1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 exposes a component that the function does not write, even in the branch
    // that checks the range only.
    float rgb[3] = {-1, -1, -1};
    zpRGBFromIndex(c.n, rgb);
    if (c.n < 0) {
      // Any index gives three valid components.
      for (float v : rgb) EXPECT_TRUE(v > 0 && v <= 255) << c.n;
      continue;
    }
    EXPECT_FLOAT_EQ(rgb[0], c.r) << c.n;
    EXPECT_FLOAT_EQ(rgb[1], c.g) << c.n;
    EXPECT_FLOAT_EQ(rgb[2], c.b) << c.n;
  }
  ZPColour colour{};
  // The record form uses the same 0 to 255 scale as the array form, so these colours are not on
  // the 0 to 1 scale of the default display colours.
  zpColourFromIndex(&colour, 1);
  EXPECT_EQ(colour.kind, ZP_CS_DEVICE_RGB);
  EXPECT_EQ(colour.count, 3);
  EXPECT_FLOAT_EQ(colour.components[1], 255.0f);
}

// ---- Passwords -----------------------------------------------------------------------------------

TEST_F(ZpdTest, PasswordsAreCutToOneHundredTwentySevenUnitsAndWipedOnChange) {
  // Of the 200 units, 127 are kept and the unit behind them is the terminator, so a buffer of
  // ZP_PASSWORD_UNITS holds the longest result.
  std::u16string longText(200, u'k');
  zpSetUserPassword(longText.c_str(), 200);
  ichar buffer[ZP_PASSWORD_UNITS];
  EXPECT_EQ(zpGetUserPassword(buffer), 127);
  EXPECT_EQ(buffer[127], 0);
  EXPECT_EQ(std::u16string(buffer), std::u16string(127, u'k'));
  // A null buffer is allowed and gives 0, although a password is stored at this moment.
  EXPECT_EQ(zpGetUserPassword(nullptr), 0);

  // A shorter password leaves nothing of the old one behind in memory.
  zpSetUserPassword(u"abc", 3);
  EXPECT_EQ(zpGetUserPassword(buffer), 3);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  const ZPGlobal* g = zpGetGlobal();
  for (int i = 3; i < ZP_PASSWORD_UNITS; i++) ASSERT_EQ(g->userPassword[i], 0) << i;

  // A length beyond the text's terminator does not read past it.
  zpSetOwnerPassword(u"own", 50);
  EXPECT_EQ(zpGetOwnerPassword(buffer), 3);
  EXPECT_EQ(std::u16string(buffer), u"own");
  EXPECT_EQ(zpGetUserPassword(buffer), 3);  // the two are separate

  // Null clears the password whatever length comes with it, and the whole array is zeroed, not
  // just its first unit.
  zpSetUserPassword(nullptr, 10);
  EXPECT_EQ(zpGetUserPassword(buffer), 0);
  EXPECT_EQ(buffer[0], 0);
  for (int i = 0; i < ZP_PASSWORD_UNITS; i++) ASSERT_EQ(g->userPassword[i], 0) << i;
}

// ---- Operator table ------------------------------------------------------------------------------

TEST_F(ZpdTest, OperatorTableIsSortedAndEveryNameIsFound) {
  // The table here is the one that zpdInit built for this context. It may hold fewer entries than
  // ZP_OPERATOR_MAX, so the loops go by count.
  int32_t count = 0;
  const ZPOperator* table = zpGetOperatorTable(&count);
  ASSERT_NE(table, nullptr);
  EXPECT_GT(count, 0);
  EXPECT_LE(count, ZP_OPERATOR_MAX);
  std::set<std::string> names;
  for (int32_t i = 0; i < count; i++) {
    ASSERT_NE(table[i].handler, nullptr) << table[i].name;
    names.insert(table[i].name);
    if (i > 0) {
      // The order has to be strict. It is plain strcmp order, which puts capitals before small
      // letters, and a search that relies on it would miss names if an entry were out of place.
      EXPECT_LT(std::strcmp(table[i - 1].name, table[i].name), 0) << table[i].name;
    }
    // Looks each name up through the public function, so the search is tried at both ends of the
    // table and at each position between.
    EXPECT_EQ(zpFindOperator(table[i].name), table[i].handler) << table[i].name;
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(count));  // no name twice
  EXPECT_EQ(zpFindOperator("obj"), zpObjOp);
  EXPECT_EQ(zpFindOperator("<<"), zpDictStackOp);
  EXPECT_EQ(zpFindOperator("BI"), zpBeginImageOp);
  EXPECT_EQ(zpFindOperator("readonly"), zpNoOp);
  // Going from handler to name is not unique when names share a handler. The first match in table
  // order wins, and FontDirectory comes before userdict because F sorts before u.
  EXPECT_STREQ(zpOperatorName(zpUserDictOp), "FontDirectory");  // first of its three names
}

TEST_F(ZpdTest, OperatorLookupTakesAKeywordMergedWithDigits) {
  // Digits directly after a complete name are ignored, so "obj12" is read as obj. This copes with
  // files that have no blank between a keyword and the number after it.
  EXPECT_EQ(zpFindOperator("obj12"), zpObjOp);
  EXPECT_EQ(zpFindOperator("endobj1"), zpEndObjOp);
  EXPECT_EQ(zpFindOperator("true0"), zpFindOperator("true"));
  // A letter after the name is not accepted, nor is part of a name. The empty text sorts before
  // the whole table, "~" and the byte 0xFF behind it, which tries the search beyond both ends.
  for (const char* text : {"trailer", "objx", "ob", "", "~", "\xff"}) EXPECT_EQ(zpFindOperator(text), nullptr) << text;
  EXPECT_EQ(zpFindOperator(nullptr), nullptr);
}

namespace {
// Has the signature of an operator but stands in no table; it is there to show how an unknown
// function is printed.
int fakeHandler(ZPParseContext*, ZPObj*) { return 0; }

// One handler per table position, each answering its own number.
template <int N>
int marker(ZPParseContext*, ZPObj*) {
  return N;
}
// Expands the sequence 0, 1, 2 and so on into an array in which the function at position N returns
// N.
template <int... N>
constexpr std::array<ZPOpHandler, sizeof...(N)> makeMarkers(std::integer_sequence<int, N...>) {
  return {marker<N>...};
}
// Built at compile time with exactly ZP_OPERATOR_MAX functions, so it can be indexed with any
// position of a complete table.
constexpr auto kMarkers = makeMarkers(std::make_integer_sequence<int, ZP_OPERATOR_MAX>());
}  // namespace

// The look-up rules over the interpreter's complete list of operator names.
TEST(ZpdOperators, CompleteTableOrderAndMergedJunkRule) {
  // The names are listed unsorted here, so the sort has real work to do.
  static const char* const kAll[] = {
      "obj", "endobj", "R", "stream", "endstream", "<<", ">>", "[", "]", "{", "}", "startxref", "startref", "xref",
      "stop", "true", "false", "array", "get", "put", "string", "readstring", "known", "userdict", "FontDirectory",
      "systemdict", "currentdict", "currentdic", "copy", "count", "cvx", "type", "exec", "eq", "ne", "gt", "ge",
      "lt", "le", "not", "for", "if", "ifelse", "findfont", "mark", "cleartomark", "endnotdefrange", "index",
      "exch", "currentfile", "CMapName", "null", "CIDSystemInfo", "save", "restore", "bind", "readonly",
      "executeonly", "noaccess", "EI", "abs", "add", "and", "atan", "bitshift", "ceiling", "cos", "cvi", "cvr",
      "div", "exp", "floor", "idiv", "ln", "log", "mod", "mul", "neg", "or", "roll", "round", "sin", "sqrt", "sub",
      "truncate", "xor", "definefont", "eexec", "closefile", "StandardEncoding", "WMode", "usecmap", "begincmap",
      "endcmap", "begincodespacerange", "endcodespacerange", "begincidrange", "endcidrange", "beginbfrange",
      "endbfrange", "begincidchar", "endcidchar", "beginbfchar", "endbfchar", "beginnotdefrange", "findresource",
      "defineresource", "dict", "def", "begin", "end", "dup", "pop", "cm", "d", "Do", "gs", "i", "j", "J", "M", "ri",
      "w", "BX", "EX", "m", "l", "c", "v", "y", "h", "re", "n", "s", "S", "f", "F", "f*", "b", "B", "b*", "B*", "W",
      "W*", "sh", "g", "G", "rg", "RG", "k", "K", "cs", "CS", "sc", "SC", "scn", "SCN", "q", "Q", "BT", "ET", "Tc",
      "Tw", "Tz", "TL", "Tf", "Tr", "Ts", "Td", "TD", "Tm", "T*", "Tj", "TJ", "'", "\"", "d0", "d1", "BDC", "BMC",
      "EMC", "MP", "DP", "BI", "ID",
  };
  // The sizes must agree before the loops below run, as they index the table and kMarkers up to
  // ZP_OPERATOR_MAX.
  ASSERT_EQ(std::size(kAll), static_cast<size_t>(ZP_OPERATOR_MAX));
  std::vector<ZPOperator> table;
  for (const char* name : kAll) table.push_back({name, nullptr});
  zpOperatorTableSort(table.data(), ZP_OPERATOR_MAX);
  // The order is that of the character codes: the double quote is 0x22, the single quote 0x27 and
  // '<' 0x3C, while the braces at 0x7B and 0x7D come behind the letters.
  EXPECT_STREQ(table[0].name, "\"");
  EXPECT_STREQ(table[1].name, "'");
  EXPECT_STREQ(table[2].name, "<<");
  EXPECT_STREQ(table[3].name, ">>");
  EXPECT_STREQ(table[ZP_OPERATOR_MAX - 2].name, "{");
  EXPECT_STREQ(table[ZP_OPERATOR_MAX - 1].name, "}");
  for (int i = 1; i < ZP_OPERATOR_MAX; i++) ASSERT_LT(std::strcmp(table[i - 1].name, table[i].name), 0);
  // The handlers are set after the sort, so that each one answers the final position of its entry.
  for (int i = 0; i < ZP_OPERATOR_MAX; i++) table[i].handler = kMarkers[i];

  // The name of the entry a text finds, or "" when it finds none.
  auto find = [&](const char* text) -> std::string {
    // The search returns only a handler. Calling it gives the position, and the position gives the
    // name: for "Q1" the marker that belongs to Q is returned and leads back to "Q". The markers
    // ignore their arguments, so null is fine.
    ZPOpHandler handler = zpOperatorSearch(table.data(), ZP_OPERATOR_MAX, text);
    return handler ? table[handler(nullptr, nullptr)].name : "";
  };
  // Names that end in a digit, such as d0 and d1, must be found as themselves and not be cut down
  // to d.
  for (const char* name : kAll) EXPECT_EQ(find(name), name);
  const std::pair<const char*, const char*> merged[] = {
      {"Q1", "Q"}, {"ET0", "ET"}, {"re12", "re"}, {"obj12", "obj"}, {"endobj1", "endobj"}, {"Tj2", "Tj"}, {"T*0", "T*"},
  };
  for (const auto& [text, name] : merged) EXPECT_EQ(find(text), name) << text;
  // "f1" is refused although "Q1" is accepted. In table order '*' (0x2A) comes before '1' (0x31),
  // so "f*" stands between f and "f1"; b and B have such a starred neighbour too, Q has none.
  for (const char* text : {"f1", "B1", "b1", "trailer", "ETq", "Qx", ""}) EXPECT_EQ(find(text), "") << text;
}

// ---- Value text ----------------------------------------------------------------------------------

namespace {
std::string sprint(const ZPObj& value) {
  // The text is copied into the returned string, as the buffer ends with this function.
  char buffer[ZP_SPRINT_SIZE];
  return zpObjSprint(&value, buffer);
}

// The record is zeroed first, so a test that sets no payload gets 0 or a null pointer, and the
// null dictionary case below uses just that.
ZPObj make(uint8_t kind) {
  ZPObj value{};
  value.kind = kind;
  return value;
}

// Writes an address as the expected texts need it: small hex digits after 0x, without leading
// zeros.
std::string hexAddress(const void* p) {
  char text[40];
  snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
  return text;
}
}  // namespace

TEST_F(ZpdTest, SprintFormatsEveryKind) {
  char buffer[ZP_SPRINT_SIZE];
  // A null object still gives a text, but without a buffer to write to the result is null.
  EXPECT_STREQ(zpObjSprint(nullptr, buffer), "[NULL]");
  EXPECT_EQ(zpObjSprint(nullptr, nullptr), nullptr);

  ZPObj v = make(ZPOBJ_INT);
  v.payload.i = -42;
  EXPECT_EQ(sprint(v), "-42");
  v = make(ZPOBJ_BOOL);
  // A boolean uses the integer field of the payload.
  v.payload.i = 1;
  EXPECT_EQ(sprint(v), "true");
  v.payload.i = 0;
  EXPECT_EQ(sprint(v), "false");
  v = make(ZPOBJ_REF);
  v.payload.ref = zpRefPack(12, 0);
  EXPECT_EQ(sprint(v), "12 0 R");
  // 4194303 is 22 one-bits and 1023 is ten of them. With all bits set, an overlap of object number
  // and generation in the packed reference would change the text.
  v.payload.ref = zpRefPack(0x3FFFFF, 1023);
  EXPECT_EQ(sprint(v), "4194303 1023 R");
  v = make(ZPOBJ_NAME);
  v.payload.name = zpNameIntern("Type");
  EXPECT_EQ(sprint(v), "/Type");

  // These kinds print a fixed text and do not look at the payload. A kind that the function does
  // not know is shown with its decimal number.
  const std::pair<uint8_t, const char*> plain[] = {
      {ZPOBJ_NULL, "null"},          {ZPOBJ_ARRAYMARK, "array mark"}, {ZPOBJ_DICTMARK, "dict mark"},
      {ZPOBJ_MARK, "mark"},          {ZPOBJ_SIGPOS, "digsigpos"},     {ZPOBJ_STOP, "stop"},
      {ZPOBJ_LOOPMARK, "loop mark"}, {ZPOBJ_UNKNOWN, "** Unknown object type 144 **"},
      {99, "** Unknown object type 99 **"},
  };
  for (const auto& [kind, text] : plain) EXPECT_EQ(sprint(make(kind)), text) << int(kind);

  ZPArray array{};
  array.count = 3;
  v = make(ZPOBJ_ARRAY);
  v.payload.array = &array;
  EXPECT_EQ(sprint(v), "array  [3]");
  // The same payload under another kind: only the word exec tells a procedure from an array.
  v.kind = ZPOBJ_PROC;
  EXPECT_EQ(sprint(v), "array exec [3]");

  ZPDict dict{};
  v = make(ZPOBJ_DICT);
  EXPECT_EQ(sprint(v), "<<null dict!>>");
  v.payload.dict = &dict;
  EXPECT_EQ(sprint(v), "<<dict>> " + hexAddress(&dict));
  // A dictionary with an id is shown by its object number; while the id is 0, its address is
  // printed instead.
  dict.id = zpRefPack(7, 3);
  EXPECT_EQ(sprint(v), "<<dict>> 7 3 R");

  v = make(ZPOBJ_OPERATOR);
  v.payload.op = zpObjOp;
  EXPECT_EQ(sprint(v), "< obj >");
  // An operator is printed by finding its handler in the table. A function that is not there is
  // shown by its address.
  v.payload.op = fakeHandler;
  EXPECT_EQ(sprint(v), "<UNKNOWN FUNCTION " + hexAddress(reinterpret_cast<const void*>(fakeHandler)) + ">");

  // The static form writes the calling thread's own buffer.
  v = make(ZPOBJ_MARK);
  // The second call writes to the same memory as the first, so a caller has to copy the text
  // before it asks for another.
  char* first = zpObjSprintStatic(&v);
  EXPECT_STREQ(first, "mark");
  EXPECT_EQ(zpObjSprintStatic(&v), first);
}

TEST_F(ZpdTest, SprintStrings) {
  char bytes[200];
  ZPString string{};
  string.bytes = bytes;
  ZPObj v = make(ZPOBJ_STRING);
  v.payload.str = &string;

  // The four bytes have no terminator; the length alone ends the string. The newline, code 10,
  // comes out as a slash and three octal digits, /012, and the opening bracket is not escaped.
  memcpy(bytes, "a\nb(", 4);
  string.length = 4;
  EXPECT_EQ(sprint(v), "(a/012b() " + hexAddress(&string));

  // Long strings stop once more than 93 bytes are written.
  memset(bytes, 'x', sizeof bytes);
  // The opening bracket counts as well. After 92 letters 93 bytes are written, which is not yet
  // more than 93, so one more letter follows: 93 of the 200 are shown.
  string.length = sizeof bytes;
  std::string text = sprint(v);
  EXPECT_EQ(text, "(" + std::string(93, 'x') + ") " + hexAddress(&string));

  // A string marked as hex prints its byte count and then the first 16 bytes, a0 to af; the dots
  // stand for the other four. A string of two bytes is shown whole, without dots.
  for (int i = 0; i < 20; i++) bytes[i] = static_cast<char>(0xA0 + i);
  string.length = 20;
  string.hex = 1;
  EXPECT_EQ(sprint(v), "HexEnc 20 (a0a1a2a3a4a5a6a7a8a9aaabacadaeaf...) " + hexAddress(&string));
  string.length = 2;
  EXPECT_EQ(sprint(v), "HexEnc 2 (a0a1) " + hexAddress(&string));
}

TEST_F(ZpdTest, SprintRealsIgnoreTheProcessLocale) {
  ZPObj v = make(ZPOBJ_REAL);
  v.payload.f = 1.5f;
  // German and French numbers use a decimal comma, which a plain printf would take over. If
  // neither locale is installed the test still runs, but then it only checks the formatting.
  locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  if (!comma) comma = newlocale(LC_NUMERIC_MASK, "fr_FR.UTF-8", static_cast<locale_t>(0));
  // uselocale switches the calling thread only, so the rest of the process is not affected.
  locale_t previous = comma ? uselocale(comma) : static_cast<locale_t>(0);
  EXPECT_EQ(sprint(v), "1.50");
  // -0.125 is exact in binary and lies halfway between two results; it is rounded to the even
  // digit, giving -0.12.
  v.payload.f = -0.125f;
  EXPECT_EQ(sprint(v), "-0.12");
  // 1e30 has no exact float form, so its later digits are not round. Only the beginning is
  // compared, which also shows that no exponent is used.
  v.payload.f = 1e30f;
  EXPECT_EQ(sprint(v).substr(0, 3), "100");
  if (comma) {
    // The locale has to be out of use before it is freed.
    uselocale(previous);
    freelocale(comma);
  }
}

// ---- Folders, texts and lists --------------------------------------------------------------------

TEST_F(ZpdTest, CMapFolderReadsTheEncodingNamesOnce) {
  TempDir dir;
  std::string missing = dir.file("none");
  // The call reports the missing folder, yet stores the path all the same. An error here does not
  // mean that the old folder is still in force.
  EXPECT_EQ(zpSetCMapFolder(missing.c_str()), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_EQ(zpGetCMapFolder(), missing);  // stays set
  EXPECT_EQ(dvkErrorGetMessage(), "'" + missing + "'");

  EXPECT_EQ(zpSetCMapFolder(dir.path.c_str()), DVK_ERR_OPEN_FAILED);  // no ecnames.txt there
  // Each line gives two names with a colon between them, and the search goes from the second to
  // the first. The lines mix both kinds of line end, and the second starts with blanks that are
  // dropped.
  writeFile(dir.file("ecnames.txt"), "SimSun: \xe5\xae\x8b\xe4\xbd\x93\r\n  Gulim :Local\n");
  // Puts another value in between, so that the next call is a change of folder; the same folder
  // twice in a row is not read again, as the end of this test shows.
  zpSetCMapFolder("");
  ASSERT_EQ(zpSetCMapFolder(dir.path.c_str()), 0);
  EXPECT_STREQ(zpECNamesFind("\xe5\xae\x8b\xe4\xbd\x93"), "SimSun");
  EXPECT_STREQ(zpECNamesFind("Local"), "Gulim ");  // trailing blanks belong to the first name
  const ZPECNamePair* table = zpGetEncodingNames();

  // The same folder again does not read the file again.
  writeFile(dir.file("ecnames.txt"), "Other: Name\n");
  // The file now has other names, but the table pointer is the same and "Name" is not found.
  EXPECT_EQ(zpSetCMapFolder(dir.path.c_str()), 0);
  EXPECT_EQ(zpGetEncodingNames(), table);
  EXPECT_EQ(zpECNamesFind("Name"), nullptr);
}

TEST_F(ZpdTest, FoldersAndTextsKeepWhatFits) {
  // A path that is too long is cut without an error. The limits differ from setting to setting:
  // 511 bytes here, 519 for the stamp folder, 99 for the default font.
  std::string longPath(700, 'p');
  zpSetFontFolder(longPath.c_str());
  EXPECT_EQ(std::string(zpGetFontFolder()), longPath.substr(0, 511));
  zpSetFontCacheFolder("/tmp/cache");
  EXPECT_STREQ(zpGetFontCacheFolder(), "/tmp/cache");
  std::string longStamp(600, 's');
  zpSetUserStampFolder(longStamp.c_str());
  EXPECT_EQ(strlen(zpGetUserStampFolder()), 519u);
  zpSetDefaultFont(std::string(150, 'f').c_str());
  EXPECT_EQ(strlen(zpGetDefaultFont()), 99u);
  zpSetDefaultFont("Arial");
  EXPECT_STREQ(zpGetDefaultFont(), "Arial");

  zpSetAppName(std::string(80, 'n').c_str());
  // The version keeps 19 characters: the six of "1.2.0." and 13 of the 20 digits behind them.
  zpSetAppVersion("1.2.0.12345678901234567890");
  zpSetAppPlatform("Linux x86-64");
  EXPECT_EQ(strlen(zpGetAppName()), 49u);
  EXPECT_STREQ(zpGetAppVersion(), "1.2.0.1234567890123");
  EXPECT_STREQ(zpGetAppPlatform(), "Linux x86-64");

  // The user name is cut to 99 bytes of whole UTF-8 characters.
  std::u16string name(60, u'é');  // two bytes each
  zpSetUserName(name.c_str());
  EXPECT_EQ(strlen(zpGetUserName()), 98u);
  zpSetUserName(nullptr);
  EXPECT_STREQ(zpGetUserName(), "");

  TempDir dir;
  // The path must exist to be accepted; a folder will do just as well as a file.
  EXPECT_EQ(zpSetUniFontPath(dir.file("missing").c_str()), DVK_ERR_OPEN_FAILED);
  EXPECT_EQ(zpSetUniFontPath(dir.path.c_str()), 0);
  EXPECT_EQ(zpGetUniFontPath(), dir.path);
}

TEST_F(ZpdTest, SystemFontPathsKeepOnlyUsableFolders) {
  TempDir dir;
  std::string missing = dir.file("missing");
  // Of the three entries only the temporary folder can be used. The others are dropped silently:
  // the result is 0 and the list has one entry.
  const char* paths[] = {"ab", dir.path.c_str(), missing.c_str()};
  EXPECT_EQ(zpSetSystemFontPath(paths, 3), 0);
  int32_t count = -1;
  char** list = zpGetSystemFontPath(&count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0], dir.path);

  const char* withHole[] = {dir.path.c_str(), nullptr};
  // A null entry is an error, unlike a folder that doesn't exist. The call then leaves an empty
  // list, not the one set before and not the good first entry.
  EXPECT_EQ(zpSetSystemFontPath(withHole, 2), DVK_ERR_OPEN_FAILED);
  EXPECT_EQ(zpGetSystemFontPath(&count), nullptr);
  EXPECT_EQ(count, 0);
  dvkErrorClear();
  EXPECT_EQ(zpSetSystemFontPath(nullptr, 0), 0);
}

TEST_F(ZpdTest, LastOpenedFileRecord) {
  TempDir dir;
  std::string record = dir.file("lastFileOpened.txt");
  writeFile(record, "old");
  // Setting the path is meant for the start of a session, so a record from earlier is removed and
  // the name reads as empty until a new one is written.
  EXPECT_EQ(zpSetLastOpenedFile(record.c_str()), 0);
  EXPECT_FALSE(dvkFileExists(record.c_str()));  // setting the path deletes the record
  EXPECT_EQ(zpGetLastOpenedFile(), record);
  EXPECT_EQ(zpSetLastOpenedFile(nullptr), 0);  // unchanged; nothing left to delete
  EXPECT_EQ(zpGetLastOpenedFile(), record);

  ichar name[ZP_FOLDER_SIZE];
  EXPECT_EQ(std::u16string(zpGetLastOpenedName(name)), u"");
  // Only the first line counts, without its carriage return. The bytes are UTF-8 and come back as
  // UTF-16.
  writeFile(record, "/home/u/R\xc3\xa9sum\xc3\xa9.pdf\r\nsecond line\n");
  EXPECT_EQ(std::u16string(zpGetLastOpenedName(name)), u"/home/u/Résumé.pdf");
  // A line without an end that is longer than the caller's array is cut to 511 units, which leaves
  // room for the terminator in ZP_FOLDER_SIZE.
  writeFile(record, std::string(700, 'z'));
  EXPECT_EQ(std::u16string(zpGetLastOpenedName(name)).size(), 511u);
}

TEST_F(ZpdTest, UserStamps) {
  // This only makes room for two names; the caller fills in the slots afterwards through the
  // pointer it gets.
  ASSERT_EQ(zpSetUserStamps(2), 0);
  int32_t count = 0;
  ichar** stamps = zpGetUserStamps(&count);
  ASSERT_EQ(count, 2);
  // The name has to be a heap copy, as the list frees it when it is replaced.
  stamps[0] = istrdup(u"Approved ✓");
  // A slot not yet filled and an index outside the list both give null, so the caller need not
  // check the range first.
  EXPECT_EQ(zpGetUserStampName(1), nullptr);  // not filled
  EXPECT_EQ(zpGetUserStampName(2), nullptr);
  EXPECT_EQ(zpGetUserStampName(-1), nullptr);
  char* name = zpGetUserStampName(0);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "Approved \xe2\x9c\x93");
  // The UTF-8 name is a new string that belongs to the caller.
  free(name);
  ASSERT_EQ(zpSetUserStamps(1), 0);  // frees the earlier names
  EXPECT_EQ(zpGetUserStamps(&count)[0], nullptr);
  zpFreeUserStamps();
  EXPECT_EQ(zpGetUserStamps(&count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(ZpdTest, FontFamilyNamesAreReadOncePerThread) {
  TempDir dir;
  ASSERT_EQ(dvkMakePath(dir.file("fonts").c_str()), 0);
  std::string file = dir.file("fonts/fontFamilyNames.txt");
  // The file holds three groups divided by empty lines: plain styles, bold words and italic words.
  // The fourth group is not read, and the byte order mark must not become part of the first word.
  writeFile(file, "\xef\xbb\xbfRegular\r\nBook\n\nBold\nHeavy\n\nItalic\nKursiv\xc3\xa9\n\nignored\n");
  // The environment belongs to the whole process, so the old value is copied now and put back at
  // the end for later tests.
  const char* saved = getenv("TAVELO_DATA_DIR");
  std::string savedValue = saved ? saved : "";
  setenv("TAVELO_DATA_DIR", dir.path.c_str(), 1);

  zpSetFontFolder(dir.path.c_str());
  ichar** styles = nullptr;
  ichar** bold = nullptr;
  ZPStyleWord* italic = nullptr;
  zpGetFontFamilyNames(&styles, &bold, &italic);
  ASSERT_NE(styles, nullptr);
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(italic, nullptr);
  EXPECT_EQ(std::u16string(styles[0]), u"Regular");
  EXPECT_EQ(std::u16string(styles[1]), u"Book");
  EXPECT_EQ(styles[2], nullptr);
  EXPECT_EQ(std::u16string(bold[1]), u"Heavy");
  EXPECT_EQ(std::u16string(italic[1].text), u"Kursivé");
  // The length counts UTF-16 units: the word has seven, though it takes eight bytes in the file.
  EXPECT_EQ(italic[1].length, 7);
  EXPECT_EQ(italic[2].text, nullptr);

  // A second call returns the lists already read.
  remove(file.c_str());
  ichar** again = nullptr;
  // The lists that a caller does not want may be null.
  zpGetFontFamilyNames(&again, nullptr, nullptr);
  EXPECT_EQ(again, styles);

  // Another thread without a font folder gets nothing, and keeps getting nothing.
  ichar** workerFirst = styles;
  ichar** workerSecond = styles;
  std::thread worker([&] {
    dvkGlobalAttach(global.global);
    if (zpdInit() != 0) return;
    zpGetFontFamilyNames(&workerFirst, nullptr, nullptr);
    // Now the folder is set and the file exists again, yet the second call gives null as well: a
    // thread's first attempt is final, even when it found nothing. The font folder must therefore
    // be set before the first request.
    zpSetFontFolder(dir.path.c_str());
    writeFile(file, "xxxWord\n");
    zpGetFontFamilyNames(&workerSecond, nullptr, nullptr);
    zpdTerm();
  });
  worker.join();
  EXPECT_EQ(workerFirst, nullptr);
  EXPECT_EQ(workerSecond, nullptr);
  // A variable that was not set before is removed again, as setting it to an empty text would not
  // be the same.
  if (saved) setenv("TAVELO_DATA_DIR", savedValue.c_str(), 1);
  else unsetenv("TAVELO_DATA_DIR");
}

TEST_F(ZpdTest, ThreadLocalProgress) {
  ZPTLocal* local = zpGetTLocal();
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(zpGetTLocal(), local);
  EXPECT_EQ(zpGetTLocalProgress(), nullptr);
  DVKProgress* progress = dvkProgressCreate(10);
  // Sets the progress object and the position together; the position is stored in the thread's
  // record that zpGetTLocal returns.
  zpSetTLocalProgressPos(progress, 0.25f);
  EXPECT_EQ(zpGetTLocalProgress(), progress);
  EXPECT_FLOAT_EQ(local->progressPos, 0.25f);
  // Detached before it is freed below, so the thread's record does not keep a pointer to freed
  // memory.
  zpSetTLocalProgress(nullptr);
  EXPECT_EQ(zpGetTLocalProgress(), nullptr);
  free(progress);
}

TEST_F(ZpdTest, EncodingNamesReplaceThePreviousPair) {
  // Both blocks come from the malloc family because the context takes them over and frees them
  // itself; the test must not free them.
  auto* table = static_cast<ZPECNamePair*>(calloc(2, sizeof(ZPECNamePair)));
  auto* block = static_cast<char*>(malloc(4));
  // The block holds two strings in four bytes, "A" at 0 and "B" at 2, each with its terminator.
  // The table entry points into it, so table and block have to live and die together.
  memcpy(block, "A\0B", 4);
  table[0] = {block, block + 2};
  zpSetEncodingNames(table, block);
  EXPECT_EQ(zpGetEncodingNames(), table);
  zpSetEncodingNames(nullptr, nullptr);  // frees the pair (checked under the sanitizers)
  EXPECT_EQ(zpGetEncodingNames(), nullptr);
}
