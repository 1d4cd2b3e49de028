// Fonts of tokenised text: the texts between two markers, found on every page, with the fonts
// their characters use, and the charset audits of the fonts that begin them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "edit/dvkfind.h"
#include "edit/dvktokenfonts.h"
#include "runtime/diag.h"
#include "text/zptlfield.h"
#include "text/zptline.h"
#include "text/zptlselect.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"
#include "testutil.h"

namespace {

// Pages drawn with Helvetica as /F1 and Times-Roman as /F2.
std::string twoFontPdf(const std::vector<std::string>& contents) {
  // Objects are numbered from 1 by their place: catalog 1, page tree 2, Helvetica 3 and
  // Times-Roman 4. The page tree is left empty here because its /Kids are known only after the
  // loop, and is filled in at the end.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"};
  std::string kids;
  for (const std::string& c : contents) {
    // The next object's number. With four objects in front, the first page is 5 and its stream 6,
    // the second page 7 and its stream 8; the page must be pushed before its stream.
    const int page = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                      " 0 R /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> >>");
    objects.push_back("<< /Length " + std::to_string(c.size()) + " >>\nstream\n" + c + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
  return makePdf(objects);
}

// The string is not escaped, and the closing newline lets several results be joined into one
// page's content.
std::string text(const char* font, const std::string& s, int y) {
  return "BT /" + std::string(font) + " 12 Tf 72 " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
}

// ASCII stays and any other unit becomes '#', so an unexpected character shows in a failed
// comparison. Null gives an empty string.
std::string utf8(const ichar* s) {
  std::string out;
  for (; s && *s; s++) out += *s < 128 ? char(*s) : '#';
  return out;
}

// Members are initialised in their order here, so the runway is created once global and zpd are in
// place. doc stays null when opening fails, and the tests check it first.
struct TokenDoc {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = nullptr;
  std::string charset;
  TokenDoc() {
    const std::string pdf = dir.file("in.pdf");
    // Page one has a token in each font, page two none, page three one at the start of its text.
    writeFile(pdf, twoFontPdf({text("F1", "Dear {name}, welcome", 700) + text("F2", "see {place}", 650),
                               text("F1", "no tokens here", 700), text("F2", "{date} ends", 700)}));
    doc = dvkDocOpen(runway, pdf.c_str(), 0);
    // The required characters.
    charset = dir.file("charset.pdf");
    writeFile(charset, twoFontPdf({text("F1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ{}", 700)}));
  }
  ~TokenDoc() {
    if (doc) {
      // statsFree takes the document, so it must come before dvkDocFree; the runway goes after
      // both.
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }
};

}  // namespace

TEST(TokenFonts, TheTextsBetweenTheMarkersAreListedWithTheirFontsAndAudited) {
  TokenDoc t;
  ASSERT_NE(t.doc, nullptr) << dvkErrorGetMessage();
  int error = -1;
  ZPTokenFieldCheck* check = dvkDocCheckTokFieldFonts(t.doc, u"{", u"}", 0, t.charset.c_str(), 0, &error);
  ASSERT_NE(check, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(error, 0);
  // The texts are listed with their markers. Font names here have lost their hyphen, Times-Roman
  // being TimesRoman, whereas the audits below keep it.
  struct Expected {
    const char* text;
    const char* font;  // tidied
  } expected[] = {{"{name}", "Helvetica"}, {"{place}", "TimesRoman"}, {"{date}", "TimesRoman"}};
  ASSERT_EQ(check->infoCount, 3);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(utf8(check->infos[i].text), expected[i].text) << i;
    ASSERT_EQ(check->infos[i].fontCount, 1) << i;
    EXPECT_STREQ(check->infos[i].fontNames[0], expected[i].font) << i;
  }
  // The two fonts that begin the texts are audited, each under its own record.
  std::vector<std::string> audited;
  // {place} and {date} both begin in Times-Roman and share one audit, so three texts give two.
  for (int32_t i = 0; i < check->auditCount; i++) audited.push_back(check->audits[i].name);
  EXPECT_EQ(audited, (std::vector<std::string>{"Helvetica", "Times-Roman"}));
  zpTokenTextInfoFree(check);
}

TEST(TokenFonts, MissingMarkersAndAbsentTextGiveAnEmptyRecordAndNoDocumentAnError) {
  TokenDoc t;
  ASSERT_NE(t.doc, nullptr) << dvkErrorGetMessage();
  // An empty start marker, then one that stands on no page. Both give a record with nothing in it,
  // which still has to be freed, and no error.
  for (const char16_t* start : {u"", u"<<"}) {
    int error = -1;
    ZPTokenFieldCheck* check = dvkDocCheckTokFieldFonts(t.doc, reinterpret_cast<const ichar*>(start), u">>", 0,
                                                        t.charset.c_str(), 0, &error);
    ASSERT_NE(check, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(error, 0);
    EXPECT_EQ(check->infoCount, 0);
    EXPECT_EQ(check->auditCount, 0);
    zpTokenTextInfoFree(check);
  }
  int error = 0;
  EXPECT_EQ(dvkDocCheckTokFieldFonts(nullptr, u"{", u"}", 0, t.charset.c_str(), 0, &error), nullptr);
  EXPECT_NE(error, 0);
  ZPTokenTextInfo info{};
  EXPECT_NE(zpTokenTextInfoAddFonts(nullptr, &info), 0);
  dvkErrorClear();
}

TEST(TokenFonts, FieldsModeListsTheTextFieldsWhateverTheMarkers) {
  TokenDoc t;
  ASSERT_NE(t.doc, nullptr) << dvkErrorGetMessage();
  // "welcome" (Helvetica) becomes a text field.
  DVKFind* word = dvkFindCreate(t.doc, reinterpret_cast<const ichar*>(u"welcome"), 0, 1);
  ASSERT_NE(word, nullptr);
  ZPTLSelect* match = dvkFindNext(word);
  ASSERT_NE(match, nullptr) << dvkErrorGetMessage();
  ZPDict* field = zpDocCreateFieldDict(zpTLGetPage(match->line), "Greeting");
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(zpTLSelectSetField(field, match), 0);
  // The field stays on the text after the match and the search are freed.
  free(match);
  dvkFindFree(word);

  int error = -1;
  // The 1 turns on fields mode, and the markers may then be null. The {name}, {place} and {date}
  // texts are not listed, since none of them is a field.
  ZPTokenFieldCheck* check = dvkDocCheckTokFieldFonts(t.doc, nullptr, nullptr, 1, t.charset.c_str(), 0, &error);
  ASSERT_NE(check, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(check->infoCount, 1);
  EXPECT_EQ(utf8(check->infos[0].text), "welcome");
  ASSERT_EQ(check->infos[0].fontCount, 1);
  EXPECT_STREQ(check->infos[0].fontNames[0], "Helvetica");
  ASSERT_EQ(check->auditCount, 1);
  EXPECT_STREQ(check->audits[0].name, "Helvetica");
  zpTokenTextInfoFree(check);
}
