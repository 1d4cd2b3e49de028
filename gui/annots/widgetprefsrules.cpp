#include "gui/annots/widgetprefsrules.h"

#include <cstring>

namespace {
constexpr uint32_t kHidden = 0x2, kPrint = 0x4, kNoView = 0x20;
constexpr const char* kCaptions[WIDGET_CHECK_STYLE_COUNT] = {"4", "l", "8", "u", "n", "H"};
constexpr const char* kBaseFonts[WIDGET_FONT_COUNT] = {
    nullptr,         "Courier",          "Courier-Oblique", "Courier-Bold",     "Courier-BoldOblique",
    "Helvetica",     "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique", "Times-Roman",
    "Times-Italic",  "Times-Bold",       "Times-BoldItalic"};
}  // namespace

const char* const kWidgetVisibilityNames[4] = {"Visible", "Hidden", "Visible but doesn't print",
                                               "Hidden but printable"};

int WidgetVisibilityFromFlags(uint32_t f) {
  if (f & kHidden) return WIDGET_HIDDEN;
  if (f & kNoView) return (f & kPrint) ? WIDGET_HIDDEN_PRINTABLE : WIDGET_HIDDEN;
  return (f & kPrint) ? WIDGET_VISIBLE : WIDGET_VISIBLE_NO_PRINT;
}

uint32_t WidgetVisibilityFlags(int entry) {
  switch (entry) {
    case WIDGET_VISIBLE: return 4;
    case WIDGET_HIDDEN: return 6;
    case WIDGET_HIDDEN_PRINTABLE: return 36;
    default: return 0;
  }
}

uint32_t WidgetApplyVisibility(uint32_t f, int entry) {
  return (f & ~(kHidden | kPrint | kNoView)) | WidgetVisibilityFlags(entry);
}

const int kWidgetFontSizes[WIDGET_FONT_SIZE_COUNT] = {6, 8, 9, 10, 12, 14, 18};

int WidgetFontSizeEntry(int32_t s) {
  if (s <= 6) return 0;
  if (s <= 8) return 1;
  if (s == 9) return 2;
  if (s == 10) return 3;
  if (s <= 12) return 4;
  if (s < 15) return 5;
  return 6;
}

int WidgetSnapFontSize(int32_t s) {
  if (s < 7) return 6;
  if (s < 9) return 8;
  if (s < 10) return 9;
  if (s < 11) return 10;
  if (s < 13) return 12;
  if (s < 15) return 14;
  return 18;
}

const char* const kWidgetFontNames[WIDGET_FONT_COUNT] = {
    "Unchanged",   "Courier",           "Courier-Oblique", "Courier-Bold",           "Courier-Bold-Oblique",
    "Helvetica",   "Helvetica-Oblique", "Helvetica-Bold",  "Helvetica-Bold-Oblique", "Times-Roman",
    "Times-Italic", "Times-Bold",       "Times-Bold-Italic"};

const char* WidgetFontBaseName(int entry) {
  return entry > 0 && entry < WIDGET_FONT_COUNT ? kBaseFonts[entry] : nullptr;
}

int WidgetThicknessEntry(int borderClass) { return borderClass == 3 ? 2 : borderClass == 2 ? 1 : 0; }
int WidgetThicknessClass(int entry) { return entry == 2 ? 3 : entry == 1 ? 2 : 0; }
int WidgetThicknessWidth(int entry) { return entry == 2 ? 3 : entry == 1 ? 2 : 1; }

const char* const kWidgetCheckStyles[WIDGET_CHECK_STYLE_COUNT] = {"Check", "Circle", "Cross",
                                                                  "Diamond", "Square", "Star"};

const char* WidgetCheckStyleCaption(int entry) {
  return entry >= 0 && entry < WIDGET_CHECK_STYLE_COUNT ? kCaptions[entry] : kCaptions[0];
}

int WidgetCheckStyleFor(const char* caption, bool radio) {
  if (caption)
    for (int i = 0; i < WIDGET_CHECK_STYLE_COUNT; i++)
      if (!std::strcmp(caption, kCaptions[i])) return i;
  return radio ? 1 : 0;
}

WidgetTextBoxes WidgetTextBoxesFor(uint32_t flags, uint32_t maxLen) {
  WidgetTextBoxes b;
  auto& c = b.checked;
  auto& e = b.enabled;
  const bool multi = flags & WIDGET_TX_MULTILINE;
  const bool scroll = !(flags & WIDGET_TX_DONOTSCROLL);
  c[WTB_MULTILINE] = multi;
  c[WTB_SCROLL] = scroll;
  c[WTB_LIMIT] = maxLen > 0;
  b.limitEditEnabled = maxLen > 0;
  if (!multi && (flags & WIDGET_TX_PASSWORD)) {
    c[WTB_PASSWORD] = true;
    e[WTB_MULTILINE] = e[WTB_FILESELECT] = e[WTB_SPELLING] = false;
    return b;
  }
  if (multi) e[WTB_PASSWORD] = false;
  if (scroll && !multi && maxLen == 0 && (flags & WIDGET_TX_FILESELECT)) {
    c[WTB_FILESELECT] = true;
    e[WTB_MULTILINE] = e[WTB_SCROLL] = e[WTB_LIMIT] = e[WTB_SPELLING] = e[WTB_PASSWORD] = false;
    b.limitEditEnabled = false;
    return b;
  }
  if (!scroll || multi || maxLen > 0) e[WTB_FILESELECT] = false;
  if (flags & WIDGET_TX_DONOTSPELLCHECK) return b;
  c[WTB_SPELLING] = true;
  e[WTB_PASSWORD] = e[WTB_FILESELECT] = false;
  return b;
}

void WidgetTextBoxClicked(WidgetTextBoxes* b, WidgetTextBox box, bool on) {
  if (!b || box < 0 || box >= WTB_COUNT) return;
  auto& c = b->checked;
  auto& e = b->enabled;
  c[box] = on;
  switch (box) {
    case WTB_MULTILINE:
      if (on) {
        e[WTB_FILESELECT] = e[WTB_PASSWORD] = false;
      } else if (!c[WTB_SPELLING]) {
        if (c[WTB_SCROLL] && !c[WTB_LIMIT]) e[WTB_FILESELECT] = true;
        e[WTB_PASSWORD] = true;
      }
      break;
    case WTB_SCROLL:
      if (on) {
        if (!c[WTB_SPELLING] && !c[WTB_PASSWORD] && !c[WTB_LIMIT] && !c[WTB_MULTILINE]) e[WTB_FILESELECT] = true;
      } else {
        e[WTB_FILESELECT] = false;
      }
      break;
    case WTB_LIMIT:
      if (on) e[WTB_FILESELECT] = false;
      else if (!c[WTB_MULTILINE] && !c[WTB_SPELLING] && !c[WTB_PASSWORD] && c[WTB_SCROLL]) e[WTB_FILESELECT] = true;
      b->limitEditEnabled = true;
      break;
    case WTB_PASSWORD:
      if (on) {
        e[WTB_MULTILINE] = e[WTB_FILESELECT] = e[WTB_SPELLING] = false;
      } else {
        if (!c[WTB_LIMIT] && c[WTB_SCROLL]) e[WTB_FILESELECT] = true;
        e[WTB_MULTILINE] = e[WTB_SPELLING] = true;
      }
      break;
    case WTB_FILESELECT: {
      const bool other = !on;
      b->defaultValueEnabled = other;
      e[WTB_MULTILINE] = e[WTB_SCROLL] = e[WTB_LIMIT] = e[WTB_PASSWORD] = e[WTB_SPELLING] = other;
      if (on) b->limitEditEnabled = false;
      break;
    }
    case WTB_SPELLING:
      if (on) {
        e[WTB_FILESELECT] = e[WTB_PASSWORD] = false;
      } else if (!c[WTB_MULTILINE]) {
        if (c[WTB_SCROLL] && !c[WTB_LIMIT]) e[WTB_FILESELECT] = true;
        e[WTB_PASSWORD] = true;
      }
      break;
    default:
      break;
  }
}

uint32_t WidgetTextFlags(uint32_t flags, const WidgetTextBoxes& b) {
  flags &= ~(WIDGET_TX_MULTILINE | WIDGET_TX_PASSWORD | WIDGET_TX_FILESELECT | WIDGET_TX_DONOTSPELLCHECK |
             WIDGET_TX_DONOTSCROLL);
  if (b.checked[WTB_MULTILINE]) flags |= WIDGET_TX_MULTILINE;
  if (b.checked[WTB_PASSWORD]) flags |= WIDGET_TX_PASSWORD;
  if (b.checked[WTB_FILESELECT]) flags |= WIDGET_TX_FILESELECT;
  if (!b.checked[WTB_SPELLING]) flags |= WIDGET_TX_DONOTSPELLCHECK;
  if (!b.checked[WTB_SCROLL]) flags |= WIDGET_TX_DONOTSCROLL;
  return flags;
}

uint32_t WidgetChoiceFlags(uint32_t flags, bool sort, bool customText, bool multiSelect, bool spelling) {
  const bool combo = flags & WIDGET_CH_COMBO;
  flags &= ~(WIDGET_CH_SORT | WIDGET_CH_EDIT | WIDGET_CH_MULTISELECT | WIDGET_CH_DONOTSPELLCHECK);
  if (sort) flags |= WIDGET_CH_SORT;
  // The box of the other kind is hidden and counts as unchecked.
  if (combo && customText) flags |= WIDGET_CH_EDIT;
  if (!combo && multiSelect) flags |= WIDGET_CH_MULTISELECT;
  if (!spelling) flags |= WIDGET_CH_DONOTSPELLCHECK;
  return flags;
}

const char* const kWidgetActionNames[5] = {"None", "Submit form data", "Import form data", "Reset a form",
                                           "Unchanged"};

int WidgetActionEntryFor(int32_t kind) {
  switch (kind) {
    case 1: return WIDGET_ACTION_SUBMIT;
    case 2: return WIDGET_ACTION_IMPORT;
    case 3: return WIDGET_ACTION_RESET;
    case 5:
    case 6: return WIDGET_ACTION_UNCHANGED;
    default: return WIDGET_ACTION_NONE;
  }
}

bool WidgetActionHasProperties(int entry) {
  return entry == WIDGET_ACTION_SUBMIT || entry == WIDGET_ACTION_IMPORT || entry == WIDGET_ACTION_RESET;
}
