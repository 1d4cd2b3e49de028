// The built-in templates of the export formats (plain text, the six HTML kinds, RTF, SYLK), their
// output maps, and the encoding convention each format writes with.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/dvkpicstyle.h"
#include "analysis/runway.h"
#include "export/dvkepub.h"
#include "export/dvkexportprefs.h"
#include "export/dvkexportrun.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"

namespace {

// A row pairs one 16-bit character with the text written in its place. A row can therefore match
// only characters below U+10000, while the text may be of any length, from a single byte to a
// whole run of HTML.
struct MapRow {
  uint16_t code;
  const char* text;  // bytes, each widened to one character (so "\x92" is U+0092, a Windows-1252 byte)
};

// Approximations shared by the text and the HTML map.
const MapRow kShared[] = {
    {0x0131, "i"},    {0x0132, "IJ"},   {0x0133, "ij"},   {0x0141, "L"},    {0x0142, "l"},   {0x017D, "Z"},
    {0x01A0, "O'"},   {0x01A1, "o'"},   {0x01AF, "U'"},   {0x01B0, "u'"},   {0x01C4, "DZ"},  {0x01C7, "LJ"},
    {0x01C8, "Lj"},   {0x01C9, "lj"},   {0x01CA, "NJ"},   {0x01CB, "Nj"},   {0x01CC, "nj"},  {0x01F1, "DZ"},
    {0x01F2, "Dz"},   {0x01F3, "dz"},   {0x02BB, "'"},    {0x02BC, "'"},    {0x02BD, "`"},   {0x2018, "'"},
    {0x201A, ","},    {0x2024, "."},    {0x2025, ".."},   {0x203C, "!!"},   {0x203D, "?!"},  {0x203E, "-"},
    {0x2044, "/"},    {0x2100, "a/c"},  {0x2101, "a/s"},  {0x2105, "c/o"},  {0x2106, "c/u"}, {0x2114, "lb"},
    {0x2116, "No"},   {0x2117, "(p)"},  {0x2121, "TEL"},  {0x2153, "1/3"},  {0x2154, "2/3"}, {0x2155, "1/5"},
    {0x2156, "2/5"},  {0x2157, "3/5"},  {0x2158, "4/5"},  {0x2159, "1/6"},  {0x215A, "5/6"}, {0x215B, "1/8"},
    {0x215C, "3/8"},  {0x215D, "5/8"},  {0x215E, "7/8"},  {0x215F, "1/"},   {0x2212, "-"},   {0xFB00, "ff"},
    {0xFB01, "fi"},   {0xFB02, "fl"},   {0xFB05, "ft"},
};
// The index is the distance from U+2160, so the order must not change: entry 3, "IV", is the text
// for U+2163. addShared reads exactly twelve entries from each of the two Roman tables' ranges.
const char* const kRoman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
// Entry 0 is never read, because addShared starts the small numerals at n = 1. It has to stay so
// that the index still equals the distance from U+2170: entry 1, "ii", belongs to U+2171.
const char* const kRomanLower[] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x", "xi", "xii"};

// Rows that go on top of kShared for plain text and SYLK without a chosen encoding. Many
// replacements are Windows-1252 bytes, such as 0x93 for the left double quote U+201C. The degree
// rows are written as two adjacent literals because C and F are hexadecimal digits: in one literal
// the escape would swallow the letter and no longer name the byte B0.
const MapRow kTextOnly[] = {
    {0x013D, "L\x92"},  {0x013E, "l\x92"},  {0x013F, "L\xB7"}, {0x0140, "l\xB7"}, {0x0149, "\x92n"},
    {0x0152, "\x8C"},   {0x0153, "\x9C"},   {0x0160, "\x8A"},  {0x0161, "\x9A"},  {0x0178, "\xFF"},
    {0x017E, "\x9E"},   {0x0192, "\x83"},   {0x01C5, "D\x9E"}, {0x01C6, "d\x9E"}, {0x02C4, "^"},
    {0x2013, "\x96"},   {0x2014, "\x97"},   {0x2019, "\x92"},  {0x201C, "\x93"},  {0x201D, "\x94"},
    {0x201E, "\x84"},   {0x2020, "\x86"},   {0x2021, "/"},     {0x2022, "\x95"},  {0x2026, "\x85"},
    {0x2027, "\xB7"},   {0x2030, "\x89"},   {0x2032, "\x92"},  {0x2033, "\x94"},  {0x2034, "\x92\x92\x92"},
    {0x2035, "\x91"},   {0x2036, "\x93"},   {0x2037, "\x91\x91\x91"}, {0x2038, "^"}, {0x2039, "\x8B"},
    {0x203A, "\x9B"},   {0x20AC, "\x80"},   {0x2102, "C"},     {0x2103, "\xB0" "C"}, {0x2109, "\xB0" "F"},
    {0x2115, "'N'"},    {0x2120, "SM"},     {0x2122, "\x92"},  {0xFB03, "ffi"},   {0xFB04, "ffl"},
    {0xFB06, "st"},
};

// With a chosen encoding, plain text has just these typographic ligatures replaced. Letters,
// quotes and dashes get no approximation here and keep their own code for the converter that
// orvaloSetEncoding installs.
const MapRow kLigatures[] = {
    {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"}, {0xFB03, "ffi"}, {0xFB04, "ffl"}, {0xFB05, "ft"}, {0xFB06, "st"},
};

// These four characters would otherwise be read as markup or end a quoted attribute value. Both
// HTML tables need them, with and without a chosen encoding, which is why they stand apart from
// the approximations.
const MapRow kMarkupChars[] = {{'"', "&quot;"}, {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}};

// HTML 4's names of U+00A1 to U+00FF.
const char* const kLatin1Entities[] = {
    "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo", "not", "shy",
    "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot", "cedil", "sup1", "ordm",
    "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring",
    "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml", "ETH", "Ntilde",
    "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml",
    "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml", "aring", "aelig", "ccedil",
    "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml", "eth", "ntilde", "ograve", "oacute",
    "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml",
};

// Eight of these rows, the superscripts, the fractions and the two eths between U+00B2 and U+00F0,
// name characters that addHtml has already given a named entity. They are meant to win over it, so
// this table has to be added after the entity loop. The replacements are themselves HTML, so they
// must keep their own tags balanced and their ampersands escaped.
const MapRow kHtmlOnly[] = {
    {0x00B2, "<small><sup>2</sup></small>"}, {0x00B3, "<small><sup>3</sup></small>"},
    {0x00B9, "<small><sup>1</sup></small>"}, {0x00BC, "<small><sup>1</sup></small>/<small>4</small>"},
    {0x00BD, "<small><sup>1</sup></small>/<small>2</small>"}, {0x00BE, "<small><sup>3</sup></small>/<small>4</small>"},
    {0x00D0, "&lt;Eth&gt;"}, {0x00F0, "&lt;eth&gt;"},
    {0x013D, "L'"}, {0x013E, "l'"}, {0x013F, "L."}, {0x0140, "l."}, {0x0149, "'n"}, {0x0152, "OE"}, {0x0153, "oe"},
    {0x0160, "S"}, {0x0161, "s"}, {0x0178, "y"}, {0x017E, "z"}, {0x0192, "<i>fl</i>"}, {0x01C5, "Dz"},
    {0x01C6, "dz"}, {0x2013, "-"}, {0x2014, "&mdash;"}, {0x2019, "'"}, {0x201C, "&quot;"}, {0x201D, "&quot;"},
    {0x201E, "&quot;"}, {0x2020, "&dagger;"}, {0x2021, "&Dagger;"}, {0x2022, "*"}, {0x2026, "..."},
    {0x2027, "."}, {0x2030, "%thou"}, {0x2032, "'"}, {0x2033, "&quot;"}, {0x2034, "'''"}, {0x2035, "'"},
    {0x2036, "&quot;"}, {0x2037, "'''"}, {0x2038, "'^'"}, {0x2039, "&lt;"}, {0x203A, "&gt;"},
    {0x20AC, "&euro;"}, {0x2102, "'C'"}, {0x2103, "<sup><small>o</small></sup>C"},
    {0x2109, "<sup><small>o</small></sup>F"}, {0x2115, "N"}, {0x2120, "<sup><small>SM</small></sup>"},
    {0x2122, "<sup><small>TM</small></sup>"},
};

// Additions for HTML with a chosen encoding. The three modifier letters become numeric references
// to quotation marks, for example U+02BC becomes the reference to U+2019. A reference is pure
// ASCII and so does not depend on whether the target encoding holds the character.
const MapRow kHtmlEncoded[] = {
    {0xFB01, "fi"}, {0xFB02, "fl"}, {0x02BB, "&#x2018;"}, {0x02BC, "&#x2019;"}, {0x02BD, "&#x201B;"}, {0x02C4, "^"},
};

// Backslash and the two braces are RTF's own syntax. Unescaped, a brace in the page's text would
// open or close a group and upset the nesting of everything after it. The other rows spell out
// ligatures and a few letters in ASCII.
const MapRow kRtf[] = {
    {'\\', "\\\\"}, {'{', "\\{"}, {'}', "\\}"}, {0x02C4, "^"}, {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"},
    {0xFB05, "ft"}, {0x0132, "IJ"}, {0x0133, "ij"}, {0x0152, "OE"}, {0x0153, "oe"}, {0x0192, "fl"},
};

// Stops at the first entry that cannot be set and returns its error code. The rows before it
// remain in the map, so a caller that gets an error has a partly filled map and must discard it,
// as orvaloOutputMapFromTable does.
int addRows(DVKOutputMap* map, const MapRow* rows, size_t count) {
  for (size_t i = 0; i < count; i++)
    if (int rc = dvkOutputMapSetEntryC(map, rows[i].code, rows[i].text)) return rc;
  return 0;
}

// Adds the approximations common to the text, SYLK and unencoded HTML maps: first the table, then
// two ranges that are easier to compute than to list. As soon as rc is set the loops end, and the
// first error is what comes back.
int addShared(DVKOutputMap* map) {
  int rc = addRows(map, kShared, std::size(kShared));
  // Superscript and subscript digits become ordinary digits. With d = 4 the text is "4", set for
  // both U+2074 and U+2084. The array's second element is the terminating zero the C string call
  // needs.
  for (int d = 0; d < 10 && !rc; d++) {
    const char digit[2] = {static_cast<char>('0' + d), 0};
    rc = dvkOutputMapSetEntryC(map, static_cast<ichar>(0x2070 + d), digit);
    if (!rc) rc = dvkOutputMapSetEntryC(map, static_cast<ichar>(0x2080 + d), digit);
  }
  // Roman numerals one to twelve are spelled out in letters. With n = 3, U+2163 gets "IV" and
  // U+2173 gets "iv".
  for (int n = 0; n < 12 && !rc; n++) {
    rc = dvkOutputMapSetEntryC(map, static_cast<ichar>(0x2160 + n), kRoman[n]);
    // U+2170 (small roman one) has no row.
    if (!rc && n > 0) rc = dvkOutputMapSetEntryC(map, static_cast<ichar>(0x2170 + n), kRomanLower[n]);
  }
  return rc;
}

// The order of the four steps matters, because their character ranges overlap and the code counts
// on a later entry replacing an earlier one. General approximations come first, then the markup
// characters, then the Latin-1 names, and last the HTML rows that override some of those names.
int addHtml(DVKOutputMap* map) {
  int rc = addShared(map);
  if (!rc) rc = addRows(map, kMarkupChars, std::size(kMarkupChars));
  // Every character of the upper half of Latin-1 becomes its named entity, so the file holds no
  // 8-bit byte that a reader would have to guess the encoding of.
  for (int c = 0xA1; c <= 0xFF && !rc; c++) {
    // The name table starts at U+00A1, hence the subtraction. For U+00E9 the index is 0xE9 - 0xA1
    // = 72, which is "eacute". The last one, U+00FF, has index 94, the table's final entry. U+00A0
    // lies before the table and gets no entry from this loop.
    const std::string entity = std::string("&") + kLatin1Entities[c - 0xA1] + ";";
    rc = dvkOutputMapSetEntryC(map, static_cast<ichar>(c), entity.c_str());
  }
  if (!rc) rc = addRows(map, kHtmlOnly, std::size(kHtmlOnly));
  return rc;
}

// Adds the RTF escapes and then an escape for each character from U+00A1 to U+00FF, so that these
// characters reach the file as ASCII only.
int addRtf(DVKOutputMap* map) {
  int rc = addRows(map, kRtf, std::size(kRtf));
  for (int c = 0xA1; c <= 0xFF && !rc; c++) {
    char text[32];
    snprintf(text, sizeof text, "\\uc1\\u%d\\'%02x", c, c);
    rc = dvkOutputMapSetEntryC(map, static_cast<ichar>(c), text);
  }
  return rc;
}

int setIChar(DVKOutputMap* map, ichar c, const char* text) { return dvkOutputMapSetEntryC(map, c, text); }

DVKStyle* newStyle() { return dvkStyleCreate(); }

// Sets the text before and after one kind of section. Many callers pass temporary strings, so the
// two pointers are valid during the call only. The square-bracket macros in them, such as [TITLE],
// are passed on unexpanded.
int section(DVKExportRun* run, DVKStyle* style, int32_t kind, const std::string& start, const std::string& end) {
  return dvkStyleSetSectionMarkup(run->runway, style, kind, start.c_str(), end.c_str());
}

// A template's style once its texts are set: the style, or (with rc) nothing, the style and its
// output map freed.
DVKStyle* finishStyle(DVKStyle* style, DVKOutputMap** map, int rc) {
  if (!rc) return style;
  // A builder hands its output map to the caller through map, so on an error both objects are
  // released here and the caller's pointer is cleared. That lets a builder derived from another
  // simply return when its base returns null: there is nothing left for it to release.
  dvkStyleFree(style);
  dvkOutputMapFree(*map);
  *map = nullptr;
  return nullptr;
}

// Character markup positions.
enum { kBold = 0, kItalic = 1, kMono = 2, kSerif = 3, kSans = 4, kSuper = 5, kSub = 6, kColour = 8, kClassSpan = 11 };

// The HTML kinds' superscript, subscript, bold, italic and mono-spaced marks, nested from top down
// one level each.
int setHtmlCharMarks(DVKStyle* style, int top) {
  // The level falls by one from mark to mark. With top = 5 superscript gets 5, subscript 4, bold
  // 3, italic 2 and mono-spaced 1; with top = 6 the range is 6 down to 2, which leaves level 1
  // free for the font colour. A top below 5 would push the last mark under level 1.
  int rc = dvkStyleSetCharMarkup(style, kSuper, "<sup>", "</sup>", top);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kSub, "<sub>", "</sub>", top - 1);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kBold, "<B>", "</B>", top - 2);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kItalic, "<I>", "</I>", top - 3);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kMono, "<CODE>", "</CODE>", top - 4);
  return rc;
}

// Turns a user-entered separator into the text to be written. A backslash followed by n or t
// becomes a line feed or a tab; before another character the backslash is dropped, so two
// backslashes give one. A backslash at the very end has nothing to escape and is kept. Null, empty
// or unconvertible input gives an empty string.
std::string unescaped(const ichar* text) {
  if (!text || !*text) return std::string();
  char* utf8 = istrtoUTF8Alloc(text);
  std::string out = utf8 ? utf8 : "";
  free(utf8);
  std::string result;
  // Working byte by byte is possible because in UTF-8 a backslash byte never occurs inside a
  // multi-byte character. The extra increment of i consumes the escaped byte, so it is not looked
  // at a second time.
  for (size_t i = 0; i < out.size(); i++) {
    if (out[i] == '\\' && i + 1 < out.size()) {
      const char next = out[++i];
      result += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      result += out[i];
    }
  }
  return result;
}

// Building a std::string from a null pointer is undefined, and optional preferences may be null,
// so null is read as empty here.
std::string str(const char* text) { return text ? text : ""; }

bool captionsWanted(const DVKExportRun* run) { return orvaloCaptionsWanted(run); }

// The title, the article separators and the meta lines of kinds 1 and 2; *addBodyEnd says whether
// "</BODY>" closes the document.
std::string htmlHead(DVKExportRun* run, bool* addBodyEnd) {
  // Besides returning text this changes the run: in article mode it resets threadEnd and either
  // clears threadStart, when files are written per page, or sets it to an anchor and heading for
  // the article. It must therefore be called after clearSeparators, which would wipe that heading
  // again.
  const DVKExportPrefs* p = run->prefs;
  std::string text;
  *addBodyEnd = true;
  if (!run->threadMode) {
    text = "\n<TITLE>[TITLE]</TITLE>\n";
  } else {
    run->threadEnd.clear();
    if (orvaloFilePerPage(run)) {
      run->threadStart.clear();
      text = "\n<TITLE>[THREAD_ID]: [THREAD]</TITLE>\n";
      *addBodyEnd = false;
    } else {
      run->threadStart = "<a name=\"article_[THREAD_ID]\">\n<h3>Article [THREAD_ID]: [THREAD]</h3></a>\n";
      text = "\n<TITLE>[TITLE]</TITLE>\n";
    }
  }
  (void)p;
  text +=
      "<META NAME=\"description\" CONTENT=\"[SUBJECT]\">\n<META NAME=\"keywords\" CONTENT=\"[KEYWORDS]\">\n"
      "<META NAME=\"author\" CONTENT=\"[AUTHOR]\">\n<META NAME=\"generator\" CONTENT=\"Dravik Technology: OrvaloUnek\">\n";
  return text;
}

// Meta lines for the kinds that write their own title: layout, style sheet and absolute. htmlHead
// brings meta lines of its own, so a document head uses one or the other, not both.
const char kGeneratorBlock[] =
    "<META NAME=\"description\" CONTENT=\"[SUBJECT]\">\n<META NAME=\"keywords\" CONTENT=\"[KEYWORDS]\">\n"
    "<META NAME=\"author\" CONTENT=\"[AUTHOR]\">\n<META NAME=\"generator\" CONTENT=\"Dravik Technology: Orvalo\">\n";

// The separators live in the run, not in the style, so they outlast the builder that set them. A
// kind built on another one calls this after its base has returned, since otherwise the base's
// page marks would show up around its pages.
void clearSeparators(DVKExportRun* run) {
  run->pageStart.clear();
  run->pageEnd.clear();
  run->threadStart.clear();
  run->threadEnd.clear();
}

// In each pair the first text opens the link and the second closes it. Links within the document
// have a nesting level of their own, because some kinds place them differently from the other
// five: kind 1 uses 9 for them and 3 for the rest.
int setLinks(DVKStyle* style, const char* entry[2], const char* tree[2], const char* file[2], const char* web[2],
             const char* dest[2], const std::string internal[2], int32_t nesting, int32_t internalNesting) {
  int rc = dvkStyleSetHyperlinkMarkup(style, DVK_LINK_BOOKMARK_ENTRY, entry[0], entry[1], nesting);
  if (!rc) rc = dvkStyleSetHyperlinkMarkup(style, DVK_LINK_BOOKMARK_TREE, tree[0], tree[1], nesting);
  if (!rc) rc = dvkStyleSetHyperlinkMarkup(style, DVK_LINK_FILE, file[0], file[1], nesting);
  if (!rc) rc = dvkStyleSetHyperlinkMarkup(style, DVK_LINK_WEB, web[0], web[1], nesting);
  if (!rc) rc = dvkStyleSetHyperlinkMarkup(style, DVK_LINK_DESTINATION, dest[0], dest[1], nesting);
  if (!rc)
    rc = dvkStyleSetHyperlinkMarkup(style, DVK_LINK_SOURCE, internal[0].c_str(), internal[1].c_str(), internalNesting);
  return rc;
}

// Kind 1 (format 1), also the base of the HTML 3.2 and the layout kinds.
DVKStyle* styleHtmlKind1(DVKExportRun* run, DVKOutputMap** map) {
  // Other kinds start from the style this builds and then replace parts of it, so a change here
  // also reaches the HTML 3.2, font, layout and style-sheet kinds wherever they set nothing
  // themselves, such as the links and the nesting of bookmark lists. The first error is kept in
  // rc, the remaining guarded steps are skipped, and finishStyle releases everything at the end.
  const DVKExportPrefs* p = run->prefs;
  DVKStyle* style = newStyle();
  if (!style) return nullptr;
  clearSeparators(run);
  // Zero and above is a chosen encoding; the negative values mean none was picked from the list.
  // Without one, the map writes named entities and approximations instead of relying on a
  // converter.
  const bool encoded = p->characterEncoding >= 0;
  *map = orvaloOutputMapFromTable(encoded ? ORVALO_MAP_HTML_ENCODED : ORVALO_MAP_HTML);
  // The map tables turn control characters, line feed among them, into a space. Here the line feed
  // gets itself back, so that line ends in the text survive into the HTML.
  int rc = *map ? setIChar(*map, '\n', "\n") : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) rc = dvkStyleSetForcedBreak(style, p->retainLayout ? " <BR>" : " \n");
  bool bodyEnd = true;
  const std::string head = htmlHead(run, &bodyEnd);
  std::string start = "<HTML><HEAD>\n" + orvaloHtmlCharsetMeta(run) + head + "</HEAD>\n";
  start += p->backgroundColour && *p->backgroundColour ? "<BODY bgcolor=\"" + str(p->backgroundColour) + "\">\n"
                                                        : std::string("<BODY>\n");
  // Each page closes its own <PRE>.
  std::string end;
  if (bodyEnd) end += "</BODY>";
  end += "</HTML>\n";
  if (!rc) rc = section(run, style, DVK_SECTION_DOCUMENT, start, end);
  // A paragraph is a block that may hold a heading band's <H1>..<H3>, which a <P> may not.
  if (!rc)
    rc = section(run, style, DVK_SECTION_PARA, p->rightToLeft ? "<DIV align=right dir=rtl>" : "<DIV>", "</DIV>\n\n");
  run->pageStart = p->retainLayout ? "<PRE>" : "";
  run->pageEnd = p->retainLayout ? "</PRE>" : "";
  // The break goes after the closing PRE, so it stands between pages rather than inside the
  // preformatted text. Without a break text of the user's own it is a horizontal rule: with the
  // layout kept, the page end is then the PRE end tag followed by HR. When all pages share a file,
  // orvaloCreateStyle leaves these two separators alone for this format, so they must be complete
  // here.
  if (p->pageBreaks) {
    const std::string breakText = unescaped(p->pageBreakText);
    run->pageEnd += breakText.empty() ? "<HR>\n" : breakText + "\n";
  }
  if (!rc) rc = section(run, style, DVK_SECTION_HEADLINE, "", "<BR>\n");
  // The SECTION macros work as a pair: the start text switches off and the end text switches on
  // again. A change to one side needs the same change to the other, or the switch stays off for
  // whatever follows the table.
  if (!rc && p->retainLayout) {
    rc = section(run, style, DVK_SECTION_TABLE, "[SECTION off]", "[SECTION on]");
  } else if (!rc) {
    // Its cells may hold a heading band's <H1>..<H3> too.
    rc = section(run, style, DVK_SECTION_TABLE, "<DIV>", "</DIV>\n\n");
    if (!rc) rc = section(run, style, DVK_SECTION_ROW, "", "<BR>\n");
    if (!rc) rc = section(run, style, DVK_SECTION_CELL, "[SECTION off]", "[SECTION on]\t");
  }
  dvkStyleSetTableSpans(style, 1, 1);
  if (!rc && p->outputImages) {
    // The link text carries the caption only when captions are included and no layout tables are
    // in use. Where no picture files are written, the branch below can still give the caption
    // alone.
    const bool plain = !p->includeCaptions || layoutTables(run, p->retainLayout);
    rc = section(run, style, DVK_SECTION_PIC,
                 "<a href=\"" + orvaloHtmlPictureSource(run) + "\">" +
                     (plain ? "Image [PIC_NUM]</a><br>\n" : "Image [PIC_NUM]:[CAPTION]</a><br>\n"),
                 "");
  } else if (!rc && captionsWanted(run)) {
    rc = section(run, style, DVK_SECTION_PIC, "Image:[CAPTION]<br>\n", "");
  }
  if (!rc) rc = setHtmlCharMarks(style, 5);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kSerif, "", "", 2);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kSans, "", "", 2);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kColour, "", "", 2);
  // With the layout kept, a page is one PRE block, so there is a single font band without markup
  // and sizes leave no trace. Otherwise there are five bands: the first three are headings, the
  // fourth is plain body text without markup, and the fifth is small print. The second number
  // passed to dvkStyleSetFontBands is the band of the body text.
  if (!rc && p->retainLayout) {
    rc = dvkStyleSetFontBands(style, 1, 1);
    if (!rc) rc = dvkStyleSetFontBandMarkup(style, 1, "", "", 0);
  } else if (!rc) {
    rc = dvkStyleSetFontBands(style, 5, 4);
    if (!rc) rc = dvkStyleSetFontBandMarkup(style, 1, "<H1>", "</H1>", 0);
    if (!rc) rc = dvkStyleSetFontBandMarkup(style, 2, "<H2>", "</H2>", 0);
    if (!rc) rc = dvkStyleSetFontBandMarkup(style, 3, "<H3>", "</H3>", 0);
    if (!rc) rc = dvkStyleSetFontBandMarkup(style, 4, "", "", 0);
    if (!rc) rc = dvkStyleSetFontBandMarkup(style, 5, "<small>", "</small>", 0);
    dvkStyleSetOneSizePerWord(style, 1);
  }
  const char* entry[2] = {"<LI>", "</LI>\n"};
  const char* tree[2] = {"<UL>", "</UL>\n"};
  const char* file[2] = {"<a href=\"file:[HTTP_SAFE [URL]]\">", "</a>"};
  const char* web[2] = {"<a href=\"[HTTP_SAFE [URL]]\">", "</a>"};
  const char* dest[2] = {"<a name=\"[HYPERDEST]\">", "</a>"};
  // When the pages share one file, or in article mode, a link within the document is a bare
  // fragment. With a file per page it must also name the target page's file, which is the
  // document's name followed by the page reference and ".html". The IFHYPERDEST part adds a name
  // to the same anchor, since HTML does not allow one anchor inside another.
  const std::string internal[2] = {
      !p->filePerPage || run->threadMode
          ? "<a href=\"#[TARGET]\" [IFHYPERDEST 'name=\"[HYPERDEST]\"']>"
          : "<a href=\"[HTTP_SAFE [CLEAN_FILENAME]][PAGEREF].html#[TARGET]\" [IFHYPERDEST 'name=\"[HYPERDEST]\"']>",
      "</a>"};
  if (!rc) rc = setLinks(style, entry, tree, file, web, dest, internal, 3, 9);
  // A sub-list belongs inside its parent's <LI>: a <UL> directly in a <UL> is not HTML.
  style->bookmarkEntriesNest = 1;
  if (!rc) rc = section(run, style, DVK_SECTION_CAPTION, "[MARKUP off][SECTION off]", "[SECTION on][MARKUP on]<br>");
  return finishStyle(style, map, rc || !*map ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0);
}

std::string imageTagStart(const DVKExportRun* run) { return run->prefs->imageBorders ? "<IMG BORDER=\"1\" " : "<IMG "; }

// An IMG tag of the picture at source, its size and its label and pixels as alternative text.
std::string htmlImageTag(const DVKExportRun* run, const std::string& source) {
  return imageTagStart(run) + "SRC=\"" + source + "\" WIDTH=\"[WIDTH]\" HEIGHT=\"[HEIGHT]\" BORDER=0 ALT=\"[LABEL] " + source +
         " [PIX_WIDTH]x[PIX_HEIGHT] (pixels)\">";
}

// The HTML 3.2 kind (format 2), base of the font and style-sheet kinds.
DVKStyle* styleHtml32(DVKExportRun* run, DVKOutputMap** map) {
  // Runs kind 1 first and then overwrites the parts that differ. The output map already in *map
  // belongs to that base style, so finishStyle still releases both if a later step fails.
  // orvaloCreateStyle uses this builder only without retainLayout, so what it inherits is the
  // flowing variant of kind 1.
  const DVKExportPrefs* p = run->prefs;
  DVKStyle* style = styleHtmlKind1(run, map);
  if (!style) return nullptr;
  // The base has filled the separators and, through htmlHead, the article heading. They are
  // cleared here, and the second call of htmlHead sets the article heading anew.
  clearSeparators(run);
  bool bodyEnd = true;
  const std::string head = htmlHead(run, &bodyEnd);
  const std::string start = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\"><HTML><HEAD>" + head +
                            orvaloHtmlCharsetMeta(run) + "</HEAD>\n" + orvaloHtmlBody(run);
  const std::string end = std::string("\n") + (bodyEnd ? "</BODY>" : "") + "</HTML>\n";
  int rc = section(run, style, DVK_SECTION_DOCUMENT, start, end);
  // A rule between pages makes sense only when several pages share a file, so file-per-page output
  // gets none even if page breaks are requested.
  const bool breaks = !p->filePerPage && p->pageBreaks;
  run->pageStart = breaks ? "\n" : "";
  run->pageEnd = breaks ? "<HR>\n" : "";
  if (!rc) rc = section(run, style, DVK_SECTION_HEADLINE, "", "");
  if (!rc) rc = section(run, style, DVK_SECTION_PARA, p->rightToLeft ? "\n<DIV dir=rtl>" : "\n<DIV>", "</DIV>\n");
  if (!rc) rc = dvkStyleSetForcedBreak(style, " <BR>");
  if (!rc)
    rc = section(run, style, DVK_SECTION_TABLE, "\n<CENTER><TABLE BORDER=\"[ISTABBORDER \"1\" \"0\"]\" TITLE=\"[LABEL]\">",
                 "</TABLE></CENTER>\n");
  if (!rc) rc = section(run, style, DVK_SECTION_ROW, "\t<TR>\n", "\t</TR>\n");
  if (!rc)
    rc = section(run, style, DVK_SECTION_CELL,
                 "<TD COLSPAN=\"[COLSPAN]\" ROWSPAN=\"[ROWSPAN]\" VALIGN=\"TOP\">[ISEMPTYCELL \" \"][SECTION off]\n",
                 "\n[SECTION on]</TD>\n\n");
  if (!rc && p->outputImages) {
    const std::string source = orvaloHtmlPictureSource(run);
    const std::string tag = htmlImageTag(run, source);
    // A picture may stand inside a paragraph's text and its font markup, which take no block:
    // it is set on a line of its own.
    if (!captionsWanted(run))
      rc = section(run, style, DVK_SECTION_PIC, "\n<BR>" + tag + "<BR>\n", "");
    else
      rc = section(run, style, DVK_SECTION_PIC,
                   "\n<CENTER><TABLE border=0>\n<CAPTION ALIGN=bottom>[CAPTION] [LABEL]</CAPTION>\n<TR><TD>\n" + tag +
                       "\n</TD></TR></TABLE></CENTER>\n",
                   "");
  }
  if (!rc) rc = dvkStyleSetCharMarkup(style, kColour, "<FONT COLOR=\"#[COLOR]\">", "</FONT>", 1);
  // The colour mark above has level 1, so the marks start at 6 and end at 2. Starting at 5, as
  // kind 1 does, would put the mono-spaced mark on the colour's level.
  if (!rc) rc = setHtmlCharMarks(style, 6);
  if (!rc) rc = dvkStyleSetFontBands(style, 5, 4);
  if (!rc) rc = dvkStyleSetFontBandMarkup(style, 1, "<H1>", "</H1>", 0);
  if (!rc) rc = dvkStyleSetFontBandMarkup(style, 2, "<H2>", "</H2>", 0);
  if (!rc) rc = dvkStyleSetFontBandMarkup(style, 3, "<H3>", "</H3>", 0);
  if (!rc) rc = dvkStyleSetFontBandMarkup(style, 4, "", "", 0);
  if (!rc) rc = dvkStyleSetFontBandMarkup(style, 5, "<SMALL>", "</SMALL>", 0);
  return finishStyle(style, map, rc);
}

// Replaces the five bands of the HTML 3.2 kind by one whose FONT tag carries face and size for
// every piece of text. With the heading elements gone from the bands, a paragraph can be a P
// element again instead of a DIV.
DVKStyle* styleHtmlFonts(DVKExportRun* run, DVKOutputMap** map) {
  const DVKExportPrefs* p = run->prefs;
  DVKStyle* style = styleHtml32(run, map);
  if (!style) return nullptr;
  int rc = dvkStyleSetFontBands(style, 1, 1);
  if (!rc)
    rc = dvkStyleSetFontBandMarkup(style, 1, "<FONT FACE=\"[FONTNAME],[FONTFAMILY],[HTMLFONTFAMILY]\" SIZE=\"[FONTSIZE html]\">",
                                   "</FONT>", 0);
  if (!rc) rc = section(run, style, DVK_SECTION_PARA, p->rightToLeft ? "<p dir=rtl align=right>" : "<p>", "</p>\n\n");
  return finishStyle(style, map, rc);
}

// The layout kind (formats 2 and 3 with retainLayout).
DVKStyle* styleHtmlLayout(DVKExportRun* run, DVKOutputMap** map) {
  // Starts from kind 1, not from the HTML 3.2 kind, and builds its head without htmlHead. It needs
  // no article variant, because orvaloCreateStyle switches retainLayout off in article mode before
  // it picks a builder.
  const DVKExportPrefs* p = run->prefs;
  DVKStyle* style = styleHtmlKind1(run, map);
  if (!style) return nullptr;
  // Kind 1, run with retainLayout, has just set PRE marks around each page. Here positions come
  // from table cells, so those marks have to go; pageStart then stays empty and pageEnd is set
  // again below.
  clearSeparators(run);
  const std::string start = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\"><HTML><HEAD>"
                            "\n<TITLE>[TITLE]</TITLE>\n" +
                            std::string(kGeneratorBlock) + orvaloHtmlCharsetMeta(run) + "</HEAD>\n" + orvaloHtmlBody(run);
  int rc = section(run, style, DVK_SECTION_DOCUMENT, start, "</BODY></HTML>\n");
  run->pageEnd = !p->filePerPage && p->pageBreaks ? "<HR>\n" : "";
  if (!rc) rc = dvkStyleSetForcedBreak(style, "&nbsp;<BR>");
  if (!rc)
    rc = section(run, style, DVK_SECTION_TABLE,
                 "<TABLE BORDER=0 CELLPADDING=0 CELLSPACING=0 WIDTH=[WIDTH 2] TITLE=\"[LABEL]\">\n", "</TABLE>");
  if (!rc) rc = section(run, style, DVK_SECTION_ROW, "\t<TR>\n", "\t</TR>\n");
  if (!rc)
    rc = section(run, style, DVK_SECTION_CELL,
                 "\t\t<TD COLSPAN=[COLSPAN] ROWSPAN=[ROWSPAN] WIDTH=[WIDTH 2] HEIGHT=[HEIGHT 2] VALIGN=TOP>\n\t\t\t",
                 "\n\t\t</TD>\n");
  if (!rc && p->outputImages) {
    const std::string source = orvaloHtmlPictureSource(run);
    rc = section(run, style, DVK_SECTION_PIC,
                 "<CENTER>" + htmlImageTag(run, source) + "</CENTER>\n",
                 "");
  }
  if (!rc) rc = dvkStyleSetCharMarkup(style, kColour, "<FONT COLOR=\"#[COLOR]\">", "</FONT>", 1);
  if (!rc) rc = setHtmlCharMarks(style, 5);
  if (!rc) rc = dvkStyleSetFontBands(style, 1, 1);
  if (!rc)
    rc = dvkStyleSetFontBandMarkup(style, 1,
                                   "<FONT FACE=\"[FONTNAME], [FONTFAMILY], [HTMLFONTFAMILY]\" SIZE=\"[FONTSIZE html]\">",
                                   "</FONT>", 0);
  dvkStyleSetSymbolFlag(style, 1);
  if (!rc) rc = section(run, style, DVK_SECTION_PARA, p->rightToLeft ? "<p dir=rtl align=right>" : "<p>", "</p>\n\n");
  return finishStyle(style, map, rc);
}

// A text style is shared by every run of text set in it, so it is a class.
const char kGenSetDef[] =
    ".textStyle[IINDEX] {\n[IGISMONOSPC \"\tfont-family: monospace;\n\"\t\"\tfont-family: '[FONTNAME]', [FONTFAMILY], "
    "[HTMLFONTFAMILY];\n\"]\tfont-size: [FONTSIZE %]%;\n[IGISBOLD \"\tfont-weight:bold;\n\"][IGISITALIC "
    "\"\tfont-style:italic;\n\"][IGISSUPSCR \"\tvertical-align:super;\n\"][IGISSUBSCR \"\tvertical-align:sub;\n\"]"
    "[IGISBASECOL \"*\" \"\tcolor:#[COLOR];\n\"]}\n";

// The style-sheet kind (format 4).
DVKStyle* styleHtmlCss(DVKExportRun* run, DVKOutputMap** map) {
  // Character styling moves out of the tags and into classes. The class rules are produced from
  // the GenSetDef definition, and where they are written depends on filePerPage: in one shared
  // sheet file, or in the head of the single document.
  const DVKExportPrefs* p = run->prefs;
  DVKStyle* style = styleHtml32(run, map);
  if (!style) return nullptr;
  clearSeparators(run);
  style->spacingMode = 2;
  const std::string rtl = p->rightToLeft ? "text-align:right;\n" : "";
  std::string start = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 //EN\"><HTML><HEAD>";
  start += run->threadMode ? "\n<TITLE>[THREAD]</TITLE>" : "\n<TITLE>[TITLE]</TITLE>";
  start += kGeneratorBlock + orvaloHtmlCharsetMeta(run);
  // With a file per page, the head links to the common sheet and carries only the paragraph rules,
  // whose class names contain the page number. In article mode those rules are left out, because
  // paragraphs then take their indent from the INDENT macro instead of a class. With a single
  // file, the whole sheet stands in the head.
  if (p->filePerPage) {
    start += "<LINK REL=STYLESHEET HREF=\"[HTTP_SAFE [CLEAN_FILENAME]].css\">\n";
    if (!run->threadMode) start += "<STYLE>\n[INFOTABLE ParaDef]\n</STYLE>\n";
  } else {
    start +=
        "<STYLE TYPE=\"text/css\">\nBODY {font-size: [FONTBASESIZE 1.5]px;\n\t\tpadding-left: 0pt;}\nDIV {font-size: "
        "[FONTBASESIZE 1.5]px;\n\t\tpadding: 0px 0px 0px 0px;\n\t\tmargin: 0.1;}\nP, DIV {font-size: [FONTBASESIZE "
        "1.5]px;\n\t" +
        rtl + "\tmargin: 8px;}\nSPAN {font-size: inherit;}\n[INFOTABLE GenSetDef]\n</STYLE>\n";
    if (run->threadMode)
      run->threadStart = "<a name=\"article_[THREAD_ID]\">\n<h3>Article [THREAD_ID]: [THREAD]</h3></a>\n";
  }
  start += "</HEAD>\n" + orvaloHtmlBody(run);
  int rc = section(run, style, DVK_SECTION_DOCUMENT, start, "</BODY>\n</HTML>\n");
  run->pageStart.clear();
  run->pageEnd = !p->filePerPage && p->pageBreaks ? "<BR><HR><BR>\n" : "<BR>\n";
  if (!rc)
    rc = section(run, style, DVK_SECTION_TABLE,
                 "\n<TABLE ALIGN=\"CENTER\" BORDER=\"[ISTABBORDER \"1\" \"0\"]\" TITLE=\"[LABEL]\">", "</TABLE>\n\n");
  if (!rc)
    rc = section(run, style, DVK_SECTION_CELL,
                 "\t\t<TD COLSPAN=[COLSPAN] ROWSPAN=[ROWSPAN] VALIGN=TOP>[ISEMPTYCELL \"&nbsp;\"]\n", "\n\t\t</TD>\n");
  if (!rc) rc = section(run, style, DVK_SECTION_HEADLINE, "", "");
  if (!rc) rc = section(run, style, DVK_SECTION_GALLEY, "", "");
  // The textStyle class already states family, weight and slant, so the five marks below are
  // emptied; left as inherited, bold text would be marked both by the class and by a B element.
  // Superscript and subscript keep their tags.
  if (!rc) rc = dvkStyleSetCharMarkup(style, kClassSpan, "<SPAN CLASS=\"textStyle[GENSETINDEX]\">", "</SPAN>", 10);
  for (int k : {kBold, kItalic, kMono, kSerif, kSans})
    if (!rc) rc = dvkStyleSetCharMarkup(style, k, "", "", 2);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kSuper, "<sup>", "</sup>", 2);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kSub, "<sub>", "</sub>", 2);
  if (!rc && p->filePerPage) {
    const std::string sheet =
        "\nBODY {font-size: [FONTBASESIZE 1.5]px;\n\t\tpadding-left: 0pt;}\nDIV {font-size: [FONTBASESIZE "
        "1.5]px;\n\t\tpadding: 0px 0px 0px 0px;\n\t\tmargin: 0.1 0.1 0.1 0.1;}\nP, DIV {font-size: [FONTBASESIZE 1.5]px;\n\t" +
        rtl + "\tmargin: 8px;}\nSPAN {font-size: inherit;}\n[INFOTABLE GenSetDef]\n";
    // Both setters report failure with a false result instead of a code, so a code is fetched for
    // rc here.
    if (!dvkCSSStyleSetFormat(style, sheet.c_str()) || !dvkCSSStyleSetPath(style, "[HTTP_SAFE [CLEAN_FILENAME]].css"))
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // This selector and the class written in the paragraph markup below must stay in step: on page
    // 3, the paragraph rule with index 2 is pStyle3X2 in both places. A change to one name alone
    // would leave the paragraphs without their indent.
    if (!rc)
      rc = dvkCSSStyleSetDef(style, "ParaDef", ".pStyle[PAGENUM]X[IINDEX] {text-indent: [MARGINSIZE first 1.5]px; }");
  } else if (!rc) {
    // The rules already stand in the document's head in this case, so the sheet gets no file name
    // and no content of its own.
    if (!dvkCSSStyleSetPath(style, "NONE") || !dvkCSSStyleSetFormat(style, "")) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  const char* dir = p->rightToLeft ? " dir=rtl" : "";
  char para[128];
  // Paragraphs are blocks that may hold a heading band's <H1>..<H3>, which a <P> may not; the
  // sheet's paragraph rule names them too. Paragraphs of one indent share its class.
  if (run->threadMode) snprintf(para, sizeof para, "<DIV%s>[INDENT &nbsp;&nbsp;]", dir);
  else if (p->filePerPage) snprintf(para, sizeof para, "<DIV CLASS=\"pStyle[PAGENUM]X[PARAINDEX]\"%s>", dir);
  else snprintf(para, sizeof para, "<DIV%s>", dir);
  if (!rc) rc = section(run, style, DVK_SECTION_PARA, para, "</DIV>\n\n");
  if (!rc) rc = dvkCSSStyleSetDef(style, "GenSetDef", kGenSetDef);
  return finishStyle(style, map, rc);
}

// The absolute kind (format 4 with retainLayout).
DVKStyle* styleHtmlAbsolute(DVKExportRun* run, DVKOutputMap** map) {
  // Builds on a fresh style, not on kind 1, because hardly anything of the flowing markup fits
  // text placed by coordinates. As a result the map, the links and the nesting of bookmark lists,
  // which the other HTML kinds inherit, all have to be set here.
  const DVKExportPrefs* p = run->prefs;
  DVKStyle* style = newStyle();
  if (!style) return nullptr;
  clearSeparators(run);
  const bool encoded = p->characterEncoding >= 0;
  *map = orvaloOutputMapFromTable(encoded ? ORVALO_MAP_HTML_ENCODED : ORVALO_MAP_HTML);
  int rc = *map ? setIChar(*map, '\n', "\n") : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) rc = dvkStyleSetForcedBreak(style, "");
  style->spacingMode = 2;
  char range[160];
  // Page numbers are kept from zero and shown from one: firstPage 0 and lastPage 4 are written as
  // "1 - 5".
  snprintf(range, sizeof range, "<META NAME=\"pageRange\" CONTENT=\"%s : %d - %d\">\n", zpGStrTr("Pages extracted:"),
           run->firstPage + 1, run->lastPage + 1);
  std::string start = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 //EN\">\n<HTML><HEAD>\n<TITLE>[TITLE]</TITLE>\n" +
                      std::string(kGeneratorBlock) + range +
                      "<LINK REL=STYLESHEET HREF=\"[HTTP_SAFE [CLEAN_FILENAME]].css\">\n<STYLE TYPE=\"text/css\">\n";
  if (p->outputImages) start += "[INFOTABLE PictureDef]\n";
  // Page size, positions and picture sizes share the factor 1.5 with the definitions further down,
  // so it has to be changed everywhere at once or text and pictures drift apart. pageSizer is an
  // empty block the size of the page, which gives the document its extent although its content is
  // positioned absolutely and takes up no room by itself.
  start +=
      "[INFOTABLE ParaDef]\n\n#pageSizer { position: absolute; left: 0px; top: 0px; width: [PAGEWIDTH 1.5]px; height: "
      "[PAGEHEIGHT 1.5]px; z-index: -20; }\n#navSel { position: absolute; left: 0px; top: [ADD 20 [PAGEHEIGHT 1.5]]px; "
      "width: [PAGEWIDTH 1.5]px; z-index: 1000000;}\n</STYLE>\n" +
      orvaloHtmlCharsetMeta(run) + "</HEAD>\n" + orvaloHtmlBody(run) + "<DIV ID=\"pageSizer\">&nbsp;</DIV>\n";
  if (!rc) rc = section(run, style, DVK_SECTION_DOCUMENT, start, "</BODY>\n</HTML>\n");
  // Paragraphs placed alike share their place's rule, so it is a class.
  if (!rc) rc = section(run, style, DVK_SECTION_PARA, "<P CLASS=\"p[PARAINDEX]\"><bdo dir=ltr>", "</bdo></p>\n\n");
  if (!rc) rc = section(run, style, DVK_SECTION_HEADLINE, "", "");
  if (!rc) rc = section(run, style, DVK_SECTION_TABLE, "", "");
  if (!rc) rc = section(run, style, DVK_SECTION_GALLEY, "<DIV>\n", "</DIV>\n\n");
  if (!rc && p->outputImages)
    rc = section(run, style, DVK_SECTION_PIC,
                 "<DIV ID=\"i[IMAGEINDEX]\">\n<IMG SRC=\"" + orvaloHtmlPictureSource(run) +
                     "\" WIDTH=\"[WIDTH 1.5]\" HEIGHT=\"[HEIGHT 1.5]\" BORDER=0 ALT=\"Background for [FTRUNC "
                     "[CLEAN_FILENAME]] page [PAGENUM] [PIX_WIDTH]x[PIX_HEIGHT]\">\n</DIV>\n",
                 "");
  // Superscript and subscript sit one level above the class span, at 11 against 10, so the two
  // kinds of mark have a fixed order when both apply to the same text.
  if (!rc) rc = dvkStyleSetCharMarkup(style, kSuper, "<sup>", "</sup>", 11);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kSub, "<sub>", "</sub>", 11);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kClassSpan, "<SPAN CLASS=\"textStyle[GENSETINDEX]\">", "</SPAN>", 10);
  dvkStyleSetOneSizePerWord(style, 0);
  const char* entry[2] = {"<LI>", "</LI>\n"};
  const char* tree[2] = {"<UL>", "</UL>\n\n"};
  const char* file[2] = {"<a href=\"file:[HTTP_SAFE [URL]]\">", "</a>"};
  const char* web[2] = {"<a href=\"[HTTP_SAFE [URL]]\">", "</a>"};
  const char* dest[2] = {"<a name=\"[HYPERDEST]\">", "</a>"};
  // Unlike kind 1, a link within the document names the target page's file in every case here.
  const std::string internal[2] = {
      "<a href=\"[HTTP_SAFE [CLEAN_FILENAME]][PAGEREF].html#[TARGET]\" [IFHYPERDEST 'name=\"[HYPERDEST]\"']>", "</a>"};
  if (!rc) rc = setLinks(style, entry, tree, file, web, dest, internal, 9, 9);
  style->bookmarkEntriesNest = 1;  // sub-lists inside their parent's <LI>, as the first kind
  const std::string rtl = p->rightToLeft ? "\ttext-align: right;\n" : "";
  const std::string sheet =
      "\nBODY {font-size: [FONTBASESIZE 1.5]px;\n\t\tpadding-left: 0pt;}\nDIV {font-size: [FONTBASESIZE "
      "1.5]px;\n\t\tpadding: 0px 0px 0px 0px;\n\t\tmargin: 0 0 0 0;\n}\nP {margin: 0 0 0 0;\n" +
      rtl + "\tfont-size: [FONTBASESIZE 1.5]px;}\nSPAN {font-size: inherit;}\n\n[INFOTABLE GenSetDef]\n\n";
  if (!rc && (!dvkCSSStyleSetPath(style, "[HTTP_SAFE [CLEAN_FILENAME]].css") || !dvkCSSStyleSetFormat(style, sheet.c_str())))
    rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Works on a copy, because kGenSetDef is shared with the style-sheet kind. The number 12 is the
  // length of "[FONTSIZE %]". That exact text must remain in the constant: if it were missing,
  // find would return npos and replace would throw an out-of-range exception.
  std::string genSet = kGenSetDef;
  genSet.replace(genSet.find("[FONTSIZE %]"), 12, "[FONTSIZE % adjust]");
  if (!rc) rc = dvkCSSStyleSetDef(style, "GenSetDef", genSet.c_str());
  // The 30 pixels added to the vertical position appear in the picture rules too and must be the
  // same there, or text would shift against its background. The index is appended to 100 as
  // digits, not added, so paragraph 7 gets z-index 1007. That puts text above pictures with lower
  // display numbers and below the navSel block at 1000000.
  if (!rc)
    rc = dvkCSSStyleSetDef(style, "ParaDef",
                           ".p[IINDEX] {position: absolute; left: [POSX 1.5]px; top: [PLUS [POSY 1.5] 30]px; width: "
                           "[WIDTH 2]px; height: [HEIGHT 1.5]px; z-index: 100[IINDEX];}");
  if (!rc)
    rc = dvkCSSStyleSetDef(
        style, "PictureDef",
        p->outputImages
            ? "#i[IINDEX] {position: absolute; left: [POSX 1.5]px; top: [PLUS [POSY 1.5] 30]px; width: [WIDTH 1.5]px; "
              "height: [HEIGHT 1.5]px; z-index: [PIC_DISP_NUM];}"
            : "#i[IINDEX] {position: absolute; left: [POSX 1.5]px; top: [PLUS [POSY 1.5] 30]px; width: [WIDTH 1.5]px; "
              "height: [HEIGHT 1.5]px; clip: rect(0px, [WIDTH 1.5]px, [HEIGHT 1.5]px, 0px); z-index: [PIC_DISP_NUM]; "
              "border : medium solid Black; text-align : center;}");
  return finishStyle(style, map, rc || !*map ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0);
}

int pictureType(const DVKExportRun* run) {
  // Types 2 and up become PNG (type 5) when text is written beside them: RTF embeds JPEG or PNG only.
  int type = run->prefs->imageFormat;
  // Type 3 with text becomes 5, while types 0 and 1 stay as they are. In a pictures-only export
  // the chosen type is kept whatever it is.
  if (type >= 2 && run->prefs->outputText) type = 5;
  return type;
}

DVKStyle* styleRtf(DVKExportRun* run, DVKOutputMap** map) {
  const DVKExportPrefs* p = run->prefs;
  DVKStyle* style = newStyle();
  if (!style) return nullptr;
  *map = orvaloOutputMapFromTable(ORVALO_MAP_RTF);
  int rc = *map ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  style->spacingMode = 1;
  std::string start = "{\\rtf1\\ansi\\deff0\\uc0\\subfontbysize\\truncatefontheight ";
  if (p->characterEncoding >= 0) start += "[RTFFONTTABLE " + std::to_string(run->encodingFontCharset) + "]";
  else start += "[RTFFONTTABLE]";
  // In the colour table, entry 0 is the empty default, 1 is black and 2 is blue, so the document's
  // own colours begin at 3. The 3 in the COLORINDEX mark and the \cf1 and \cf2 of the links depend
  // on this order. Style numbers 253 to 255 are the headings that the font bands below refer to,
  // and 0 is Normal, on which the others are based.
  start +=
      "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;[INFOTABLE ColorDef]}{\\stylesheet \n{\\f0\\fs[FONTBASESIZE "
      "rtf] \\sbasedon222 Normal;}\n[INFOTABLE FontDef]{\\s253 \\level3 \\sbasedon0\\snext0 heading 3;}\n{\\s254 "
      "\\level2 \\sbasedon0\\snext0 heading 2;}\n{\\s255 \\level1 \\sbasedon0\\snext0 heading 1;}\n}[MEDIARESET]";
  // When each article has a file of its own, the article is the file's title and the source
  // document moves into the comment. When articles share a file, the document keeps its title and
  // each article gets a heading in the text instead.
  if (run->threadMode && orvaloFilePerPage(run)) {
    start +=
        "{\\info{\\title [THREAD_ID] [THREAD]}{\\subject [SUBJECT]}{\\author [AUTHOR]}{\\keywords [KEYWORDS]}{\\comment "
        "Original Document: [TITLE] Creator: [CREATOR] Producer: [PRODUCER]}}";
  } else {
    if (run->threadMode) {
      run->threadStart = "\\par\\s255{Article [THREAD_ID]: [THREAD]}\\pard\n";
      run->threadEnd = "\n";
    }
    start +=
        "{\\info{\\title [TITLE]}{\\subject [SUBJECT]}{\\author [AUTHOR]}{\\keywords [KEYWORDS]}{\\comment Creator: "
        "[CREATOR] Producer: [PRODUCER]}}\n";
  }
  if (!rc) rc = section(run, style, DVK_SECTION_DOCUMENT, start, "}\n");
  // Paper size belongs to a section in RTF. In a single file a change of page size therefore needs
  // a new section, and a plain page break is enough otherwise; MEDIACHANGE picks between the two.
  // With a file per page there is nothing to break from, so only the size is written.
  if (p->retainLayout) {
    run->pageEnd = "\\par \\pard";
    run->pageStart = p->filePerPage
                         ? "\\pgwsxn[PAGEWIDTH tw] \\pghsxn[PAGEHEIGHT tw] \\f0\\fs24 "
                         : "\\pard [MEDIACHANGE \"\\sect\\sectd\" \"\\page\"]\\pgwsxn[PAGEWIDTH tw] \\pghsxn[PAGEHEIGHT tw] "
                           "\\f0\\fs24 ";
  } else if (!p->filePerPage && p->pageBreaks) {
    run->pageStart = "\\pard \\f0\\fs24 ";
    run->pageEnd = "\\par \\page \\pard";
  } else {
    run->pageStart = "\\f0\\fs24 ";
    run->pageEnd = "\\par \\pard";
  }
  // The 20 in the margin macros is the number of twips in a point, the unit RTF measures indents
  // in. With the layout kept, the paragraph mark comes at the end, after the colour is reset; in
  // flowing text it comes first and also ends whatever stood before.
  if (!rc && p->retainLayout)
    rc = section(run, style, DVK_SECTION_PARA,
                 "\\plain\\pncf0\\faauto\\li[MARGINSIZE left 20]\\fi[MARGINSIZE first 20]\\sl[LEADING rtf]\\slmult0",
                 "\\cf0 \\par\n");
  else if (!rc)
    rc = section(run, style, DVK_SECTION_PARA,
                 "\\par\\pard\\plain\\nowidctlpar\\pncf0\\faauto\\sl[LEADING rtf]\\slmult0\\li[MARGINSIZE left "
                 "20]\\fi[MARGINSIZE first 20]\\ri[MARGINSIZE right 20]\\s[FONTINDEX 1] ",
                 "\n");
  if (!rc) rc = section(run, style, DVK_SECTION_HEADLINE, "", "");
  if (!rc) rc = dvkStyleSetForcedBreak(style, "{\\f0\\fs[FONTBASESIZE rtf]\\line}\n");
  // Each galley becomes a frame placed from the edges of the page. The frame is wider than its
  // text, since the reader's fonts may run wider than the page's: a width of 2000 twips becomes
  // 2600 when line breaks are preserved, and 2100 otherwise. A preserved line that did not fit
  // would wrap in addition to its own break.
  if (!rc && p->retainLayout)
    rc = section(run, style, DVK_SECTION_GALLEY,
                 p->preserveLineBreaks
                     ? "\\par\\pard\\absw[WIDTH tw 1.3]\\absh[HEIGHT tw]\\phpg\\posx[POSX tw]\\pvpg\\posy[POSY tw]\\overlay "
                     : "\\par\\pard\\absw[WIDTH tw 1.05]\\absh[HEIGHT tw]\\phpg\\posx[POSX tw]\\pvpg\\posy[POSY "
                       "tw]\\overlay ",
                 "");
  else if (!rc)
    rc = section(run, style, DVK_SECTION_GALLEY, "", "");
  const int type = pictureType(run);
  const std::string caption = captionsWanted(run) ? " \\par\\pard\\plain\\s2 [CAPTION]\\par" : "";
  // Types 0 and 1 are embedded as JPEG and type 5 as PNG. Another type, which pictureType lets
  // through when no text is written, gets no picture group, though its caption may still appear.
  const bool jpeg = type == 0 || type == 1, png = type == 5;
  if (!rc && p->outputImages && (jpeg || png)) {
    const char* ext = jpeg ? ".jpg" : ".png";
    std::string pic =
        p->retainLayout
            ? "\\par [ISINTABLE \"*\" \"\\pard \\absw[WIDTH tw clip]\\absh[HEIGHT tw clip]\\phpg\\posx[POSX "
              "tw]\\pvpg\\posy[POSY tw]\\nowrap\\dfrtext200\"] {"
            : "\\par [ISINTABLE \"*\" \"\\pard\"] \\nowidctlpar \\pncf0\\faauto \\plain \\qc \\f0\\fs24\\cf1  {";
    // The group does not hold picture data but a file name between two fixed marks. For page 3,
    // picture 2 as PNG, the name is built from "_T_3-2.png". The blip keyword and the extension
    // must name the same format, and the marks must be kept character for character.
    pic += jpeg ? "\\pict\\jpegblip" : "\\pict\\pngblip";
    pic += "\\picw[PIX_WIDTH]\\pich[PIX_HEIGHT]\\picwgoal[WIDTH tw]\\pichgoal[HEIGHT tw]\n*$aBY45$YPpu74FFd!!$[FTRUNC "
           "_T_[PAGENUM]-[PIC_NUM]" +
           std::string(ext) + "]$!!DFF47upPY$54YBa$*\n}" + caption;
    rc = section(run, style, DVK_SECTION_PIC, pic, "");
  } else if (!rc && !caption.empty()) {
    rc = section(run, style, DVK_SECTION_PIC, caption, "");
  }
  // The space at the end of each mark belongs to the control word and is not printed. Without it
  // the text would run into the word: "old" after \b would be read as \bold.
  if (!rc) rc = dvkStyleSetCharMarkup(style, kBold, "\\b ", "\\b0 ", 2);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kItalic, "\\i ", "\\i0 ", 2);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kColour, "\\cf[COLORINDEX 3] ", "\\cf0 ", 2);
  for (int k : {kSans, kSerif, kMono})
    if (!rc) rc = dvkStyleSetCharMarkup(style, k, "", "", 2);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kSuper, "{\\super ", "}", 15);
  if (!rc) rc = dvkStyleSetCharMarkup(style, kSub, "{\\sub ", "}", 15);
  if (!rc)
    rc = section(run, style, DVK_SECTION_TABLE,
                 p->retainLayout ? "\\par \\pard \\phpg\\posx[POSX tw]\\pvpg\\posy[POSY tw]\\overlay " : "\\par\\pard\n",
                 "\\pard\n\\par\n");
  if (!rc)
    rc = section(run, style, DVK_SECTION_ROW,
                 "\\trowd \\trkeep [ISTABBORDER \"\\trbrdrt\\brdrs\\brdrw10 \\trbrdrl\\brdrs\\brdrw10 "
                 "\\trbrdrb\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 \\trbrdrh\\brdrs\\brdrw10 \\trbrdrv\\brdrs\\brdrw10\"] ",
                 "\\row\n");
  // \clvmgf starts a vertically merged cell and \clvmrg continues one, which is how RTF expresses
  // a row span. \cellx takes the cell's right edge, not its width, in twips: an edge at 72 points
  // is written as 1440. The SECTION switch turned off here is turned on again in the end text.
  const std::string cell =
      "[SECTION off][ISROWSPAN \"\\clvmgf \" \"\\clvmrg \"][ISTABBORDER \"\\clbrdrt\\brdrs\\brdrw10 "
      "\\clbrdrl\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 \\clbrdrr\\brdrs\\brdrw10\"]";
  if (!rc)
    rc = section(run, style, DVK_SECTION_CELL,
                 cell + (p->retainLayout ? "\\cellx[COLRIGHT 20] \\intbl " : "\\cellx[COLRIGHT 20]\\intbl\\li0 "),
                 "\\cell [SECTION on]");
  dvkStyleSetTableSpans(style, 1, 0);
  const char* size = p->retainLayout ? "[FONTSIZE rtf adjust]" : "[FONTSIZE rtf]";
  if (!rc) rc = dvkStyleSetFontBands(style, 4, 4);
  const char* heading[3] = {"\\s255", "\\s254", "\\s253"};
  // Band 1 maps to style 255, band 2 to 254 and band 3 to 253, matching headings 1 to 3 in the
  // style sheet at the start of the document. Each start text ends by opening a brace that the end
  // text closes, so the two must be changed together.
  for (int b = 0; b < 3 && !rc; b++)
    rc = dvkStyleSetFontBandMarkup(style, b + 1, (std::string(heading[b]) + "\\f[FONTNAME index]\\fs" + size + " {").c_str(),
                                   "}", 1);
  if (!rc)
    rc = dvkStyleSetFontBandMarkup(style, 4, (std::string("\\s[FONTINDEX 1]\\f[FONTNAME index]\\fs") + size + " {").c_str(),
                                   "}", 1);
  const char* empty[2] = {"", ""};
  const char* file[2] = {"{\\field{\\*\\fldinst { HYPERLINK \"[RTF_URL]\" }}{\\fldrslt {\\cs15\\ul\\cf1 ", "}}}"};
  const char* web[2] = {"{\\field{\\*\\fldinst { HYPERLINK \"[URL]\" }}{\\fldrslt {\\ul\\cf2 ", "}}}"};
  const char* dest[2] = {"{\\*\\bkmkstart [HYPERDEST]}", "{\\*\\bkmkend [HYPERDEST]}"};
  // The field instruction needs a literal backslash before its l switch, and RTF writes that as
  // two. With one, the reader would take \l for a control word of its own and the link would lose
  // its target.
  const std::string internal[2] = {"{\\field{\\*\\fldinst { HYPERLINK \\\\l \"[TARGET]\" }}{\\fldrslt {\\ul\\cf1 ", "}}}"};
  if (!rc) rc = setLinks(style, empty, empty, file, web, dest, internal, 3, 3);
  if (!rc && (!dvkCSSStyleSetPath(style, "NONE") || !dvkCSSStyleSetFormat(style, ""))) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Writes one paragraph style per font. The 1 in the style's index keeps these numbers clear of
  // style 0, Normal, and must match the index that body text uses in font band 4 and in the
  // paragraph markup.
  if (!rc)
    rc = dvkCSSStyleSetDef(style, "FontDef",
                           (std::string("{\\s[FONTINDEX 1] \\f[FONTINDEX]\\fs") + size + " \\sbasedon0\\snext0 Style[FONTINDEX];}")
                               .c_str());
  if (!rc) rc = dvkCSSStyleSetDef(style, "ColorDef", "\\red[COLOR red dec]\\green[COLOR grn dec]\\blue[COLOR blu dec];");
  dvkStyleSetSymbolFlag(style, 1);
  return finishStyle(style, map, rc);
}

DVKStyle* styleText(DVKExportRun* run, DVKOutputMap** map) {
  const DVKExportPrefs* p = run->prefs;
  DVKStyle* style = newStyle();
  if (!style) return nullptr;
  clearSeparators(run);
  // PalmDOC takes the approximating map even when an encoding is chosen; for plain text a chosen
  // encoding leaves just the ligatures to replace.
  const bool encoded = p->characterEncoding >= 0 && p->outputFormat != ORVALO_FORMAT_PALMDOC;
  *map = orvaloOutputMapFromTable(encoded ? ORVALO_MAP_TEXT_ENCODED : ORVALO_MAP_TEXT);
  int rc = *map ? dvkStyleSetForcedBreak(style, "\n") : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) rc = section(run, style, DVK_SECTION_HEADLINE, "", "\n");
  // With line breaks preserved, a paragraph ends in a single line feed and its indent is written
  // as spaces. Otherwise an empty line separates the paragraphs.
  if (!rc && p->preserveLineBreaks) rc = section(run, style, DVK_SECTION_PARA, zpGStrTr("[INDENT \" \"]"), "\n");
  else if (!rc) rc = section(run, style, DVK_SECTION_PARA, "", "\n\n");
  // Marks between pages are needed only when pages share a file. They are a default:
  // orvaloCreateStyle replaces them by the user's break text, or clears them when page breaks are
  // off.
  if (!orvaloFilePerPage(run)) {
    run->pageStart = "--------------------------------------\n";
    run->pageEnd = zpGStrTr("PAGE END\n");
  }
  std::string pic;
  // The picture's mark and its caption are independent of each other. With neither wanted, pic
  // stays empty and a picture leaves no text behind.
  if (p->outputImages) pic = "<IMAGE:" + orvaloHtmlPictureSource(run) + ">\n";
  if (captionsWanted(run)) pic += zpGStrTr("Caption: [CAPTION]\n");
  if (!rc) rc = section(run, style, DVK_SECTION_PIC, pic, "");
  if (!rc) rc = section(run, style, DVK_SECTION_TABLE, "", "\n");
  if (!rc) rc = section(run, style, DVK_SECTION_ROW, "", "\n");
  if (!rc) rc = section(run, style, DVK_SECTION_CELL, zpGStrTr("[SECTION off]"), zpGStrTr("[SECTION on]\t"));
  dvkStyleSetTableSpans(style, 1, 1);
  if (!rc) rc = dvkStyleSetFontBands(style, 1, 1);
  if (!rc) rc = dvkStyleSetFontBandMarkup(style, 1, "", "", 0);
  for (int k : {kBold, kItalic, kMono, kSerif, kSans, kSuper, kSub, kColour})
    if (!rc) rc = dvkStyleSetCharMarkup(style, k, "", "", 2);
  const char* empty[2] = {"", ""};
  const std::string none[2] = {"", ""};
  if (!rc) rc = setLinks(style, empty, empty, empty, empty, empty, none, 9, 9);
  return finishStyle(style, map, rc || !*map ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0);
}

DVKStyle* styleSylk(DVKExportRun* run, DVKOutputMap** map) {
  // A SYLK file is one sheet, so the tables of the document are stacked by a running row offset.
  // The counter starts at 0, every cell adds it to its row index, and a table's end text raises it
  // by the table's number of rows. After a table of 5 rows, the next one therefore starts 5 rows
  // lower.
  const DVKExportPrefs* p = run->prefs;
  DVKStyle* style = newStyle();
  if (!style) return nullptr;
  clearSeparators(run);
  *map = orvaloOutputMapFromTable(p->characterEncoding >= 0 ? ORVALO_MAP_SYLK_ENCODED : ORVALO_MAP_SYLK);
  int rc = *map ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::string start = "[COUNTER set 0]ID;PORVALO\n";
  for (int i = 0; i < 4; i++) start += "P;FArial;M200\n";
  start += "P;EArial;M200\n";
  // Writes 7 sizes times 4 variants, 28 records after the five basic ones. SYLK gives sizes in
  // twentieths of a point, so 320 is 16 points and 200 is 10. The sizes pair with the seven font
  // bands set below, whose body band is the fifth, just as 200 is the fifth size. Formats are
  // referred to by position, so adding or moving a record shifts those after it.
  for (int size : {320, 280, 240, 220, 200, 180, 160})
    for (const char* variant : {"", ";SB", ";SI", ";SBI"}) start += "P;EArial;M" + std::to_string(size) + variant + "\n";
  if (!rc) rc = section(run, style, DVK_SECTION_DOCUMENT, start, "E\n");
  if (!rc) rc = section(run, style, DVK_SECTION_TABLE, "", "[COUNTER [NUMROWS]]");
  if (!rc) rc = section(run, style, DVK_SECTION_ROW, "", "");
  // The first two lines give the column width and the cell's format and place, the third its
  // value. The quote around the value is opened in the start text and closed in the end text, each
  // under its own test for an empty cell, so both tests must agree.
  if (!rc)
    rc = section(run, style, DVK_SECTION_CELL,
                 "F;W[COLINDEX] [COLINDEX] [CELLWIDTH]\nF;[SYLKFORMAT];X[COLINDEX];Y[PLUS [ROWINDEX] [COUNTER]]\n"
                 "C;X[COLINDEX];Y[PLUS [ROWINDEX] [COUNTER]][ISEMPTYCELL '*' ';K\"']",
                 "[ISEMPTYCELL '*' '\"']\n");
  // SYLK is read line by line, so a forced break inside a quoted value would cut the record short.
  // It is written as nothing, for the same reason that the SYLK maps drop line feeds.
  if (!rc) rc = dvkStyleSetForcedBreak(style, "");
  if (!rc) rc = section(run, style, DVK_SECTION_PARA, "", "");
  run->pageEnd = "[COUNTER 1]";
  dvkStyleSetTableSpans(style, 0, 0);
  for (int k : {kBold, kItalic, kMono, kSerif, kSans, kSuper, kSub, kColour})
    if (!rc) rc = dvkStyleSetCharMarkup(style, k, "", "", 2);
  if (!rc) rc = dvkStyleSetFontBands(style, 7, 5);
  for (int b = 1; b <= 7 && !rc; b++) rc = dvkStyleSetFontBandMarkup(style, b, "", "", 1);
  const char* empty[2] = {"", ""};
  const std::string none[2] = {"", ""};
  if (!rc) rc = setLinks(style, empty, empty, empty, empty, empty, none, 3, 3);
  dvkStyleSetSymbolFlag(style, 0);
  return finishStyle(style, map, rc);
}

}  // namespace

// Returns a new map that the caller must free, or null when it cannot be created or completely
// filled; a half-filled map is never handed out. An unknown table number is no error: the map then
// holds only the entries common to all tables.
DVKOutputMap* orvaloOutputMapFromTable(int32_t table) {
  DVKOutputMap* map = dvkOutputMapCreate();
  if (!map) return nullptr;
  int rc = 0;
  switch (table) {
    case ORVALO_MAP_TEXT:
    case ORVALO_MAP_SYLK:
      rc = addShared(map);
      if (!rc) rc = addRows(map, kTextOnly, std::size(kTextOnly));
      break;
    case ORVALO_MAP_TEXT_ENCODED:
      // With an encoding chosen, the converter writes the characters themselves, so the
      // approximations of the unencoded map are left out.
      rc = addRows(map, kLigatures, std::size(kLigatures));
      break;
    case ORVALO_MAP_HTML:
      rc = addHtml(map);
      break;
    case ORVALO_MAP_HTML_ENCODED:
      rc = addRows(map, kMarkupChars, std::size(kMarkupChars));
      if (!rc) rc = addRows(map, kHtmlEncoded, std::size(kHtmlEncoded));
      break;
    case ORVALO_MAP_RTF:
      rc = addRows(map, kRtf, std::size(kRtf));
      if (!rc) rc = addRtf(map);
      break;
    case ORVALO_MAP_SYLK_ENCODED:
      break;
    default:
      break;
  }
  // Control characters (line feed included) become a space; U+E002 maps to nothing.
  static const ichar kSpace[] = {u' ', 0};
  static const ichar kNothing[] = {0};
  for (ichar c = 0; c < 32 && !rc; c++) rc = dvkOutputMapSetEntry(map, c, kSpace);
  if (!rc) rc = dvkOutputMapSetEntry(map, 0xE002, kNothing);
  // A semicolon separates SYLK fields and a quote ends a value, so both are doubled within text.
  // This has to come after the loop over the control characters, which has just mapped the line
  // feed to a space that must not remain here.
  if (!rc && (table == ORVALO_MAP_SYLK || table == ORVALO_MAP_SYLK_ENCODED)) {
    rc = dvkOutputMapSetEntryC(map, ';', ";;");
    if (!rc) rc = dvkOutputMapSetEntryC(map, '"', "\"\"");
    if (!rc) rc = dvkOutputMapSetEntry(map, '\n', kNothing);
  }
  if (rc) {
    dvkOutputMapFree(map);
    return nullptr;
  }
  return map;
}

// Builds the address as a macro text that is filled in for each picture. For a document named
// report, page 3, picture 2 and the subfolder option, it comes out as images/report3-2 followed by
// the picture's extension. The HTML builders and the plain text mark share it, so they refer to a
// picture by the same name.
std::string orvaloHtmlPictureSource(const DVKExportRun* run) {
  const DVKExportPrefs* p = run->prefs;
  std::string text = p->imageSubfolder ? "images/" : "";
  const std::string inner = "[HTTP_SAFE [FTRUNC [CLEAN_FILENAME][PAGENUM]-[PIC_NUM]]]";
  text += p->opiNames ? "[HTTP_SAFE [OPINAME " + inner + "]]" : inner;
  return text + "[PIC_EXT]";
}

// Without a chosen encoding no character set is declared, and the result is empty so that callers
// can insert it unconditionally. That covers both negative values, -1 and -2.
std::string orvaloHtmlCharsetMeta(const DVKExportRun* run) {
  if (run->prefs->characterEncoding < 0) return std::string();
  return "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=" + run->encodingCharset + "\">\n";
}

std::string orvaloHtmlBody(const DVKExportRun* run) {
  const DVKExportPrefs* p = run->prefs;
  // Null and empty preferences are treated alike, so an attribute is written only when it has a
  // value and no empty bgcolor or background appears.
  const std::string colour = str(p->backgroundColour), image = str(p->backgroundImage);
  if (!colour.empty() && !image.empty()) return "<BODY bgcolor=\"" + colour + "\" background=\"" + image + "\">\n";
  if (!colour.empty()) return "<BODY bgcolor=\"" + colour + "\">\n";
  if (!image.empty()) return "<BODY background=\"" + image + "\">\n";
  return "<BODY>\n";
}

// The line feed goes on the outer side of the macro: before it when the include follows a page
// start, after it when it precedes a page end. A null name gives a macro with an empty name, so
// callers test for one first.
std::string orvaloIncludeMacro(const char* fileName, bool leading) {
  const std::string name = fileName ? fileName : "";
  return leading ? "\n[INCLUDE '" + name + "']" : "[INCLUDE '" + name + "']\n";
}

// The user's header comes after the page start and the footer before the page end, so both lie
// inside the page's own marks. A footer f.html with a page end of HR gives the include, a line
// feed and then the rule. Only local copies are extended, which leaves the run's separators
// unchanged.
void orvaloSetPageSeparators(DVKExportRun* run, DVKStyle* style) {
  const DVKExportPrefs* p = run->prefs;
  std::string start = run->pageStart, end = run->pageEnd;
  if (isHtmlFormat(run)) {
    if (p->pageHeader && p->pageHeaderFile && *p->pageHeaderFile) start += orvaloIncludeMacro(p->pageHeaderFile, true);
    if (p->pageFooter && p->pageFooterFile && *p->pageFooterFile) end = orvaloIncludeMacro(p->pageFooterFile, false) + end;
  }
  dvkStyleSetSectionMarkup(run->runway, style, DVK_SECTION_PAGE, start.c_str(), end.c_str());
}

// Chooses the converter and the way characters outside it are written. Both are set through calls
// that do not take the run, so the setting is not tied to it, and it must be made for the format
// about to be written. An index of -2 stands for Unicode without a named converter, -1 for no
// encoding.
int orvaloSetEncoding(DVKExportRun* run) {
  const DVKExportPrefs* p = run->prefs;
  const int32_t format = p->outputFormat;
  const int32_t index = p->characterEncoding;
  const std::string& name = run->encodingConverter;
  const bool unicode = index == -2 || (index >= 0 && (name == "UTF8" || name == "UTF-8" || name == "utf-8"));
  std::string converter;
  if (index >= 0) {
    if (isEpubFormat(run) || isPalmDocFormat(run)) converter = "UTF8";
    else if (isRtfFamily(run)) converter = unicode ? "" : name;
    else converter = name;
  }
  int rc = istrSetConverter(converter.c_str());
  if (rc) return rc;
  if (format == ORVALO_FORMAT_TEXT && unicode) {
    if (index == -2) {
      istrSetEscape(32, "", "");
      istrCloseConverter();
      return 0;
    }
    return istrSetEscape(16, "", "");
  }
  if (isEpubFormat(run)) return istrSetEscape(16, "", "");
  if (isHtmlFormat(run)) return unicode ? istrSetEscape(16, "", "") : istrSetEscape(2, "&#x", ";");
  if (isRtfFamily(run)) return istrSetEscape(10, "\\uc1\\u", "\\'2a");
  return istrSetEscape(2, "[", "]");
}

DVKInputMap* orvaloCreateInputMap(DVKStyle* /*style*/) {
  // The Symbol and Zapf Dingbats fonts read through the font code's own encodings; the input map
  // starts empty and takes the user's font maps.
  return dvkInputMapCreate();
}

namespace {

// Takes both the output map and the style from one configuration, which has to stay alive until
// both loads are done and is then freed on success and failure alike. The run's separators are not
// touched here.
DVKStyle* styleEpub(DVKExportRun* run, DVKOutputMap** map) {
  DVKPrefs* config = orvaloStyleEpub(run->prefs->outputFormat, nullptr, run->prefs, run->threadMode != 0);
  if (!config) return nullptr;
  *map = dvkOutputMapCreate();
  DVKStyle* style = *map ? dvkStyleCreate() : nullptr;
  int rc = style ? dvkOutputMapLoad(*map, config) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) rc = dvkStyleLoad(run->runway, style, config);
  dvkPrefsFree(config);
  return finishStyle(style, map, rc);
}

}  // namespace

// Returns a style and, through outputMap, the map that goes with it; the caller owns both. On
// failure the result is null and so is *outputMap. The order is fixed: preferences are corrected
// first because the builders read them, and the page separators are settled last because the
// builders fill them.
DVKStyle* orvaloCreateStyle(DVKExportRun* run, DVKOutputMap** outputMap) {
  DVKExportPrefs* p = run->prefs;
  *outputMap = nullptr;
  runwayClearEntities(run->runway);
  // These corrections are written back into the run's preferences, so later steps of the export
  // see them too. Articles flow across pages, which rules out the kinds that place text page by
  // page. Values below -2 become -1, which leaves -2, -1 and the chosen encodings as the cases the
  // rest of the code tells apart.
  if (run->threadMode) p->retainLayout = 0;
  if (p->characterEncoding < -2) p->characterEncoding = -1;
  // Checked before anything is allocated, so there is nothing to release on this path. The check
  // also guards the switch below, which has no default case.
  if (p->outputFormat < 0 || p->outputFormat > ORVALO_FORMAT_LAST) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", zpGStrTr("Invalid output format request."));
    return nullptr;
  }
  DVKStyle* style = nullptr;
  switch (p->outputFormat) {
    case ORVALO_FORMAT_TEXT:
    case ORVALO_FORMAT_PALMDOC:
      style = styleText(run, outputMap);
      break;
    case ORVALO_FORMAT_HTML:
      style = styleHtmlKind1(run, outputMap);
      break;
    case ORVALO_FORMAT_HTML32:
      style = p->retainLayout ? styleHtmlLayout(run, outputMap) : styleHtml32(run, outputMap);
      break;
    case ORVALO_FORMAT_HTML_FONTS:
      style = p->retainLayout ? styleHtmlLayout(run, outputMap) : styleHtmlFonts(run, outputMap);
      if (style) dvkStyleSetSymbolFlag(style, 1);
      break;
    case ORVALO_FORMAT_HTML_CSS:
      style = p->retainLayout ? styleHtmlAbsolute(run, outputMap) : styleHtmlCss(run, outputMap);
      if (style) dvkStyleSetSymbolFlag(style, 1);
      break;
    case ORVALO_FORMAT_EPUB:
    case ORVALO_FORMAT_EPUB_CSS:
      // The EPUB templates are the book's configuration files (the book writer reads them again
      // for its content); the run's style is theirs.
      style = styleEpub(run, outputMap);
      break;
    case ORVALO_FORMAT_RTF:
    case ORVALO_FORMAT_DOC:
    case ORVALO_FORMAT_SVD:
      style = styleRtf(run, outputMap);
      break;
    case ORVALO_FORMAT_SYLK:
      style = styleSylk(run, outputMap);
      break;
  }
  if (!style) return nullptr;
  // By now the style and its map exist, so a failure to set the encoding has to release both and
  // clear the caller's pointer, as finishStyle does for the builders.
  if (int rc = orvaloSetEncoding(run)) {
    (void)rc;
    dvkStyleFree(style);
    dvkOutputMapFree(*outputMap);
    *outputMap = nullptr;
    return nullptr;
  }
  // Decides which page separators remain. With page breaks on, a break text of the user's replaces
  // the template's marks; an empty one keeps them. With breaks off they are cleared, except for
  // RTF that keeps the layout, whose page start also sets the paper size. Kind 1 in a single file
  // is left out, since it has already worked the break text in behind its closing PRE.
  if (!(p->outputFormat == ORVALO_FORMAT_HTML && !p->filePerPage)) {
    if (p->pageBreaks) {
      const std::string breakText = unescaped(p->pageBreakText);
      if (!breakText.empty()) {
        run->pageEnd = breakText;
        run->pageStart.clear();
      }
    } else if (!isRtfFamily(run) || !p->retainLayout) {
      run->pageStart.clear();
      run->pageEnd.clear();
    }
  }
  orvaloSetPageSeparators(run, style);
  // Articles may run over several pages, so page marks inside them would cut the text. The marks
  // are moved to the article instead, outside its own: page start before the article's start, page
  // end after its end. With a page end of "==" and an empty threadEnd, the result is a line feed
  // followed by "==".
  if (run->threadMode) {
    // Read back from the style rather than from the run, because orvaloSetPageSeparators has added
    // the header and footer includes only there. The texts must be copied before the page section
    // is emptied below.
    const ichar* ps = dvkStyleGetSectionMarkup(style, DVK_SECTION_PAGE, 1);
    const ichar* pe = dvkStyleGetSectionMarkup(style, DVK_SECTION_PAGE, 0);
    char* s8 = ps ? istrtoUTF8Alloc(ps) : nullptr;
    char* e8 = pe ? istrtoUTF8Alloc(pe) : nullptr;
    run->threadStart = str(s8) + "\n" + run->threadStart;
    run->threadEnd = run->threadEnd + "\n" + str(e8);
    free(s8);
    free(e8);
    dvkStyleSetSectionMarkup(run->runway, style, DVK_SECTION_PAGE, "", "");
  }
  dvkStyleSetForceOutput(style, DVK_SECTION_PIC, 1);
  DVKPicStyle* pic = dvkPicStyleCreate();
  // The last step that can fail. The style and the map are complete by then and are released
  // together, so the caller never receives one without the other.
  if (!pic) {
    dvkStyleFree(style);
    dvkOutputMapFree(*outputMap);
    *outputMap = nullptr;
    return nullptr;
  }
  dvkStyleSetPicStyle(style, pic, 1);
  return style;
}
