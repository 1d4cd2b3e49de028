// The frame's picture commands on the object selection: properties, attributes and extraction,
// each done by the active page view (orvalounekview_imagecmds.cpp).
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekview_imagecmds.h"
#include "gui/view/orvalounekview_public.h"

void CMainFrame::OnImageProps() {
  if (COrvaloUnekView* view = ActiveView()) ShowImageProps(*view);
}

void CMainFrame::OnExtractImages() {
  COrvaloUnekView* view = ActiveView();
  if (view && ImageCommandState(*view, ID_EXTRACTIMAGES)) ExtractSelectedImages(*view);
}

void CMainFrame::OnImageAttributesCmd() {
  COrvaloUnekView* view = ActiveView();
  if (view && ImageCommandState(*view, ID_IMAGE_ATTRIBUTES_CMD)) OpenImageAttributes(*view);
}
