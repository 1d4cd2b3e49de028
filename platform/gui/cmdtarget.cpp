// Routing between the command maps of the targets.
#include "platform/gui/cmdtarget.h"

bool RouteCmdMsg(std::span<CCmdTarget* const> targets, unsigned id, unsigned code, CCmdUI* ui) {
  for (CCmdTarget* target : targets)
    if (target && target->OnCmdMsg(id, code, ui)) return true;
  return false;
}

namespace {
// Passes everything on and notes whether the handler decided the enabled state itself.
class EnableWatch : public CCmdUI {
 public:
  explicit EnableWatch(CCmdUI& inner) : inner_(inner) { m_nID = inner.m_nID; }
  void Enable(bool on) override { inner_.Enable(on); enableSet = true; }
  void SetCheck(int check) override { inner_.SetCheck(check); }
  void SetRadio(bool on) override { inner_.SetRadio(on); }
  void SetText(const wxString& text) override { inner_.SetText(text); }
  bool enableSet = false;

 private:
  CCmdUI& inner_;
};
}  // namespace

bool UpdateCmdUI(std::span<CCmdTarget* const> targets, CCmdUI& ui) {
  EnableWatch watch(ui);
  bool handled = RouteCmdMsg(targets, ui.m_nID, CN_UPDATE_COMMAND_UI, &watch);
  // An update handler that only checks or labels leaves the enabling to the command handler.
  if (!watch.enableSet) ui.Enable(RouteCmdMsg(targets, ui.m_nID, CN_COMMAND_QUERY, nullptr));
  return handled;
}
