// tvtool flow IN OUT PAGE --box X,Y,W,H --text FILE [--align start|end|centre|justify] [--font NAME]
//            [--size PT] [--no-hyphenate] [--link-box [P:]X,Y,W,H]... [--grow STEP]
//            [--autofit shrink|stretch|scale|fit] [--runaround] [--scripts auto|on|off] [--password PW]
//
// Adds a text box to page PAGE (X,Y its lower-left corner, W,H its size, in points of the page's
// own space; on a page shown turned the text stands upright as the page is shown), links the
// boxes of --link-box after it in order (on page P when given, else on PAGE), fills the chain with
// the text of FILE (UTF-8; blank lines separate paragraphs, other line ends are spaces), lays it
// out with the alignment asked for, hyphenated by the default pattern file unless --no-hyphenate,
// and saves the document as OUT. With --grow the last box follows its text down, the objects below
// it move with it and the page grows, its height rounded up to a multiple of STEP points (0: none).
// With --autofit the chain fits its text to its boxes: shrink, stretch or scale (both) its font
// sizes by a common text scale, or fit (vertical alignment Full) by spacing and leading. With
// --runaround the lines make room for the pictures and other boxes the boxes lie over (the count
// of boxes whose lines run around something is printed).
// Prints the boxes made, the paragraphs, the lines clipped away, whether text is overset, how many
// paragraph searches their time limit or step budget cut short (with --autofit also the text
// scale), and the output.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <hb.h>

#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsubst.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/hyphenate.h"
#include "edit/zpselectundo.h"
#include "text/zptlselect.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlautofit.h"
#include "text/zptlrunaround.h"
#include "text/zptltab.h"
#include "text/zptljustify.h"
#include "text/zptllist.h"
#include "text/zpbidi.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"

#include "tools/tvtool/flowtext.h"
#include "tools/tvtool/tvtool.h"

namespace {

struct BoxArg {
  int32_t page = 0;  // 1-based; 0: the command's PAGE
  ZPRect rect{};
};

// "X,Y,W,H" or "P:X,Y,W,H"; W and H positive. False after the usage error.
bool parseBox(const TvArgs& args, const char* option, const char* text, BoxArg* out) {
  const char* numbers = text;
  if (const char* colon = strchr(text, ':')) {
    std::string page(text, colon);
    if (!tvtoolPageNumber(args, option, page.c_str(), &out->page)) return false;
    numbers = colon + 1;
  }
  double v[4];
  const char* p = numbers;
  for (int i = 0; i < 4; i++) {
    char* end = nullptr;
    errno = 0;
    v[i] = strtod(p, &end);
    bool separatorOk = i < 3 ? *end == ',' : *end == 0;
    if (end == p || errno || !std::isfinite(v[i]) || !separatorOk) {
      tvtoolUsageError(args.command, "%s '%s' is not X,Y,W,H in points", option, text);
      return false;
    }
    p = end + 1;
  }
  if (v[2] <= 0 || v[3] <= 0) {
    tvtoolUsageError(args.command, "%s '%s' needs a width and height above 0", option, text);
    return false;
  }
  out->rect = ZPRect{float(v[1] + v[3]), float(v[0]), float(v[1]), float(v[0] + v[2])};
  return true;
}

int alignCode(const char* name) {
  if (!name || !strcmp(name, "start")) return 'L';
  if (!strcmp(name, "end")) return 'R';
  if (!strcmp(name, "centre") || !strcmp(name, "center")) return 'C';
  if (!strcmp(name, "justify")) return 'F';
  return 0;
}

// Scripts written left to right one glyph per character, as the layout sets them without shaping;
// with the characters every script shares (digits, punctuation, marks).
constexpr hb_script_t kPlainScripts[] = {HB_SCRIPT_LATIN,    HB_SCRIPT_GREEK,    HB_SCRIPT_CYRILLIC,
                                         HB_SCRIPT_HAN,      HB_SCRIPT_HIRAGANA, HB_SCRIPT_KATAKANA,
                                         HB_SCRIPT_HANGUL,   HB_SCRIPT_BOPOMOFO, HB_SCRIPT_COMMON,
                                         HB_SCRIPT_INHERITED, HB_SCRIPT_UNKNOWN};

// Whether a paragraph holds a character of a script that needs shaping or right-to-left order
// (Arabic, Hebrew, the Indic scripts, Thai ...).
bool needsComplexScripts(const std::vector<std::string>& paragraphs) {
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  for (const std::string& p : paragraphs) {
    ichar* text = utf8toistrAlloc(p.c_str());
    if (!text) continue;
    bool found = false;
    for (const ichar* u = text; *u && !found; u++) {
      hb_codepoint_t c = *u;
      // A surrogate pair's script is that of the character it encodes.
      if (c >= 0xD800 && c < 0xDC00 && u[1] >= 0xDC00 && u[1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (u[1] - 0xDC00);
        u++;
      }
      hb_script_t script = hb_unicode_script(funcs, c);
      found = std::find(std::begin(kPlainScripts), std::end(kPlainScripts), script) == std::end(kPlainScripts);
    }
    free(text);
    if (found) return true;
  }
  return false;
}

}  // namespace

int tvtoolFlow(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  const char* boxText = args.value("box");
  const char* textPath = args.value("text");
  if (!boxText || !textPath) {
    tvtoolUsageError(args.command, "--box and --text are needed");
    return 2;
  }
  std::vector<BoxArg> boxes(1);
  if (!parseBox(args, "--box", boxText, &boxes[0])) return 2;
  boxes[0].page = pageNumber;
  for (const auto& option : args.options) {
    if (option.first != "link-box") continue;
    BoxArg box;
    if (!parseBox(args, "--link-box", option.second[0], &box)) return 2;
    if (!box.page) box.page = pageNumber;
    boxes.push_back(box);
  }
  int align = alignCode(args.value("align"));
  if (!align) {
    tvtoolUsageError(args.command, "--align '%s' is not start, end, centre or justify", args.value("align"));
    return 2;
  }
  float growthStep = -1;
  if (const char* s = args.value("grow")) {
    char* end = nullptr;
    growthStep = strtof(s, &end);
    if (*end || !(growthStep >= 0 && growthStep <= 14400)) {
      tvtoolUsageError(args.command, "--grow '%s' is not a step in points of 0 or more", s);
      return 2;
    }
  }
  const char* autofit = args.value("autofit");
  if (autofit && strcmp(autofit, "shrink") && strcmp(autofit, "stretch") && strcmp(autofit, "scale") &&
      strcmp(autofit, "fit")) {
    tvtoolUsageError(args.command, "--autofit '%s' is not shrink, stretch, scale or fit", autofit);
    return 2;
  }
  const char* scripts = args.value("scripts");
  if (scripts && strcmp(scripts, "auto") && strcmp(scripts, "on") && strcmp(scripts, "off")) {
    tvtoolUsageError(args.command, "--scripts '%s' is not auto, on or off", scripts);
    return 2;
  }
  TvFlowText flowText;
  if (!tvtoolReadFlowText(args, textPath, &flowText)) return 2;
  const bool complexScripts = scripts && strcmp(scripts, "auto") ? !strcmp(scripts, "on")
                                                                 : needsComplexScripts(flowText.paragraphs);
  const std::vector<std::string>& paragraphs = flowText.paragraphs;
  const float size = flowText.size;

  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    // Set in the engine's context, which the save that follows shares: it writes shaped characters
    // by their glyphs.
    zpSetBidi(complexScripts ? 1 : 0);
    for (const BoxArg& b : boxes)
      if (b.page > zpDocGetPageCount(doc)) {
        tvtoolUsageError(args.command, "page %d is past the last page of %s (%d)", b.page, args.positional[0],
                         zpDocGetPageCount(doc));
        return TVTOOL_USAGE_REFUSED;
      }
    ZPFont* font = tvtoolFlowFont(args, doc, flowText.fontName);
    if (!font) return TVTOOL_USAGE_REFUSED;
    // Hyphenation breaks by the default pattern file (as tvtool hyphenate does).
    bool hyphenate = !args.has("no-hyphenate");
    char patterns[512];
    if (hyphenate && zpSetHyphenDict(dvkHyphenDefaultPatterns(patterns)) != 0) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    zpDocSetHyphenation(doc, hyphenate ? 1 : 0);

    // The pages stay loaded while their boxes are made and filled: the document keeps edited pages.
    std::vector<ZPPage*> pages;
    auto release = [&] {
      for (ZPPage* p : pages) zpPageRelease(p);
    };
    ZPTLine* first = nullptr;
    ZPTextGalley* previous = nullptr;
    std::vector<ZPTextGalley*> made;
    for (const BoxArg& b : boxes) {
      ZPPage* page = zpDocGetPage(doc, b.page - 1);
      if (!page) return release(), dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      pages.push_back(page);
      int status = 0;
      zpPageGetVisList(page, &status);
      if (status) return release(), status;
      ZPTLine* line = zpPageAddTextGalley(page, &b.rect, font, size, 0);
      if (!line) return release(), dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
      if (previous && !zpGalleyLinkTo(previous, line->galley)) return release(), dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
      if (!first) first = line;
      previous = line->galley;
      made.push_back(line->galley);
    }
    if (growthStep >= 0) {
      ZPDict* attribs = zpGalleyGetAttribs(&previous->group.header);
      if (!attribs || zpGalleySetCanGrow(previous, 1) || zpDictPutReal(attribs, "GrowthStep", growthStep) ||
          zpDictPutBool(attribs, "MoveObjects", 1))
        return release(), dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    if (autofit) {
      // Set after linking: the chain as a whole fits, judged by its last box.
      ZPTextGalley* head = first->galley;
      int rc = 0;
      if (!strcmp(autofit, "fit")) {
        zpGalleySetVAlign(head, 'F');
      } else {
        ZPAutofitSettings settings;
        zpTLAutofitInit(&settings);
        bool shrink = strcmp(autofit, "stretch") != 0, stretch = strcmp(autofit, "shrink") != 0;
        // Leading follows the scaled sizes, so that scaled lines keep their proportions.
        settings.doShrink = settings.shrinkFonts = settings.shrinkLeading = shrink;
        settings.doStretch = settings.stretchFonts = settings.stretchLeading = stretch;
        rc = zpGalleySetAutofit(&settings, head);
      }
      if (rc) return release(), rc;
    }
    // One paragraph a line: the line-break search lays each out over as many lines as it needs.
    ZPTLine* line = first;
    int rc = 0;
    for (size_t i = 0; i < paragraphs.size() && !rc; i++) {
      if (i > 0) {
        if (!line->next || line->next->count > 0) rc = zpTLInsertLineAfter(line);
        if (rc) break;
        line = line->next;
      }
      if (!(rc = tvtoolTypeParagraph(line, paragraphs[i], font, size))) rc = zpTLSetParaAlign(line, align);
      zpTLSetChanged(line);
    }
    const uint64_t cutOffsBefore = zpJustifyCutOffCount();
    // With --runaround the boxes' lines make room for the pictures and boxes they lie over.
    const bool runaround = args.has("runaround");
    const uint8_t wasRunaround = zpSetRunaroundOn(runaround ? 1 : zpGetRunaroundOn());
    for (size_t i = 0; runaround && !rc && i < made.size(); i++) rc = zpGalleyComputeRunaround(made[i], 10);
    if (!rc) rc = zpTLReflow(first, 0, nullptr);
    zpSetRunaroundOn(wasRunaround);
    if (!rc) {
      int32_t clipped = 0;
      bool overset = false;
      for (ZPTLine* l = first; l; l = l->next) {
        if (zpTLIsAllClipped(l)) clipped++;
        ZPDict* attribs = l->galley ? zpGalleyGetAttribs(&l->galley->group.header) : nullptr;
        ZPDictEntry* flag = attribs ? zpDictFind(attribs, zpNameIntern("Overset")) : nullptr;
        if (flag && flag->value.kind == ZPOBJ_BOOL && flag->value.payload.i) overset = true;
      }
      printf("boxes: %zu\nparagraphs: %zu\nclipped lines: %d\noverset: %s\nsearches cut off: %llu\n", boxes.size(),
             paragraphs.size(), clipped, overset ? "yes" : "no",
             static_cast<unsigned long long>(zpJustifyCutOffCount() - cutOffsBefore));
      if (autofit) printf("text scale: %.4f\n", zpGalleyGetTextScale(first->galley));
      if (runaround) {
        int aside = 0;
        for (ZPTextGalley* g : made) aside += zpGalleyHasRunaround(g) ? 1 : 0;
        printf("run-around boxes: %d\n", aside);
      }
    }
    release();
    return rc;
  });
}
