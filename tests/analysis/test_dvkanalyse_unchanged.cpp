// Analysing pages never changes the open document: a file saved after every page was analysed
// (with the passes that flip, reorder, split and join switched on) is the file saved without
// analysis, byte for byte but for the identifiers every save makes new.
#include <gtest/gtest.h>

#include <string>

#include "analysis/dvkpage.h"
#include "document/doc_testutil.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

// Two columns of text, a ruled box, a small picture, and a second page turned a quarter.
const char* kPostScript = R"(%!PS
<< /PageSize [612 792] >> setpagedevice
/Times-Roman findfont 11 scalefont setfont
/col { /x exch def /y 700 def { x y moveto show /y y 14 sub def } forall } def
[(The first column starts here and) (runs on for a few lines of text) (so that lines join into a) (paragraph of its own.)] 72 col
[(The second column stands beside) (the first one, with a heading) (above it and a rule below.)] 320 col
/Times-Bold findfont 16 scalefont setfont 320 740 moveto (Heading) show
newpath 60 520 moveto 550 520 lineto 1 setlinewidth stroke
newpath 300 560 moveto 300 720 lineto stroke
gsave 72 400 translate 80 60 scale 4 4 8 [4 0 0 -4 0 4] {<00ff00ff80ff00ffff00ff00ff00ff00>} image grestore
showpage
<< /PageSize [792 612] >> setpagedevice
/Helvetica findfont 12 scalefont setfont
72 500 moveto (A turned page with one line.) show
72 480 moveto (And a second line below it.) show
showpage
)";


// Saves path as out, analysing every page first when features is not 0.
void saveAfterAnalysis(Runway* runway, const std::string& path, const std::string& out, uint32_t features) {
  DVKDoc* doc = dvkDocOpen(runway, path.c_str(), 0);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  if (features) {
    dvkDocSetFeatures(doc, features, dvkDocDefaultXFeatures());
    for (uint32_t n = 0; n < dvkDocGetPageCount(doc); n++) {
      DVKPage* page = dvkDocGetPage(doc, static_cast<int32_t>(n));
      ASSERT_NE(page, nullptr);
      // Whatever the analysis manages: a step that fails must leave the document as it was too.
      dvkPageAnalyse(page);
      dvkPageFree(page);
    }
    dvkErrorClear();
  }
  EXPECT_EQ(zpSerialise(out.c_str(), dvkDocGetZPDoc(doc), 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  statsFree(doc);
  dvkDocFree(doc);
}

TEST(AnalysisLeavesDocument, SavedFilesMatchWithAndWithoutAnalysis) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  std::string path = dir.file("pages.pdf");
  ToolRun made = ghostscriptPdf(path, kPostScript);
  ASSERT_EQ(made.status, 0) << made.out;
  Runway* runway = runwayCreate(nullptr);
  ASSERT_NE(runway, nullptr);

  std::string plain = dir.file("plain.pdf");
  saveAfterAnalysis(runway, path, plain, 0);
  struct Case {
    const char* name;
    uint32_t features;
  } cases[] = {
      {"default", dvkDocDefaultFeatures()},
      {"articles", dvkDocDefaultFeatures() | DVK_FEATURE_ARTICLE_SORTING | DVK_FEATURE_CAPTIONS |
                       DVK_FEATURE_DROP_CAPS | DVK_FEATURE_ILLUSTRATIONS},
      {"right-to-left", dvkDocDefaultFeatures() | DVK_FEATURE_HEBREW | DVK_FEATURE_SPLIT_WORDS},
  };
  for (const Case& c : cases) {
    std::string analysed = dir.file(std::string(c.name) + ".pdf");
    saveAfterAnalysis(runway, path, analysed, c.features);
    std::string a = withoutSaveStamps(readFile(plain)), b = withoutSaveStamps(readFile(analysed));
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) at++;
    EXPECT_TRUE(a == b) << c.name << " at " << at << ": " << a.substr(at > 60 ? at - 60 : 0, 120) << " | "
                        << b.substr(at > 60 ? at - 60 : 0, 120);
    ToolRun check = run("qpdf --check " + q(analysed));
    EXPECT_EQ(check.status, 0) << check.out;
  }
  runwayFree(runway);
}

// A file identifier written as literal strings may hold any byte, ']' and ')' included.
TEST(AnalysisLeavesDocument, SaveStampsBlankAnIdentifierWhatEverItsBytes) {
  const std::string a = "<< /ID [(x]\\)y) (]) <0a1b>] /Root 1 0 R >>", b = "<< /ID [(p]q) <ffee>] /Root 1 0 R >>";
  EXPECT_EQ(withoutSaveStamps(a), withoutSaveStamps(b));
  EXPECT_NE(withoutSaveStamps(a), withoutSaveStamps("<< /ID [(p]q) <ffee>] /Root 2 0 R >>"));
}

}  // namespace
