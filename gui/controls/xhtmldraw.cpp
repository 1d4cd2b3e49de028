/*
 * Draws a line of text with simple HTML-like tags, turns colour texts into colours and follows
 * links. Draw prepares an off-screen bitmap and calls XHtmlLayout, which replaces entities by
 * markers, walks the tags and hands each stretch of one style to a callback that paints it and
 * returns its width. The draw parameters are both input and output: they bring back the link's
 * address and area, the right edge and the cached background. GetPlainText shares the entity step
 * but drops the tags. GotoURL works apart from drawing: it takes an address and either sends a
 * menu command or opens the desktop's program.
 */
#include "gui/controls/xhtmldraw.h"

#include <algorithm>
#include <cwctype>

#include <wx/control.h>
#include <wx/cursor.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include "gui/controls/desktopopen.h"
#include "gui/controls/xhyperlink.h"

// An entry's place in the table is also its code in a marked text, less 2: "&lt;" has index 10 and
// code 12. The loops and range checks below repeat the count 24, so a new entry means changing
// them too.
const XHtmlEntity kXHtmlEntities[24] = {
    {"&amp;", u'&'},     {"&bull;", u'\u2022'},  {"&cent;", u'\u00A2'},   {"&copy;", u'\u00A9'},
    {"&deg;", u'\u00B0'}, {"&euro;", u'\u20AC'},  {"&frac12;", u'\u00BD'}, {"&frac14;", u'\u00BC'},
    {"&gt;", u'>'},       {"&iquest;", u'\u00BF'}, {"&lt;", u'<'},          {"&micro;", u'\u00B5'},
    {"&middot;", u'\u00B7'}, {"&nbsp;", u' '},    {"&para;", u'\u00B6'},   {"&plusmn;", u'\u00B1'},
    {"&pound;", u'\u00A3'}, {"&quot;", u'"'},     {"&reg;", u'\u00AE'},    {"&sect;", u'\u00A7'},
    {"&sup1;", u'\u00B9'}, {"&sup2;", u'\u00B2'},  {"&times;", u'\u00D7'},  {"&trade;", u'\u2122'},
};

namespace {

// An entity stands in the text as this character followed by its code (2 to 25), so that "&lt;B>"
// is never read as a tag.
constexpr wchar_t kMarker = 1;
// Code 1 is left out because it is the marker itself: a doubled marker gives 1 - 2 = -1, which
// names no entity.
constexpr int kFirstEntityCode = 2;
// Sizes a text can ask for stay within this many pixels of the base font's.
constexpr int kMaxHeightChange = 200;

bool IsBlank(wchar_t c) { return c == ' ' || c == '\t'; }

// Maps the ASCII letters only, so tags and colour names match the same way in every locale.
wchar_t Upper(wchar_t c) { return c >= 'a' && c <= 'z' ? wchar_t(c - 'a' + 'A') : c; }

// Whether s holds word at i, without regard to case (word is ASCII).
bool MatchAt(const std::wstring& s, size_t i, const char* word) {
  // Only the characters of word are compared, so this is a prefix test: "<A" also matches at the
  // start of "<ABBR>".
  for (size_t k = 0; word[k]; ++k)
    if (i + k >= s.size() || Upper(s[i + k]) != Upper(wchar_t(word[k]))) return false;
  return true;
}

size_t FindNoCase(const std::wstring& s, const char* word, size_t from, size_t end) {
  // A match has to start before end but may reach past it.
  for (size_t i = from; i < end && i < s.size(); ++i)
    if (MatchAt(s, i, word)) return i;
  return std::wstring::npos;
}

// The text with each entity name replaced by its marker. A marker character already in the text
// becomes a marker of no entity (drawn as a space).
std::wstring MarkEntities(std::wstring s) {
  // This must come before the entities are replaced, or the markers put in below would be doubled
  // as well. The ++i also steps over the inserted character, so the loop does not double it again.
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == kMarker) s.insert(++i, 1, wchar_t(1));
  // A replaced '&' is a marker and no longer an ampersand, so "&amp;lt;" gives the text "&lt;" and
  // is not decoded twice.
  for (int e = 0; e < 24; ++e) {
    const size_t length = strlen(kXHtmlEntities[e].name);
    // Each name shrinks to two characters, and the search goes on right after them.
    for (size_t at = FindNoCase(s, kXHtmlEntities[e].name, 0, s.size()); at != std::wstring::npos;
         at = FindNoCase(s, kXHtmlEntities[e].name, at + 2, s.size()))
      s.replace(at, length, {kMarker, wchar_t(kFirstEntityCode + e)});
  }
  return s;
}

// Markers turned into their characters (an unknown code, or a marker at the end, gives a space).
wxString Unmark(const std::wstring& s, size_t from, size_t to) {
  std::wstring out;
  for (size_t i = from; i < to && i < s.size(); ++i) {
    if (s[i] != kMarker) {
      out += s[i];
      continue;
    }
    // The ++i consumes the code together with its marker. A marker followed by 12 gives index 10,
    // the '<'; a marker in the last place before to has no code and gives -1.
    const int code = i + 1 < to ? int(s[++i]) - kFirstEntityCode : -1;
    out += code >= 0 && code < 24 ? wchar_t(kXHtmlEntities[code].character) : L' ';
  }
  return wxString(out);
}

// A signed whole number at the start of s (after blanks); 0 without digits.
long LeadingNumber(const std::wstring& s, size_t at = 0) {
  while (at < s.size() && IsBlank(s[at])) ++at;
  bool negative = false;
  // The sign is consumed before the digits are read: "+2" gives 2 and "-3" gives -3.
  if (at < s.size() && (s[at] == '-' || s[at] == '+')) negative = s[at++] == '-';
  long value = 0;
  for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) value = std::min(value * 10 + (s[at] - '0'), 1L << 30);
  return negative ? -value : value;
}

}  // namespace

void FreeDrawParams(XHTMLDRAWPARAMS& params) {
  // Without a cached bitmap the next transparent draw copies its background from the screen again;
  // call this when what lies behind the text has changed.
  params.cacheBitmap = wxBitmap();
  params.pszAnchor.clear();
}

// Does no drawing of its own: drawRun gets each run with its offset from the left edge and must
// return the run's width, from which the next offset and the link's area follow. "a<B>b</B>c"
// makes three calls, and the return value is the sum of their widths.
int XHtmlLayout(const wxString& text, XHTMLDRAWPARAMS& params, bool underlineLinks, COLORREF textColour,
                COLORREF background, const std::function<int(const XHtmlRun& run, int x)>& drawRun) {
  std::wstring s = text.ToStdWstring();
  // The limit counts characters as they were given, with entity names still at full length.
  if (s.size() > CXHtmlDraw::kMaxText) s.resize(CXHtmlDraw::kMaxText);
  s = MarkEntities(std::move(s));

  // The results of an earlier layout are cleared first. The link area starts as the whole
  // rectangle and is narrowed only when a link is found.
  params.rcAnchor = params.rcDraw;
  params.pszAnchor.clear();
  params.bLinkDone = 0;
  XHtmlRun state;
  // The counters start from the caller's values, so a closing tag can also take away a style set
  // there: with nBold 1, the x in "</B>x" is not bold.
  state.bold = params.nBold;
  state.italic = params.nItalic;
  state.underline = params.nUnderline;
  state.strikeOut = params.nStrikeOut;
  state.colour = textColour;
  state.background = background;
  bool inLink = false;
  int x = 0;
  // Resets colours, face and size but leaves the style counters alone, so bold that began before a
  // font or link tag lasts beyond it.
  auto toDefaults = [&] {
    state.colour = textColour;
    state.background = background;
    state.face.clear();
    state.heightChange = 0;
  };
  // Stopping at 0 keeps a stray closing tag from cancelling the next opening one.
  auto down = [](int& counter) { counter = std::max(counter - 1, 0); };
  auto run = [&](size_t from, size_t to) {
    // Two tags in a row leave nothing between them, and the callback is never given an empty run.
    if (from >= to) return;
    state.text = Unmark(s, from, to);
    x += drawRun(state, x);
  };

  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '<') {
      // Without a further '<' find returns npos, which the min turns into the end of the text.
      const size_t next = std::min(s.find('<', i), s.size());
      run(i, next);
      i = next;
      continue;
    }
    struct Simple {
      const char* tag;
      int XHtmlRun::*counter;
      int step;
    };
    // The tags are spelled with their '>', so "<S>" cannot match the start of "<SUB>" and the
    // order of the rows does not matter. A form such as "<B >" matches no row and ends up at the
    // bottom of the loop as unknown.
    static const Simple kSimple[] = {
        {"<B>", &XHtmlRun::bold, 1},          {"</B>", &XHtmlRun::bold, -1},
        {"<I>", &XHtmlRun::italic, 1},        {"</I>", &XHtmlRun::italic, -1},
        {"<U>", &XHtmlRun::underline, 1},     {"</U>", &XHtmlRun::underline, -1},
        {"<S>", &XHtmlRun::strikeOut, 1},     {"</S>", &XHtmlRun::strikeOut, -1},
        {"<BIG>", &XHtmlRun::heightChange, 2}, {"</SMALL>", &XHtmlRun::heightChange, 2},
        {"<SMALL>", &XHtmlRun::heightChange, -2}, {"</BIG>", &XHtmlRun::heightChange, -2},
        {"<SUB>", &XHtmlRun::subscript, 1},   {"</SUB>", &XHtmlRun::subscript, -1},
        {"<SUP>", &XHtmlRun::superscript, 1}, {"</SUP>", &XHtmlRun::superscript, -1},
    };
    bool matched = false;
    for (const Simple& t : kSimple)
      if (MatchAt(s, i, t.tag)) {
        int& value = state.*t.counter;
        // The size is a signed sum and not a nesting count, so it may go below zero: "</BIG>"
        // alone makes the text 2 pixels smaller, the same as "<SMALL>".
        if (t.counter == &XHtmlRun::heightChange) value = std::clamp(value + t.step, -kMaxHeightChange, kMaxHeightChange);
        else if (t.step > 0) ++value;
        else down(value);
        i += strlen(t.tag);
        matched = true;
        break;
      }
    if (matched) continue;

    if (MatchAt(s, i, "<FONT")) {
      const size_t close = s.find('>', i);
      if (close == std::wstring::npos) {
        // Without a '>' only the five characters "<FONT" are skipped and what follows is shown as
        // text.
        i += 5;
        continue;
      }
      const std::wstring attrs = s.substr(i + 5, close - i - 5);
      for (size_t p = 0; p < attrs.size();) {
        if (IsBlank(attrs[p])) {
          ++p;
          continue;
        }
        // The place in this list decides what the value is used for below. Names are tested at p
        // only, so the COLOR inside "BGCOLOR" is not found by mistake.
        static const char* const kNames[] = {"COLOR", "BGCOLOR", "FACE", "SIZE"};
        int name = -1;
        for (int n = 0; n < 4 && name < 0; ++n)
          if (MatchAt(attrs, p, kNames[n])) name = n;
        // An unknown attribute is skipped up to the next blank, and reading goes on with the word
        // after it.
        if (name < 0) {
          while (p < attrs.size() && !IsBlank(attrs[p])) ++p;
          continue;
        }
        // The value's opening quote follows the name and '=' (blanks allowed between them).
        size_t open = p + strlen(kNames[name]);
        while (open < attrs.size() && IsBlank(attrs[open])) ++open;
        // The '=' is optional, but the quote is not: with SIZE=2 the loop ends here and the
        // remaining attributes are ignored, while those already read stay in force.
        if (open < attrs.size() && attrs[open] == '=') ++open;
        while (open < attrs.size() && IsBlank(attrs[open])) ++open;
        if (open >= attrs.size() || attrs[open] != '"') break;
        const size_t end = attrs.find('"', open + 1);
        if (end == std::wstring::npos) {
          // Without a closing quote the rest is searched for further attribute names.
          p = open + 1;
          continue;
        }
        const std::wstring value = attrs.substr(open + 1, end - open - 1);
        // bIgnoreColourTag holds back the text colour only; a BGCOLOR beside it still applies.
        if (name == 0 && !params.bIgnoreColourTag) state.colour = CXNamedColors(Unmark(value, 0, value.size())).GetRGB();
        if (name == 1) state.background = CXNamedColors(Unmark(value, 0, value.size())).GetRGB();
        if (name == 2) state.face = Unmark(value, 0, value.size()).Left(32);
        // SIZE is a change in pixels on top of the present one, not an absolute size: after
        // "<BIG>" (2), SIZE="3" gives 5.
        if (name == 3)
          state.heightChange = int(std::clamp(state.heightChange + LeadingNumber(value), -long(kMaxHeightChange), long(kMaxHeightChange)));
        p = end + 1;
      }
      i = close + 1;
      continue;
    }
    if (MatchAt(s, i, "</FONT>")) {
      // Goes back to the defaults and not to an enclosing tag's values, so font tags do not nest.
      // It also ends the size change of an open "<BIG>" and, inside a link, the link's colour.
      toDefaults();
      i += 7;
      continue;
    }
    if (MatchAt(s, i, "</A>")) {
      // A "</A>" without an open link is skipped and changes nothing.
      if (inLink) {
        // The right edge is inclusive, hence the - 1. With rcDraw.x 10 and a link from offset 20
        // to 50, the area runs from 30 to 59 and is 30 wide.
        params.rcAnchor.SetRight(params.rcDraw.x + x - 1);
        params.bLinkDone = 1;
        toDefaults();
        // Takes back the underline that the opening tag added, so text that was underlined before
        // the link stays so.
        if (underlineLinks) down(state.underline);
        inLink = false;
      }
      i += 4;
      continue;
    }
    if (MatchAt(s, i, "<A")) {
      const size_t close = s.find('>', i);
      // HREF is looked for only up to this tag's '>'. A missing '>' and a missing HREF both end as
      // npos and are handled together.
      const size_t href = close == std::wstring::npos ? close : FindNoCase(s, "HREF=", i, close);
      if (href == std::wstring::npos) {
        // Only "<A" is skipped, so the rest of such a tag shows up as text.
        i += 2;
        continue;
      }
      // The address reaches up to the '>', and a quote at either end is dropped on its own, so
      // HREF=x and HREF="x" give the same address.
      size_t from = href + 5, to = close;
      if (from < to && s[from] == '"') ++from;
      if (to > from && s[to - 1] == '"') --to;
      // The address is unmarked, so "&amp;" in it becomes a plain '&'. A later link in the text
      // overwrites this one: params keeps the last.
      params.pszAnchor = Unmark(s, from, to);
      params.rcAnchor.x = params.rcDraw.x + x;
      // Until "</A>" sets the real end, the area reaches to the right edge of the rectangle, and
      // so it stays for a link that is never closed. GetRight is inclusive, hence the + 1.
      params.rcAnchor.width = params.rcDraw.GetRight() + 1 - params.rcAnchor.x;
      // This must come before the link colour is set, because it resets the colour.
      toDefaults();
      state.colour = params.crAnchorText;
      inLink = true;
      if (underlineLinks) {
        ++state.underline;
        params.bLinkUnderlined = 1;
      }
      i = close + 1;
      continue;
    }
    // A '<' that starts no known tag: the rest is shown as it is written.
    run(i, s.size());
    break;
  }
  return x;
}

namespace {
// Draws go through the one main thread; a draw started from inside a draw (a repaint while a
// run is measured) must not paint over the one in progress.
bool& Drawing() {
  static thread_local bool drawing = false;
  // Returned by reference so that Draw can both test and set the one flag of its thread.
  return drawing;
}

wxFont BaseFont(const wxDC& dc, const XHTMLDRAWPARAMS& params) {
  // The caller's own font comes first, then the one selected in the target, then the system's GUI
  // font.
  if (params.bUseLogFont && params.lfFont.IsOk()) return params.lfFont;
  if (dc.GetFont().IsOk()) return dc.GetFont();
  return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

int PixelHeight(const wxDC& dc, const wxFont& font) {
  const int pixels = font.GetPixelSize().y;
  if (pixels > 0) return pixels;
  // Without a usable pixel size the height follows from the points, 72 to the inch, rounded to the
  // nearest pixel: 9 points at 96 pixels per inch give 12. The result is at least 1.
  return std::max(1, int(font.GetFractionalPointSize() * dc.GetPPI().y / 72.0 + 0.5));
}
}  // namespace

// Returns 0 on every path, whether it drew or not; the extent of the text comes back in
// params.nRightX, which the early returns leave as it was.
int CXHtmlDraw::Draw(wxDC& dc, const wxString& text, XHTMLDRAWPARAMS& params, bool underlineLinks) {
  bool& drawing = Drawing();
  if (drawing) return 0;
  if (!dc.IsOk() || text.empty()) return 0;
  // A target without a window, such as a memory bitmap, is always drawn on.
  if (wxWindow* window = dc.GetWindow(); window && !window->IsShownOnScreen()) return 0;
  const wxRect rect = params.rcDraw;
  if (rect.width <= 0 || rect.height <= 0) return 0;
  drawing = true;
  // Clears the flag on every way out, including an exception from the layout or the callback; a
  // flag left set would stop all later draws on this thread. It is made only after the early
  // returns, so a refused nested draw cannot clear the outer one's flag.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{drawing};

  const COLORREF textColour = params.crText == XHTML_DEFAULT_COLOUR ? GetThemeColour(COLOR_WINDOWTEXT) : params.crText;
  const COLORREF background = params.crBackground == XHTML_DEFAULT_COLOUR ? GetThemeColour(COLOR_WINDOW) : params.crBackground;
  // Everything is painted here and copied to the target in one step at the end, so the user never
  // sees a half-drawn text.
  wxBitmap bitmap(rect.width, rect.height, 24);
  wxMemoryDC mem(bitmap);
  if (params.bTransparent) {
    // The background is copied on the first transparent draw and reused while the size is the
    // same. Copying it on each draw would pick up the text painted the time before.
    if (!params.cacheBitmap.IsOk() || params.cacheBitmap.GetSize() != rect.GetSize()) {
      params.cacheBitmap = wxBitmap(rect.width, rect.height, 24);
      // This context lives only in the inner block, so the bitmap is released before it is drawn
      // into mem; a bitmap should not be drawn while selected in another context.
      wxMemoryDC cache(params.cacheBitmap);
      cache.Blit(0, 0, rect.width, rect.height, &dc, rect.x, rect.y);
    }
    mem.DrawBitmap(params.cacheBitmap, 0, 0);
  } else {
    mem.SetBackground(wxBrush(ColourFromRef(background)));
    mem.Clear();
  }
  params.nRightX = 0;
  const wxFont base = BaseFont(dc, params);
  const int baseHeight = PixelHeight(dc, base);
  // With a text background set by the caller, the runs are drawn opaque in that colour and their
  // own BGCOLOR is not painted.
  const bool opaqueText = params.crTextBackground != XHTML_DEFAULT_COLOUR;

  const int end = XHtmlLayout(text, params, underlineLinks, textColour, background, [&](const XHtmlRun& run, int x) {
    // Each run starts from a fresh copy of the base font, so nothing of the previous run's style
    // carries over.
    wxFont font = base;
    // A base of 16 pixels with a change of -200 gives 1 and not a negative size.
    font.SetPixelSize(wxSize(0, std::max(1, baseHeight + run.heightChange)));
    if (!run.face.empty()) font.SetFaceName(run.face);
    font.SetWeight(run.bold > 0 ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    font.SetStyle(run.italic > 0 ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    font.SetUnderlined(run.underline > 0);
    font.SetStrikethrough(run.strikeOut > 0);
    mem.SetFont(font);
    mem.SetTextForeground(ColourFromRef(run.colour));
    mem.SetBackgroundMode(opaqueText ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
    if (opaqueText) mem.SetTextBackground(ColourFromRef(params.crTextBackground));
    wxCoord width = 0, height = 0, descent = 0;
    mem.GetTextExtent(run.text, &width, &height, &descent);
    // A run that starts beyond the right edge is not painted, but its width still counts, so
    // nRightX tells how wide the whole text is.
    if (x >= rect.width) return int(width);
    // Only a background that differs from the default needs a fill, and it covers the full height
    // of the rectangle, not just that of the text.
    if (!opaqueText && run.background != background) {
      // One pixel is added on the right, and another for italics, whose slant leans over the
      // measured width; the fill stops at the rectangle's edge.
      const int fill = std::min(width + 1 + (run.italic > 0 ? 1 : 0), rect.width - x);
      mem.SetPen(*wxTRANSPARENT_PEN);
      mem.SetBrush(wxBrush(ColourFromRef(run.background)));
      mem.DrawRectangle(x, 0, fill, rect.height);
    }
    // Shortening affects only what is painted: the width returned below is that of the full run,
    // so the offsets and the link area do not depend on the ellipsis.
    wxString shown = run.text;
    if (params.bEndEllipsis || (params.uFormat & DT_END_ELLIPSIS))
      shown = wxControl::Ellipsize(shown, mem, wxELLIPSIZE_END, rect.width - x);
    int y = params.uFormat & DT_VCENTER ? (rect.height - height) / 2 : 0;
    // A subscript moves down and a superscript up by half the ascent, so an ascent of 12 shifts
    // the run by 6 pixels. The font keeps its size.
    const int ascent = height - descent;
    if (run.subscript > 0) y += ascent / 2;
    if (run.superscript > 0) y -= ascent / 2;
    // The clip starts at x, so a run cannot paint over the one before it.
    wxDCClipper clip(mem, wxRect(x, 0, rect.width - x, rect.height));
    mem.DrawText(shown, x, y);
    return int(width);
  });
  // In the target's coordinates: a rectangle at 10 with 50 pixels of text gives 60. It may lie
  // beyond the rectangle when the text did not fit.
  params.nRightX = rect.x + end;
  dc.Blit(rect.x, rect.y, rect.width, rect.height, &mem, 0, 0);
  return 0;
}

// Returns the full length in UTF-16 units without the closing zero, even when the copy was cut. A
// null destination or size 0 just asks for that length, and a result of size or more means that
// the text was shortened.
size_t CXHtmlDraw::GetPlainText(const wxString& text, char16_t* destination, size_t size) {
  const wxString plain = GetPlainText(text);
  std::u16string units;
  for (wchar_t c : plain.ToStdWstring()) {
    if (char32_t(c) > 0xFFFF) {
      // Where wchar_t is wider than 16 bits, a character above FFFF is split into a surrogate
      // pair: 1F600 less 10000 is F600, whose upper bits give D83D and whose lower ten give DE00.
      units += char16_t(0xD800 + ((char32_t(c) - 0x10000) >> 10));
      units += char16_t(0xDC00 + ((char32_t(c) - 0x10000) & 0x3FF));
    } else {
      units += char16_t(c);
    }
  }
  if (destination && size > 0) {
    // One unit is kept back for the closing zero.
    size_t count = std::min(units.size(), size - 1);
    // Never leave half of a surrogate pair at the end.
    if (count > 0 && count < units.size() && units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF) --count;
    std::copy(units.begin(), units.begin() + count, destination);
    destination[count] = 0;
  }
  return units.size();
}

wxString CXHtmlDraw::GetPlainText(const wxString& text) {
  // Without a '<' or '&' there is nothing to strip or decode, and the text is returned untouched.
  if (text.find('<') == wxString::npos && text.find('&') == wxString::npos) return text;
  // Entities are marked before the tags are cut, so the '<' of "&lt;B&gt;" is not taken for a tag
  // and "<B>" comes out as text.
  const std::wstring s = MarkEntities(text.ToStdWstring());
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '<') {
      const size_t close = s.find('>', i);
      // A '<' with no '>' after it is dropped alone and the text behind it stays. Otherwise
      // everything up to the next '>' goes, whether the tag is known or not.
      i = close == std::wstring::npos ? i + 1 : close + 1;
      continue;
    }
    out += s[i++];
    // A marker and its code are copied as a pair; read singly, the second half of a doubled marker
    // would be taken for the start of a new pair.
    if (out.back() == kMarker && i < s.size()) out += s[i++];
  }
  return Unmark(out, 0, out.size());
}

// ---- Colours

namespace {
// An RGB value uses the lower 24 bits, so the top bit is free to say that the rest is an index for
// GetThemeColour.
constexpr COLORREF kSystemColour = 0x80000000u;
struct NamedColour {
  const char* name;
  COLORREF value;
};
// Searched from the top by full name without regard to case, so the order matters only for
// duplicate names. Entries with kSystemColour follow the theme, the others are fixed.
const NamedColour kNamedColours[] = {
    {"AliceBlue", RGB(0xF0, 0xF8, 0xFF)}, {"AntiqueWhite", RGB(0xFA, 0xEB, 0xD7)}, {"Aqua", RGB(0x00, 0xFF, 0xFF)},
    {"Aquamarine", RGB(0x7F, 0xFF, 0xD4)}, {"Azure", RGB(0xF0, 0xFF, 0xFF)}, {"Beige", RGB(0xF5, 0xF5, 0xDC)},
    {"Bisque", RGB(0xFF, 0xE4, 0xC4)}, {"Black", RGB(0x00, 0x00, 0x00)}, {"BlanchedAlmond", RGB(0xFF, 0xFF, 0xCD)},
    {"Blue", RGB(0x00, 0x00, 0xFF)}, {"BlueViolet", RGB(0x8A, 0x2B, 0xE2)}, {"Brown", RGB(0xA5, 0x2A, 0x2A)},
    {"Burlywood", RGB(0xDE, 0xB8, 0x87)}, {"CadetBlue", RGB(0x5F, 0x9E, 0xA0)},
    {"Chartreuse", RGB(0x7F, 0xFF, 0x00)}, {"Chocolate", RGB(0xD2, 0x69, 0x1E)}, {"Coral", RGB(0xFF, 0x7F, 0x50)},
    {"CornflowerBlue", RGB(0x64, 0x95, 0xED)}, {"Cornsilk", RGB(0xFF, 0xF8, 0xDC)},
    {"Crimson", RGB(0xDC, 0x14, 0x3C)}, {"Cyan", RGB(0x00, 0xFF, 0xFF)}, {"DarkBlue", RGB(0x00, 0x00, 0x8B)},
    {"DarkCyan", RGB(0x00, 0x8B, 0x8B)}, {"DarkGoldenRod", RGB(0xB8, 0x86, 0x0B)},
    {"DarkGray", RGB(0xA9, 0xA9, 0xA9)}, {"DarkGreen", RGB(0x00, 0x64, 0x00)}, {"DarkKhaki", RGB(0xBD, 0xB7, 0x6B)},
    {"DarkMagenta", RGB(0x8B, 0x00, 0x8B)}, {"DarkOliveGreen", RGB(0x55, 0x6B, 0x2F)},
    {"DarkOrange", RGB(0xFF, 0x8C, 0x00)}, {"DarkOrchid", RGB(0x99, 0x32, 0xCC)}, {"DarkRed", RGB(0x8B, 0x00, 0x00)},
    {"DarkSalmon", RGB(0xE9, 0x96, 0x7A)}, {"DarkSeaGreen", RGB(0x8F, 0xBC, 0x8F)},
    {"DarkSlateBlue", RGB(0x48, 0x3D, 0x8B)}, {"DarkSlateGray", RGB(0x2F, 0x4F, 0x4F)},
    {"DarkTurquoise", RGB(0x00, 0xCE, 0xD1)}, {"DarkViolet", RGB(0x94, 0x00, 0xD3)},
    {"DeepPink", RGB(0xFF, 0x14, 0x93)}, {"DeepSkyBlue", RGB(0x00, 0xBF, 0xFF)}, {"DimGray", RGB(0x69, 0x69, 0x69)},
    {"DodgerBlue", RGB(0x1E, 0x90, 0xFF)}, {"FireBrick", RGB(0xB2, 0x22, 0x22)},
    {"FloralWhite", RGB(0xFF, 0xFA, 0xF0)}, {"ForestGreen", RGB(0x22, 0x8B, 0x22)},
    {"Fuchsia", RGB(0xFF, 0x00, 0xFF)}, {"Gainsboro", RGB(0xDC, 0xDC, 0xDC)}, {"GhostWhite", RGB(0xF8, 0xF8, 0xFF)},
    {"Gold", RGB(0xFF, 0xD7, 0x00)}, {"GoldenRod", RGB(0xDA, 0xA5, 0x20)}, {"Gray", RGB(0x7F, 0x7F, 0x7F)},
    {"Green", RGB(0x00, 0x80, 0x00)}, {"GreenYellow", RGB(0xAD, 0xFF, 0x2F)}, {"HoneyDew", RGB(0xF0, 0xFF, 0xF0)},
    {"HotPink", RGB(0xFF, 0x69, 0xB4)}, {"IndianRed", RGB(0xCD, 0x5C, 0x5C)}, {"Indigo", RGB(0x4B, 0x00, 0x82)},
    {"Ivory", RGB(0xFF, 0xFF, 0xF0)}, {"Khaki", RGB(0xF0, 0xE6, 0x8C)}, {"Lavender", RGB(0xE6, 0xE6, 0xFA)},
    {"LavenderBlush", RGB(0xFF, 0xF0, 0xF5)}, {"Lawngreen", RGB(0x7C, 0xFC, 0x00)},
    {"LemonChiffon", RGB(0xFF, 0xFA, 0xCD)}, {"LightBlue", RGB(0xAD, 0xD8, 0xE6)},
    {"LightCoral", RGB(0xF0, 0x80, 0x80)}, {"LightCyan", RGB(0xE0, 0xFF, 0xFF)},
    {"LightGoldenRodYellow", RGB(0xFA, 0xFA, 0xD2)}, {"LightGreen", RGB(0x90, 0xEE, 0x90)},
    {"LightGrey", RGB(0xD3, 0xD3, 0xD3)}, {"LightPink", RGB(0xFF, 0xB6, 0xC1)},
    {"LightSalmon", RGB(0xFF, 0xA0, 0x7A)}, {"LightSeaGreen", RGB(0x20, 0xB2, 0xAA)},
    {"LightSkyBlue", RGB(0x87, 0xCE, 0xFA)}, {"LightSlateGray", RGB(0x77, 0x88, 0x99)},
    {"LightSteelBlue", RGB(0xB0, 0xC4, 0xDE)}, {"LightYellow", RGB(0xFF, 0xFF, 0xE0)},
    {"Lime", RGB(0x00, 0xFF, 0x00)}, {"LimeGreen", RGB(0x32, 0xCD, 0x32)}, {"Linen", RGB(0xFA, 0xF0, 0xE6)},
    {"Magenta", RGB(0xFF, 0x00, 0xFF)}, {"Maroon", RGB(0x80, 0x00, 0x00)},
    {"MediumAquamarine", RGB(0x66, 0xCD, 0xAA)}, {"MediumBlue", RGB(0x00, 0x00, 0xCD)},
    {"MediumOrchid", RGB(0xBA, 0x55, 0xD3)}, {"MediumPurple", RGB(0x93, 0x70, 0xDB)},
    {"MediumSeaGreen", RGB(0x3C, 0xB3, 0x71)}, {"MediumSlateBlue", RGB(0x7B, 0x68, 0xEE)},
    {"MediumSpringGreen", RGB(0x00, 0xFA, 0x9A)}, {"MediumTurquoise", RGB(0x48, 0xD1, 0xCC)},
    {"MediumVioletRed", RGB(0xC7, 0x15, 0x85)}, {"MidnightBlue", RGB(0x19, 0x19, 0x70)},
    {"MintCream", RGB(0xF5, 0xFF, 0xFA)}, {"MistyRose", RGB(0xFF, 0xE4, 0xE1)}, {"Moccasin", RGB(0xFF, 0xE4, 0xB5)},
    {"NavajoWhite", RGB(0xFF, 0xDE, 0xAD)}, {"Navy", RGB(0x00, 0x00, 0x80)}, {"OldLace", RGB(0xFD, 0xF5, 0xE6)},
    {"Olive", RGB(0x80, 0x80, 0x00)}, {"OliveDrab", RGB(0x6B, 0x8E, 0x23)}, {"Orange", RGB(0xFF, 0xA5, 0x00)},
    {"OrangeRed", RGB(0xFF, 0x45, 0x00)}, {"Orchid", RGB(0xDA, 0x70, 0xD6)},
    {"PaleGoldenRod", RGB(0xEE, 0xE8, 0xAA)}, {"PaleGreen", RGB(0x98, 0xFB, 0x98)},
    {"PaleTurquoise", RGB(0xAF, 0xEE, 0xEE)}, {"PaleVioletRed", RGB(0xDB, 0x70, 0x93)},
    {"PapayaWhip", RGB(0xFF, 0xEF, 0xD5)}, {"PeachPuff", RGB(0xFF, 0xDA, 0xB9)}, {"Peru", RGB(0xCD, 0x85, 0x3F)},
    {"Pink", RGB(0xFF, 0xC0, 0xCB)}, {"Plum", RGB(0xDD, 0xA0, 0xDD)}, {"PowderBlue", RGB(0xB0, 0xE0, 0xE6)},
    {"Purple", RGB(0x80, 0x00, 0x80)}, {"Red", RGB(0xFF, 0x00, 0x00)}, {"RosyBrown", RGB(0xBC, 0x8F, 0x8F)},
    {"RoyalBlue", RGB(0x41, 0x69, 0xE1)}, {"SaddleBrown", RGB(0x8B, 0x45, 0x13)}, {"Salmon", RGB(0xFA, 0x80, 0x72)},
    {"SandyBrown", RGB(0xF4, 0xA4, 0x60)}, {"SeaGreen", RGB(0x2E, 0x8B, 0x57)}, {"SeaShell", RGB(0xFF, 0xF5, 0xEE)},
    {"Sienna", RGB(0xA0, 0x52, 0x2D)}, {"Silver", RGB(0xC0, 0xC0, 0xC0)}, {"SkyBlue", RGB(0x87, 0xCE, 0xEB)},
    {"SlateBlue", RGB(0x6A, 0x5A, 0xCD)}, {"SlateGray", RGB(0x70, 0x80, 0x90)}, {"Snow", RGB(0xFF, 0xFA, 0xFA)},
    {"SpringGreen", RGB(0x00, 0xFF, 0x7F)}, {"SteelBlue", RGB(0x46, 0x82, 0xB4)}, {"Tan", RGB(0xD2, 0xB4, 0x8C)},
    {"Teal", RGB(0x00, 0x80, 0x80)}, {"Thistle", RGB(0xD8, 0xBF, 0xD8)}, {"Tomato", RGB(0xFF, 0x63, 0x47)},
    {"Turquoise", RGB(0x40, 0xE0, 0xD0)}, {"Violet", RGB(0xEE, 0x82, 0xEE)}, {"Wheat", RGB(0xF5, 0xDE, 0xB3)},
    {"White", RGB(0xFF, 0xFF, 0xFF)}, {"WhiteSmoke", RGB(0xF5, 0xF5, 0xF5)}, {"Yellow", RGB(0xFF, 0xFF, 0x00)},
    {"YellowGreen", RGB(0x8B, 0xCD, 0x32)}, {"ActiveBorder", kSystemColour | 10},
    {"ActiveCaption", kSystemColour | 2}, {"ActiveCaptionText", kSystemColour | 9},
    {"AppWorkspace", kSystemColour | 12}, {"Background", kSystemColour | 1}, {"BtnFace", kSystemColour | 15},
    {"BtnHighlight", kSystemColour | 20}, {"BtnHilight", kSystemColour | 20}, {"BtnShadow", kSystemColour | 16},
    {"BtnText", kSystemColour | 18}, {"CaptionText", kSystemColour | 9}, {"Control", kSystemColour | 15},
    {"ControlDark", kSystemColour | 16}, {"ControlDarkDark", kSystemColour | 21},
    {"ControlLight", kSystemColour | 20}, {"ControlLightLight", kSystemColour | 20},
    {"ControlText", kSystemColour | 18}, {"Desktop", kSystemColour | 1},
    {"GradientActiveCaption", kSystemColour | 27}, {"GradientInactiveCaption", kSystemColour | 28},
    {"GrayText", kSystemColour | 17}, {"Highlight", kSystemColour | 13}, {"HighlightText", kSystemColour | 14},
    {"HotLight", kSystemColour | 26}, {"HotTrack", kSystemColour | 26}, {"InactiveBorder", kSystemColour | 11},
    {"InactiveCaption", kSystemColour | 3}, {"InactiveCaptionText", kSystemColour | 19},
    {"Info", kSystemColour | 24}, {"InfoBk", kSystemColour | 24}, {"InfoText", kSystemColour | 23},
    {"Menu", kSystemColour | 4}, {"MenuBar", kSystemColour | 30}, {"MenuHilight", kSystemColour | 29},
    {"MenuText", kSystemColour | 7}, {"ScrollBar", kSystemColour | 0}, {"Window", kSystemColour | 5},
    {"WindowFrame", kSystemColour | 6}, {"WindowText", kSystemColour | 8},

};
// Stops the build when a row is lost or added by mistake; a deliberate change has to update the
// number.
static_assert(sizeof kNamedColours / sizeof kNamedColours[0] == 179);

int HexDigit(wchar_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The two hexadecimal digits at i as a number; the digits up to the first that is not one.
unsigned HexPair(const std::wstring& s, size_t i) {
  // Reads s[i + 1] as well, so the caller must make sure that two characters are there. "1G" gives
  // 1, and "G1" gives 0.
  const int high = HexDigit(s[i]);
  if (high < 0) return 0;
  const int low = HexDigit(s[i + 1]);
  return low < 0 ? unsigned(high) : unsigned(high * 16 + low);
}
}  // namespace

// Reads three forms, tested in this order: numbers with commas, '#' with hexadecimal digits, and a
// name. An unknown name assigns nothing, so m_colour keeps its initial value.
CXNamedColors::CXNamedColors(const wxString& text) {
  const std::wstring s = text.ToStdWstring();
  const size_t comma = s.find(',');
  if (comma != std::wstring::npos) {
    const size_t second = s.find(',', comma + 1);
    // Each number ends at the first character that is no digit, so "255, 128, 0" gives 255, 128
    // and 0. Without a second comma blue is 0.
    const long red = LeadingNumber(s), green = LeadingNumber(s, comma + 1);
    const long blue = second == std::wstring::npos ? 0 : LeadingNumber(s, second + 1);
    m_colour = RGB(unsigned(red), unsigned(green), unsigned(blue));
    return;
  }
  const size_t hash = s.find('#');
  if (hash != std::wstring::npos) {
    // Only '#' and exactly six characters are read: "#FF8000" gives 255, 128, 0. Another length,
    // or a '#' further on, gives black.
    m_colour = s.size() == 7 && hash == 0 ? RGB(HexPair(s, 1), HexPair(s, 3), HexPair(s, 5)) : 0;
    return;
  }
  for (const NamedColour& c : kNamedColours)
    if (s.size() == strlen(c.name) && MatchAt(s, 0, c.name)) {
      m_colour = c.value;
      return;
    }
}

COLORREF CXNamedColors::GetRGB() const {
  // A system colour is looked up on each call and not when the name is read, so an object that is
  // kept follows a change of theme.
  return m_colour & kSystemColour ? GetThemeColour(int(m_colour & ~kSystemColour)) : m_colour;
}

// ---- Links

bool CXHtmlDrawLink::GotoURL(const wxString& address, long parameter) {
  if (address.empty()) return false;
  wxString command;
  // The prefix is tested on an upper-case copy, which also leaves its remainder in command; the
  // next line uses only the length of that remainder, to take the same part of the address in its
  // original case.
  if (address.Upper().StartsWith("APP:", &command) || address.Upper().StartsWith("\"APP:", &command)) {
    command = address.Right(command.length());
    // Quotes around the name are dropped, so a quoted "app:Open" and a bare app:Open both give
    // Open.
    if (command.StartsWith("\"")) command.erase(0, 1);
    if (command.EndsWith("\"")) command.RemoveLast();
    for (const AppCommand& entry : m_commands) {
      // The window reference is tested first: an entry whose window is gone is passed over, and a
      // later entry with the same name can still match.
      if (!entry.window || command.CmpNoCase(wxString::FromUTF8(entry.name)) != 0) continue;
      wxCommandEvent event(wxEVT_MENU, entry.id);
      // The entry's own parameter travels as the event's int and the caller's as its extra long,
      // so a handler can read both.
      event.SetInt(int(entry.parameter));
      event.SetExtraLong(parameter);
      event.SetEventObject(entry.window.get());
      entry.window->GetEventHandler()->ProcessEvent(event);
      // True says that a command was found and sent, not that a handler took it.
      return true;
    }
    // An unknown command ends here and is never passed on to the desktop.
    return false;
  }
  // Item texts can come from a document: only web and mail addresses are handed to the desktop.
  const std::string target = address.utf8_string();
  return XHyperLinkOpenable(target) && OpenWithDesktopOpener(target) == 0;
}

bool CXHtmlDrawLink::SetLinkCursor(wxWindow* window) {
  if (!window) return false;
  const wxCursor hand(wxCURSOR_HAND);
  if (!hand.IsOk()) return false;
  // The cursor stays with the window until the caller sets another, so it has to be changed back
  // when the mouse leaves the link.
  window->SetCursor(hand);
  return true;
}
