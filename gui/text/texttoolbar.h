// The frame's text tool bar as state: the character and paragraph attributes of the text at the
// in-place editor's caret (or of the text blocks the Object tool picked). The format commands show
// it as checked or current, the editor takes it as the format of typed text, and it drives the
// frame's font box and size box (textformatboxes.h), which show fontName and fontSizeText.
//
// The frame owns one (FrameTextToolBar); tests may make their own over a frame or none.
#pragma once
#include <cstdint>
#include <string_view>

class COrvaloUnekView;
class wxWindow;
struct DVKDoc;
struct ZPFont;
struct ZPSelect;
struct ZPTLine;
struct ZPTLSelect;

// The line-spacing flag of a paragraph's "LeadingMode" and "Leading": only an Auto leading of 1.2
// times 1, 1.5 or 2 (within 0.0005) names one of the three spacings.
enum class SpacingFlag { None, Single, OneAndHalf, Double };
// mode empty stands for an absent LeadingMode ("Exactly"); hasLeading false for an absent Leading.
SpacingFlag LineSpacingOfLeading(std::string_view mode, bool hasLeading, float leading);

class TextToolBar {
 public:
  // frame: the window whose font and size boxes show the state (null: none).
  explicit TextToolBar(wxWindow* frame = nullptr);

  // ---- State
  COrvaloUnekView* view = nullptr;  // the view whose editor the bar serves (AttachToView)
  uint8_t alignment = 0;            // alignment code ('L', 'C', 'R', 'F', 'A', 'f'); 0 none or Auto
  float textRise = kNoCommonRise;   // common text rise; kNoCommonRise when the text has none in common
  int singleSpacing = 0, oneAndHalfSpacing = 0, doubleSpacing = 0;  // at most one set
  int bold = 0, strikeThrough = 0, underline = 0, italic = 0, superscript = 0, subscript = 0;
  int listType = 0;                 // 0 none, 1 numbered, 2 bulleted; -1 after Clear
  char fontSizeText[20] = "";       // "" when the text mixes sizes
  char fontName[100] = "";          // a font name, "No Common Font" or "Select Font"
  DVKDoc* editorDocument = nullptr;
  int attached = 0;
  // What the last paragraph refresh showed; a refresh with the same values is skipped.
  ZPTLine* lastLine = nullptr;
  int32_t lastCaret = -1;
  int32_t lastUndoCount = -1;
  // The caret paragraph's indents in points, and whether they come from the paragraph attributes
  // (1) or from the line's run-around limits (0).
  float startIndent = 0, textIndent = 0, endIndent = 0;
  int indentsFromAttributes = 1;
  // A switch changed while no text was there to change (the caret at a word's edge or between
  // words): the characters typed next take the switches rather than the text around them, until
  // the caret moves or the text changes.
  int pendingFormat = 0;

  static constexpr float kNoCommonRise = 1000000;

  // ---- Operations
  // Binds the bar to a view (null: the active document's): 1, at once when bound already; 0
  // without a view.
  int AttachToView(COrvaloUnekView* to = nullptr);
  // The view goes: the bar serves no view until the next attach.
  void Detach() {
    attached = 0;
    view = nullptr;
    editorDocument = nullptr;
    pendingFormat = 0;
  }
  // The frame's one bar serves the view given, bound to another before: AttachToView for it.
  int BindToView(COrvaloUnekView* to);
  // Editing ends: alignment Start, no line spacing, the character flags and the list type off.
  void ClearCharState();
  // Alignment 0, list type -1 and the indents zero.
  void Clear();
  // Inverts one character switch (bold, italic, underline, strikeThrough, superscript or subscript)
  // for the text typed next; superscript and subscript exclude each other.
  void TogglePending(int& flag);
  // The switches as the flags of a typed character's styled record, each on or off.
  uint16_t TypedFlags() const;
  // The main refresh after a caret move or an edit: the attributes of the selection, or of the
  // caret's character and paragraph on line at caret.
  void UpdateParaAttributes(ZPTLSelect* selection, ZPTLine* line, int32_t caret);
  // The same state from the text blocks of the Object tool's selection on page; nothing when the
  // selection holds no text block.
  void UpdateFromTextBlock(ZPSelect* objectSelection, int32_t page);
  // A font chosen for the label (cut to 99 bytes); a real name (not a placeholder) is kept as the
  // last font name of the preferences, the font of new text boxes. The refreshes from the text only
  // show its font (ShowTextFont): visiting text never changes the font remembered for new boxes.
  void SetFontName(const char* name);
  // bold and italic from the style of the name (null: of fontName).
  void SetStyleFromFontName(const char* name);
  // The size for new text: the remembered size when it lies in 1..288, else the default.
  float GetFontSizeForNewText(float defaultSize) const;
  // The font of that name in the active document, which becomes the label's name; null for no
  // name, the placeholders or a font not found.
  ZPFont* SelectFontByName(const char16_t* name);
  // The font of the label for typed text; null for the placeholders or a font not found.
  ZPFont* GetChosenFont();

  // fontSizeText from a size ("%.1f" without a trailing ".0"; "" for a size not above 0).
  void SetFontSizeText(float size);

 private:
  wxWindow* m_frame;
  // The boxes of the frame show the state.
  void ShowOnBoxes();
  void ShowTextFont(const char* name);
  void SetLineSpacing(SpacingFlag spacing);
  void SetRise(bool common, float rise, int32_t kind);
  ZPFont* FindFont(const char* name);
};

// The frame's text tool bar, made on first use and kept as long as the frame; null without a frame
// or while it is being destroyed.
TextToolBar* FrameTextToolBar(wxWindow* frame);
// The bar of the frame that hosts the views (ViewHost), where the editor's and the view's
// notifications go; null without that frame. Callers look it up each time rather than keep it:
// the frame takes it along when it goes, before the views' last notifications.
TextToolBar* HostTextToolBar();
