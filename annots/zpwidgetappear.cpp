// Writing appearance streams: see zpwidgetappear.h.
#include "annots/zpwidgetappear.h"

#include <cmath>

#include "annots/zpannot_appear.h"
#include "annots/zpfannot_write.h"
#include "content/zpform.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

namespace {

// The private-information preference is off while an appearance is written: a reader sees the
// stream, not the editor's layout data.
class NoPrivateInfo {
 public:
  NoPrivateInfo() : saved_(zpGetAddPallexInfo()) { zpSetAddPallexInfo(0); }
  ~NoPrivateInfo() { zpSetAddPallexInfo(saved_); }
  NoPrivateInfo(const NoPrivateInfo&) = delete;
  NoPrivateInfo& operator=(const NoPrivateInfo&) = delete;

 private:
  int32_t saved_;
};

}  // namespace

int zpWidgetWriteAppearance(ZPAppearanceJob* job) {
  ZPRect rect = job ? job->rect : ZPRect{};
  dvkRectNormalise(&rect);
  const float width = rect.right - rect.left, height = rect.top - rect.bottom;
  if (!job || !job->doc || !job->page || !job->widget || !job->list || !std::isfinite(width) ||
      !std::isfinite(height) || !std::isfinite(rect.left) || !std::isfinite(rect.bottom) || !(width > 0) ||
      !(height > 0)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpWidgetWriteAppearance: missing argument or empty rectangle");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = job->doc;
  ZPPage* page = job->page;
  ZPStream* stream = zpStreamCreate(doc, zpDocFile(doc)->pool);
  if (!stream) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpAnnotCreateAppearanceForm(doc, stream, std::trunc(width), std::trunc(height))) return rc;
  ZPDict* form = stream->dict;
  ZPDict* resources = zpDictProbeDict(form, "Resources");
  dvkErrorClear();
  if (job->font && job->fontResource && *job->fontResource) {
    ZPDict* fonts = resources ? zpDictProbeDict(resources, "Font") : nullptr;
    dvkErrorClear();
    if (!resources) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
    if (!fonts && (!(fonts = zpDictCreate(doc)) || zpDictPutDict(resources, "Font", fonts)))
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPDict* fontDict = job->font->dict;
    if (!fontDict || !fontDict->id) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpWidgetWriteAppearance: the font has no object");
      return DVK_ERR_INVALID_ARG;
    }
    if (int rc = zpDictPutRef(fonts, job->fontResource, fontDict->id)) return rc;
  }

  // Writing the list is work on the widget, not an edit of the page's own content. The list is in
  // form space already: the form's BBox [0 0 width height] without a Matrix draws it where a list
  // moved onto the rectangle under BBox = the rectangle and a Matrix that moves it back would (text
  // galleys cannot be moved in this version).
  ZPAnnotQuietPage quiet(page);
  int rc = 0;
  {
    NoPrivateInfo noPrivate;
    ZPDict* pageResources = page->resources;
    page->resources = resources;
    rc = zpFormCreateContentStream(page, stream, job->list, nullptr);
    page->resources = pageResources;
  }
  if (!rc && resources) rc = zpResDictTmpResFlush(resources);
  if (rc) return rc;
  ZPDict* ap = zpDictProbeDict(job->widget, "AP");
  dvkErrorClear();
  if (!ap) {
    if (!(ap = zpDictCreate(doc))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if ((rc = zpDictPutDict(job->widget, "AP", ap)) != 0) return rc;
  }
  return zpDictPutRef(ap, "N", form->id);
}

int zpAcroFormUpdateAppearance(ZPPage*, ZPAcroForm*) { return dvkErrorNotInVersion("zpAcroFormUpdateAppearance"); }
