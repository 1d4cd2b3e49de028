// The text format bar's boxes: the font box (command 1560), whose entries are the font commands
// 10000 and on, and the font-size box (1138) with its preset sizes. They show the font and the
// size of the text at the caret of the in-place editor (or of the selection) and hand a choice to
// the frame's commands; what is applied, and when, is the frame's (gui/shell/mainfrm_commands.h).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <wx/combobox.h>

#include "gui/view/textattribs.h"

struct ZPTextGalley;
class ViewHost;
class COrvaloUnekView;
class CTextEditor;

// The font box: a drop-down of font names. Its entries are filled when it opens (filler gives the
// names), so a document's own fonts are listed with the installed ones.
class TextFontBox : public wxComboBox {
 public:
  TextFontBox(wxWindow* parent, int id, const wxSize& size);
  // The names the box lists, asked for each time it opens.
  void SetFiller(std::function<std::vector<std::string>()> filler) { m_filler = std::move(filler); }
  // Fills the entries from the filler now.
  void Refill();
  // Shows a font name unless the user is typing in the box; empty shows "No Common Font".
  void ShowFontName(const std::string& name);
  // The name of entry n (the font command 10000 + n); empty past the entries.
  std::string EntryName(unsigned n) const;
  // The name in the edit field.
  std::string CurrentName() const;

 private:
  std::function<std::vector<std::string>()> m_filler;
};

// The size box: an editable drop-down of the preset sizes.
class TextSizeBox : public wxComboBox {
 public:
  TextSizeBox(wxWindow* parent, int id, const wxSize& size);
  // Shows a size text ("" for mixed sizes) unless the user is typing in the box, or the fit text
  // while there is one.
  void ShowSizeText(const std::string& text);
  // While the edited text is scaled to fit its boxes the box shows how much ("(87%)") in place of
  // a size; an empty text ends that, and the next size shown takes its place.
  void ShowFitText(const std::string& text);
  bool ShowsFitText() const { return !m_fitText.empty(); }
  std::string CurrentText() const;

 private:
  std::string m_fitText;
};

// The size box's text for a chain whose text auto-fit scales (mode 3): "(87%)", the chain's text
// scale as a whole percentage rounded half away from zero; empty for any other chain and none.
std::string AutoFitSizeText(ZPTextGalley* galley);

// The font box's text for text of several fonts: string 703, "No Common Font".
std::string NoCommonFontText();

// Whether focus is in the window or one of its children.
bool HasFocusWithin(const wxWindow* window);

// The boxes of the frame's bars; null when the bar does not show them.
TextFontBox* FindTextFontBox(const wxWindow* frame);
TextSizeBox* FindTextSizeBox(const wxWindow* frame);

// The names the font box lists: the fonts of the host's active document and the installed ones,
// each name once, sorted.
std::vector<std::string> TextFontNames(ViewHost& host);
