// The geometry of printing one page (see printgeometry.h).
#include "gui/view/printgeometry.h"

#include "export/dvkpagerender.h"

bool PrintPageNeedsTurn(int w, int h, double pw, double ph) {
  return (w < h && pw > ph) || (w >= h && ph > pw);
}

PrintPageLayout PrintLayoutPage(int w, int h, const float box[4], int rx, int ry, bool fit) {
  const double pw = (double)box[3] - box[2], ph = (double)box[0] - box[1];
  PrintPageLayout l;
  if (fit) {
    // A zero page width or height leaves that factor unscaled.
    if (pw > 0 && ph > 0 && h > 0 && pw / ph >= (double)w / h) {
      l.bw = w;
      l.bh = (int)((double)w / pw * ph);
    } else if (pw > 0 && ph > 0) {
      l.bw = (int)((double)h / ph * pw);
      l.bh = h;
    } else {
      l.bw = pw > 0 ? w : (int)pw;
      l.bh = ph > 0 ? h : (int)ph;
    }
  } else {
    l.bw = (int)(rx * pw / 72);
    l.bh = (int)(rx * ph / 72);
  }
  l.xo = (w - l.bw) / 2;
  l.yo = (h - l.bh) / 2;
  l.stripes = dvkStripeCount(rx, ry);
  return l;
}
