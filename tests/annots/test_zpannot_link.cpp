// Link annotations: their actions and targets, the action kind, the link under a rectangle, and
// links made here and saved as qpdf reads them (numbers written the same under any locale).
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "annots/zpannot.h"
#include "document/doc_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpserialise.h"
#include "tool_testutil.h"

namespace {

// Runs on a document built in memory, where objects are defined from text and can refer to each
// other by label as "@label".
class Links : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the document goes before the library scopes
  // declared above it. Keep this order.
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;

  // Gives the value as it would be written to a file, so tests compare PDF syntax. A null
  // dictionary or missing key gives "", a failed write "?".
  std::string text(ZPDict* dict, const char* key) {
    ZPName* name = zpNameFind(key);
    ZPDictEntry* entry = dict && name ? zpDictFind(dict, name) : nullptr;
    if (!entry) return "";
    int64_t n = 0;
    char* t = zpObjSerialiseToMem(m.doc, &entry->value, &n);
    return t ? std::string(t, static_cast<size_t>(n)) : "?";  // t is in the document's pool
  }
  ZPDict* link(const std::string& text) { return m.value(text, ZPOBJ_DICT).payload.dict; }
  // Null when the link has no A dictionary; text() accepts that and returns "".
  ZPDict* action(ZPDict* link) { return zpDictProbeDict(link, "A"); }
  // For getters that return an allocated string: copies it and frees it. Null becomes "(null)",
  // which no expected value here equals.
  std::string take(char* bytes) {
    std::string out = bytes ? bytes : "(null)";
    free(bytes);
    return out;
  }
};

TEST_F(Links, AddressesGetASchemeWhenTheyHaveNone) {
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {
      {"www.example.org/docs", "http://www.example.org/docs"},
      {"mailto:someone@example.org", "mailto:someone@example.org"},
      {"ftp://files.example.org", "ftp://files.example.org"},
      {"write to mailto:someone", "write%20to%20mailto:someone"},
      {"example.org/caf\u00e9", "http://example.org/caf%C3%A9"},  // a URI string is ASCII
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    ZPDict* dict = link("<< /Type /Annot /Subtype /Link >>");
    // The action has to exist first, since the address is stored inside it; the bare link below
    // shows the failure otherwise.
    ASSERT_NE(zpAnnotAddAction(dict, "URI"), nullptr);
    EXPECT_EQ(text(action(dict), "S"), "/URI");
    ASSERT_EQ(zpAnnotSetURL(dict, c.given), 0);
    EXPECT_EQ(take(zpAnnotGetURL(dict)), c.stored);
    EXPECT_TRUE(zpAnnotHasURL(dict));
    EXPECT_EQ(take(zpAnnotGetLinkTarget(dict)), c.stored);
  }
  // Without an action nothing can take the address.
  ZPDict* bare = link("<< /Subtype /Link >>");
  EXPECT_EQ(zpAnnotSetURL(bare, "example.org"), DVK_ERR_MISSING_KEY);
  EXPECT_EQ(zpAnnotGetURL(bare), nullptr);
  EXPECT_FALSE(zpAnnotHasURL(bare));
  // A null dictionary is a different error from a link without an action.
  EXPECT_EQ(zpAnnotSetURL(nullptr, "x"), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "zpAnnotAddAction: Not an annot");
}

TEST_F(Links, FilesAreStoredWithForwardSlashes) {
  ZPDict* plain = link("<< /Subtype /Link >>");
  ASSERT_NE(zpAnnotAddAction(plain, "GoToR"), nullptr);
  ASSERT_EQ(zpAnnotSetFile(plain, "C:\\docs\\a.pdf"), 0);
  // With no F present, the path is stored as a plain string directly in the action.
  EXPECT_EQ(text(action(plain), "F"), "(C:/docs/a.pdf)");
  EXPECT_EQ(take(zpAnnotGetFile(plain)), "C:/docs/a.pdf");

  // Here F is already a file specification, so the setter must update the entries inside it and
  // not replace the dictionary by a string.
  ZPDict* spec = link("<< /Subtype /Link /A << /S /Launch /F << /Type /Filespec /F (old.pdf) >> >> >>");
  EXPECT_EQ(take(zpAnnotGetFile(spec)), "old.pdf");
  EXPECT_TRUE(zpAnnotHasFile(spec));
  // The C++ literal holds a real backslash followed by the letter n, not a newline, so it becomes
  // "dir/n" and so on.
  ASSERT_EQ(zpAnnotSetFile(spec, "dir\\n\u00e9w.pdf"), 0);
  ZPDict* fs = zpDictProbeDict(action(spec), "F");
  // F keeps the UTF-8 bytes as given; they are compared by length because a PDF string need not
  // end in a zero byte.
  EXPECT_EQ(std::string(zpDictProbe(fs, "F")->payload.str->bytes, zpDictProbe(fs, "F")->payload.str->length),
            "dir/n\u00e9w.pdf");
  // UF is a text string: UTF-16BE with its mark, not the UTF-8 bytes.
  EXPECT_EQ(text(fs, "UF").substr(0, 9), "(\\376\\377");
  EXPECT_EQ(take(zpAnnotGetFile(spec)), "dir/n\u00e9w.pdf");
  EXPECT_EQ(take(zpAnnotGetLinkTarget(spec)), "dir/n\u00e9w.pdf");
  EXPECT_FALSE(zpAnnotHasFile(link("<< /A << /S /URI >> >>")));
}

// 0 means the key is absent, 1 true and 2 false; the 7 in the third row is stored as false too.
// The rows share one dictionary, so the final 0 has a written key to remove.
TEST_F(Links, NewWindowIsThreeWay) {
  ZPDict* dict = link("<< /Subtype /Link >>");
  const struct {
    int set, get;
    const char* written;
  } cases[] = {{2, 2, "false"}, {1, 1, "true"}, {7, 2, "false"}, {0, 0, ""}};
  for (const auto& c : cases) {
    zpAnnotSetNewWindow(dict, c.set);
    EXPECT_EQ(zpAnnotGetNewWindow(dict), c.get) << c.set;
    EXPECT_EQ(text(dict, "NewWindow"), c.written) << c.set;
  }
  // Setting on null does nothing, and reading from it gives the same 0 as an absent key.
  zpAnnotSetNewWindow(nullptr, 1);
  EXPECT_EQ(zpAnnotGetNewWindow(nullptr), 0);
}

TEST_F(Links, DestinationsNameThePageAndItsView) {
  ASSERT_EQ(m.definePages(3), 0);
  ZPDict* dict = link("<< /Subtype /Link >>");
  ASSERT_NE(zpAnnotAddAction(dict, "GoTo"), nullptr);
  // Page indexes count from 0, so index 2 is the third page, defined under the label p2.
  const std::string page2 = std::to_string(zpRefNumber(m.ref("p2"))) + " 0 R";
  const ZPPoint point{72, 700};
  ASSERT_EQ(zpAnnotSetGoToXYZ(m.doc, dict, 2, &point, 1.5f), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(action(dict), "D"), "[" + page2 + " /XYZ 72 700 1.5]");
  // FitR is written as left, bottom, right, top, so the corners (10, 400) and (300, 20) come out
  // as 10 20 300 400.
  const ZPPoint topLeft{10, 400}, bottomRight{300, 20};
  ASSERT_EQ(zpAnnotSetGoToFitR(m.doc, dict, 2, &topLeft, &bottomRight), 0);
  EXPECT_EQ(text(action(dict), "D"), "[" + page2 + " /FitR 10 20 300 400]");
  ASSERT_EQ(zpAnnotSetGoToFit(m.doc, dict, 0), 0);
  EXPECT_EQ(text(action(dict), "D"), "[" + std::to_string(zpRefNumber(m.ref("p0"))) + " 0 R /Fit]");

  // Three pages make 0 to 2 valid; -1 and 3 are the nearest values outside.
  for (int32_t bad : {-1, 3}) EXPECT_EQ(zpAnnotSetGoToFit(m.doc, dict, bad), DVK_ERR_OUT_OF_RANGE) << bad;
  const ZPPoint nan{NAN, 0};
  EXPECT_EQ(zpAnnotSetGoToXYZ(m.doc, dict, 0, &nan, 1), DVK_ERR_INVALID_ARG);
  // The refused calls left the last good destination in place.
  EXPECT_EQ(text(action(dict), "D"), "[" + std::to_string(zpRefNumber(m.ref("p0"))) + " 0 R /Fit]");
  // Without a document the call reports success, whereas a link without an action is an error.
  EXPECT_EQ(zpAnnotSetGoToFit(nullptr, dict, 0), 0);
  EXPECT_EQ(zpAnnotSetGoToFit(m.doc, link("<< /Subtype /Link >>"), 0), DVK_ERR_MISSING_KEY);
}

// A Dest without an action counts as GoTo, and #20 in a name is read as a space. A missing S or
// Subtype gives null without an error, while a wrong Type, or an action on a Text annotation, is a
// type error.
TEST_F(Links, ActionKinds) {
  const struct {
    const char* dict;
    const char* kind;  // null: none
    int error;
    bool linkOrBox;
  } cases[] = {
      {"<< /Type /Annot /Subtype /Link /Dest [null /Fit] >>", "GoTo", 0, true},
      {"<< /Subtype /Link /A << /S /URI >> >>", "URI", 0, true},
      {"<< /Subtype /Link /A << /S /Dravik#20Crop#20Box >> >>", "Dravik Crop Box", 0, true},
      {"<< /Subtype /Link /A << /S /Snapshot >> >>", "Snapshot", 0, false},
      {"<< /Subtype /Link /A << /S /JavaScript >> >>", "JavaScript", 0, false},
      {"<< /Subtype /Link /A << >> >>", nullptr, 0, false},
      {"<< /Type /Annot /Subtype /Text >>", nullptr, DVK_ERR_SYNTAX, false},
      {"<< /Type /Page /A << /S /URI >> >>", nullptr, DVK_ERR_TYPE_CHECK, false},
      {"<< /Subtype /Text /A << /S /URI >> >>", nullptr, DVK_ERR_TYPE_CHECK, false},
      {"<< /A << /S /URI >> >>", nullptr, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    // The error code outlives the call that set it, so it is cleared to keep one row's error from
    // being seen in the next.
    dvkErrorClear();
    ZPName* kind = zpAnnotGetActionType(link(c.dict));
    EXPECT_STREQ(kind ? kind->text : nullptr, c.kind);
    EXPECT_EQ(dvkErrorGetCode(), c.error);
    EXPECT_EQ(zpAnnotIsLinkOrBox(link(c.dict)), c.linkOrBox);
  }
}

// The score is the share of the wanted rectangle that a link covers, not the share of the link.
// More than half is needed, the largest share wins, and on a tie the earlier entry wins.
TEST_F(Links, TheLinkCoveringMostOfARectangleIsFound) {
  // The wanted rectangle is 10 x 10 at (100, 100).
  m.define("sixty", "<< /Type /Annot /Subtype /Link /Rect [104 90 120 120] /A << /S /URI >> >>");
  // Overlaps x from 105 to 110 over the full height: 5 x 10 = 50 of 100. Starting at 104, the link
  // above covers 6 x 10 = 60.
  m.define("fifty", "<< /Type /Annot /Subtype /Link /Rect [105 90 120 120] /A << /S /URI >> >>");
  // Covers x from 100 to 106, again 60, but from the other side, which makes the tie with "sixty".
  m.define("sixty2", "<< /Type /Annot /Subtype /Link /Rect [80 90 106 120] /A << /S /GoTo >> >>");
  // Covers x from 103 to 110, so 70. Its y values are given as 120 then 90 and must be put in
  // order before the overlap is computed.
  m.define("seventy", "<< /Type /Annot /Subtype /Link /Rect [103 120 150 90] /A << /S /URI >> >>");
  // This and the Square below cover the wanted rectangle entirely, so it is their kind that must
  // rule them out.
  m.define("snap", "<< /Type /Annot /Subtype /Link /Rect [0 0 500 500] /A << /S /Snapshot >> >>");
  m.define("note", "<< /Type /Annot /Subtype /Square /Rect [0 0 500 500] >>");
  const struct {
    const char* annots;
    const char* found;  // label, or null
  } cases[] = {
      {"[@sixty]", "sixty"},
      {"[@fifty]", nullptr},  // exactly half is not enough
      {"[@sixty @sixty2]", "sixty"},
      {"[@sixty2 @sixty]", "sixty2"},
      {"[@snap @note @fifty]", nullptr},
      {"[@sixty null (junk) @seventy]", "seventy"},  // past entries that are no dictionaries; corners turned
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.annots);
    ZPObj annots = m.value(c.annots, ZPOBJ_ARRAY);
    ZPDict* pageDict = m.value("<< /Type /Page >>", ZPOBJ_DICT).payload.dict;
    zpDictPut(pageDict, zpNameIntern("Annots"), &annots);
    ZPPage* page = zpPageFromDict(m.doc, pageDict, 0);
    ASSERT_NE(page, nullptr);
    // The order is top, left, bottom, right.
    const ZPRect wanted{110, 100, 100, 110};
    ZPDict* found = zpPageFindAnnotAt(page, &wanted);
    // Compared by address: the result is the annotation's own dictionary, not a copy.
    EXPECT_EQ(found, c.found ? m.dict(c.found) : nullptr);
    zpPageRelease(page);
  }
}

// A page of a file opened from disk, links made on it and the document saved while the process
// writes numbers with a decimal comma: qpdf must read what was meant.
TEST(LinkFiles, LinksMadeHereAreSavedAsQpdfReadsThem) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);

  // Copied into a string because a later setlocale call may overwrite the text that the pointer
  // refers to.
  const std::string old = setlocale(LC_ALL, nullptr);
  // Systems spell the locale name in two ways. If neither is installed, setlocale changes nothing
  // and the test goes on with point decimals.
  const bool comma = setlocale(LC_ALL, "de_DE.UTF-8") || setlocale(LC_ALL, "de_DE.utf8");
  // The fractions are exact in binary, so they are written without rounding and can be compared as
  // text. They are also needed for a decimal separator to appear at all.
  const ZPRect webRect{712.75f, 72.5f, 700.25f, 144.125f};  // top, left, bottom, right
  ZPDict* web = zpPageCreateLinkAnnot(doc, &webRect);
  ASSERT_NE(web, nullptr);
  ASSERT_NE(zpAnnotAddAction(web, "URI"), nullptr);
  ASSERT_EQ(zpAnnotSetURL(web, "example.org/a b"), 0);
  ASSERT_EQ(zpPageAddAnnot(page, web), 0);
  const ZPRect innerRect{600, 72, 588, 200};
  ZPDict* inner = zpPageCreateLinkAnnot(doc, &innerRect);
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(zpAnnotAddAction(inner, "GoTo"), nullptr);
  const ZPPoint at{36.5f, 700.25f};
  ASSERT_EQ(zpAnnotSetGoToXYZ(doc, inner, 1, &at, 1.25f), 0);
  ASSERT_EQ(zpPageAddAnnot(page, inner), 0);
  // The result is kept and checked after the locale is restored, so a failed save does not leave
  // later tests with decimal commas.
  const int saved = zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0);
  setlocale(LC_ALL, old.c_str());
  ASSERT_EQ(saved, 0) << dvkErrorGetMessage();
  zpPageRelease(page);
  zpDocClose(doc);
  if (!comma) std::cerr << "no comma-decimal locale installed: written under the C locale only\n";

  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  // Follows references through qpdf's JSON and prints one line per annotation. The page reference
  // in a destination is turned into a page position, so the expected text does not depend on
  // object numbers.
  const std::string script = R"(
import json, sys
d = json.load(open(sys.argv[1]))
objs = d["qpdf"][1]
val = lambda r: objs.get("obj:" + r, {}).get("value") if isinstance(r, str) and r.endswith(" R") else r
pages = {p["object"]: p["pageposfrom1"] for p in d["pages"]}
for p in d["pages"]:
    for ref in val(p["object"]).get("/Annots", []):
        a = val(ref)
        act = val(a.get("/A"))
        dest = val(act.get("/D")) if act.get("/D") else None
        print(p["pageposfrom1"], a["/Subtype"], a["/Rect"], a.get("/Border"), a.get("/C"), act["/S"],
              act.get("/URI"), dest and [pages.get(dest[0])] + dest[1:])
)";
  const std::string judge = dir.file("judge.py");
  writeFile(judge, script);
  // Rect is written as left, bottom, right, top, so {712.75, 72.5, 700.25, 144.125} becomes [72.5,
  // 700.25, 144.125, 712.75]. Page index 1 shows as 2 because qpdf counts pages from 1.
  EXPECT_EQ(pythonOnQpdfJson(dir, "out", judge, out),
            "1 /Link [72.5, 700.25, 144.125, 712.75] [0, 0, 1] [0, 0, 0] /URI u:http://example.org/a%20b None\n"
            "1 /Link [72, 588, 200, 600] [0, 0, 1] [0, 0, 0] /GoTo None [2, '/XYZ', 36.5, 700.25, 1.25]\n");
  // Looks at the raw bytes as well: 72.5 written with a comma would appear as "72,5".
  EXPECT_EQ(readFile(out).find("72,5"), std::string::npos);
}

}  // namespace
