/*
 * Turns command ids, typed sizes and attribute names into the values, undo labels and enabled or
 * checked states of text formatting. Nearly everything here is a pure function of its arguments;
 * the undo labels also read the string resources, and OwnedSelection frees what it holds. The
 * command rules read a TextCommandState filled beforehand and return optional fields, so a caller
 * can tell "disabled" from "no rule". Several functions rely on command ids being consecutive,
 * because they use the distance from the first id as a table index.
 */
#include "gui/view/textattribs.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gui/controls/resource.h"
#include "pdf/zpfobject.h"
#include "platform/gui/strings.h"

namespace {

constexpr unsigned kPermModify = 8;
constexpr unsigned kPermFillForms = 256;

// Each byte becomes one 16-bit unit with no UTF-8 decoding, so only ASCII text comes out right.
std::u16string Utf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

bool In(unsigned id, unsigned first, unsigned last) { return id >= first && id <= last; }

// check stays empty, which keeps a command without a check mark apart from one that is unchecked
// (0).
TextCommandUpdate Enabled(bool on) {
  TextCommandUpdate u;
  u.enable = on;
  return u;
}
// A disabled command always reports check 0, whatever the attribute says.
TextCommandUpdate EnabledChecked(bool on, bool checked) {
  TextCommandUpdate u;
  u.enable = on;
  u.check = on && checked ? 1 : 0;
  return u;
}

// A size's place in this list is its command's distance from ID_FONT_SIZE_PRESET_FIRST, so
// inserting or reordering sizes changes what the existing commands apply.
constexpr float kSizePresets[] = {4, 6, 8, 9, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

}  // namespace

// The selection must come from the malloc family; freeing null does nothing.
OwnedSelection::~OwnedSelection() { free(p); }

std::string NameOfValue(const ZPObj* value) {
  ZPName* name = value ? zpObjGetName(value) : nullptr;
  const char* text = name ? zpNameGetStr(name) : nullptr;
  return text ? text : "";
}

float StepFontSize(int size, bool grow) {
  // Zero and negative sizes land here too, so shrinking never goes below 1.
  if (size < 2) return grow ? 4 : 1;
  if (size <= 3) return grow ? 4 : size - 1;
  if (size == 4) return grow ? 8 : 3;
  if (size <= 7) return grow ? 8 : size - 1;
  if (size == 8) return grow ? 9 : 4;
  if (size == 9) return grow ? 10 : 8;
  if (size == 10) return grow ? 12 : 9;
  if (size <= 28) {
    // An odd size moves by one to the neighbouring even size and an even one by two: 13 grows to
    // 14, then 16. 28 is the last even step before the jump to 36.
    if (grow) return size == 28 ? 36 : (size % 2 ? size + 1 : size + 2);
    return size == 11 ? 10 : (size % 2 ? size - 1 : size - 2);
  }
  if (size <= 35) return grow ? 36 : 28;
  if (size == 36) return grow ? 48 : 28;
  if (size <= 47) return grow ? 48 : 36;
  if (size == 48) return grow ? 72 : 36;
  if (size <= 71) return grow ? 72 : 48;
  if (size == 72) return grow ? 74 : 48;
  if (size == 73) return grow ? 75 : 72;
  // Above 72 there is no largest size; 73 and 74 both shrink back to 72.
  return grow ? size + 2 : size - 2;
}

int RoundFontSize(float size) {
  // NaN and infinity become 0, and the limits below come before the cast because converting a
  // double outside the range of int is undefined.
  if (!std::isfinite(size)) return 0;
  const double r = std::round(double(size));  // half away from zero
  if (r > 1e6) return 1000000;
  if (r < -1e6) return -1000000;
  return int(r);
}

bool FontSizeDiffers(float commonSize, float size) {
  // Only the common size is rounded. A common size of 11.96 counts as 12.0, so asking for 12
  // changes nothing while asking for 12.1 does.
  const double common = std::round(double(commonSize) * 10) / 10;
  return std::fabs(common - double(size)) >= 5e-4;
}

int NextScriptState(int current, bool superscriptCommand) {
  const int wanted = superscriptCommand ? 1 : -1;
  // Only text already in the wanted state turns plain; subscript text under the superscript
  // command goes straight from -1 to 1.
  return current == wanted ? 0 : wanted;
}

std::u16string ScriptUndoLabel(int state) {
  if (state > 0) return FixedUndoLabel("super script");
  if (state < 0) return FixedUndoLabel("sub script");
  return FixedUndoLabel("plain text");
}

LeadingSetting LeadingFromName(std::string_view name) {
  if (name == "Single") return {"Auto", 1.2f};
  if (name == "Double") return {"Auto", 2.4f};
  // This test must come before the number is read: "1.5 Line" would otherwise become AtLeast 1.5
  // points instead of 1.5 times the single factor 1.2.
  if (name.find("Line") != std::string_view::npos) return {"Auto", 1.8f};
  LeadingSetting s{"AtLeast", 0};
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
  // It ignores the locale, so the decimal separator is always a point.
  size_t at = 0;
  while (at < name.size() && (name[at] == ' ' || name[at] == '\t')) at++;
  if (at < name.size() && name[at] == '+') at++;
  float value = 0;
  auto [end, ec] = std::from_chars(name.data() + at, name.data() + name.size(), value);
  // Text after the number is ignored, so "14pt" gives 14; a failed read leaves the value at 0.
  if (ec == std::errc() && std::isfinite(value)) s.value = value;
  (void)end;
  return s;
}

float StepLeadingValue(std::string_view mode, float leading, bool up) {
  // The Auto steps are not inverse: 1.2 goes up to 1.32 and back down to 1.188. Any mode other
  // than exactly "Auto", an empty one included, steps by a point.
  if (mode == "Auto") return leading * (up ? 1.1f : 0.9f);
  return leading + (up ? 1.0f : -1.0f);
}

std::u16string GetAttributeUndoLabel(std::string_view name) {
  // A row with an id takes its text from TextUndoLabel, fallback included; the label column is
  // used only where the id is 0.
  static const struct { const char* name; const char* label; unsigned id; } kLabels[] = {
      {"SpaceAfter", "space after", 0},  {"Font", "font", 0},
      {"FontSize", "font size", kLabelFontSize}, {"ListType", "list", 0},
      {"TextIndent", "first line indent", 0}, {"StartIndent", "left indent", 0},
      {"EndIndent", "right indent", 0},  {"TextAlign", "align", 0},
      {"LeadingMode", "leading", kLabelLeading}, {"Leading", "leading", kLabelLeading},
      {"AtLeast", "leading", kLabelLeading}, {"Exactly", "leading", kLabelLeading},
      {"Auto", "leading", kLabelLeading},
  };
  for (const auto& l : kLabels)
    if (name == l.name) return l.id ? TextUndoLabel(l.id) : FixedUndoLabel(l.label);
  return Utf16(name);
}

// The order of the ends does not matter, and a width of exactly kMinLineWidth is accepted.
bool LineLimitsTooNarrow(float left, float right) { return std::fabs(right - left) < kMinLineWidth; }

const char* AlignNameOfCommand(unsigned id) {
  // The names are indexed by the distance from IDC_RADIOLEFT, so there must be one for each id up
  // to IDC_RADIOLEFT_LAST; widening the range without adding a name would read past the array.
  static const char* const kNames[] = {"Start", "Center", "Center", "End", "Justify", "JustifyAll", "JustifyRight"};
  if (!In(id, IDC_RADIOLEFT, IDC_RADIOLEFT_LAST)) return nullptr;
  return kNames[id - IDC_RADIOLEFT];
}

const char* LeadingNameOfCommand(unsigned id) {
  // LeadingFromName understands all three spellings: "Single" and "Double" exactly, "1.5 Line"
  // through the word "Line".
  switch (id) {
    case IDC_SINGLE: return "Single";
    case IDC_ONEPOINT5: return "1.5 Line";
    case IDC_DOUBLE: return "Double";
    default: return nullptr;
  }
}

std::span<const float> FontSizePresets() { return kSizePresets; }

float FontSizeOfPreset(unsigned id) {
  if (!In(id, ID_FONT_SIZE_PRESET_FIRST, ID_FONT_SIZE_PRESET_LAST)) return 0;
  const size_t i = id - ID_FONT_SIZE_PRESET_FIRST;
  // The id range is wider than the table can be assumed to be, so the index is checked as well.
  // The sixth preset, index 5, gives 12.
  return i < std::size(kSizePresets) ? kSizePresets[i] : 0;
}

std::string FontSizeText(float size) {
  // Written as !(size > 0) so that NaN is turned away too.
  if (!(size > 0) || !std::isfinite(size)) return {};
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, double(size), std::chars_format::fixed, 1);
  std::string s(text, r.ptr);
  // 12 is written as "12.0" and shown as "12", while 10.5 keeps its decimal.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

float ParseFontSizeText(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
  if (at < text.size() && text[at] == '+') at++;
  float value = 0;
  auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  // Reading stops at the first character that is not part of the number, so "12 pt" gives 12 and
  // "10,5" gives 10. There is no upper limit here.
  if (ec != std::errc() || end == text.data() + at || !std::isfinite(value) || value < 1) return 0;
  return value;
}

std::u16string TextUndoLabel(unsigned id) {
  // The resource string wins, and the English text stands in when it is empty. This matters
  // because TEUndoGroup opens no group for an empty label, which is what an id unknown to both
  // would give.
  std::u16string text = LoadString16(id);
  if (!text.empty()) return text;
  switch (id) {
    case kLabelFontSize: return u"font size";
    case kLabelUnderline: return u"Underline";
    case kLabelStrikethrough: return u"Strikethrough";
    case kLabelLeading: return u"leading";
    case kLabelFontWeight: return u"font weight";
    case kLabelLetterSpacing: return u"Letter Spacing";
    case kLabelParaSpacing: return u"Paragraph Spacing";
    case kLabelUnderlineOptions: return u"Underline Options";
    case kLabelStrikethroughOptions: return u"Strikethrough Options";
    case kLabelDecorationOptions: return u"Decoration Options";
    default: return {};
  }
}

std::u16string FixedUndoLabel(std::string_view english) { return Utf16(english); }

// ---- The frame's text attribute commands

bool CanChangeEditedText(const TextCommandState& s) {
  // Text blocks picked with the object tool do not count here, unlike in CanFormatText.
  return s.doc && s.pageView && s.textEditing && (s.permissions & kPermModify);
}

bool CanFormatText(const TextCommandState& s) {
  if (!s.doc || !s.pageView || !(s.permissions & kPermModify)) return false;
  return s.textEditing || s.objectTextBlocks;
}

bool IsTextAttributeCommand(unsigned id) {
  // These ids are listed apart from the rules in EvaluateTextCommandRule, so a command given a
  // rule there has to be added here too.
  switch (id) {
    case IDC_FONTSIZE: case IDC_FONTNAME: case IDC_UNDERLINE: case IDC_STRIKETHROUGH:
    case IDC_BOLD: case IDC_ITALIC: case ID_BULLETED_LIST: case ID_NUMBERED_LIST:
    case ID_INDENT_PARAGRAPHS: case ID_OUTDENT_PARAGRAPHS: case ID_DECREASEFONTSIZE:
    case ID_INCREASEFONTSIZE: case ID_INCREASE_LETTER_SPACING: case ID_DECREASE_LETTER_SPACING:
    case ID_INCREASE_LINE_SPACING: case ID_DECREASE_LINE_SPACING: case ID_TEXT_NOHYPHENATE:
    case ID_LETTER_SPACING: case ID_TEXT_RISE: case ID_TEXT_HORIZONTALSCALE: case ID_SPACE_AFTER:
    case ID_TEXT_FIXLINEWIDTH: case ID_TEXT_UNFIXLINEWIDTH: case ID_LINEWIDTH_HELP:
    case ID_TEXT_UNDERLINE: case ID_TEXT_STRIKETHROUGH: case ID_TEXT_FINDREPFONT: case ID_FINDREPFONTSIZE:
      return true;
    default:
      return In(id, IDC_SUPERSCRIPT, IDC_SUPERSCRIPT_LAST) || In(id, IDC_RADIOLEFT, IDC_RADIOLEFT_LAST) ||
             In(id, IDC_SINGLE, IDC_DOUBLE) || In(id, ID_FONT_SIZE_PRESET_FIRST, ID_FONT_SIZE_PRESET_LAST);
  }
}

TextCommandUpdate EvaluateTextCommandRule(unsigned id, const TextCommandState& s) {
  // The character styles and the alignment act on the edited text or on picked text blocks.
  const bool format = CanFormatText(s);
  // Comparing with 1 leaves the command unchecked for a mixed or unknown attribute (-1) as well as
  // for 0.
  if (id == IDC_BOLD) return EnabledChecked(format, s.bold == 1);
  if (id == IDC_ITALIC) return EnabledChecked(format, s.italic == 1);
  if (id == IDC_UNDERLINE) return EnabledChecked(format, s.underline == 1);
  if (id == IDC_STRIKETHROUGH) return EnabledChecked(format, s.strikethrough == 1);
  if (id == IDC_SUPERSCRIPT) return EnabledChecked(format, s.script == 1);
  if (id == ID_SUBSCRIPT) return EnabledChecked(format, s.script == -1);
  if (In(id, IDC_RADIOLEFT, IDC_RADIOLEFT_LAST)) {
    if (!s.doc) return EnabledChecked(false, false);
    // The range test above guarantees a name, which matters because comparing a string with a null
    // pointer is undefined. Two ids share "Center", so centred text checks both.
    return EnabledChecked(format, !s.align.empty() && s.align == AlignNameOfCommand(id));
  }
  if (In(id, IDC_SINGLE, IDC_DOUBLE)) {
    if (!s.doc) return EnabledChecked(false, false);
    // Only an Auto leading of one of the three factors checks a line-spacing command.
    bool checked = false;
    if (s.leadingMode == "Auto" && s.leading > 0) {
      // Dividing by the single factor gives the number of lines: 1.8 / 1.2 is 1.5. The tolerance
      // absorbs float rounding, while a leading stepped up to 1.32 gives 1.1 and checks none of
      // the three.
      const double x = s.leading / 1.2;
      const double want = id == IDC_SINGLE ? 1.0 : id == IDC_ONEPOINT5 ? 1.5 : 2.0;
      checked = std::fabs(x - want) < 5e-4;
    }
    return EnabledChecked(format, checked);
  }
  // Sizes: the box and its presets follow the edited text, unless the document forbids resizing.
  if (id == IDC_FONTSIZE) return Enabled(format && !s.noTextResize);
  // While text is edited the fill-forms right is enough for a preset; picked blocks need the
  // modify right.
  if (In(id, ID_FONT_SIZE_PRESET_FIRST, ID_FONT_SIZE_PRESET_LAST))
    return Enabled(!s.noTextResize && s.doc && s.pageView && (s.permissions & (kPermModify | kPermFillForms)) &&
                   (s.textEditing || (s.objectTextBlocks && (s.permissions & kPermModify))));
  // format can be true for picked blocks alone, so textEditing is asked for separately.
  if (id == ID_DECREASEFONTSIZE || id == ID_INCREASEFONTSIZE)
    return Enabled(s.textSelection && !s.noTextResize && format && s.textEditing);
  // The font box serves the edited text and the picked blocks alike.
  if (id == IDC_FONTNAME) return Enabled(s.currentPage && (s.permissions & (kPermModify | kPermFillForms)) &&
                                         (s.textEditing || (s.objectTextBlocks && (s.permissions & kPermModify))));
  // Lists and indents work on the edited paragraphs only.
  if (id == ID_BULLETED_LIST) return EnabledChecked(CanChangeEditedText(s), s.listType == 2);
  if (id == ID_NUMBERED_LIST) return EnabledChecked(CanChangeEditedText(s), s.listType == 1);
  if (id == ID_INDENT_PARAGRAPHS || id == ID_OUTDENT_PARAGRAPHS) return Enabled(CanChangeEditedText(s));
  // Spacing steps: letter spacing needs selected text, line spacing the caret's paragraph.
  if (id == ID_INCREASE_LETTER_SPACING || id == ID_DECREASE_LETTER_SPACING)
    return Enabled(CanChangeEditedText(s) && s.textSelection);
  if (id == ID_INCREASE_LINE_SPACING || id == ID_DECREASE_LINE_SPACING) return Enabled(CanChangeEditedText(s));
  if (id == ID_TEXT_NOHYPHENATE) return EnabledChecked(CanChangeEditedText(s), s.noHyphenate);
  // The value dialogs: rise, scale and letter spacing work on selected text; space after and the
  // text flow on the caret's paragraph and lines.
  if (id == ID_LETTER_SPACING || id == ID_TEXT_RISE || id == ID_TEXT_HORIZONTALSCALE)
    return Enabled(CanChangeEditedText(s) && s.textSelection);
  // This command and the next read the same flag in opposite senses, so exactly one is checked
  // while they are enabled and neither while they are disabled.
  if (id == ID_TEXT_FIXLINEWIDTH) return EnabledChecked(CanChangeEditedText(s), s.fixedLineWidth);
  if (id == ID_TEXT_UNFIXLINEWIDTH) return EnabledChecked(CanChangeEditedText(s), !s.fixedLineWidth);
  if (id == ID_SPACE_AFTER || id == ID_LINEWIDTH_HELP) return Enabled(CanChangeEditedText(s));
  // The decoration options follow the format bar's underline and strike-through switches.
  if (id == ID_TEXT_UNDERLINE) return Enabled(s.doc && s.frameUnderline);
  if (id == ID_TEXT_STRIKETHROUGH) return Enabled(s.doc && s.frameStrikethrough);
  // The font searches need a page to start from and the view's text editor to preset them.
  if (id == ID_TEXT_FINDREPFONT || id == ID_FINDREPFONTSIZE) return Enabled(s.pageView && s.currentPage && s.editorHasView);
  // Both fields stay empty, which differs from a disabled command, whose enable holds false.
  return {};
}
