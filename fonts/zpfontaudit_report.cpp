// The font report: the audit records written as an HTML page.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fonts/zpfontaudit.h"
#include "fonts/zpfontsearch.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// The reference the report gives a character a browser cannot show as itself: a bullet.
constexpr int kBullet = 8226;

// text with the characters that HTML reads as markup written as references: names and texts come
// from documents, and a font named "<script>" must stay a name.
std::string escaped(const char* text) {
  // Goes through the text once, byte by byte, so a reference already written is not escaped a
  // second time. The bytes of multi-byte UTF-8 characters match no case and pass unchanged, and a
  // null text gives an empty string.
  std::string out;
  for (const char* p = text ? text : ""; *p; p++) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += *p; break;
    }
  }
  return out;
}

// A translated format with one %s, filled with text (escaped).
void putWith(FILE* file, const char* english, const char* text) {
  // The translated text is itself the format, so a translation has to keep exactly one %s.
  fprintf(file, zpGStrTr(english), escaped(text).c_str());
}

// The text goes out through fputs, unescaped and not as a format: it may hold tags, and a percent
// sign in it needs no doubling.
void put(FILE* file, const char* english) { fputs(zpGStrTr(english), file); }

// An exact, case-sensitive match. Null entries are skipped and a null array holds nothing, but
// name itself must not be null, since strcmp reads it.
bool listed(const ZPFontAuditNames& names, const char* name) {
  for (int32_t i = 0; names.names && i < names.count; i++)
    if (names.names[i] && strcmp(names.names[i], name) == 0) return true;
  return false;
}

// Characters whose reference a browser does not show as the character itself: controls (a
// reference to U+0080-U+009F even reads as a Windows-1252 character) and surrogate halves.
bool shownAsBullet(uint32_t u) { return u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0xD800 && u <= 0xDFFF); }

void writeMissing(FILE* file, const ZPFontAudit& audit) {
  put(file, "Missing Chars:<TABLE BORDER=1>\n<TR ALIGN=CENTER>");
  // A zero value ends the list early, even when missingCount is larger.
  for (int32_t i = 0; i < audit.missingCount && audit.missing[i]; i++) {
    // Five cells to a row: the break comes before cells 0, 5, 10 and so on. The one before cell 0
    // closes the row that the heading opened.
    if (i % 5 == 0) put(file, "</TR><TR ALIGN=CENTER>");
    uint32_t u = audit.missing[i];
    if (shownAsBullet(u))
      fprintf(file, "<TD>&lt;%04X&gt;<BR>\"&#%d\"</TD>\n", u, kBullet);
    else
      fprintf(file, "<TD>&lt%04X&gt<BR>\"&#%d;\"</TD>\n", u, static_cast<int>(u));
  }
  fputs("</TR><BR></TABLE><BR>\n", file);
}

void writeVariants(FILE* file, const ZPFontAudit& audit) {
  static const char* const kLines[] = {
      "There is an Standard version of this font available<BR>\n",
      "There is a Bold version of this font available<BR>\n",
      "There is an Italic version of this font available<BR>\n",
      "There is an Bold Italic version of this font available<BR>\n",
  };
  // Indexed by style code like kLines, so both arrays must keep the same order, and the codes from
  // regular to bold italic must run from 0 to 3.
  const int32_t has[] = {audit.hasRegular, audit.hasBold, audit.hasItalic, audit.hasBoldItalic};
  fputs("<BR>\n", file);
  // The other three styles in the order regular, bold, italic, bold italic.
  int32_t own = audit.styleCode >= ZPFONT_STYLE_REGULAR && audit.styleCode <= ZPFONT_STYLE_BOLD_ITALIC
                    ? audit.styleCode
                    : ZPFONT_STYLE_REGULAR;
  // A style code out of range was taken as regular above, so such a font gets no line about a
  // regular version.
  for (int32_t style = ZPFONT_STYLE_REGULAR; style <= ZPFONT_STYLE_BOLD_ITALIC; style++)
    if (style != own && has[style]) put(file, kLines[style]);
}

void writeRecord(FILE* file, const ZPFontAudit& audit, int showVariants) {
  fprintf(file, "<H4>Font:\t%s</H4>\n", escaped(audit.name).c_str());
  if (audit.missing && audit.missingCount > 0) writeMissing(file, audit);
  // With three fonts under the name, three unembedded ones give the first text and one or two give
  // the second.
  if (audit.unembedded.count > 0)
    put(file, audit.unembedded.count == audit.fontCount ? "This font is not embedded in the pdf<BR><BR>\n"
                                                        : "This font is partially unembedded in the pdf<BR><BR>\n");
  if (audit.onDisk) put(file, "This font is available on disk<BR><BR>\n");
  if (audit.badWidths)
    put(file, "There is a version of this font that could possibly have an invalid widths array<BR><BR>\n");
  if (audit.noToUnicode.count > 0) {
    put(file, "Fonts Missing To-Unicode Maps:<BR><BR>\n");
    for (int32_t i = 0; audit.noToUnicode.names && i < audit.noToUnicode.count; i++)
      fprintf(file, "-%s<BR>\n", escaped(audit.noToUnicode.names[i]).c_str());
  }
  if (showVariants) writeVariants(file, audit);
}

}  // namespace

// Leaves the page open inside BODY for zpFontAuditWriteHTML, and zpFontReportClose must end it. On
// null the error has already been reported.
FILE* zpFontReportOpen(const char* path, const char* documentName) {
  FILE* file = path ? fopen(path, "w") : nullptr;
  if (!file) {
    DVKERR(DVK_ERR_CREATE_FAILED, "%s", zpGStrTr("The font report cannot be created"));
    return nullptr;
  }
  fputs("<HTML>\n<HEAD>\n<TITLE>", file);
  putWith(file, "Report For %s", documentName);
  fputs("</TITLE>\n</HEAD>\n\n<BODY>\n", file);
  // The rule under the heading is as long as the heading's text (in characters, not bytes).
  char heading[1024];
  // A long name is cut to fit the buffer. The rule is measured on this cut text, so the two lines
  // still agree.
  snprintf(heading, sizeof heading, zpGStrTr("Flight Check Report for %s"), documentName ? documentName : "");
  size_t characters = 0;
  // Counts the bytes that do not continue a UTF-8 character (those have the top bits 10): "café"
  // is five bytes but counts four. Escaping comes later, so an ampersand counts as one.
  for (const char* p = heading; *p; p++) characters += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
  fprintf(file, "<H2>%s<BR>\n%s</H2>\n\n", escaped(heading).c_str(), std::string(characters, '-').c_str());
  return file;
}

// Without audits nothing is written, not even the token texts or colour spaces passed along. The
// file stays open for the caller.
void zpFontAuditWriteHTML(const ZPFontAudit* audits, int32_t n, FILE* file, const ZPTokenTextInfo* tokenInfos,
                          int32_t tokenCount, const ZPFontAudit* unembeddedAudits, int32_t unembeddedCount,
                          int showVariants, const char* const* colourSpaces, int32_t colourSpaceCount) {
  if (!audits || n <= 0 || !file) return;
  put(file, "<H3>Font Report<BR>-----------</H3>\n");
  if (tokenInfos && tokenCount > 0) {
    put(file, "<H4>Found Fielded/Tokenised Text:</H4>\n");
    for (int32_t i = 0; i < tokenCount; i++) {
      const ZPTokenTextInfo& info = tokenInfos[i];
      // The converted text belongs to this loop and is freed once written. A null text prints as
      // empty.
      char* text = info.text ? istrtoUTF8Alloc(info.text) : nullptr;
      fputs(escaped(text).c_str(), file);
      free(text);
      put(file, "<BR>fonts: (");
      for (int32_t k = 0; info.fontNames && k < info.fontCount; k++) {
        if (k == 0)
          fputs(escaped(info.fontNames[k]).c_str(), file);
        else
          putWith(file, ", %s", info.fontNames[k]);
      }
      fputs(")<BR><BR>", file);
    }
    fputs("<BR>", file);
  }
  for (int32_t i = 0; i < n; i++) writeRecord(file, audits[i], showVariants);

  // The heading waits for the first match, so a document without any gets no empty section.
  bool any = false;
  for (int32_t i = 0; unembeddedAudits && i < unembeddedCount; i++) {
    const ZPFontAudit& audit = unembeddedAudits[i];
    for (int32_t k = 0; audit.unembedded.names && k < audit.unembedded.count; k++) {
      const char* name = audit.unembedded.names[k];
      // The name must be in both lists of the same audit; a match in another audit does not count.
      if (!name || !listed(audit.noToUnicode, name)) continue;
      if (!any) put(file, "<H4>Unembedded Fonts Missing a To-Unicode map:</H4>\n");
      any = true;
      fprintf(file, "%s<BR>", escaped(name).c_str());
    }
  }
  if (any) fputs("<BR>", file);

  if (colourSpaces && colourSpaceCount > 0) {
    put(file, "<H4>Colour Spaces in the Document:</H4>\n");
    for (int32_t i = 0; i < colourSpaceCount; i++) fprintf(file, "%s<BR>\n", escaped(colourSpaces[i]).c_str());
  }
}

// A null file counts as success, so the result of zpFontReportOpen can be passed on untested.
int zpFontReportClose(FILE* file) {
  if (!file) return 0;
  fputs("</BODY>\n\n</HTML>", file);
  // The error flag has to be read before fclose, after which the stream no longer exists. fclose
  // flushes what is still buffered and can fail by itself, so it is called first in the next line,
  // whatever the flag said.
  bool failed = ferror(file) != 0;
  failed = fclose(file) != 0 || failed;
  if (!failed) return 0;
  DVKERR(DVK_ERR_WRITE_FAILED, "%s", zpGStrTr("The font report could not be written"));
  return DVK_ERR_WRITE_FAILED;
}
