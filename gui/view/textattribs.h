// The rules of the text attribute operations, apart from the editor that carries them out: the
// font-size steps, the leading names, the undo labels of paragraph attributes, the script states,
// the alignment commands' attribute names, and when the frame's text attribute commands are
// enabled and checked, as plain functions of a record the frame fills.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct ZPObj;
struct ZPTLSelect;

// The text of a name value (a paragraph's TextAlign, LeadingMode ...); empty for anything else.
std::string NameOfValue(const ZPObj* value);

// A text selection of the engine that its holder frees when it goes (null: none).
struct OwnedSelection {
  ZPTLSelect* p = nullptr;
  explicit OwnedSelection(ZPTLSelect* s = nullptr) : p(s) {}
  ~OwnedSelection();
  OwnedSelection(const OwnedSelection&) = delete;
  OwnedSelection& operator=(const OwnedSelection&) = delete;
};

// ---- Character attributes

// The next size of the Grow and Shrink steps; size is a whole number of points.
float StepFontSize(int size, bool grow);
// A size in points rounded half away from zero, as the steps take it.
int RoundFontSize(float size);
// Whether a size differs from the selection's common size (rounded to one decimal) enough to be
// applied: by 5e-4 or more.
bool FontSizeDiffers(float commonSize, float size);

// Script states: 1 superscript, -1 subscript, 0 plain. The superscript command makes text
// superscript, or plain when it is superscript already; the subscript command likewise.
int NextScriptState(int current, bool superscriptCommand);
// The undo label of a script change by its new state: "super script", "sub script", "plain text".
std::u16string ScriptUndoLabel(int state);

// ---- Paragraph attributes

// A leading choice: the LeadingMode name ("Auto", "Exactly", "AtLeast") and the Leading value (a
// factor of the font size for "Auto", points otherwise).
struct LeadingSetting {
  std::string mode;
  float value = 0;
};
// The setting of a leading name: "Single" Auto 1.2, "Double" Auto 2.4, another name holding
// "Line" Auto 1.8, any other name AtLeast and the name read as a number (0 when it is none).
LeadingSetting LeadingFromName(std::string_view name);
// One step of the leading of a paragraph: AtLeast and Exactly by one point, Auto by a tenth.
float StepLeadingValue(std::string_view mode, float leading, bool up);
// The undo label of a paragraph attribute's change; a name outside the table is its own label.
std::u16string GetAttributeUndoLabel(std::string_view name);
// The ends of a line closer than this (in page units) make no line.
constexpr float kMinLineWidth = 10;
bool LineLimitsTooNarrow(float left, float right);

// The TextAlign name of an alignment command: 1720 Start, 1721 and 1722 Center, 1723 End, 1724
// Justify, 1725 JustifyAll, 1726 JustifyRight; null for an id outside the commands.
const char* AlignNameOfCommand(unsigned id);
// The leading name of a line-spacing command (1669 "Single", 1670 "1.5 Line", 1671 "Double").
const char* LeadingNameOfCommand(unsigned id);
// The size of a preset of the font-size box (3090 ...); 0 for the "Specify different size" entry
// and ids outside the presets.
float FontSizeOfPreset(unsigned id);
// The sizes the font-size box offers, in the order of the preset commands.
std::span<const float> FontSizePresets();
// A size as the size box shows it: "%.1f" without a trailing ".0"; empty for a size not above 0.
std::string FontSizeText(float size);
// The size a text of the size box asks for; 0 for an empty text, one that is no number or a size
// below 1 (nothing is applied then).
float ParseFontSizeText(std::string_view text);

// Undo labels by string id, with their English form (the engine stores 16-bit labels).
std::u16string TextUndoLabel(unsigned id);
constexpr unsigned kLabelFontSize = 383;      // "font size"
constexpr unsigned kLabelUnderline = 384;     // "Underline"
constexpr unsigned kLabelStrikethrough = 385; // "Strikethrough"
constexpr unsigned kLabelLeading = 397;       // "leading"
constexpr unsigned kLabelFontWeight = 404;    // "font weight"
constexpr unsigned kLabelLetterSpacing = 420; // "Letter Spacing"
constexpr unsigned kLabelParaSpacing = 421;   // "Paragraph Spacing"
constexpr unsigned kLabelUnderlineOptions = 373;      // "Underline Options"
constexpr unsigned kLabelStrikethroughOptions = 374;  // "Strikethrough Options"
constexpr unsigned kLabelDecorationOptions = 375;     // "Decoration Options"
// Labels that have no string of their own.
std::u16string FixedUndoLabel(std::string_view english);

// ---- The frame's text attribute commands

// What their rules look at: the frame's active document and view, the text editor and the object
// tool, and the attributes at the caret or of the selection.
struct TextCommandState {
  bool doc = false;            // the frame's active document exists
  bool docLoaded = false;      // its editor document is loaded
  bool pageView = false;
  bool currentPage = false;
  unsigned permissions = 0;    // what the view's permission test grants
  bool editorActive = false;   // the text editor is active (on a block or not)
  bool textEditing = false;    // the text editor is active and has a current text line
  bool textSelection = false;  // the text editor holds a text selection
  bool objectTextBlocks = false;  // the object tool's selection holds text blocks
  bool noTextResize = false;   // the document's user setting forbids resizing text
  // The caret's or the selection's attributes (-1 unknown or mixed).
  int bold = -1, italic = -1, underline = -1, strikethrough = -1;
  int script = 0;              // 1 superscript, -1 subscript, 0 plain
  std::string align;           // TextAlign name; empty unknown
  std::string leadingMode;     // LeadingMode name; empty unknown
  float leading = -1;
  int listType = -1;
  bool noHyphenate = false;    // the caret's paragraph is not hyphenated
  bool fixedLineWidth = false; // the caret's lines have fixed widths (manual text flow)
  // The frame's character style (the format bar's flags) for the decoration options.
  bool frameUnderline = false, frameStrikethrough = false;
  bool editorHasView = false;  // the view has a text editor object (the font searches)
};

struct TextCommandUpdate {
  std::optional<bool> enable;
  std::optional<int> check;
};

// Whether the text is edited in place and may be changed (modify permission).
bool CanChangeEditedText(const TextCommandState& s);
// Whether the text attribute commands may act: in-place editing or text blocks picked with the
// Object tool, and the modify right.
bool CanFormatText(const TextCommandState& s);
// The rule of a text attribute command; an id without a rule here leaves the element untouched.
TextCommandUpdate EvaluateTextCommandRule(unsigned id, const TextCommandState& s);
// Whether the id has a rule here.
bool IsTextAttributeCommand(unsigned id);

// ---- Operations of the editor that the frame's dialogs call (teattribs.cpp)

class CTextEditor;
struct ZPTextDecoration;
// Gives every character of sel the aspects of the decoration slot (0 underline, 1 strike-through)
// that are not mixed in record, as one undo step under label, and draws the changed lines again.
// False when nothing could be applied (no view, no right to modify).
bool ApplyTextDecoration(CTextEditor* editor, ZPTLSelect* sel, const ZPTextDecoration* record, int slot,
                         const std::u16string& label);
