// The view's link-text tool: made on the first press in mode 9, deleted with the document's tools.
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textlinktool.h"

void TextLinkToolDeleter::operator()(TextLinkTool* tool) const { delete tool; }

TextLinkTool* COrvaloUnekView::GetTextLinkTool() {
  if (!m_pLinkTool) m_pLinkTool.reset(new TextLinkTool(this));
  return m_pLinkTool.get();
}

void COrvaloUnekView::DeleteTextLinkTool() { m_pLinkTool.reset(); }

bool COrvaloUnekView::IsObjectSelected() const {
  return m_nMouseMode == MOUSE_MODE_LINK_TEXT && m_pLinkTool && m_pLinkTool->HasChain();
}
