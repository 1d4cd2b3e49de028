/*
 * Turns clipboard HTML and rich text into the styled character records the editor inserts, and
 * copied text into the plain text and HTML a copy offers. HTML bytes go through
 * TEClipboardHTMLText, TEPrepareClipboardHTML with Tidy, TEParseHTMLRuns and TEHTMLToStyleChars;
 * rich text goes from the RTF reader to TERTFToStyleChars. Both ways end in an array closed by a
 * record of character 0, which TEInsertStyledChars puts into a line before it applies the styles.
 * A clipboard conversion that fails hands out no records, and the paste falls back to the next
 * form, plain text last.
 */
#include "gui/view/teclipboard_format.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "content/zpcolour.h"
#include "text/zptlchars.h"
#include "edit/zprtfread.h"
#include "content/zptextvisual.h"
#include "edit/zptlcopy.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_set.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsearch.h"
#include "platform/library.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/xml.h"
#include "text/zptline.h"
#include "edit/zpcharedit_type.h"

namespace {

// Styled records are large (two colour records each): a paste of more characters than this gives
// no records, and the plain text is pasted instead.
constexpr size_t kMaxStyledChars = 200000;

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Only ASCII letters change, whatever the locale, so the bytes of UTF-8 sequences pass through as
// they are.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// Text of nothing but blanks gives an empty string; inner blanks stay.
std::string trimmed(const std::string& text) {
  size_t from = text.find_first_not_of(" \t\r\n\f");
  if (from == std::string::npos) return std::string();
  size_t to = text.find_last_not_of(" \t\r\n\f");
  return text.substr(from, to - from + 1);
}

// One pass builds a new string and does not look again at what it put in, so replacing "</p>" with
// "</p>\n" ends. The searched text must not be empty, or the scan would stand still.
void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at; (at = text.find(what, from)) != std::string::npos; from = at + what.size()) {
    out.append(text, from, at - from);
    out += with;
  }
  out.append(text, from, std::string::npos);
  text.swap(out);
}

// The eight-digit offsets of the header; the number is never negative here.
std::string digits8(size_t value) {
  char text[32];
  snprintf(text, sizeof text, "%08zu", value);
  return text;
}

}  // namespace

// ---- Format names ------------------------------------------------------------------------------

const char* TEStandardFormatName(unsigned format) {
  // The numbers are those of the Windows clipboard. A number without an entry gives null, which
  // GetClipboardFormatName turns into "Unknown".
  static constexpr struct {
    unsigned format;
    const char* name;
  } kNames[] = {
      {1, "CF_TEXT"},         {2, "CF_BITMAP"},          {3, "CF_METAFILEPICT"}, {4, "CF_SYLK"},
      {5, "CF_DIF"},          {6, "CF_TIFF"},            {7, "CF_OEMTEXT"},      {8, "CF_DIB"},
      {9, "CF_PALETTE"},      {10, "CF_PENDATA"},        {11, "CF_RIFF"},        {12, "CF_WAVE"},
      {13, "CF_UNICODETEXT"}, {14, "CF_ENHMETAFILE"},    {15, "CF_HDROP"},       {16, "CF_LOCALE"},
      {18, "CF_MAX"},         {128, "CF_OWNERDISPLAY"},  {129, "CF_DSPTEXT"},    {130, "CF_DSPBITMAP"},
      {131, "CF_DSPMETAFILEPICT"}, {142, "CF_DSPENHMETAFILE"},
  };
  for (const auto& entry : kNames)
    if (entry.format == format) return entry.name;
  return nullptr;
}

// The order is the order of preference: a paste reads the first of these names that the clipboard
// offers and looks at no later one.
const std::vector<std::string>& TERichTextFormatNames() {
  static const std::vector<std::string> names = {"text/rtf", "text/richtext", "application/rtf"};
  return names;
}

// "text/html" must stay first, since a copy offers its HTML under the front name and a paste tries
// the names in this order.
const std::vector<std::string>& TEHTMLFormatNames() {
  static const std::vector<std::string> names = {"text/html", "HTML Format"};
  return names;
}

// The search minds the case: "Rich Text Format" matches by its words, while the lower-case
// "text/rtf" matches only through the list of names.
bool TEFormatNameIsRichText(const std::string& name) {
  if (contains(name, "Rich") || contains(name, "RTF")) return true;
  const auto& mime = TERichTextFormatNames();
  return std::find(mime.begin(), mime.end(), name) != mime.end();
}

// The MIME name is compared whole, so "text/html" with parameters after it does not match.
bool TEFormatNameIsHTML(const std::string& name) { return contains(name, "HTML") || name == "text/html"; }

// ---- "HTML Format" -----------------------------------------------------------------------------

namespace {

constexpr char kHtmlStart[] = "<html><body>\r\n<!--StartFragment -->\r\n";
constexpr char kHtmlEnd[] = "\r\n<!--EndFragment-->\r\n</body>\r\n</html>";
// The length of the five header lines with their line ends: 13 + 20 + 18 + 24 + 22 = 97. It holds
// because each offset is written with eight digits; a change to any header line must change this
// number too.
constexpr size_t kHeaderBytes = 97;
constexpr size_t kFragmentStart = kHeaderBytes + sizeof kHtmlStart - 1;  // 134

}  // namespace

// The offsets count bytes from the start of the block. For a fragment of 10 bytes StartHTML is 97,
// StartFragment 134, EndFragment 144 and EndHTML 182, the closing text being 38 bytes long.
std::string TEBuildHTMLFormat(const std::string& fragment) {
  static_assert(kFragmentStart == 134 && sizeof kHtmlEnd - 1 == 38);
  const size_t length = fragment.size();
  std::string block;
  block.reserve(kFragmentStart + length + sizeof kHtmlEnd);
  block += "Version:0.9\r\n";
  block += "StartHTML:" + digits8(kHeaderBytes) + "\r\n";
  block += "EndHTML:" + digits8(length + kFragmentStart + sizeof kHtmlEnd - 1) + "\r\n";
  block += "StartFragment:" + digits8(kFragmentStart) + "\r\n";
  block += "EndFragment:" + digits8(length + kFragmentStart) + "\r\n";
  block += kHtmlStart;
  block += fragment;
  block += kHtmlEnd;
  // The zero byte lies beyond EndHTML and is counted by none of the offsets.
  block.push_back('\0');
  return block;
}

// Reads the "Name:value" lines and checks that their offsets lie inside the data. The caller's
// header is written only when all checks pass, so after true the offsets can be used to cut the
// data without another look.
bool TEParseHTMLFormatHeader(const char* data, size_t size, TEHTMLFormatHeader* header) {
  if (!data || !header) return false;
  // The header ends where the HTML starts or at the first line that is no "Name:value" line.
  const size_t limit = std::min<size_t>(size, 4096);
  std::string_view all(data, limit);
  if (all.substr(0, 8) != "Version:") return false;
  TEHTMLFormatHeader read;
  size_t at = 0;
  // Each turn reads one line and then skips every line end after it, so CR, LF, CR LF and blank
  // lines are all taken. The loop ends at the first '<', which is where the HTML of a block from
  // TEBuildHTMLFormat begins.
  while (at < limit && data[at] != '<') {
    size_t end = at;
    while (end < limit && data[end] != '\r' && data[end] != '\n') end++;
    std::string_view line = all.substr(at, end - at);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) break;
    std::string_view name = line.substr(0, colon), value = line.substr(colon + 1);
    // Names other than these four and Version leave the pointer null and are passed over, so
    // additional header lines do no harm.
    int64_t* field = name == "StartHTML"       ? &read.startHTML
                     : name == "EndHTML"       ? &read.endHTML
                     : name == "StartFragment" ? &read.startFragment
                     : name == "EndFragment"   ? &read.endFragment
                                               : nullptr;
    if (name == "Version") read.version = std::string(value);
    if (field) {
      int64_t number = 0;
      // The whole value must be a number: a blank before it or a letter after it refuses the
      // header. The value -1 is let through, as it stands for an offset that is not given.
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (ec != std::errc() || p != value.data() + value.size() || number < -1) return false;
      *field = number;
    }
    while (end < limit && (data[end] == '\r' || data[end] == '\n')) end++;
    at = end;
  }
  read.headerEnd = at;
  const int64_t total = int64_t(size);
  // A pair of offsets is valid when both are absent, or when both are given, in order, not before
  // the end of the header and not past the data. One given without the other is refused.
  auto range = [&](int64_t from, int64_t to) {
    if ((from < 0) != (to < 0)) return false;
    return from < 0 || (from >= int64_t(read.headerEnd) && from <= to && to <= total);
  };
  if (!range(read.startHTML, read.endHTML) || !range(read.startFragment, read.endFragment)) return false;
  // With both pairs given, the fragment must lie within the HTML.
  if (read.startHTML >= 0 && read.startFragment >= 0 &&
      (read.startFragment < read.startHTML || read.endFragment > read.endHTML))
    return false;
  *header = read;
  return true;
}

// Gives the part between StartHTML and EndHTML, or the fragment alone when the header names no
// HTML part. An empty string means that the header was not valid or that neither part was given.
std::string TEHTMLFormatDocument(const char* data, size_t size) {
  TEHTMLFormatHeader header;
  if (!TEParseHTMLFormatHeader(data, size, &header)) return std::string();
  if (header.startHTML >= 0) return std::string(data + header.startHTML, size_t(header.endHTML - header.startHTML));
  return TEHTMLFormatFragment(data, size);
}

std::string TEHTMLFormatFragment(const char* data, size_t size) {
  TEHTMLFormatHeader header;
  if (!TEParseHTMLFormatHeader(data, size, &header) || header.startFragment < 0) return std::string();
  return std::string(data + header.startFragment, size_t(header.endFragment - header.startFragment));
}

// Builds the block and cuts the document out of it again, so the MIME form and the "HTML Format"
// form share one text, fragment marks included.
std::string TEHTMLDocumentForFragment(const std::string& fragment) {
  const std::string block = TEBuildHTMLFormat(fragment);
  // The block's own zero byte is no part of the document.
  std::string document = TEHTMLFormatDocument(block.data(), block.size() - 1);
  // The document has no header to tell its encoding, so a charset declaration goes right after
  // "<html>", before any text of the fragment.
  document.insert(sizeof "<html>" - 1, "<head><meta charset=\"utf-8\"></head>");
  return document;
}

// ---- Copying -----------------------------------------------------------------------------------

namespace {

// A new engine text as UTF-8; false when there is none.
bool takeText(ichar* text, std::string* out) {
  // Takes ownership of the engine's text and frees it on success and on failure alike. An empty
  // text is still a text and gives true; only null, or a failed conversion, gives false.
  if (!text) return false;
  char* utf8 = istrtoUTF8Alloc(text);
  free(text);
  if (!utf8) return false;
  out->assign(utf8);
  free(utf8);
  return true;
}

}  // namespace

// Both forms are made in a local first, so the caller's data changes only when text and HTML are
// both there.
bool TEMakeCopyData(const ZPTLCopy* copy, ZPDoc* doc, TECopyData* out) {
  if (!copy || !out) return false;
  TECopyData made;
  if (!takeText(zpTLCopyToText(copy), &made.text) || !takeText(zpTLCopyToHTML(copy, doc), &made.html)) return false;
  *out = std::move(made);
  return true;
}

// ---- Clipboard HTML ----------------------------------------------------------------------------

std::string TEClipboardHTMLText(const char* data, size_t size) {
  if (!data) return std::string();
  // The limit comes before any decoding: a larger clipboard is cut to it, not refused.
  size = std::min(size, kTEClipboardMaxBytes);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  std::string text;
  // A byte order mark of FF FE or FE FF tells UTF-16 and its byte order. Without one the bytes are
  // taken as UTF-8.
  if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    const bool little = bytes[0] == 0xFF;
    std::u16string wide;
    // Starts behind the mark and takes whole pairs, so an odd last byte is dropped. The first zero
    // unit ends the text.
    for (size_t i = 2; i + 1 < size; i += 2) {
      char16_t unit = little ? char16_t(bytes[i] | bytes[i + 1] << 8) : char16_t(bytes[i] << 8 | bytes[i + 1]);
      if (unit == 0) break;
      wide.push_back(unit);
    }
    char* utf8 = istrtoUTF8Alloc(reinterpret_cast<const ichar*>(wide.c_str()));
    if (!utf8) return std::string();
    text.assign(utf8);
    free(utf8);
  } else {
    // A UTF-8 byte order mark is skipped, as it would otherwise hide a "Version:" at the start of
    // the text and come in as a character.
    size_t from = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    text.assign(data + from, strnlen(data + from, size - from));
  }
  // Some sources put the "HTML Format" header in front of the HTML. If the header cannot be read,
  // the text stays whole, and the search for "<html" and "<body" passes over the header.
  if (text.compare(0, 8, "Version:") == 0) {
    std::string html = TEHTMLFormatDocument(text.data(), text.size());
    if (!html.empty()) text.swap(html);
  }
  return text;
}

namespace {

// HTML Tidy, opened when a paste first needs it.
struct TidyFunctions {
  // The types are taken from Tidy's own header, so each pointer has the exact signature while the
  // program needs no link to the library.
  decltype(&tidyCreate) create = nullptr;
  decltype(&tidyRelease) release = nullptr;
  decltype(&tidyOptSetBool) setBool = nullptr;
  decltype(&tidyOptSetInt) setInt = nullptr;
  decltype(&tidySetCharEncoding) setEncoding = nullptr;
  decltype(&tidySetErrorBuffer) setErrorBuffer = nullptr;
  decltype(&tidyParseString) parseString = nullptr;
  decltype(&tidyCleanAndRepair) cleanAndRepair = nullptr;
  decltype(&tidyRunDiagnostics) runDiagnostics = nullptr;
  decltype(&tidySaveBuffer) saveBuffer = nullptr;
  decltype(&tidyBufInit) bufInit = nullptr;
  decltype(&tidyBufFree) bufFree = nullptr;
  // True only when every function above was found; no pointer may be called before this was
  // checked.
  bool ok = false;
};

// Tries the library's names in turn and takes the first that opens. With no library, or with one
// function missing, ok stays false and a paste goes on without Tidy.
TidyFunctions loadTidy() {
  TidyFunctions f;
  PlatformLibrary library;
  for (const char* name : {"libtidy.so.5deb1", "libtidy.so.5", "libtidy.so"}) {
    library = platformLibraryOpen(name);
    if (library.handle) break;
  }
  if (!library.handle) return f;
  // Casts the symbol to the type of the slot it fills, so a name paired with the wrong slot would
  // compile. Each pair below must match.
  auto get = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(platformLibrarySymbol(library, name));
    return slot != nullptr;
  };
  f.ok = get(f.create, "tidyCreate") && get(f.release, "tidyRelease") && get(f.setBool, "tidyOptSetBool") &&
         get(f.setInt, "tidyOptSetInt") && get(f.setEncoding, "tidySetCharEncoding") &&
         get(f.setErrorBuffer, "tidySetErrorBuffer") && get(f.parseString, "tidyParseString") &&
         get(f.cleanAndRepair, "tidyCleanAndRepair") && get(f.runDiagnostics, "tidyRunDiagnostics") &&
         get(f.saveBuffer, "tidySaveBuffer") && get(f.bufInit, "tidyBufInit") && get(f.bufFree, "tidyBufFree");
  return f;
}

// The static is set up at the first call and kept, a failure too: the library is looked for once
// in the life of the process.
const TidyFunctions& tidyLibrary() {
  static const TidyFunctions functions = loadTidy();
  return functions;
}

}  // namespace

// Returns false when Tidy is absent, the HTML is above the size limit or no output came. The
// caller's string is then unchanged, and TEPrepareClipboardHTML goes on with the text it had.
bool TETidyHTML(const std::string& html, std::string* cleaned) {
  const TidyFunctions& t = tidyLibrary();
  if (!t.ok || !cleaned || html.size() > kTEClipboardMaxBytes) return false;
  TidyDoc doc = t.create();
  if (!doc) return false;
  // Buffers take their allocator when initialised; a zeroed one cannot be freed.
  TidyBuffer output, errors;
  t.bufInit(&output);
  t.bufInit(&errors);
  bool done = false;
  // XML output closes every element and writes "<br />" and "<hr />", the spellings the caller
  // searches for. A wrap length of 0 keeps Tidy from breaking long lines. The error buffer keeps
  // its messages off the standard error stream.
  if (t.setBool(doc, TidyXmlOut, yes) && t.setInt(doc, TidyWrapLen, 0) && t.setEncoding(doc, "utf8") >= 0 &&
      t.setBool(doc, TidyQuiet, yes) && t.setBool(doc, TidyShowWarnings, no) && t.setErrorBuffer(doc, &errors) >= 0) {
    int rc = t.parseString(doc, html.c_str());
    if (rc >= 0) rc = t.cleanAndRepair(doc);
    if (rc >= 0) rc = t.runDiagnostics(doc);
    // Tidy's results are negative for a severe failure, 1 for warnings and 2 for errors. With
    // errors it writes nothing unless output is forced, and pasted HTML often has errors, so the
    // option is set before saving.
    if (rc > 1) rc = t.setBool(doc, TidyForceOutput, yes) ? rc : -1;
    if (rc >= 0) rc = t.saveBuffer(doc, &output);
    if (rc >= 0 && output.bp) {
      cleaned->assign(reinterpret_cast<const char*>(output.bp), output.size);
      done = true;
    }
  }
  // Reached on every path after the buffers were initialised, so document and buffers are released
  // also when a step failed.
  t.bufFree(&output);
  t.bufFree(&errors);
  t.release(doc);
  return done;
}

// Cuts the body out of the HTML, drops comments and source line ends, and writes the paragraph
// structure as characters: line feed for the end of a block, carriage return for a line break, tab
// for a table cell. The reader then needs no knowledge of block elements.
bool TEPrepareClipboardHTML(const std::string& html, std::string* xml) {
  if (!xml || trimmed(html).empty()) return false;
  // Windows programs give whole documents; X11 programs often a bare fragment, which Tidy makes
  // into one.
  const size_t start = html.find("<html");
  std::string text = start == std::string::npos ? html : html.substr(start);
  std::string cleaned;
  if (TETidyHTML(text, &cleaned)) text.swap(cleaned);

  // The body with both tags; its start tag may carry attributes.
  size_t from = std::string::npos;
  // The character after "<body" must end the tag's name, so an element whose name merely begins
  // with "body" is passed over.
  for (size_t at = text.find("<body"); at != std::string::npos; at = text.find("<body", at + 5)) {
    const char next = at + 5 < text.size() ? text[at + 5] : 0;
    if (next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n') {
      from = at;
      break;
    }
  }
  // Without a start tag and an end tag after it there is nothing to paste from here, and the
  // caller gets false.
  const size_t end = from == std::string::npos ? std::string::npos : text.find("</body>", from);
  if (end == std::string::npos) return false;
  std::string body;
  body.reserve(end + 7 - from);
  for (size_t i = from; i < end + 7; i++) {
    // Comments (the fragment's marks among them) carry nothing to paste.
    if (text.compare(i, 4, "<!--") == 0) {
      // A comment that closes before the end of the body is skipped whole: the loop's own step
      // goes on behind its '>'. One that does not is copied like other text.
      const size_t close = text.find("-->", i + 4);
      if (close != std::string::npos && close < end) {
        i = close + 2;
        continue;
      }
    }
    const char c = text[i];
    // Line ends and tabs of the source must go first, since from the next step on these characters
    // stand for paragraphs, breaks and cells.
    if (c == '\t' || c == '\n' || c == '\r') continue;
    // A space directly after a copied space is dropped, so "a", three spaces and "b" become "a b".
    if (c == ' ' && !body.empty() && body.back() == ' ') continue;
    body.push_back(c);
  }

  // The ends of blocks become line feeds, line breaks carriage returns, table cells tabs.
  replaceAll(body, "</p>", "</p>\n");
  for (char level = '1'; level <= '6'; level++) {
    const std::string tag = std::string("</h") + level + ">";
    replaceAll(body, tag, tag + "\n");
  }
  replaceAll(body, "</div>", "</div>\n");
  replaceAll(body, "</tr>", "</tr>\n");
  replaceAll(body, "</li>", "</li>\n");
  replaceAll(body, "<hr />", "<hr />\n");
  replaceAll(body, "<br />", "\r");
  replaceAll(body, "</td>", "</td>\t");
  // Nested blocks that end together should end one paragraph, not several. One pass does not reach
  // them all: three closing tags in a row, each with its line feed, need two passes before a
  // single line feed is left at the end. The loop stops when a pass no longer shortens the text.
  for (size_t before = 0; before != body.size();) {
    before = body.size();
    replaceAll(body, "</div>\n</div>\n", "</div></div>\n");
  }
  // Text that ends in no block still ends its paragraph; a last block has ended its own already.
  const size_t close = body.rfind("</body>");
  // Steps back from "</body>" over spaces and closing tags to the last thing before them. In
  // "<li>a</li>\n</ul></body>" it passes "</ul>" and finds the line feed, so none is added; in
  // "x</b></body>" it finds the x and adds one.
  size_t before = close;
  while (before > 0 && (body[before - 1] == '>' || body[before - 1] == ' ')) {
    if (body[before - 1] == ' ') {
      before--;
      continue;
    }
    const size_t tag = body.rfind('<', before - 1);
    if (tag == std::string::npos || body.compare(tag, 2, "</") != 0) break;
    before = tag;
  }
  if (before == 0 || body[before - 1] != '\n') body.insert(close, "\n");
  *xml = "<html>" + body + "</html>";
  return true;
}

// ---- Reading runs of an XHTML tree -------------------------------------------------------------

namespace {

struct RunStyle {
  // At most one of the two sizes holds: size in points when above 0, relativeSize as a factor of
  // the base size when not -1. With neither, the base size applies. The setters below clear the
  // other one.
  float size = 0, relativeSize = -1;
  uint8_t bold = 0, italic = 0, underline = 0, strike = 0;
  int8_t script = 0;
  bool hasColour = false;
  uint32_t colour = 0;
  std::string font;
  bool hidden = false;  // script and style contents
};

// Points. The limits apply to relative sizes too, as factors of the base size from 1/12 to
// 1000/12.
constexpr float kMinSize = 1, kMaxSize = 1000, kBaseSize = 12;

void setSize(RunStyle& s, float points) {
  s.size = std::clamp(points, kMinSize, kMaxSize);
  s.relativeSize = -1;
}
void setRelative(RunStyle& s, float factor) {
  s.size = 0;
  s.relativeSize = std::clamp(factor, kMinSize / kBaseSize, kMaxSize / kBaseSize);
}
// A size relative to the size around: em, percent, larger, smaller, headings.
void scaleSize(RunStyle& s, float factor) {
  // Keeps the kind of size in force: 10 points times 1.5 gives 15 points, while a factor of 2
  // becomes 3. With no size around, the factor starts from 1. Zero, negative and non-finite
  // factors change nothing.
  if (!std::isfinite(factor) || factor <= 0) return;
  if (s.size > 0) setSize(s, s.size * factor);
  else setRelative(s, (s.relativeSize > 0 ? s.relativeSize : 1) * factor);
}

// Reads a number and leaves what follows it as the unit: "1.5em" gives 1.5 and "em". A leading
// plus sign is skipped by hand because std::from_chars does not take one.
bool number(std::string_view text, float* value, std::string_view* unit) {
  size_t at = 0;
  if (at < text.size() && text[at] == '+') at++;
  auto [p, ec] = std::from_chars(text.data() + at, text.data() + text.size(), *value);
  if (ec != std::errc() || !std::isfinite(*value)) return false;
  *unit = text.substr(size_t(p - text.data()));
  return true;
}

// Keywords and rem count from the base size, whatever the size around: "1.5rem" is 18 points,
// "small" 10.68. "em", "%", "larger" and "smaller" scale the size around. A value that cannot be
// read, or an unknown unit, leaves the style as it was.
void cssFontSize(RunStyle& s, const std::string& value) {
  static constexpr struct {
    const char* name;
    float factor;
  } kKeywords[] = {{"xx-small", 0.6f}, {"x-small", 0.75f}, {"small", 0.89f}, {"medium", 1},
                   {"large", 1.2f},    {"x-large", 1.5f},  {"xx-large", 2},   {"xxx-large", 3}};
  for (const auto& k : kKeywords)
    if (value == k.name) return setRelative(s, k.factor);
  if (value == "larger") return scaleSize(s, 1.2f);
  if (value == "smaller") return scaleSize(s, 0.83f);
  float n = 0;
  std::string_view unit;
  if (!number(value, &n, &unit) || n <= 0) return;
  // This program writes its point sizes as px (and so do the programs it trades text with on
  // the Windows clipboard): px and bare numbers count as points.
  if (unit == "pt" || unit == "px" || unit.empty()) setSize(s, n);
  else if (unit == "em") scaleSize(s, n);
  else if (unit == "%") scaleSize(s, n / 100);
  else if (unit == "rem") setRelative(s, n);
  else if (unit == "pc") setSize(s, n * 12);
  else if (unit == "in") setSize(s, n * 72);
  else if (unit == "cm") setSize(s, n * 72 / 2.54f);
  else if (unit == "mm") setSize(s, n * 72 / 25.4f);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A CSS or HTML colour (already lower case): #rgb, #rrggbb, rgb(r, g, b) or a few names.
bool parseColour(const std::string& value, uint32_t* rgb) {
  static constexpr struct {
    const char* name;
    uint32_t rgb;
  } kNamed[] = {{"black", 0x000000},  {"white", 0xFFFFFF}, {"red", 0xFF0000},    {"green", 0x008000},
                {"blue", 0x0000FF},   {"yellow", 0xFFFF00}, {"gray", 0x808080},  {"grey", 0x808080},
                {"silver", 0xC0C0C0}, {"maroon", 0x800000}, {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
                {"magenta", 0xFF00FF}, {"lime", 0x00FF00}, {"olive", 0x808000}, {"navy", 0x000080},
                {"teal", 0x008080},   {"aqua", 0x00FFFF},  {"cyan", 0x00FFFF},  {"orange", 0xFFA500}};
  // The names come before the hexadecimal reading, because digits are also accepted without '#',
  // as old HTML attributes write them.
  for (const auto& c : kNamed)
    if (value == c.name) return *rgb = c.rgb, true;
  std::string hex = value[0] == '#' ? value.substr(1) : value;
  if (hex.size() == 3 || hex.size() == 6) {
    // Three digits are doubled as they are read, so "#f80" becomes FF8800. The mark for a bad
    // digit cannot be a real colour, since six digits reach no higher than FFFFFF.
    uint32_t v = 0;
    for (char c : hex) {
      int d = hexValue(c);
      if (d < 0) {
        v = UINT32_MAX;
        break;
      }
      v = v << 4 | uint32_t(d);
      if (hex.size() == 3) v = v << 4 | uint32_t(d);
    }
    if (v != UINT32_MAX) return *rgb = v, true;
  }
  if (value.compare(0, 4, "rgb(") == 0 || value.compare(0, 5, "rgba(") == 0) {
    std::string_view rest(value);
    rest.remove_prefix(rest.find('(') + 1);
    uint32_t v = 0;
    // Reads three components, parted by commas or spaces. Percentages are scaled to 255, so 50%
    // gives 128, and values outside 0 to 255 are clamped. An alpha value after them is not read.
    for (int i = 0; i < 3; i++) {
      while (!rest.empty() && (rest[0] == ' ' || rest[0] == ',')) rest.remove_prefix(1);
      float n = 0;
      std::string_view unit;
      if (!number(rest, &n, &unit)) return false;
      if (!unit.empty() && unit[0] == '%') n = n * 255 / 100, unit.remove_prefix(1);
      v = v << 8 | uint32_t(std::lround(std::clamp(n, 0.0f, 255.0f)));
      rest = unit;
    }
    return *rgb = v, true;
  }
  return false;
}

void cssDeclaration(RunStyle& s, const std::string& name, std::string value) {
  // The priority mark is cut off and has no effect: declarations apply in the order they stand,
  // and a later one wins.
  const size_t important = value.find("!important");
  if (important != std::string::npos) value = trimmed(value.substr(0, important));
  if (value.empty()) return;
  // The family list is kept before the value is turned to lower case, so the font search gets the
  // names as written.
  if (name == "font-family") {
    s.font = value;
    return;
  }
  value = lower(value);
  if (name == "font-size") {
    cssFontSize(s, value);
  } else if (name == "font-weight") {
    float n = 0;
    std::string_view unit;
    if (value == "bold" || value == "bolder") s.bold = 1;
    else if (value == "normal" || value == "lighter") s.bold = 0;
    else if (number(value, &n, &unit) && unit.empty()) s.bold = n >= 600;
  } else if (name == "font-style") {
    if (value == "italic" || value == "oblique") s.italic = 1;
    else if (value == "normal") s.italic = 0;
  } else if (name == "text-decoration" || name == "text-decoration-line") {
    // "none" is looked at first, so it clears inherited lines before the same value may set one. A
    // value without it only adds: "line-through" inside underlined text keeps the underline.
    if (contains(value, "none")) s.underline = s.strike = 0;
    if (contains(value, "underline")) s.underline = 1;
    if (contains(value, "line-through")) s.strike = 1;
  } else if (name == "vertical-align") {
    if (value == "super") s.script = 1;
    else if (value == "sub") s.script = -1;
    else if (value == "baseline") s.script = 0;
  } else if (name == "color") {
    uint32_t rgb = 0;
    if (parseColour(value, &rgb)) s.hasColour = true, s.colour = rgb;
  }
}

void cssStyle(RunStyle& s, const char* style) {
  // Splits the attribute at semicolons, then at the first colon, so a value may hold further
  // colons. A piece without a colon is skipped, and the last declaration needs no semicolon.
  std::string_view rest(style);
  while (!rest.empty()) {
    const size_t semicolon = std::min(rest.find(';'), rest.size());
    std::string_view declaration = rest.substr(0, semicolon);
    rest.remove_prefix(std::min(semicolon + 1, rest.size()));
    const size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    cssDeclaration(s, lower(trimmed(std::string(declaration.substr(0, colon)))),
                   trimmed(std::string(declaration.substr(colon + 1))));
  }
}

// The style of an element's content from the style around it.
RunStyle elementStyle(EZXml* node, const RunStyle& around, const std::string& name) {
  // Starts from a copy of the style around, which is how everything is inherited, hidden too:
  // nothing clears that again, so all elements inside a script or style element stay hidden.
  RunStyle s = around;
  static constexpr const char* kHidden[] = {"script", "style", "head", "title", "noscript", "template"};
  for (const char* hidden : kHidden)
    if (name == hidden) s.hidden = true;
  if (name == "b" || name == "strong" || name == "th") s.bold = 1;
  else if (name == "i" || name == "em" || name == "cite" || name == "var" || name == "dfn") s.italic = 1;
  else if (name == "u" || name == "ins") s.underline = 1;
  else if (name == "s" || name == "strike" || name == "del") s.strike = 1;
  else if (name == "sub") s.script = -1;
  else if (name == "sup") s.script = 1;
  else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
    // Factors of h1 to h6 on the size around: h1 in text of the base size gives 24 points.
    static constexpr float kHeadingScale[] = {2, 1.5f, 1.17f, 1, 0.83f, 0.67f};
    s.bold = 1;
    scaleSize(s, kHeadingScale[name[1] - '1']);
  } else if (name == "font") {
    if (const char* face = ezxml_attribute_nocase(node, "face"); face && *face) s.font = face;
    if (const char* colour = ezxml_attribute_nocase(node, "color")) {
      uint32_t rgb = 0;
      if (parseColour(lower(trimmed(colour)), &rgb)) s.hasColour = true, s.colour = rgb;
    }
    if (const char* size = ezxml_attribute_nocase(node, "size")) {
      // The seven sizes of HTML, relative to the base size 3.
      static constexpr float kFontSizes[] = {0.625f, 0.8125f, 1, 1.125f, 1.5f, 2, 3};
      const std::string value = trimmed(size);
      int n = 0;
      const char* first = value.c_str() + (value[0] == '+' ? 1 : 0);
      auto [p, ec] = std::from_chars(first, value.c_str() + value.size(), n);
      if (ec == std::errc() && p == value.c_str() + value.size()) {
        // A signed size counts from 3: "+1" is 4 and gives 1.125, or 13.5 points, and "-1" is 2
        // and gives 9.75 points. Results beyond 1 to 7 are clamped.
        if (value[0] == '+' || value[0] == '-') n += 3;
        setRelative(s, kFontSizes[std::clamp(n, 1, 7) - 1]);
      }
    }
  }
  // The style attribute comes after the element's own meaning and can undo it, as with a "b"
  // element whose font-weight is normal.
  if (const char* style = ezxml_attribute_nocase(node, "style")) cssStyle(s, style);
  return s;
}

struct RunReader {
  std::vector<TEHTMLRun>* runs;
  std::u16string* text;

  // Appends UTF-8 bytes to the shared UTF-16 text and records the range they took, both ends
  // inclusive. Hidden text, and text of which no character is kept, makes no run, so each run
  // holds at least one unit.
  void emit(const char* bytes, size_t n, const RunStyle& style, const std::string& element) {
    if (style.hidden || n == 0) return;
    const size_t before = text->size();
    for (size_t i = 0; i < n;) {
      int length = 0;
      int32_t code = utf8toichar(bytes + i, &length);
      // A length of 0 or less would keep the loop at the same byte, so the rest of this piece is
      // given up.
      if (length <= 0) break;
      i += size_t(length);
      // Tab, line feed and carriage return must pass, since they are the marks that
      // TEPrepareClipboardHTML put in. Other control characters are dropped, 0 among them, which
      // would end the records early.
      if (code < 32 && code != 9 && code != 10 && code != 13) continue;
      if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
      // Characters above FFFF become a surrogate pair: U+1F600 less 10000 is F600, which gives
      // D83D and DE00.
      if (code > 0xFFFF) {
        code -= 0x10000;
        text->push_back(char16_t(0xD800 + (code >> 10)));
        text->push_back(char16_t(0xDC00 + (code & 0x3FF)));
      } else {
        text->push_back(char16_t(code));
      }
    }
    if (text->size() == before) return;
    TEHTMLRun run;
    run.first = int32_t(before);
    run.last = int32_t(text->size() - 1);
    run.size = style.size;
    run.relativeSize = style.relativeSize;
    run.bold = style.bold, run.italic = style.italic, run.underline = style.underline, run.strike = style.strike;
    run.script = style.script;
    run.hasColour = style.hasColour, run.colour = style.colour;
    run.font = style.font;
    run.element = element;
    runs->push_back(std::move(run));
  }
};

}  // namespace

// Walks the tree in document order and emits one run for each stretch of text between tags. For
// "<p>ab<b>c</b>d</p>" the paragraph's own text is "abd" and its child's offset 2, so the runs are
// "ab", "c" and "d". Runs and text are appended to what the caller passes in.
bool TEParseHTMLRuns(EZXml* tree, std::vector<TEHTMLRun>* runs, std::u16string* text) {
  if (!tree || !runs || !text) return false;
  try {
    RunReader reader{runs, text};
    // The walk keeps its own stack: nesting is as deep as the reader allows.
    struct Open {
      EZXml* node;
      RunStyle style;
      std::string name;
      EZXml* next;  // the next child to visit
      size_t from;  // the node's text written so far
      size_t length;
    };
    std::vector<Open> stack;
    auto open = [&](EZXml* node, const RunStyle& around) {
      std::string name = lower(node->name ? node->name : "");
      RunStyle style = elementStyle(node, around, name);
      const size_t length = node->text ? strlen(node->text) : 0;
      stack.push_back(Open{node, std::move(style), std::move(name), node->child, 0, length});
    };
    open(tree, RunStyle());
    while (!stack.empty()) {
      Open& top = stack.back();
      const char* own = top.node->text ? top.node->text : "";
      if (top.next) {
        EZXml* child = top.next;
        // The next sibling is noted before the child is opened. Opening pushes onto the stack,
        // which may move its entries, so top must not be used after that call.
        top.next = child->ordered;
        // The offset is held to the length of the parent's text, and the start below moves only
        // forward, so no part of the text is emitted twice.
        const size_t to = std::min(child->offset, top.length);
        if (to > top.from) reader.emit(own + top.from, to - top.from, top.style, top.name);
        top.from = std::max(top.from, to);
        const RunStyle around = top.style;
        open(child, around);
        continue;
      }
      // All children are done: what is left is the text behind the last of them, or the whole text
      // of an element without children.
      if (top.length > top.from) reader.emit(own + top.from, top.length - top.from, top.style, top.name);
      stack.pop_back();
    }
    return true;
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "TEParseHTMLRuns");
    return false;
  }
}

// ---- Styled records ----------------------------------------------------------------------------

namespace {

// The first family of a CSS list that the document uses; NULL for none.
ZPFont* usedFont(ZPDoc* doc, const std::string& families, std::map<std::string, ZPFont*>& known) {
  // Answers are kept under the whole family list, a failed search too, so a long paste searches
  // the document once for each different list.
  if (!doc || families.empty()) return nullptr;
  auto found = known.find(families);
  if (found != known.end()) return found->second;
  ZPFont* font = nullptr;
  std::string_view rest(families);
  while (!font && !rest.empty()) {
    const size_t comma = std::min(rest.find(','), rest.size());
    std::string name = trimmed(std::string(rest.substr(0, comma)));
    rest.remove_prefix(std::min(comma + 1, rest.size()));
    // Takes off a pair of equal quotes, as in a family name with spaces, and trims again inside
    // them.
    if (name.size() >= 2 && (name[0] == '"' || name[0] == '\'') && name.back() == name[0])
      name = trimmed(name.substr(1, name.size() - 2));
    if (!name.empty() && name.size() < 128) font = zpDocFindUsedFont(doc, name.c_str());
  }
  known.emplace(families, font);
  return font;
}

}  // namespace

// Makes one record for each UTF-16 unit, folds spaces as HTML does and closes the list with a zero
// record. Records are appended, and running out of memory can leave some behind, so callers pass
// an empty vector of their own.
int TEHTMLToStyleChars(EZXml* tree, ZPDoc* doc, std::vector<ZPStyledChar>* records) {
  if (!records) return DVK_ERR_INVALID_ARG;
  std::vector<TEHTMLRun> runs;
  std::u16string text;
  if (!tree) {
    DVKERR(DVK_ERR_SYNTAX, "Parsing clipboard html failed");
    return DVK_ERR_SYNTAX;
  }
  // With a tree the reader fails only when memory runs out.
  if (!TEParseHTMLRuns(tree, &runs, &text)) {
    DVKERR(DVK_ERR_NO_MEMORY, "Parsing clipboard html failed - out of memory");
    return DVK_ERR_NO_MEMORY;
  }
  // Checked before the first record is made, so the limit also bounds the memory used.
  if (text.size() > kMaxStyledChars) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Parsing clipboard html failed - %zu characters are too many to paste with formatting",
           text.size());
    return DVK_ERR_LIMIT_CHECK;
  }
  try {
    std::map<std::string, ZPFont*> fonts;
    ZPStyledChar record;
    memset(&record, 0, sizeof record);
    // Any value above 32 does here: it lets a space at the very start through.
    ichar previous = 255;
    for (const TEHTMLRun& run : runs) {
      const int32_t first = std::max<int32_t>(run.first, 0);
      const int32_t last = std::min<int32_t>(run.last, int32_t(text.size()) - 1);
      // Spaces alone between two runs (Tidy moves a run's last space out of its element) keep the
      // style of the run before them.
      bool spaces = !records->empty();
      for (int32_t i = first; i <= last && spaces; i++) spaces = text[size_t(i)] == u' ';
      if (!spaces) {
        record.flags = uint16_t((run.bold ? ZP_STYLED_BOLD : 0) | (run.italic ? ZP_STYLED_ITALIC : 0) |
                                (run.underline ? ZP_STYLED_UNDERLINE : 0) | (run.strike ? ZP_STYLED_STRIKE : 0) |
                                (run.script > 0 ? ZP_STYLED_SUPERSCRIPT : 0) |
                                (run.script < 0 ? ZP_STYLED_SUBSCRIPT : 0));
        // The reader resolves what each run inherits: a run that names no font or colour has none,
        // and takes those of the insertion point.
        record.font = usedFont(doc, run.font, fonts);
        // A zeroed colour has kind 0, which the insertion takes as no colour given.
        memset(&record.fill, 0, sizeof record.fill);
        if (run.hasColour) zpColourSetRGBValue(&record.fill, run.colour);
        // Points win over a factor, and with neither the size is 12. A factor of 1.5 gives 18.
        record.size = run.size > 0 ? run.size : run.relativeSize != -1 ? kBaseSize * run.relativeSize : kBaseSize;
      }
      for (int32_t i = first; i <= last; i++) {
        const ichar c = text[size_t(i)];
        // A space after a space, tab, break or paragraph end is dropped. The previous character is
        // remembered across runs, so "a " followed by a run " b" keeps one space.
        if (c == u' ' && previous <= 32) continue;
        // Spaces at the end of a line are not shown in HTML: none before a line end.
        if (c == u'\n' || c == u'\r')
          while (!records->empty() && records->back().character == u' ') records->pop_back();
        record.character = c;
        records->push_back(record);
        previous = c;
      }
    }
    while (!records->empty() && records->back().character == u' ') records->pop_back();
    memset(&record, 0, sizeof record);
    records->push_back(record);
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "Parsing clipboard html failed - out of memory");
    return DVK_ERR_NO_MEMORY;
  }
  return 0;
}

// Runs all steps of an HTML paste. The records go into a local vector and are swapped in at the
// end, so after false the caller's vector is unchanged.
bool TEClipboardHTMLToStyleChars(const char* data, size_t size, ZPDoc* doc, std::vector<ZPStyledChar>* records) {
  if (!records) return false;
  std::string xml;
  if (!TEPrepareClipboardHTML(TEClipboardHTMLText(data, size), &xml)) return false;
  EZXml* tree = ezxml_parse_str(xml.data(), xml.size());
  if (!tree) return false;
  bool done = false;
  if (ezxml_error_text(tree)[0] == '\0') {
    std::vector<ZPStyledChar> made;
    // The closing record is there even for a body without text, so a useful result has more than
    // one.
    done = TEHTMLToStyleChars(tree, doc, &made) == 0 && made.size() > 1;
    if (done) records->swap(made);
  }
  // The tree is released whether or not the records were made, and before the text it was parsed
  // from goes out of scope.
  ezxml_free_tree(tree);
  return done;
}

// Gives a plain array that the caller must free, ending in a record of character 0. That record is
// added only if the vector lacks it. Null stands for an empty vector as well as for failed memory.
ZPStyledChar* TEStyleCharsDup(const std::vector<ZPStyledChar>& records) {
  if (records.empty()) return nullptr;
  const bool ended = records.back().character == 0;
  const size_t count = records.size() + (ended ? 0 : 1);
  auto* copy = static_cast<ZPStyledChar*>(dvkMalloc(count * sizeof(ZPStyledChar), "getHTMLStyleCharsFromClipboard"));
  if (!copy) return nullptr;
  memcpy(copy, records.data(), records.size() * sizeof(ZPStyledChar));
  if (!ended) memset(copy + records.size(), 0, sizeof(ZPStyledChar));
  return copy;
}

// ---- Inserting styled records -----------------------------------------------------------------

namespace {

bool sameColour(const ZPColour& a, const ZPColour& b) {
  if (a.kind != b.kind || a.count != b.count) return false;
  // Only the components in use are compared; what lies behind them in the array may differ.
  for (int i = 0; i < a.count && i < ZP_COLOUR_MAX_COMPONENTS; i++)
    if (a.components[i] != b.components[i]) return false;
  return true;
}

// Decides where a run ends during insertion. The font is compared by pointer, and the indents are
// left out, since the insertion uses none of them.
bool sameStyle(const ZPStyledChar& a, const ZPStyledChar& b) {
  return a.flags == b.flags && a.font == b.font && a.size == b.size && a.rise == b.rise && sameColour(a.fill, b.fill) &&
         sameColour(a.stroke, b.stroke);
}

// Where a character stands now: its line and index there; false when it is in no line.
bool positionOf(ZPVisual* character, ZPTLine** line, int32_t* index) {
  // Searches the line the character says it stands in, as the styles applied to earlier runs may
  // have moved it. A null character counts as not found.
  ZPText* text = character ? zpVisualAsText(character) : nullptr;
  ZPTLine* in = text ? text->line : nullptr;
  for (int32_t i = 0; in && i < in->count; i++)
    if (in->chars[i] == character) {
      *line = in;
      *index = i;
      return true;
    }
  return false;
}

// Holds characters and not indexes, because indexes go stale when a style moves characters to
// another place or line.
struct InsertedRun {
  ZPVisual* first;
  ZPVisual* last;
  uint16_t flags;
};

}  // namespace

// Returns the number of characters put in, 0 when line or records are null, or -1 on failure. A
// failure does not take back what went in before it; pasteStyled keeps the whole paste in one undo
// step.
int32_t TEInsertStyledChars(ZPDoc* doc, ZPTLine* line, int32_t index, const ZPStyledChar* records, ZPTLine** endLine,
                            int32_t* endIndex) {
  if (!line || !records) return 0;
  int32_t at = std::clamp(index, int32_t{0}, line->count);
  int32_t total = 0;
  std::vector<InsertedRun> runs;
  // The characters go in first, run by run at one place of one line: nothing is laid out between.
  for (size_t i = 0; records[i].character;) {
    size_t j = i;
    std::u16string text;
    while (records[j].character && sameStyle(records[i], records[j])) text.push_back(records[j++].character);
    const ZPStyledChar& r = records[i];
    // Size 0 and null colours leave the choice to the insertion, for records that name none.
    const int32_t n = zpTLInsertString(line, at, reinterpret_cast<const ichar*>(text.c_str()), r.font,
                                       r.size > 0 ? r.size : 0, r.fill.kind ? &r.fill : nullptr,
                                       r.stroke.kind ? &r.stroke : nullptr);
    if (n < 0) return -1;
    // The ends are noted at once, while the inserted characters are known to stand at these
    // indexes. A run that put nothing in gets no entry.
    if (n > 0) runs.push_back(InsertedRun{line->chars[at], line->chars[at + n - 1], r.flags});
    at += n;
    total += n;
    i = j;
  }
  // Noted before any style is applied, to find the caret's place later if no inserted character
  // can be found.
  ZPVisual* after = at < line->count ? line->chars[at] : nullptr;
  ZPVisual* lastInserted = runs.empty() ? nullptr : runs.back().last;
  // Then the styles, each run found again where the styles before it left its characters.
  for (const InsertedRun& run : runs) {
    const uint16_t style = run.flags & (ZP_STYLED_BOLD | ZP_STYLED_ITALIC);
    const bool under = run.flags & ZP_STYLED_UNDERLINE, strike = run.flags & ZP_STYLED_STRIKE;
    const int32_t script = run.flags & ZP_STYLED_SUPERSCRIPT ? 1 : run.flags & ZP_STYLED_SUBSCRIPT ? -1 : 0;
    // Plain runs need no selection and cost no search.
    if (!style && !under && !strike && !script) continue;
    ZPTLine *fromLine = nullptr, *toLine = nullptr;
    int32_t from = 0, to = 0;
    if (!positionOf(run.first, &fromLine, &from) || !positionOf(run.last, &toLine, &to)) continue;
    ZPTLSelect* selection = zpTLSelectRange(fromLine, from, toLine, to);
    if (!selection) continue;
    int rc = 0;
    // Each step runs only if those before it gave 0. The selection is freed before the result is
    // looked at, so a failure does not leak it.
    if (style) rc = zpTLSelectApplyStyle(doc, selection, style, style, nullptr);
    if (!rc && under) rc = zpTLSelectSetDecorationSlot(selection, 0, 1);
    if (!rc && strike) rc = zpTLSelectSetDecorationSlot(selection, 1, 1);
    if (!rc && script) rc = zpTLSelectSetSuperScript(selection, script);
    free(selection);
    if (rc) return -1;
  }
  if (endLine && endIndex) {
    *endLine = line;
    *endIndex = at;
    int32_t i = 0;
    ZPTLine* l = nullptr;
    // The caret goes behind the last inserted character, else before the one that followed the
    // insertion, else to the place where the insertion ended.
    if (positionOf(lastInserted, &l, &i)) *endLine = l, *endIndex = i + 1;
    else if (positionOf(after, &l, &i)) *endLine = l, *endIndex = i;
  }
  return total;
}

// ---- Rich-text formats -------------------------------------------------------------------------

void TEConvertCharFormat(ZPStyledChar* record, const TECharFormat& format) {
  if (!record) return;
  const uint32_t e = format.effects;
  // The flags are set anew, not added to, so anything the record held before is gone.
  record->flags = uint16_t((e & TE_CFE_BOLD ? ZP_STYLED_BOLD : 0) | (e & TE_CFE_ITALIC ? ZP_STYLED_ITALIC : 0) |
                           (e & TE_CFE_STRIKEOUT ? ZP_STYLED_STRIKE : 0) |
                           (e & TE_CFE_SUBSCRIPT ? ZP_STYLED_SUBSCRIPT : 0) |
                           (e & TE_CFE_SUPERSCRIPT ? ZP_STYLED_SUPERSCRIPT : 0) |
                           (e & TE_CFE_UNDERLINE ? ZP_STYLED_UNDERLINE : 0) |
                           (format.pitchAndFamily & TE_FF_ROMAN ? ZP_STYLED_ROMAN : 0));
  // A twip is a twentieth of a point: 240 gives 12 points.
  record->size = float(format.heightTwips) / 20;
  record->rise = float(format.offsetTwips) / 20;
  // Without a document or face name the font is null. TERTFToStyleChars leaves both out for a face
  // it has looked up before.
  record->font = format.doc && !format.faceName.empty()
                     ? zpDocGetFontByName(format.doc, format.faceName.c_str(), 0, 0)
                     : nullptr;
  // The lowest byte of the colour is red and the third is blue, the reverse of the 0xRRGGBB order
  // used for HTML.
  const uint32_t c = format.colourRef;
  zpColourSetRGB(&record->fill, float(c & 0xFF) / 255, float((c >> 8) & 0xFF) / 255, float((c >> 16) & 0xFF) / 255);
  memset(&record->stroke, 0, sizeof record->stroke);
}

void TEConvertParaFormat(ZPStyledChar* record, const TEParaFormat& format) {
  if (!record) return;
  record->startIndent = float(format.startIndentTwips) / 20;
  record->endIndent = float(format.rightIndentTwips) / 20;
  record->firstLineOffset = float(format.offsetTwips) / 20;
  // This replaces all flags, bold and italic included, so it belongs on the record that ends a
  // paragraph. Any alignment not named here counts as left.
  record->flags = format.alignment == TE_PFA_RIGHT    ? ZP_STYLED_ALIGN_RIGHT
                  : format.alignment == TE_PFA_CENTER ? ZP_STYLED_ALIGN_CENTRE
                  : format.alignment == TE_PFA_JUSTIFY ? ZP_STYLED_ALIGN_JUSTIFY
                                                       : ZP_STYLED_ALIGN_LEFT;
}

// ---- Pasting rich text -------------------------------------------------------------------------

int TERTFToStyleChars(const ZPRTFText& read, ZPDoc* doc, std::vector<ZPStyledChar>* records) {
  // Converts each run once through the same structures a rich-text control would fill, then copies
  // the result to every character of the run. The list is built aside and swapped in, so an error
  // leaves the caller's records unchanged.
  if (!records) return DVK_ERR_INVALID_ARG;
  if (read.text.empty()) {
    DVKERR(DVK_ERR_SYNTAX, "The clipboard's rich text holds no text");
    return DVK_ERR_SYNTAX;
  }
  if (read.text.size() > kMaxStyledChars) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%zu characters of rich text are too many to paste with formatting", read.text.size());
    return DVK_ERR_LIMIT_CHECK;
  }
  try {
    std::vector<ZPStyledChar> made;
    made.reserve(read.text.size() + 1);
    std::map<std::string, ZPFont*> fonts;  // each face looked up once
    ZPStyledChar record;
    memset(&record, 0, sizeof record);
    for (const ZPRTFRun& run : read.runs) {
      // Runs are cut to the bounds of the text, and those left with nothing are skipped before any
      // conversion.
      const int32_t first = std::max<int32_t>(run.first, 0);
      const int32_t last = std::min<int32_t>(run.last, int32_t(read.text.size()) - 1);
      if (first > last) continue;
      // The run's character format, converted once.
      TECharFormat format;
      static constexpr std::pair<uint16_t, uint32_t> kEffects[] = {
          {ZP_STYLED_BOLD, TE_CFE_BOLD},           {ZP_STYLED_ITALIC, TE_CFE_ITALIC},
          {ZP_STYLED_UNDERLINE, TE_CFE_UNDERLINE}, {ZP_STYLED_STRIKE, TE_CFE_STRIKEOUT},
          {ZP_STYLED_SUBSCRIPT, TE_CFE_SUBSCRIPT}, {ZP_STYLED_SUPERSCRIPT, TE_CFE_SUPERSCRIPT}};
      for (const auto& [flag, effect] : kEffects)
        if (run.flags & flag) format.effects |= effect;
      format.pitchAndFamily = run.flags & ZP_STYLED_ROMAN ? TE_FF_ROMAN : 0;
      // Half points times 10 are twips: 24 half points make 240 twips, which the conversion turns
      // into 12 points.
      format.heightTwips = run.sizeHalfPoints * 10;
      format.offsetTwips = run.riseHalfPoints * 10;
      // The automatic colour is the text colour a control reports for it: black.
      format.colourRef = run.hasColour ? ((run.colour >> 16) & 0xFF) | (run.colour & 0xFF00) | (run.colour & 0xFF) << 16
                                       : 0;
      const auto known = fonts.find(run.font);
      // Only a face not met before gets its name and document filled in, which makes the
      // conversion look it up. The result is kept, null too.
      if (known == fonts.end()) format.faceName = run.font, format.doc = doc;
      ZPStyledChar character;
      memset(&character, 0, sizeof character);
      TEConvertCharFormat(&character, format);
      if (known == fonts.end()) fonts.emplace(run.font, character.font);
      else character.font = known->second;
      TEParaFormat para;
      para.startIndentTwips = run.leftIndentTwips;
      para.rightIndentTwips = run.rightIndentTwips;
      para.offsetTwips = run.firstIndentTwips;
      para.alignment = run.alignment == ZP_STYLED_ALIGN_RIGHT     ? TE_PFA_RIGHT
                       : run.alignment == ZP_STYLED_ALIGN_CENTRE  ? TE_PFA_CENTER
                       : run.alignment == ZP_STYLED_ALIGN_JUSTIFY ? TE_PFA_JUSTIFY
                                                                  : TE_PFA_LEFT;
      for (int32_t i = first; i <= last; i++) {
        const char16_t c = read.text[size_t(i)];
        // The record of a line feed ends the paragraph and carries its indents and alignment. Its
        // flags are alignment flags, so the next character must set the character flags again, as
        // the branch below does.
        if (c == u'\n') {
          TEConvertParaFormat(&record, para);
        } else if (c != u'\r') {
          record.flags = character.flags, record.font = character.font, record.size = character.size;
          record.rise = character.rise, record.fill = character.fill, record.stroke = character.stroke;
        }
        // A line break is character 13 of the records as of the control; 0 never reaches them.
        record.character = c == u'\r' ? 13 : c ? c : u' ';
        made.push_back(record);
      }
    }
    memset(&record, 0, sizeof record);
    made.push_back(record);
    records->swap(made);
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "Reading the clipboard's rich text failed - out of memory");
    return DVK_ERR_NO_MEMORY;
  }
  return 0;
}

bool TEClipboardRTFToStyleChars(const char* data, size_t size, ZPDoc* doc, std::vector<ZPStyledChar>* records) {
  if (!records || !data) return false;
  // The length is cut twice, to the size limit and then at the first zero byte, since programs may
  // offer the text with its terminator.
  size = std::min(size, kTEClipboardMaxBytes);
  size = strnlen(data, size);
  ZPRTFText read;
  if (zpRTFParseRuns(data, size, &read) != 0) return false;
  std::vector<ZPStyledChar> made;
  if (TERTFToStyleChars(read, doc, &made) != 0) return false;
  records->swap(made);
  return true;
}
