// The page content-stream writer: a rewritten page gets one new deflated Contents stream, made in
// memory, that readers accept, a failed compression leaves the page as it was, marks and layers
// are written in balanced pairs, ExtGState blocks carry their matrix, and marks never get
// properties the file did not give them.
#include <gtest/gtest.h>

#include <string>

#include "content/zppagestream.h"
#include "content/zppathtofile.h"
#include "content_testutil.h"
#include "pdf/zpfstream.h"
#include "pdf/zpserialise.h"
#include "runtime/dvkbuffer.h"

namespace {

class PageStream : public ContentFileTest {
 protected:
  ZPObj contents() {
    ZPObj* c = zpDictProbe(page->dict, "Contents");
    dvkErrorClear();
    return c ? *c : ZPObj{};
  }
  ZPObj rawContents() {
    ZPDictEntry* e = zpDictFind(page->dict, zpNameIntern("Contents"));
    return e ? e->value : ZPObj{};
  }
};

int failingDeflate(const void*, size_t, DVKBuffer*) {
  DVKERR(DVK_ERR_WRITE_FAILED, "%s", "deflate write error");
  return DVK_ERR_WRITE_FAILED;
}

TEST_F(PageStream, RewrittenPageHasOneDeflatedStreamThatReadersAccept) {
  ZPVisual* first = loadContent("1 0 0 rg 10 10 30 30 re f 0 0 1 RG 4 w 10 60 m 90 60 l S\n");
  ASSERT_EQ(status, 0);
  // The edit: the square turns green.
  zpColourSetRGB(&reinterpret_cast<ZPPath*>(first)->fillColour, 0, 1, 0);
  zpPageSetEdited(page);
  std::string out = dir.file("saved.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  // The page's Contents is one stream, deflated.
  ToolRun json = runStdout("python3 -c " +
                           q("import json,subprocess,sys\n"
                             "j=json.loads(subprocess.run(['qpdf','--json=2','--json-key=pages','--json-key=qpdf',sys.argv[1]],"
                             "capture_output=True).stdout)\n"
                             "p=j['pages'][0]['contents']\n"
                             "print(len(p), j['qpdf'][1]['obj:'+p[0]]['stream']['dict'].get('/Filter'))") +
                           " " + q(out));
  EXPECT_EQ(json.out, "1 /FlateDecode\n") << json.out;
  // What the file now says is what the edited page showed.
  ZPDoc* saved = zpDocOpen(out.c_str());
  ASSERT_NE(saved, nullptr);
  ZPPage* p = zpDocGetPage(saved, 0);
  ASSERT_NE(p, nullptr);
  int st = 0;
  ZPVisual* v = zpPageGetVisList(p, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(v, nullptr);
  const ZPColour& fill = reinterpret_cast<ZPPath*>(v)->fillColour;
  EXPECT_EQ(fill.count, 3);
  EXPECT_FLOAT_EQ(fill.components[0], 0);
  EXPECT_FLOAT_EQ(fill.components[1], 1);
  ASSERT_NE(v->next, nullptr);
  EXPECT_EQ(reinterpret_cast<ZPPath*>(v->next)->paintType, ZPPAINT_STROKE);
  zpPageRelease(p);
  zpDocClose(saved);
}

TEST_F(PageStream, TheNewContentsInflateToWhatTheWriterWritesAndLeaveNoTemporaryFile) {
  ZPVisual* first = loadContent("1 0 0 rg 10 10 30 30 re f 0 0 1 RG 4 w 10 60 m 90 60 l S\n");
  ASSERT_EQ(status, 0);
  ASSERT_NE(first, nullptr);
  std::string expected = written(first);
  auto tempFiles = [&] { return doc->tempFiles ? dvkBufferGetLength(doc->tempFiles) : 0; };
  int64_t before = tempFiles();
  ASSERT_EQ(zpPageStreamModify(page), 0) << dvkErrorGetMessage();
  // The content goes straight into the new stream: nothing waits on disk for the document to close.
  EXPECT_EQ(tempFiles(), before);
  ZPObj c = contents();
  ASSERT_EQ(c.kind, ZPOBJ_STREAM);
  ZPStream* stream = c.payload.stream;
  ASSERT_EQ(zpStreamReset(stream), 0) << dvkErrorGetMessage();
  std::string text;
  char buffer[256];
  for (int64_t n; (n = zpStreamRead(stream, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(text, expected);
}

TEST_F(PageStream, AFailedCompressionKeepsContentsAndReturnsTheError) {
  ZPVisual* first = loadContent("0 0 10 10 re f\n");
  ASSERT_EQ(status, 0);
  ASSERT_NE(first, nullptr);
  ZPObj before = rawContents();
  ASSERT_EQ(before.kind, ZPOBJ_REF);
  ZPDeflateFn old = zpSetDeflateFn(failingDeflate);
  int rc = zpPageStreamModify(page);
  zpSetDeflateFn(old);
  EXPECT_EQ(rc, DVK_ERR_WRITE_FAILED);
  ZPObj after = rawContents();
  ASSERT_EQ(after.kind, ZPOBJ_REF);
  EXPECT_EQ(after.payload.ref, before.payload.ref) << "Contents is left as it was";
  // With a working compression the same page gets a new stream.
  ASSERT_EQ(zpPageStreamModify(page), 0) << dvkErrorGetMessage();
  after = rawContents();
  ASSERT_EQ(after.kind, ZPOBJ_REF);
  EXPECT_NE(after.payload.ref, before.payload.ref);
}

TEST_F(PageStream, APageWithoutVisualsWritesOnlyTheRenderingModeLine) {
  loadContent("");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(written(nullptr), "\n0 Tr");
}

TEST_F(PageStream, MarksAreWrittenInBalancedPairs) {
  ZPVisual* first = loadContent(
      "/Empty BMC EMC\n"
      "/Art BMC 0 0 5 5 re f EMC\n"
      "/Held << /MCID 9 >> BDC EMC\n"
      "/Span << /MCID 3 >> BDC 5 5 5 5 re f\n"
      "/Tick MP /Note << /N 1 >> DP\n");
  ASSERT_EQ(status, 0);
  std::string text = written(first);
  EXPECT_EQ(text.find("Empty"), std::string::npos) << "an empty pair writes nothing:\n" << text;
  EXPECT_NE(text.find("/MCID 9"), std::string::npos) << "a span the structure refers to stays, empty:\n" << text;
  EXPECT_NE(text.find("\n/Art BMC"), std::string::npos) << text;
  EXPECT_NE(text.find("\n/Span <<"), std::string::npos) << text;
  EXPECT_NE(text.find("MCID 3"), std::string::npos) << text;
  EXPECT_EQ(text.find("TagName"), std::string::npos) << "the reader's stamps stay in memory:\n" << text;
  EXPECT_EQ(count(text, "BMC") + count(text, "BDC"), count(text, "EMC")) << text;
  // What is written reads back with the same marks.
  ZPVisual* again = loadContent(text);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  int marks = 0;
  for (ZPVisual* v = again; v; v = v->next) marks += v->type == ZPVISUAL_BDC || v->type == ZPVISUAL_BMC;
  EXPECT_EQ(marks, 3);
}

TEST_F(PageStream, APropertiesNameNotFoundIsNotInvented) {
  ZPVisual* first = loadContent("/Span /P0 BDC 0 0 5 5 re f EMC\n");
  ASSERT_EQ(status, 0);
  ZPVisual* mark = first;
  ASSERT_EQ(mark->type, ZPVISUAL_BDC);
  // As read: the name is written as the file gave it.
  std::string text = written(first);
  EXPECT_NE(text.find("\n/Span /P0\nBDC"), std::string::npos) << text;
  // Read from a form's resources that lack it: still the name, never a made-up dictionary.
  ZPObj other = {};
  ASSERT_EQ(zpDocEvalString(doc, doc->file.parseContext, &other, "<< /Properties << >> >>", ZPOBJ_DICT), 0);
  reinterpret_cast<ZPMarkVisual*>(mark)->resources = other.payload.dict;
  text = written(first);
  EXPECT_NE(text.find("\n/Span /P0\nBDC"), std::string::npos) << text;
  EXPECT_EQ(text.find("WhatProps"), std::string::npos) << text;
  // Found there, and the page lacks it: the value is entered in the page's resources.
  ZPObj props = {};
  ASSERT_EQ(zpDocEvalString(doc, doc->file.parseContext, &props, "<< /Properties << /P0 << /MCID 7 >> >> >>", ZPOBJ_DICT), 0);
  reinterpret_cast<ZPMarkVisual*>(mark)->resources = props.payload.dict;
  text = written(first);
  EXPECT_NE(text.find("\n/Span /P0\nBDC"), std::string::npos) << text;
  ZPDict* entered = zpDictProbeDict(zpDictProbeDict(page->resources, "Properties"), "P0");
  ASSERT_NE(entered, nullptr);
  EXPECT_NE(zpDictProbe(entered, "MCID"), nullptr);
}

TEST_F(PageStream, LayersShareOneBracketAndChildLayersOpenUnderTheirParent) {
  const std::string resources =
      "<< /Properties << /L1 6 0 R /L2 7 0 R >> >>";
  close();
  ensureStopOperators();
  std::string path = contentFile();
  std::string content =
      "/OC /L1 BDC 0 0 5 5 re f 5 5 5 5 re f /OC /L2 BDC 10 10 5 5 re f EMC EMC 20 20 5 5 re f\n";
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R 7 0 R] /D << >> >> >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources " + resources +
                               " /Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< >>", "<< /Type /OCG /Name (One) >>", "<< /Type /OCG /Name (Two) >>"}));
  doc = zpDocOpen(path.c_str());
  ASSERT_NE(doc, nullptr);
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPVisual* first = zpPageGetVisList(page, &status);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  std::string text = written(first);
  EXPECT_EQ(count(text, "/OC /L1 BDC"), 1) << text;
  EXPECT_EQ(count(text, "/OC /L2 BDC"), 1) << text;
  EXPECT_LT(text.find("/OC /L1 BDC"), text.find("/OC /L2 BDC")) << text;
  EXPECT_EQ(count(text, "BDC"), count(text, "EMC")) << text;
  // The last square is outside both layers: every level is closed before it.
  size_t last = text.rfind(" re");
  EXPECT_EQ(text.find("BDC", text.find("/OC /L2 BDC") + 11), std::string::npos) << text;
  EXPECT_GT(last, text.rfind("EMC")) << text;
}

// Only a soft mask depends on the matrix its gs is set under; an opacity is set under the matrix
// in force, with no matrix and rounded inverse around it.
TEST_F(PageStream, AnExtGStateBlockWithoutAMaskCarriesNoMatrix) {
  ZPVisual* first = loadContent("/G0 gs 0 0 10 10 re f\n", "0 0 100 100",
                                "<< /ExtGState << /G0 << /Type /ExtGState /CA 0.5 >> >> >>");
  ASSERT_EQ(status, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_GE(first->extGStateTop, 0);
  ZPMatrix m{2, 0, 0, 2, 0, 0};
  reinterpret_cast<ZPPath*>(first)->editMatrix = m;
  std::string text = written(first);
  EXPECT_NE(text.find("\nq\n/G0 gs \n"), std::string::npos) << text;
  EXPECT_EQ(text.find("0.5 0 0 0.5 0 0 cm"), std::string::npos) << text;
  EXPECT_EQ(count(text, "q"), count(text, "Q")) << text;
}

// Attributes follow the pair DravikGroup Group, in the dictionary's order.
TEST_F(PageStream, DravikGroupAttributesFollowTheGroupPair) {
  ZPVisual* first = loadContent("0 0 5 5 re f\n");
  ASSERT_EQ(status, 0);
  ZPVisual* g = zpGroupCreate(page, ZPGROUP_SELECT, nullptr, nullptr);
  ASSERT_NE(g, nullptr);
  ZPObj attrs = {};
  ASSERT_EQ(zpDocEvalString(doc, doc->file.parseContext, &attrs, "<< /Kind /Box /Label (a\\)b) /On true /N 3 >>", ZPOBJ_DICT), 0);
  reinterpret_cast<ZPGroup*>(g)->attributes = attrs.payload.dict;
  std::string path = dir.file("group.txt");
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_EQ(zpWriteDravikGroupBDC(f, g), 0);
  fclose(f);
  EXPECT_EQ(readFile(path), "\n/DravikGroup\n<< /DravikGroup /Group /Kind /Box /Label (a\\)b) /N 3 /On true >>\nBDC");
  (void)first;
}

TEST(PageStreamStrings, BytesOutsidePrintableAsciiAreOctal) {
  TempDir dir;
  std::string path = dir.file("s.txt");
  FILE* f = fopen(path.c_str(), "wb");
  const uint8_t bytes[] = {'a', '(', '\\', 10, 200};
  zpWriteString(f, bytes, sizeof bytes);
  fclose(f);
  EXPECT_EQ(readFile(path), " (a\\(\\\\\\012\\310)");
}

}  // namespace

namespace {

// The share of pixels that differ between two pages rendered by pdftoppm at 72 dpi in grey.
double pixelDifference(const TempDir& dir, const std::string& a, const std::string& b) {
  std::string pa = dir.file("a"), pb = dir.file("b");
  if (run("pdftoppm -r 72 -gray -singlefile " + q(a) + " " + q(pa)).status != 0) return 1;
  if (run("pdftoppm -r 72 -gray -singlefile " + q(b) + " " + q(pb)).status != 0) return 1;
  ToolRun r = runStdout(
      "python3 -c " +
      q("import sys\n"
        "def load(p):\n"
        "  d=open(p,'rb').read(); parts=d.split(b'\\n',3); return parts[1], parts[3]\n"
        "sa,a=load(sys.argv[1]); sb,b=load(sys.argv[2])\n"
        "print(1.0 if sa!=sb else sum(1 for x,y in zip(a,b) if abs(x-y)>16)/len(a))") +
      " " + q(pa + ".pgm") + " " + q(pb + ".pgm"));
  return r.status == 0 ? std::stod(r.out) : 1;
}

TEST_F(PageStream, ASavedEditedPageReadsAndLooksAsBefore) {
  for (const char* tool : {"gs", "qpdf", "pdftoppm", "pdftotext", "python3"})
    if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  std::string in = dir.file("gs.pdf");
  ASSERT_EQ(ghostscriptPdf(in,
                           "<< /PageSize [300 200] >> setpagedevice /Helvetica findfont 18 scalefont setfont "
                           "20 150 moveto (Rewritten page) show 0.8 0.1 0.1 setrgbcolor 20 20 120 80 rectfill "
                           "0 0 1 setrgbcolor 3 setlinewidth 160 20 moveto 280 100 lineto 200 120 lineto closepath "
                           "stroke showpage")
                .status,
            0);
  close();
  doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr);
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(zpPageGetVisList(page, &status), nullptr);
  ASSERT_EQ(status, 0);
  zpPageSetEdited(page);
  std::string out = dir.file("out.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(pdfPageTexts(out), pdfPageTexts(in));
  EXPECT_LE(pixelDifference(dir, in, out), 0.005);
}

}  // namespace

namespace {

// A page that draws a form XObject holding a red square; the form has a transparency group when
// asked, which keeps it a stream of its own once changed.
class PageStreamForms : public PageStream {
 protected:
  ZPVisual* loadForm(bool group) {
    std::string form = "1 0 0 rg 0 0 10 10 re f";
    std::string formObj = "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 2 20 20] " +
                          std::string(group ? "/Group << /S /Transparency >> " : "") + "/Resources << >> /Length " +
                          std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream";
    close();
    ensureStopOperators();
    std::string path = contentFile();
    std::string content = "q /Fm0 Do Q 0 0 1 rg 70 70 5 5 re f";
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Fm0 5 0 R >> >> /Contents 4 0 R >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                             formObj}));
    doc = zpDocOpen(path.c_str());
    EXPECT_NE(doc, nullptr);
    if (!doc) return nullptr;
    page = zpDocGetPage(doc, 0);
    EXPECT_NE(page, nullptr);
    return page ? zpPageGetVisList(page, &status) : nullptr;
  }
  // The first path at any depth under v.
  static ZPVisual* firstPath(ZPVisual* v) {
    for (; v; v = v->next) {
      if (v->type == ZPVISUAL_PATH && reinterpret_cast<ZPPath*>(v)->paintType == ZPPAINT_FILL) return v;
      if (ZPVisual* inner = zpVisualIsGroup(v) ? firstPath(zpGroupGetFirstChild(v)) : nullptr) return inner;
    }
    return nullptr;
  }
  // The first Form group of the list.
  static ZPVisual* formOf(ZPVisual* v) {
    for (; v; v = v->next)
      if (zpVisualIsFormGroup(v)) return v;
    return nullptr;
  }
  // The saved page's text of its content stream, decoded by qpdf.
  std::string savedContent(const std::string& out) {
    return runStdout("python3 -c " +
                     q("import json,subprocess,sys\n"
                       "j=json.loads(subprocess.run(['qpdf','--json=2','--json-key=pages',sys.argv[1]],capture_output=True).stdout)\n"
                       "c=j['pages'][0]['contents'][0].split()[0]\n"
                       "sys.stdout.write(subprocess.run(['qpdf','--show-object='+c,'--filtered-stream-data',sys.argv[1]],capture_output=True).stdout.decode())") +
                     " " + q(out))
        .out;
  }
};

TEST_F(PageStreamForms, AnUnchangedFormIsInvokedAndAChangedOneIsWrittenInPlace) {
  for (const char* tool : {"qpdf", "python3"})
    if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  ZPVisual* first = loadForm(false);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ZPVisual* form = formOf(first);
  ASSERT_NE(form, nullptr);
  std::string text = written(first);
  EXPECT_NE(text.find("/Fm0 Do"), std::string::npos) << text;

  // The square inside turns green: the form is written inline, in page space, and nothing of it
  // is invoked any more.
  ZPVisual* square = firstPath(zpGroupGetFirstChild(form));
  ASSERT_NE(square, nullptr);
  zpColourSetRGB(&reinterpret_cast<ZPPath*>(square)->fillColour, 0, 1, 0);
  reinterpret_cast<ZPFormGroup*>(form)->modified = 1;
  text = written(first);
  EXPECT_EQ(text.find(" Do"), std::string::npos) << text;
  EXPECT_NE(text.find("0 1 0 rg"), std::string::npos) << text;
  EXPECT_NE(text.find("\n40 20 l"), std::string::npos) << "the form's matrix is in the square's points:\n" << text;
}

TEST_F(PageStreamForms, AChangedTransparencyGroupFormKeepsAStreamOfItsOwn) {
  for (const char* tool : {"qpdf", "python3", "pdftoppm"})
    if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  ZPVisual* first = loadForm(true);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ZPVisual* form = formOf(first);
  ASSERT_NE(form, nullptr);
  ZPVisual* square = firstPath(zpGroupGetFirstChild(form));
  ASSERT_NE(square, nullptr);
  zpColourSetRGB(&reinterpret_cast<ZPPath*>(square)->fillColour, 0, 1, 0);
  reinterpret_cast<ZPFormGroup*>(form)->modified = 1;
  zpPageSetEdited(page);
  std::string out = dir.file("forms.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  std::string content = savedContent(out);
  EXPECT_NE(content.find(" Do"), std::string::npos) << content;
  // The new form draws green where the old one drew red: the pixel at (30, 30) in page space.
  std::string png = dir.file("forms");
  ASSERT_EQ(run("pdftoppm -r 72 -singlefile -x 30 -y 69 -W 1 -H 1 " + q(out) + " " + q(png)).status, 0);
  std::string ppm = readFile(png + ".ppm");
  ASSERT_GE(ppm.size(), 3u);
  std::string rgb = ppm.substr(ppm.size() - 3);
  EXPECT_LT(static_cast<uint8_t>(rgb[0]), 64);
  EXPECT_GT(static_cast<uint8_t>(rgb[1]), 192);
}

}  // namespace
