// The update-state adapter over wxWidgets' update events.
#include "platform/gui/cmdui.h"

CCmdUIEvent::CCmdUIEvent(wxUpdateUIEvent& event) : event_(event) { m_nID = unsigned(event.GetId()); }
void CCmdUIEvent::Enable(bool on) { event_.Enable(on); }
// wx menus and tool buttons know two states: indeterminate (2) shows as checked, as a tri-state
// tool button would show it pressed.
void CCmdUIEvent::SetCheck(int check) { event_.Check(check != 0); }
void CCmdUIEvent::SetRadio(bool on) { event_.Check(on); }
void CCmdUIEvent::SetText(const wxString& text) { event_.SetText(text); }
