// Filling a template document: a two-page template made here (fields tagged on its text), filled
// through a provider, and the saved result judged by pdftotext and qpdf.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "edit/dvktemplate.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "analysis/runway.h"
#include "text/zptlselect.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptlfield.h"
#include "text/zptline.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

// The text goes between the parentheses as it is, so it must hold no backslash and no unbalanced
// parenthesis; square brackets are plain characters there. /Length is counted from the content
// itself and leaves out the newline before endstream.
std::string pageStream(const std::string& text) {
  std::string content = "BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET";
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// The references number the strings from 1 by their place: the pages are objects 3 and 4, their
// streams 5 and 6, and the font they share is 7. A string put in the middle shifts the numbers
// after it, and the references must follow.
const std::vector<std::string> kTemplate = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
    pageStream("Signed by [Signer] in [Place] on [When] ok"),
    pageStream("Page two keeps [Signer] here"),
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
};

// A field to tag: the text found on the page, its callout name and extra entries of its dict.
struct FieldSpec {
  int32_t page;
  const char16_t* text;
  const char* callout;
  const char* caseName;  // NULL: none
};

// The texts the provider gives; a name not listed gets none.
std::map<std::string, std::u16string> gTexts;
// The calls of provide in their order, repeats included. The second value is the kind asked for:
// the tests expect 0 for a text and 1 for a picture.
std::vector<std::pair<std::string, int32_t>> gAsked;

// The call is noted before the lookup, so a name without a text shows in gAsked too. A listed name
// gets a fresh copy and an unlisted one gets null. An empty text counts as listed and comes back
// as an empty string, which the picture test relies on.
ichar* provide(const char* name, int32_t kind, void*) {
  gAsked.emplace_back(name, kind);
  auto it = gTexts.find(name);
  return it == gTexts.end() ? nullptr : istrdup(reinterpret_cast<const ichar*>(it->second.c_str()));
}

// Members are built in the order below and destroyed in reverse after TearDown has run, so the
// document is closed while the global scope, zpd and the directory with its files still stand.
class FillTemplate : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;  // the template while it is made, then the document the fill registers with
  std::vector<DVKPage*> held;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    gTexts.clear();
    gAsked.clear();
    runway = runwayCreate(nullptr);
    std::string source = dir.file("source.pdf");
    writeFile(source, makePdf(kTemplate));
    doc = dvkDocOpen(runway, source.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    for (int32_t i = 0; i < 2; i++) held.push_back(dvkDocGetPage(doc, i));
  }
  // The undo steps are flushed while the document and its pages exist; the pages then go in
  // reverse order, the document after them and the runway last. doc is null when opening failed or
  // when a test has closed the document itself.
  void TearDown() override {
    if (doc) zpSelectUndoFlush(zpDocGetSelect(dvkDocGetZPDoc(doc)));
    for (auto it = held.rbegin(); it != held.rend(); ++it) dvkPageFree(*it);
    dvkDocFree(doc);
    runwayFree(runway);
  }

  // The first match of text on the page (the caller frees it).
  ZPTLSelect* findOn(int32_t page, const char16_t* text) {
    DVKFind* find = dvkFindCreate(doc, reinterpret_cast<const ichar*>(text), 1, 0);
    if (!find) return nullptr;
    dvkFindSetZPDoc(find, dvkDocGetZPDoc(doc));
    // The range is one page, since a text may stand on several: "[Signer]" is on pages 0 and 1,
    // and a search for the one on page 1 must not return the one on page 0.
    dvkFindSetPageRange(find, page, page);
    ZPTLSelect* match = dvkFindNext(find);
    // The match outlives the search that found it and is released with free().
    dvkFindFree(find);
    return match;
  }

  // Tags the fields on the document's text.
  void tagFields(const std::vector<FieldSpec>& fields) {
    for (const FieldSpec& f : fields) {
      ZPTLSelect* match = findOn(f.page, f.text);
      ASSERT_NE(match, nullptr) << f.callout;
      ZPDict* field = zpDocCreateFieldDict(zpTLGetPage(match->line), f.callout);
      ASSERT_NE(field, nullptr);
      if (f.caseName) {
        ASSERT_EQ(zpStyleSetName(field, "Case", zpNameIntern(f.caseName)), 0);
      }
      ASSERT_EQ(zpTLSelectSetField(field, match), 0);
      free(match);
    }
  }

  // Saves the document as it stands; the path.
  std::string save(const std::string& name) {
    for (DVKPage* p : held) zpPageSetEdited(p->corePage);
    std::string path = dir.file(name);
    EXPECT_EQ(zpSerialise(path.c_str(), dvkDocGetZPDoc(doc), 0, 0, 1, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    return path;
  }
};

// Signer stands on both pages but has the Upper case only on the first. The tests expect three of
// the four fields to be asked for and the one on page 1 to keep its brackets.
const std::vector<FieldSpec> kFields = {{0, u"[Signer]", "Signer", "Upper"},
                                        {0, u"[Place]", "Place", nullptr},
                                        {0, u"[When]", "When", nullptr},
                                        {1, u"[Signer]", "Signer", nullptr}};

TEST_F(FillTemplate, FieldsOfTheFirstPageTakeTheProvidersTextsInTheirCase) {
  tagFields(kFields);
  gTexts["Signer"] = u"ada lovelace";
  gTexts["Place"] = u"London";  // "When" gets no text: its field keeps what it reads

  int32_t matched = 0;
  ASSERT_EQ(dvkFillTemplateFields(doc, provide, nullptr, &matched), 0) << dvkErrorGetMessage();
  // When is counted although it got no text: the count is of the fields met on the first page, 3,
  // not of the texts replaced, which are 2.
  EXPECT_EQ(matched, 3);
  // Each field of the first page was asked for once, as text.
  EXPECT_EQ(gAsked, (std::vector<std::pair<std::string, int32_t>>{{"Signer", 0}, {"Place", 0}, {"When", 0}}));

  const std::string out = save("filled.pdf");
  const std::vector<std::string> pages = pdfPageTexts(out);
  ASSERT_EQ(pages.size(), 2u) << out;
  EXPECT_NE(pages[0].find("ADA LOVELACE"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("London"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("[When]"), std::string::npos) << pages[0];
  EXPECT_EQ(pages[0].find("[Signer]"), std::string::npos) << pages[0];
  EXPECT_NE(pages[1].find("[Signer]"), std::string::npos) << pages[1];  // only the first page is filled
  EXPECT_EQ(runStdout("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
}

// The fields survive the save: a template read from its file is filled as the one in memory.
TEST_F(FillTemplate, ATemplateFileIsFilledFromTheFieldsItsTextCarries) {
  tagFields(kFields);
  const int32_t pallex = zpSetAddPallexInfo(1);  // the program's default: its layout data is saved
  const std::string templatePath = save("template.pdf");
  zpSetAddPallexInfo(pallex);
  gTexts["Signer"] = u"ada lovelace";
  gTexts["When"] = u"today";
  char out[512] = "";
  ASSERT_EQ(dvkFillTemplateDocument(doc, templatePath.c_str(), out, provide, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(gAsked, (std::vector<std::pair<std::string, int32_t>>{{"Signer", 0}, {"Place", 0}, {"When", 0}}));
  std::vector<std::string> pages = pdfPageTexts(out);
  ASSERT_EQ(pages.size(), 2u) << out;
  for (std::string& p : pages) std::replace(p.begin(), p.end(), '\n', ' ');  // the longer text wraps
  EXPECT_NE(pages[0].find("Signed by ADA LOVELACE in [Place] on today ok"), std::string::npos) << pages[0];
  EXPECT_NE(pages[1].find("Page two keeps [Signer] here"), std::string::npos) << pages[1];
  EXPECT_EQ(runStdout("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
}

// With no field the provider is not called, yet the caller still gets a file: one with the same
// page texts under another path, which lasts until doc is closed.
TEST_F(FillTemplate, ATemplateWithoutFieldsIsSavedToATemporaryFileOfTheDocument) {
  const std::string templatePath = save("plain.pdf");
  char out[512] = "x";
  ASSERT_EQ(dvkFillTemplateDocument(doc, templatePath.c_str(), out, provide, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_NE(out[0], 0);
  const std::string filled = out;
  EXPECT_NE(filled, templatePath);
  EXPECT_EQ(pdfPageTexts(filled), pdfPageTexts(templatePath));
  EXPECT_TRUE(gAsked.empty());
  // The file goes when the document closes.
  zpSelectUndoFlush(zpDocGetSelect(dvkDocGetZPDoc(doc)));
  for (auto it = held.rbegin(); it != held.rend(); ++it) dvkPageFree(*it);
  // held is emptied and doc set to null so that TearDown does not release the same pages and
  // document again.
  held.clear();
  dvkDocFree(doc);
  doc = nullptr;
  EXPECT_NE(access(filled.c_str(), F_OK), 0) << filled;
}

// Both fields are filled through one ZPReplaceInfo. What the first sets, letter spacing 3 and
// reflow by line, must be back at the defaults once the second, which names no options, is read.
TEST_F(FillTemplate, AFieldsOptionsDoNotCarryOverToTheNext) {
  ZPTLSelect* first = findOn(0, u"[Signer]");
  ZPTLSelect* second = findOn(0, u"[Place]");
  ASSERT_TRUE(first && second);
  ZPDict* spaced = zpDocCreateFieldDict(zpTLGetPage(first->line), "Signer");
  ZPDict* plain = zpDocCreateFieldDict(zpTLGetPage(second->line), "Place");
  ASSERT_TRUE(spaced && plain);
  ASSERT_EQ(zpStyleSetInt(spaced, "LetterSpace", 3), 0);
  ASSERT_EQ(zpStyleSetName(spaced, "ReflowMode", zpNameIntern("Line")), 0);
  ASSERT_EQ(zpTLSelectSetField(spaced, first), 0);
  ASSERT_EQ(zpTLSelectSetField(plain, second), 0);

  ZPReplaceInfo* info = zpReplaceInfoCreate();
  ASSERT_NE(info, nullptr);
  DVKTemplateFill fill{info, provide, nullptr, nullptr};
  gTexts["Place"] = u"Rome";
  int32_t flag = 7;
  ASSERT_EQ(dvkTemplateFieldText(first, "Signer", &fill, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(info->reflowMode, ZPREPLACE_REFLOW_LINE);
  EXPECT_EQ(info->letterSpacingSet, 1);
  EXPECT_EQ(info->letterSpacing, 3.0f);
  EXPECT_EQ(info->text, nullptr);  // no text for Signer

  ASSERT_EQ(dvkTemplateFieldText(second, "Place", &fill, &flag), 0);
  EXPECT_EQ(info->reflowMode, ZPREPLACE_REFLOW_PARA);
  EXPECT_EQ(info->letterSpacingSet, 0);
  ASSERT_NE(info->text, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info->text)), u"Rome");

  // What the callback cannot work without ends the match with code 31.
  ZPTLSelect* unfielded = findOn(0, u"ok");
  ASSERT_NE(unfielded, nullptr);
  DVKTemplateFill noInfo{nullptr, provide, nullptr, nullptr};
  // Each call lacks one thing the callback needs: the match, the name, the replace info, and last
  // a field on the matched text, since "ok" was not tagged.
  EXPECT_EQ(dvkTemplateFieldText(nullptr, "Place", &fill, &flag), DVK_ERR_CANCEL);
  EXPECT_EQ(dvkTemplateFieldText(second, nullptr, &fill, &flag), DVK_ERR_CANCEL);
  EXPECT_EQ(dvkTemplateFieldText(second, "Place", &noInfo, &flag), DVK_ERR_CANCEL);
  EXPECT_EQ(dvkTemplateFieldText(unfielded, "Place", &fill, &flag), DVK_ERR_CANCEL);
  free(fill.text);
  free(unfielded);
  free(first);
  free(second);
  zpReplaceInfoFree(info);
}

TEST_F(FillTemplate, AMissingTemplateIsAnErrorAndNoFileIsGiven) {
  // Not empty at the start, so the check below shows that a failed call empties the buffer instead
  // of leaving what was there.
  char out[512] = "x";
  EXPECT_NE(dvkFillTemplateDocument(doc, dir.file("none.pdf").c_str(), out, provide, nullptr), 0);
  EXPECT_EQ(out[0], 0);
}

// ---- Picture placeholders ------------------------------------------------------------------------

// A w x h 24-bit BMP of one grey.
std::string bmp(int w, int h) {
  // BMP rows are padded to a multiple of 4 bytes: for w = 3 the 9 bytes of pixels become (9 + 3) /
  // 4 * 4 = 12, and with h = 5 the file has 54 + 12 * 5 = 114 bytes.
  const int row = (w * 3 + 3) / 4 * 4;
  const int size = 54 + row * h;
  std::string b(size_t(size), '\0');
  // Writes the low n bytes of v from offset at, lowest byte first, as BMP headers store their
  // numbers.
  auto put = [&](int at, uint32_t v, int n) {
    for (int i = 0; i < n; i++) b[size_t(at + i)] = char((v >> (8 * i)) & 0xff);
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, uint32_t(size), 4);
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header. Header
  // fields that are not written stay zero, which for the compression means none.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, uint32_t(w), 4);
  put(22, uint32_t(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int i = 54; i < size; i++) b[size_t(i)] = char(0x80);
  return b;
}

// The width and height of each image pdfimages lists on the first page.
std::vector<std::pair<int, int>> firstPageImages(const std::string& file) {
  // An empty list means no image on the page, but it is also what comes back when pdfimages prints
  // nothing. The picture test therefore checks first that the untouched template lists its 2 by 2
  // image.
  std::istringstream lines(runStdout("pdfimages -f 1 -l 1 -list " + q(file) + " 2>/dev/null").out);
  std::vector<std::pair<int, int>> images;
  std::string line;
  for (int n = 0; std::getline(lines, line); n++) {
    if (n < 2) continue;  // the heading and its rule
    std::istringstream f(line);
    int page = 0, num = 0, w = 0, h = 0;
    std::string type;
    if (f >> page >> num >> type >> w >> h) images.emplace_back(w, h);
  }
  return images;
}

TEST(FillTemplatePictures, APlaceholderIsReplacedByTheProvidersPictureOrRemovedForAnEmptyPath) {
  const std::string content = "BT /F1 12 Tf 72 700 Td (Photo below) Tj ET q 200 0 0 100 100 100 cm /Im1 Do Q";
  // The image's /DravikName is the name the provider is asked for. Its data are 2 x 2 grey samples
  // of 8 bits, so the 4 bytes abcd match /Length 4.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8"
      " /DravikName /Photo /Length 4 >>\nstream\nabcd\nendstream",
  };
  struct Case {
    const char* name;
    bool picture;  // the provider gives a picture file, else an empty path
    std::vector<std::pair<int, int>> images;
  };
  for (const Case& c : {Case{"picture", true, {{3, 5}}}, Case{"empty path", false, {}}}) {
    SCOPED_TRACE(c.name);
    ScopedGlobal global;
    ScopedZpd zpd;
    TempDir dir;
    const std::string templatePath = dir.file("template.pdf");
    writeFile(templatePath, makePdf(objects));
    ASSERT_EQ(firstPageImages(templatePath), (std::vector<std::pair<int, int>>{{2, 2}}));
    const std::string picture = dir.file("photo.bmp");
    writeFile(picture, bmp(3, 5));
    gTexts.clear();
    gAsked.clear();
    // The path is widened byte by byte, which holds for ASCII paths. The empty text is a listed
    // answer and asks for the picture's removal; leaving Photo out of the map would make provide
    // return null instead.
    gTexts["Photo"] = c.picture ? std::u16string(picture.begin(), picture.end()) : u"";

    Runway* runway = runwayCreate(nullptr);
    DVKDoc* doc = dvkDocOpen(runway, templatePath.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    char out[512] = "";
    ASSERT_EQ(dvkFillTemplateDocument(doc, templatePath.c_str(), out, provide, nullptr), 0) << dvkErrorGetMessage();
    EXPECT_EQ(gAsked, (std::vector<std::pair<std::string, int32_t>>{{"Photo", 1}}));
    EXPECT_EQ(firstPageImages(out), c.images);
    EXPECT_EQ(pdfPageTexts(out), std::vector<std::string>{"Photo below"});
    EXPECT_EQ(runStdout("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
    // Closed after the checks of out, because the filled file is temporary and goes with the
    // document.
    dvkDocFree(doc);
    runwayFree(runway);

    // The same through tvtool, judged the same way.
    const std::string viaTool = dir.file("tool.pdf");
    const ToolRun r = tvtool("fill-template " + q(templatePath) + " " + q(viaTool) + " " +
                             q("Photo=" + std::string(c.picture ? picture : "")));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(firstPageImages(viaTool), c.images);
  }
}

}  // namespace
