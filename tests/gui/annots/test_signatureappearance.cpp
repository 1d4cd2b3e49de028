// A signature's look from an appearance template: the placeholder texts by name and kind, and a
// template made here (fields tagged on its text, a picture placeholder) filled with a signer's
// name, date and the cropped hand-written image, judged by pdftotext, pdfinfo and qpdf.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "analysis/dvkdocpages.h"
#include "analysis/dvkpage.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "edit/zpselect.h"
#include "gui/annots/signatureappearance.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zptlfield.h"
#include "text/zptline.h"
#include "text/zptlselect.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

TEST(SignatureAppearanceRules, EachPlaceholderGivesItsFactForItsKindOnly) {
  SignatureAppearanceFacts facts;
  facts.hasSigner = true;
  facts.details = "Ann Signer <ann@example.org>";
  facts.name = "Ann Signer";
  facts.date = "01/01/27";
  facts.time = "13:05";
  facts.imagePath = "/tmp/me.pdf";
  struct Case {
    const char* name;
    int32_t kind;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {"Details", 0, facts.details},   {"name", 0, facts.name},          {"DATE", 0, facts.date},
      {"Time", 0, facts.time},         {"SignatureImage", 1, facts.imagePath},
      {"signatureimage", 0, std::nullopt},  // a picture's name gives no text
      {"Name", 1, std::nullopt},             // nor a text's name a picture
      {"Place", 0, std::nullopt},      {"", 0, std::nullopt},            {"Date", 2, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SignatureAppearanceText(c.name, c.kind, facts), c.text) << c.name << c.kind;
  SignatureAppearanceFacts noImage = facts;
  noImage.imagePath.clear();
  EXPECT_EQ(SignatureAppearanceText("SignatureImage", 1, noImage), std::nullopt);
  SignatureAppearanceFacts unsigned_ = facts;
  unsigned_.hasSigner = false;
  for (const Case& c : cases) EXPECT_EQ(SignatureAppearanceText(c.name, c.kind, unsigned_), std::nullopt) << c.name;
  EXPECT_FALSE(SignatureAppearanceFactsOf(nullptr).hasSigner);
}

// Box values of one page as pdfinfo -box prints them ("CropBox: x0 y0 x1 y1").
std::vector<double> box(const std::string& file, const std::string& name) {
  const std::string out = runStdout("pdfinfo -box " + q(file) + " 2>/dev/null").out;
  const size_t at = out.find(name + ":");
  std::vector<double> v;
  if (at == std::string::npos) return v;
  char* p = const_cast<char*>(out.c_str()) + at + name.size() + 1;
  for (int i = 0; i < 4; i++) v.push_back(std::strtod(p, &p));
  return v;
}

TEST(SignatureAppearance, ATemplateShowsTheSignersNameDateAndCroppedHandwriting) {
  if (!have("gs") || !have("pdftotext") || !have("pdfinfo") || !have("qpdf"))
    GTEST_SKIP() << "ghostscript, poppler-utils and qpdf are needed";
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  // The template: two fields in a line of text and a picture placeholder beneath.
  const std::string content =
      "BT /F1 12 Tf 20 80 Td (Signed by [Name] on [Date]) Tj ET q 100 0 0 40 20 20 cm /Im1 Do Q";
  const std::string source = dir.file("source.pdf");
  writeFile(source, makePdf({
                        "<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R"
                        " /Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
                        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                        "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray"
                        " /BitsPerComponent 8 /DravikName /SignatureImage /Length 4 >>\nstream\nabcd\nendstream",
                    }));
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = dvkDocOpen(runway, source.c_str(), 0);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  DVKPage* page = dvkDocGetPage(doc, 0);
  for (const char16_t* text : {u"[Name]", u"[Date]"}) {
    DVKFind* find = dvkFindCreate(doc, reinterpret_cast<const ichar*>(text), 1, 0);
    ASSERT_NE(find, nullptr);
    dvkFindSetZPDoc(find, dvkDocGetZPDoc(doc));
    dvkFindSetPageRange(find, 0, 0);
    ZPTLSelect* match = dvkFindNext(find);
    dvkFindFree(find);
    ASSERT_NE(match, nullptr);
    const std::u16string callout(text + 1, std::char_traits<char16_t>::length(text) - 2);
    ZPDict* field = zpDocCreateFieldDict(zpTLGetPage(match->line), std::string(callout.begin(), callout.end()).c_str());
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(zpTLSelectSetField(field, match), 0);
    free(match);
  }
  zpPageSetEdited(page->corePage);
  const std::string templatePath = dir.file("Box.pdf");
  const int32_t pallex = zpSetAddPallexInfo(1);  // the fields are kept in the layout data
  ASSERT_EQ(zpSerialise(templatePath.c_str(), dvkDocGetZPDoc(doc), 0, 0, 1, 0, 0, nullptr, 0), 0);
  zpSetAddPallexInfo(pallex);

  // A hand-written signature drawn in the lower left of a wide page: cropped to the stroke.
  const std::string me = dir.file("Me.pdf");
  ASSERT_EQ(run("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dDEVICEWIDTHPOINTS=300 -dDEVICEHEIGHTPOINTS=200 -o " +
                q(me) + " -c '2 setlinewidth 10 10 moveto 60 40 lineto 110 10 lineto stroke showpage'")
                .status,
            0);
  SignatureAppearanceFacts facts;
  facts.hasSigner = true;
  facts.name = "Ann Signer";
  facts.date = "2027-01-01";
  facts.imagePath = CroppedSignatureImage(doc, me);
  ASSERT_FALSE(facts.imagePath.empty()) << dvkErrorGetMessage();
  const std::vector<double> crop = box(facts.imagePath, "CropBox");
  ASSERT_EQ(crop.size(), 4u);
  EXPECT_NEAR(crop[0], 9, 2);
  EXPECT_NEAR(crop[1], 9, 2);
  EXPECT_NEAR(crop[2], 111, 2);
  EXPECT_NEAR(crop[3], 41, 2);

  std::string filled;
  ASSERT_EQ(FillSignatureAppearance(doc, templatePath, facts, &filled), 0) << dvkErrorGetMessage();
  ASSERT_FALSE(filled.empty());
  std::string text = pdfPageTexts(filled).at(0);
  for (char& c : text)
    if (c == '\n') c = ' ';
  EXPECT_NE(text.find("Signed by Ann Signer on 2027-01-01"), std::string::npos) << text;
  // The placeholder's 2 x 2 picture gave way to the handwriting.
  EXPECT_EQ(runStdout("pdfimages -list " + q(filled) + " 2>/dev/null | tail -n +3").out, "");
  EXPECT_EQ(runStdout("qpdf --check " + q(filled) + " >/dev/null 2>&1").status, 0);

  std::string none;
  EXPECT_NE(FillSignatureAppearance(doc, dir.file("missing.pdf"), facts, &none), 0);
  EXPECT_TRUE(none.empty());

  zpSelectUndoFlush(zpDocGetSelect(dvkDocGetZPDoc(doc)));
  dvkPageFree(page);
  dvkDocFree(doc);
  runwayFree(runway);
  // Both copies were the document's and went with it.
  EXPECT_FALSE(exists(filled));
  EXPECT_FALSE(exists(facts.imagePath));
}

}  // namespace
