// The rules of the form-field properties pages that follow from values alone: the visibility list,
// the font-size and thickness lists, check styles, the standard fonts, the text page's check boxes
// and the flags the options pages write. Tests reach them without a display.
#pragma once
#include <cstdint>

// ---- General page
enum { WIDGET_VISIBLE = 0, WIDGET_HIDDEN = 1, WIDGET_VISIBLE_NO_PRINT = 2, WIDGET_HIDDEN_PRINTABLE = 3 };
extern const char* const kWidgetVisibilityNames[4];
// The "&Form Field:" entry of annotation flags F.
int WidgetVisibilityFromFlags(uint32_t annotFlags);
// The annotation flags of an entry: 4, 6, 0 or 36.
uint32_t WidgetVisibilityFlags(int entry);
// The flags a field gets for the entry: its Hidden, Print and NoView bits those of the entry, every
// other bit (NoZoom, Locked ...) kept.
uint32_t WidgetApplyVisibility(uint32_t annotFlags, int entry);

// ---- Appearance page
enum { WIDGET_FONT_SIZE_COUNT = 7, WIDGET_FONT_COUNT = 13 };
extern const int kWidgetFontSizes[WIDGET_FONT_SIZE_COUNT];  // 6 8 9 10 12 14 18
// The Font Size entry a field's size selects (0, automatic, selects "6").
int WidgetFontSizeEntry(int32_t size);
// The field's size snapped to the list, as the apply compares it.
int WidgetSnapFontSize(int32_t size);
// "Unchanged" first, then the twelve standard fonts.
extern const char* const kWidgetFontNames[WIDGET_FONT_COUNT];
// The base font of a Font entry; null for "Unchanged" (0) and entries outside the list.
const char* WidgetFontBaseName(int entry);
// "Line &Thickness:" entries: 0 "Thin", 1 "Medium", 2 "Thick".
int WidgetThicknessEntry(int borderClass);
int WidgetThicknessClass(int entry);  // 0, 2 or 3
int WidgetThicknessWidth(int entry);  // 1, 2 or 3

// ---- Check style page
enum { WIDGET_CHECK_STYLE_COUNT = 6 };
extern const char* const kWidgetCheckStyles[WIDGET_CHECK_STYLE_COUNT];
// The caption character of a style entry ("Check" for none or any other).
const char* WidgetCheckStyleCaption(int entry);
// The entry a caption selects: an exact caption's style, else "Circle" for a radio button and
// "Check" for a check box.
int WidgetCheckStyleFor(const char* caption, bool radio);

// ---- Text options page
enum : uint32_t {
  WIDGET_TX_MULTILINE = 0x1000,
  WIDGET_TX_PASSWORD = 0x2000,
  WIDGET_TX_FILESELECT = 0x100000,
  WIDGET_TX_DONOTSPELLCHECK = 0x400000,
  WIDGET_TX_DONOTSCROLL = 0x800000,
};
enum WidgetTextBox : int {
  WTB_MULTILINE,
  WTB_SCROLL,
  WTB_LIMIT,       // "&Character limit:"
  WTB_PASSWORD,
  WTB_FILESELECT,
  WTB_SPELLING,
  WTB_COUNT,
};
struct WidgetTextBoxes {
  bool checked[WTB_COUNT] = {};
  bool enabled[WTB_COUNT] = {true, true, true, true, true, true};
  bool limitEditEnabled = true;
  bool defaultValueEnabled = true;
};
// The boxes as the page opens on a field of those flags and maximum length.
WidgetTextBoxes WidgetTextBoxesFor(uint32_t flags, uint32_t maxLen);
// A click on a box: its new state, then what the other controls become.
void WidgetTextBoxClicked(WidgetTextBoxes* boxes, WidgetTextBox box, bool checked);
// The field's flags with the five bits of the text page taken from the boxes, all others kept.
uint32_t WidgetTextFlags(uint32_t flags, const WidgetTextBoxes& boxes);

// ---- Choice options page
enum : uint32_t {
  WIDGET_CH_COMBO = 0x20000,
  WIDGET_CH_EDIT = 0x40000,
  WIDGET_CH_SORT = 0x80000,
  WIDGET_CH_MULTISELECT = 0x200000,
  WIDGET_CH_DONOTSPELLCHECK = 0x400000,
};
// The field's flags with Sort, Edit (combo boxes only), MultiSelect (list boxes only) and
// DoNotSpellCheck from the page's boxes, all others kept.
uint32_t WidgetChoiceFlags(uint32_t flags, bool sort, bool customText, bool multiSelect, bool spelling);

// ---- Action page
enum { WIDGET_ACTION_NONE = 0, WIDGET_ACTION_SUBMIT = 1, WIDGET_ACTION_IMPORT = 2, WIDGET_ACTION_RESET = 3,
       WIDGET_ACTION_UNCHANGED = 4 };
extern const char* const kWidgetActionNames[5];
// The entry a widget's action kind (0 none ... 6 other) selects.
int WidgetActionEntryFor(int32_t actionKind);
// Whether "Properties..." serves the entry.
bool WidgetActionHasProperties(int entry);
