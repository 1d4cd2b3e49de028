// Find & Redact Text: the find and replace dialog in its redaction mode. The user types a text;
// "Redact &Next" redacts the match shown and goes on to the next one, "Redact &All" redacts every
// match of the document as one undo step ("Redact All"). Matching ignores case and never looks in
// link targets; "&Style..." sets the colour and label that redactions get.
#pragma once
#include "gui/text/findrepdialog.h"

class CFindRedactDialog : public CFindRepDialog {
 public:
  CFindRedactDialog();
  // The window, hidden, with the frame as its owner.
  bool Create(ViewHost* frame);

  // The frame's redact command: the redaction layout, the find field focused (and filled from the
  // text selection as the find dialog fills it), the replace-only controls hidden.
  void ShowForRedaction();
  // "Redact &Next": the match shown is redacted, then the next one is found and shown.
  void OnRedactNext();
  // "&Style...": the redaction style dialog; Cancel changes nothing.
  void OnStyle();
  void SetBusy(bool busy) override;

  wxButton* GetRedactNextButton() const { return m_pRedactNext; }
  wxButton* GetRedactAllButton() const { return m_pReplaceAll; }
  wxButton* GetStyleButton() const { return m_pStyle; }
  // What redacting needs now: a text to find, the editing mode and the permission to change.
  bool CanRedact() const;

 protected:
  void populateReplaceInfo(bool withProgressTicks, bool quiet) override;
  // After Redact All: the pages of the redactions are written again at the next save.
  void DocumentChanged() override;

 private:
  // The controls of the find dialog that redaction has no use for stay hidden.
  void HideReplaceControls();

  wxButton* m_pRedactNext = nullptr;
  wxButton* m_pStyle = nullptr;
  wxButton* m_pHelpBtn = nullptr;
};

// The frame's find and redact dialog, made hidden the first time it is asked for (null until then
// without create); null without a frame or when its window cannot be made.
CFindRedactDialog* GetFindRedactDialog(ViewHost* frame, bool create = true);
