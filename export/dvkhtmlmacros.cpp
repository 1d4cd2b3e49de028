#include "export/dvkhtmlmacros.h"

#include <cstring>
#include <string>

#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "export/dvkfontmacros.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

int httpSafeMatch(const ichar* name, void*) { return istrcmpc(name, "HTTP_SAFE") == 0; }
int htmlFontFamilyMatch(const ichar* name, void*) { return istrcmpc(name, "HTMLFONTFAMILY") == 0; }

int httpSafePlain(ichar**, ichar*, void*) { return macroFail(DVK_ERR_SYNTAX, "HTTP_SAFE requires 1 argument"); }

bool isAsciiAlnum(ichar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

// Units of a character or numeric reference starting at text ("&amp;", "&#38;", "&#x26;"), 0 when
// the '&' starts none.
size_t entityLength(const ichar* text) {
  size_t i = 1;
  if (text[i] == u'#') {
    i++;
    if (text[i] == u'x' || text[i] == u'X') i++;
  }
  const size_t first = i;
  while (i < 40 && isAsciiAlnum(text[i])) i++;
  return i > first && text[i] == u';' ? i + 1 : 0;
}

// The argument is expanded before it gets here and passes no output map, so the document's text
// (a title, a link target read from the file) reaches HTML only through this escape: the
// characters that open a tag or end an attribute become references, references already written
// stay. What does not fit is cut off at a whole character or reference, and that is no failure.
int httpSafeArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void*) {
  if (argc != 1) return macroFail(DVK_ERR_SYNTAX, "HTTP_SAFE requires 1 argument");
  for (const ichar* p = argv[0]; *p; p++) {
    std::u16string piece;
    switch (*p) {
      case u'<': piece = u"&lt;"; break;
      case u'>': piece = u"&gt;"; break;
      case u'"': piece = u"&quot;"; break;
      case u'\'': piece = u"&#39;"; break;
      case u'&': {
        const size_t n = entityLength(p);
        if (n) {
          piece.assign(reinterpret_cast<const char16_t*>(p), n);
          p += n - 1;
        } else {
          piece = u"&amp;";
        }
        break;
      }
      default: piece.assign(1, static_cast<char16_t>(*p));
    }
    if (static_cast<int64_t>(piece.size()) > end - *pos) break;
    memcpy(*pos, piece.data(), piece.size() * sizeof(ichar));
    *pos += piece.size();
  }
  return 0;
}

int htmlFontFamilyPlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequireDoc(runway, "HTMLFONTFAMILY")) return rc;
  DVKDoc* doc = runwayGetDoc(runway);
  const int32_t cls = fontMacroFamilyClass(doc, fontMacroCurrentEntry(doc, runwayGetStyle(runway)));
  const char* text = cls == DVK_FONT_CLASS_SERIF ? "serif" : cls == DVK_FONT_CLASS_MONO ? "monospace" : "sans-serif";
  return macroWriteC(pos, end, text, 0);
}

}  // namespace

int registerHtmlMacros(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "registerHtmlMacros", false);
  if (int rc = macroAddTarget(engine, htmlFontFamilyMatch, htmlFontFamilyPlain, nullptr, runway, 0)) return rc;
  return macroAddTarget(engine, httpSafeMatch, httpSafePlain, httpSafeArgs, nullptr, 0);
}
