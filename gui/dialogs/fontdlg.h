// "Font Browser": the document's and the installed fonts by family, each row with a small example
// picture, the family's variations, a larger preview of the chosen one drawn with the selection's
// text, a filter, and the document's recently added fonts on top. "&Use Font" loads the font into
// the document and gives it to the editor's selection, or without one to the font box for the
// next typing. The rules live in fontfamilies.h; the examples of installed fonts are the pictures
// the font-example worker writes, looked for again while the dialog shows.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "gui/controls/styledwrappers.h"
#include "gui/dialogs/fontfamilies.h"
#include "runtime/dvktypes.h"

class COrvaloUnekView;
class wxButton;
class wxImageList;
class wxListCtrl;
class wxListEvent;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
struct ZPDoc;
struct ZPFont;
struct ZPFontListEntry;

enum {
  FONT_EXAMPLE_PICTURE_WIDTH = 70,
  FONT_EXAMPLE_PICTURE_HEIGHT = 21,
  FONT_PREVIEW_WIDTH = 360,
  FONT_PREVIEW_HEIGHT = 60,
};

class FontDlg : public CBCGPDialogStyled {
 public:
  explicit FontDlg(wxWindow* parent);
  ~FontDlg() override;

  // Takes the selection's text (owned from now; empty is kept as none) and its font's name (empty:
  // "No Common Font").
  void SetSelectionInfo(ichar* sampleText, const char* fontName);
  // The view's document fonts and the installed fonts, read again (the view may be null).
  void ReloadFontLists(COrvaloUnekView* view);
  // Loads a font of that name into the view's document; the font or null.
  ZPFont* LoadFontByName(const ichar* name);

  bool OnInitDialog();
  // Shown modally; with "&Use Font" the chosen font goes to the selection or the font box.
  int DoModal() override;
  // Loads the chosen font; false (the dialog stays open) without a choice or when it cannot load.
  bool TransferDataFromWindow() override;
  // Looks again for the example pictures of the rows in view.
  void LoadVisibleExamples();

  // What the window shows, for tests.
  wxListCtrl* GetFamilyList() const { return m_pFamilies; }
  wxListCtrl* GetVariationList() const { return m_pVariations; }
  wxTextCtrl* GetFilterEdit() const { return m_pFilter; }
  wxStaticText* GetWarning() const { return m_pWarning; }
  wxStaticBitmap* GetPreview() const { return m_pPreview; }
  wxButton* GetUseButton() const { return m_pUse; }
  // Whether the row shows its example picture (not the blank placeholder).
  bool ExampleShownAt(long row) const;
  ZPFont* GetChosenFont() const { return m_pChosen; }

 private:
  void FillFamilyList();
  void ShowRows(const std::vector<FontRow>& rows);
  void SelectCurrentFont();
  void OnFamilyChanged(long row);
  void OnVariationChanged(long item, bool byUser);
  void OnFilter();
  void LoadExample(long row);
  void ApplySelectedFont();
  void FreeFamilies();
  const FontFamilyEntry* FamilyAt(long row) const;
  size_t ImageSlotOf(const FontFamilyEntry& family) const;
  // The installed entry of a document family's variation (its display name), or -1.
  int32_t InstalledIndexOf(const FontVariationEntry& variation) const;
  // Draws a picture of installed font `index` into path; true when it exists afterwards.
  bool Render(int32_t index, const std::string& path, int width, int height, const ichar* sample, bool* missing);
  std::string RenderSample(const FontFamilyEntry& family, const FontVariationEntry& variation);
  ZPFont* LoadFont(const FontFamilyEntry& family, const FontVariationEntry& variation);

  COrvaloUnekView* m_pView = nullptr;
  ZPDoc* m_pDoc = nullptr;
  ZPFontListEntry* m_pDocFonts = nullptr;  // the document's list (the document's)
  int32_t m_nDocFonts = 0;
  ZPFontListEntry* m_pSysFonts = nullptr;  // the installed list (ours)
  int32_t m_nSysFonts = 0;
  std::vector<FontFamilyEntry> m_docFamilies, m_sysFamilies;
  std::vector<FontRow> m_rows;
  std::vector<std::string> m_recent;       // the document's recently added names, tidied
  ichar* m_pszSampleText = nullptr;
  std::string m_szCurrentFont;
  std::string m_szLastPreview;
  std::string m_pszPreferredStyle;
  std::string m_exampleFolder, m_previewFolder, m_selectFolder, m_template;
  bool m_bFilling = false;
  long m_nLastFamilyRow = -1;
  bool m_bFillingVariations = false;
  ZPFont* m_pChosen = nullptr;
  std::string m_chosenName;

  wxListCtrl* m_pFamilies = nullptr;
  wxListCtrl* m_pVariations = nullptr;
  wxStaticBitmap* m_pPreview = nullptr;
  wxStaticText* m_pWarning = nullptr;
  wxTextCtrl* m_pFilter = nullptr;
  wxButton* m_pUse = nullptr;
  std::unique_ptr<wxImageList> m_images;
  std::vector<bool> m_imageShown;          // per image slot: a picture replaced the placeholder
  wxTimer m_examplesTimer;
};
