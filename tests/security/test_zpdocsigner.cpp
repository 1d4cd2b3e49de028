// The document's pending signer and the signing at save: how a save signs (the rule), the record's
// ownership, and the two signed saves judged by pdfsig and qpdf: the field the window drew signed
// in the written file, and the update of a file that is signed already, which keeps its first
// signature valid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "document/zpdocapi.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "security/sign_testutil.h"
#include "security/zpdocsecurity.h"
#include "security/zpsigidentity.h"
#include "security/zpsignature_verify.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// The search moves on by one character after a match, so overlapping matches count as well: "aa"
// is found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// The rule depends on these five flags alone, so no document or kit is needed.
TEST(SignSaveKind, EarlierSignaturesAskForAnUpdateAndRefuseOtherChanges) {
  struct Case {
    bool signer, field, signatures, changes, source;
    ZPSignSaveKind kind;
  };
  // The flags are read in order: no signer or no field means NONE, whatever the rest. Without
  // earlier signatures the save is FULL, with or without changes. With them, only an unchanged
  // document that has a source file can be updated: a change would have to rewrite signed bytes,
  // and without a source there is nothing to append to.
  const Case cases[] = {
      {false, true, false, false, true, ZPSIGNSAVE_NONE},
      {true, false, false, false, true, ZPSIGNSAVE_NONE},  // the field was undone
      {true, true, false, false, true, ZPSIGNSAVE_FULL},
      {true, true, false, true, false, ZPSIGNSAVE_FULL},   // a new document is written first
      {true, true, true, false, true, ZPSIGNSAVE_INCREMENTAL},
      {true, true, true, true, true, ZPSIGNSAVE_REFUSED},
      {true, true, true, false, false, ZPSIGNSAVE_REFUSED},
  };
  for (const Case& c : cases) {
    // The flags appear in the failure message as words run together, so the INCREMENTAL row reads
    // truetruetruefalsetrue.
    SCOPED_TRACE(testing::Message() << c.signer << c.field << c.signatures << c.changes << c.source);
    EXPECT_EQ(zpSignSaveKindOf(c.signer, c.field, c.signatures, c.changes, c.source), c.kind);
  }
}

TEST(DocSigner, TheDocumentOwnsOneSignerAndItsField) {
  ScopedZpd engine;
  ASSERT_EQ(engine.status, 0);
  SignKit kit;
  REQUIRE_KIT(kit);
  ZPDoc* doc = zpDocOpen(kit.f("in.pdf").c_str());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(zpDocGetSigner(doc), nullptr);
  EXPECT_EQ(zpDocGetPendingSignature(doc), nullptr);
  // The field is kept in the signer's record, so a signer must be set first; before that the call
  // fails and leaves this message.
  EXPECT_EQ(zpDocSetSignerField(doc, 0, "Signature-1-1", 0), DVK_ERR_NOT_READY);
  EXPECT_STREQ(dvkErrorGetMessage(), "Digital signature not in zpdoc");
  // Signing without a signer stops with the same code.
  EXPECT_EQ(zpDocSignPending(doc, ZPSIGNSAVE_FULL, kit.f("in.pdf").c_str(), kit.f("out.pdf").c_str()), DVK_ERR_NOT_READY);

  // Neither signer is freed in this test: zpDocSetSigner hands each one to the document.
  zpDigitalSig* first = zpDigitalSigPfx(kit.f("ann.p12").c_str(), "secret");
  zpDigitalSig* second = zpDigitalSigPfx(kit.f("ann.p12").c_str(), "secret");
  zpDocSetSigner(doc, first);
  // Pages count from 0 here but from 1 in field names, so page 1 goes with "Signature-2-1".
  ASSERT_EQ(zpDocSetSignerField(doc, 1, "Signature-2-1", 1), 0);
  // Only the path is recorded at this point: nothing in the test makes such a picture, and the
  // call still succeeds.
  ASSERT_EQ(zpDocSetSignerImage(doc, "/pictures/me.png"), 0);
  const ZPDocPendingSignature* pending = zpDocGetPendingSignature(doc);
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->page, 1);
  EXPECT_STREQ(pending->field, "Signature-2-1");
  EXPECT_STREQ(pending->image, "/pictures/me.png");
  // This is the last argument of zpDocSetSignerField, handed back as it was given.
  EXPECT_EQ(pending->hadChanges, 1);
  // The field is not on its page: nothing to sign.
  EXPECT_FALSE(zpDocPendingFieldExists(doc));
  // A name of 300 characters is refused as an invalid argument.
  EXPECT_EQ(zpDocSetSignerField(doc, 0, std::string(300, 'x').c_str(), 0), DVK_ERR_INVALID_ARG);

  // A new signer replaces (and frees) the first, and forgets its field; the close frees the last.
  zpDocSetSigner(doc, second);
  EXPECT_EQ(zpDocGetSigner(doc), second);
  // The record is still there for the new signer, with empty strings and not null ones, so the old
  // field cannot be signed by the new signer by mistake.
  EXPECT_STREQ(zpDocGetPendingSignature(doc)->field, "");
  EXPECT_STREQ(zpDocGetPendingSignature(doc)->image, "");
  zpDocClose(doc);
}

TEST(DocSigner, TheWrittenFileHasItsNewFieldSigned) {
  ScopedZpd engine;
  ASSERT_EQ(engine.status, 0);
  SignKit kit;
  REQUIRE_KIT(kit);
  // These programs give a judgement that does not depend on the code under test; without them the
  // test is skipped, not failed.
  if (!have("pdfsig") || !have("qpdf")) GTEST_SKIP() << "pdfsig (poppler-utils) and qpdf judge the signed file";
  // The field as the window's form tool makes it, written by our save.
  ToolRun added = tvtool("form-add " + q(kit.f("in.pdf")) + " " + q(kit.f("field.pdf")) + " 2 signature 40,40,200,100");
  ASSERT_EQ(added.status, 0) << added.out;
  // The signer below asks for this very name, so a change in how form-add names fields stops the
  // test here and not later as a puzzling signing error. The page argument of form-add counts from
  // 1: its 2 is page 1 for zpDocSetSignerField.
  ASSERT_NE(added.out.find("\"Signature-2-1\""), std::string::npos) << added.out;
  ToolRun pic = run("convert -size 80x30 xc:white -fill navy -draw 'line 2,28 78,2' " + q(kit.f("me.png")));
  if (pic.status != 0) GTEST_SKIP() << "ImageMagick's convert makes the picture";

  ZPDoc* doc = zpDocOpen(kit.f("field.pdf").c_str());
  ASSERT_NE(doc, nullptr);
  // The document takes the new signer at once, so no pointer is kept to free.
  zpDocSetSigner(doc, zpDigitalSigPfx(kit.f("ann.p12").c_str(), "secret"));
  ASSERT_EQ(zpDocSetSignerField(doc, 1, "Signature-2-1", 0), 0);
  ASSERT_EQ(zpDocSetSignerImage(doc, kit.f("me.png").c_str()), 0);
  EXPECT_TRUE(zpDocPendingFieldExists(doc));
  // The field is present but empty. An unsigned field does not count as a signature, which is why
  // the FULL save applies.
  EXPECT_FALSE(zpDocHasSignatures(doc, nullptr));
  const std::string out = kit.f("signed.pdf");
  // The source is the file already written with the field in it, and the signed result goes to
  // another path, so field.pdf stays unsigned for the second half of the test.
  ASSERT_EQ(zpDocSignPending(doc, ZPSIGNSAVE_FULL, kit.f("field.pdf").c_str(), out.c_str()), 0) << dvkErrorGetMessage();
  zpDocClose(doc);

  const std::string report = run("pdfsig " + q(out)).out;
  EXPECT_NE(report.find("Signature Field Name: Signature-2-1"), std::string::npos) << report;
  EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
  EXPECT_EQ(count(report, "Signature #"), 1u) << report;  // the drawn field, not a second one
  // qpdf exits with 0 only when it finds neither errors nor warnings.
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // The picture is in the field's appearance.
  EXPECT_NE(run("qpdf --qdf --object-streams=disable " + q(out) + " -").out.find("/Im0 Do"), std::string::npos);

  // A hand-written signature kept as a PDF is shown as a picture of its first page.
  if (!have("gs")) GTEST_SKIP() << "ghostscript makes the signature's PDF";
  // Makes a page of 120 by 40 points with one thick blue line; the colour is what the last check
  // looks for.
  ASSERT_EQ(run("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dDEVICEWIDTHPOINTS=120 -dDEVICEHEIGHTPOINTS=40 -o " +
                q(kit.f("me.pdf")) + " -c '0 0 1 setrgbcolor 4 setlinewidth 5 10 moveto 115 35 lineto stroke showpage'")
                .status,
            0);
  // The first signer went with the document that was closed, so the unsigned file is opened again
  // and given a new one.
  doc = zpDocOpen(kit.f("field.pdf").c_str());
  ASSERT_NE(doc, nullptr);
  zpDocSetSigner(doc, zpDigitalSigPfx(kit.f("ann.p12").c_str(), "secret"));
  ASSERT_EQ(zpDocSetSignerField(doc, 1, "Signature-2-1", 0), 0);
  ASSERT_EQ(zpDocSetSignerImage(doc, kit.f("me.pdf").c_str()), 0);
  const std::string fromPdf = kit.f("signed-pdf.pdf");
  ASSERT_EQ(zpDocSignPending(doc, ZPSIGNSAVE_FULL, kit.f("field.pdf").c_str(), fromPdf.c_str()), 0) << dvkErrorGetMessage();
  zpDocClose(doc);
  EXPECT_NE(run("pdfsig " + q(fromPdf)).out.find("Signature is Valid."), std::string::npos);
  EXPECT_NE(run("qpdf --qdf --object-streams=disable " + q(fromPdf) + " -").out.find("/Im0 Do"), std::string::npos);
  // Blue ink shows in the field (pdftoppm draws the appearance).
  ASSERT_EQ(run("pdftoppm -r 72 -f 2 -l 2 -x 40 -y 200 -W 160 -H 60 -png -singlefile " + q(fromPdf) + " " +
                q(kit.f("field"))).status,
            0);
  // At 72 dpi a pixel is a point, so the crop above is the field's rectangle 40,40,200,100: 160
  // wide, 60 high, and its top is 300 - 100 = 200 below the page's top. The expression is 1 for a
  // blue pixel and 0 for others, so the mean is the share of blue pixels.
  const std::string colours =
      run("convert " + q(kit.f("field.png")) + " -fx 'b>0.6&&r<0.4' -format '%[fx:mean]' info:").out;
  // Of 160 * 60 = 9600 pixels more than 48 must be blue. Output that is not a number reads as 0
  // and fails too.
  EXPECT_GT(std::atof(colours.c_str()), 0.005) << colours;
}

TEST(DocSigner, AnUpdateKeepsTheFirstSignatureValid) {
  ScopedZpd engine;
  ASSERT_EQ(engine.status, 0);
  SignKit kit;
  REQUIRE_KIT(kit);
  if (!have("pdfsig") || !have("qpdf")) GTEST_SKIP() << "pdfsig (poppler-utils) and qpdf judge the signed file";
  // Makes once.pdf, whose bytes the second signature must leave as they are.
  ToolRun first = tvtool("sign " + q(kit.f("in.pdf")) + " " + q(kit.f("once.pdf")) + " --pkcs12 " + q(kit.f("ann.p12")) +
                         " --password secret --rect 20,20,120,60");
  ASSERT_EQ(first.status, 0) << first.out;
  // The window drew a second field on the signed document (in memory only).
  ToolRun added = tvtool("form-add " + q(kit.f("once.pdf")) + " " + q(kit.f("drawn.pdf")) + " 1 signature 150,20,280,60");
  ASSERT_EQ(added.status, 0) << added.out;
  ZPDoc* drawn = zpDocOpen(kit.f("drawn.pdf").c_str());
  ASSERT_NE(drawn, nullptr);
  // With a signer, a field, a source file and no other changes, this is what makes
  // zpSignSaveKindOf choose INCREMENTAL.
  EXPECT_TRUE(zpDocHasSignatures(drawn, nullptr));
  zpDocSetSigner(drawn, zpDigitalSigPfx(kit.f("ann.p12").c_str(), "secret"));
  ASSERT_EQ(zpDocSetSignerField(drawn, 0, "Signature-1-1", 0), 0);
  // The update goes onto the file as first signed, which the full save would have rewritten.
  const std::string out = kit.f("twice.pdf");
  // The document in memory comes from drawn.pdf, but the path given is once.pdf: the new field and
  // its signature are appended to that file.
  ASSERT_EQ(zpDocSignPending(drawn, ZPSIGNSAVE_INCREMENTAL, kit.f("once.pdf").c_str(), out.c_str()), 0)
      << dvkErrorGetMessage();
  zpDocClose(drawn);
  const std::string once = readFile(kit.f("once.pdf")), twice = readFile(out);
  ASSERT_GT(twice.size(), once.size());
  // The first signature covers bytes of once.pdf by their offsets, so it can only hold if the new
  // file starts with that file unchanged.
  EXPECT_EQ(twice.compare(0, once.size(), once), 0);
  const std::string report = run("pdfsig " + q(out)).out;
  // Both signatures must verify; a count of 1 would mean that the update broke one of them or
  // added none.
  EXPECT_EQ(count(report, "Signature is Valid."), 2u) << report;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
}

TEST(DocSigner, AFieldThatIsNotThereOrSignedIsRefusedAndNothingIsWritten) {
  ScopedZpd engine;
  ASSERT_EQ(engine.status, 0);
  SignKit kit;
  REQUIRE_KIT(kit);
  ToolRun added = tvtool("form-add " + q(kit.f("in.pdf")) + " " + q(kit.f("field.pdf")) + " 1 signature 40,40,200,100");
  ASSERT_EQ(added.status, 0) << added.out;
  const std::string target = kit.f("target.pdf");
  // A known text in the target shows whether a refused signing touched it; it is read again after
  // each refusal.
  writeFile(target, "what was there");
  struct Case {
    const char* field;
    int page;
    int code;
  };
  // The first name does not exist. The second does, but on page 0, where form-add put it, and is
  // asked for on page 1: name and page must both match.
  const Case cases[] = {{"Nothing", 0, DVK_ERR_DOES_NOT_EXIST}, {"Signature-1-1", 1, DVK_ERR_DOES_NOT_EXIST}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Each case opens its own document, since the document owns the signer and frees it at the
    // close.
    ZPDoc* doc = zpDocOpen(kit.f("field.pdf").c_str());
    ASSERT_NE(doc, nullptr);
    zpDocSetSigner(doc, zpDigitalSigPfx(kit.f("ann.p12").c_str(), "secret"));
    // Setting the field does not look for it in the document, so this succeeds even for "Nothing";
    // the refusal comes when signing.
    ASSERT_EQ(zpDocSetSignerField(doc, c.page, c.field, 0), 0);
    EXPECT_EQ(zpDocSignPending(doc, ZPSIGNSAVE_FULL, kit.f("field.pdf").c_str(), target.c_str()), c.code);
    zpDocClose(doc);
    EXPECT_EQ(readFile(target), "what was there");
  }
  // A field whose widget is an object of its own is not signed in place (nothing is written).
  const std::string kids = kit.f("kids.pdf");
  // Object 4 is the field with the type and the name, object 5 its widget with the rectangle, and
  // /Kids and /Parent tie them together. The form lists only the field, the page only the widget.
  writeFile(kids, makePdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R] >>",
                           "<< /FT /Sig /T (Parent) /Kids [5 0 R] >>",
                           "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [10 10 100 50] /P 3 0 R >>",
                           "<< /Fields [4 0 R] >>"},
                          "", "1 0 R", "%PDF-1.6\n", "/ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>]"));
  ToolRun separate = tvtool("sign " + q(kids) + " " + q(target) + " --pkcs12 " + q(kit.f("ann.p12")) +
                            " --password secret --field Parent");
  // tvtool reports the refusal by exit status 1 and a message; both are checked, so that another
  // failure does not pass for this one.
  EXPECT_EQ(separate.status, 1);
  EXPECT_NE(separate.out.find("not available in this version"), std::string::npos) << separate.out;
  EXPECT_EQ(readFile(target), "what was there");

  // A field signed already is not signed over.
  ToolRun signedOnce = tvtool("sign " + q(kit.f("field.pdf")) + " " + q(kit.f("s.pdf")) + " --pkcs12 " + q(kit.f("ann.p12")) +
                              " --password secret --field Signature-1-1");
  // The first signing goes to s.pdf and must succeed, or the refusal below would prove nothing
  // about a signed field.
  ASSERT_EQ(signedOnce.status, 0) << signedOnce.out;
  ToolRun again = tvtool("sign " + q(kit.f("s.pdf")) + " " + q(target) + " --pkcs12 " + q(kit.f("ann.p12")) +
                         " --password secret --field Signature-1-1");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("is signed already"), std::string::npos) << again.out;
  // After all four refusals, two through the document and two through tvtool, the target still
  // holds its first text.
  EXPECT_EQ(readFile(target), "what was there");
}
