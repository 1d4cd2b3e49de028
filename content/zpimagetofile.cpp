// Images and forms as content operators.
#include "content/zpimagetofile.h"

#include <cmath>
#include <cstring>
#include <string>

#include "content/zpform.h"
#include "content/zpfuncs_image.h"
#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zppagestream.h"
#include "content/zppathtofile.h"
#include "content/zpresdict.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "runtime/realnum.h"

namespace {


ZPImageVisual* imageOf(ZPVisual* v) {
  return v && (v->type == ZPVISUAL_IMAGE || v->type == ZPVISUAL_INLINE_IMAGE) ? reinterpret_cast<ZPImageVisual*>(v)
                                                                              : nullptr;
}

ZPFormGroup* formOf(ZPVisual* v) {
  return v && zpVisualIsFormGroup(v) ? reinterpret_cast<ZPFormGroup*>(v) : nullptr;
}

// A cm line. Each entry is written with the fewest digits that read back as its value: a
// placement is scaled by up to the page size, so three decimals of a unit-square matrix would move an
// image's far edge, and the float's own digits ("388.100006" for 388.1) move its samples on a
// reader's pixel grid.
int writeMatrix(FILE* file, const ZPMatrix& m) {
  const float values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  const char* text[6];
  for (int i = 0; i < 6; i++)
    if (!(text[i] = dvkRealToShortest(values[i]))) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "placement matrix out of range");
      return DVK_ERR_OUT_OF_RANGE;
    }
  return zpContentPrintf(file, "\n%s %s %s %s %s %s cm", text[0], text[1], text[2], text[3], text[4], text[5]);
}

int writeName(FILE* file, const char* format, const char* name) {
  char escaped[ZPSER_NAME_BUFFER];
  if (strlen(name) * 3 + 2 > sizeof escaped) {
    DVKERR(DVK_ERR_NAME_TOO_LONG, "resource name too long");
    return DVK_ERR_NAME_TOO_LONG;
  }
  return zpContentPrintf(file, format, zpNameEscape(name, escaped));
}

// The name of an XObject dictionary in the resources that apply to the visual: found by value or
// object id, else a reference entered under a new name.
ZPName* xobjectName(ZPPage* page, ZPVisual* v, ZPDict* dict) {
  if (!page || !dict) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "no XObject dictionary");
    return nullptr;
  }
  if (const char* name = zpPageFindResourceNameFor(page, v, dict, "XObject")) return zpNameIntern(name);
  if (!dict->id) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "XObject is not an object of its own");
    return nullptr;
  }
  if (zpPageAddFormResource(page, v, dict, "XObject")) return nullptr;
  ZPName* name = zpVisualFindTmpResourceName(page, v, dict->id, "XObject");
  if (!name) DVKERR(DVK_ERR_NO_SUCH_OBJECT, "no resource name for XObject");
  return name;
}

// Whether the resource the image's own name names (through the forms not written inline, then the
// page) is a replacement image of a PDF/A save.
bool isPdfaReplacement(ZPPage* page, ZPImageVisual* iv) {
  if (!iv->resourceName) return false;
  ZPStream* s = zpPageFindXObject(page, &iv->header, zpNameGetStr(iv->resourceName));
  ZPDict* d = s ? zpStreamGetDict(s) : nullptr;
  dvkErrorClear();
  return d && zpDictProbe(d, "PDFAReplaceImage");
}

// Keys of an inline image dictionary that the writer gives itself, or that describe the data as it
// was in the file: the samples are held unfiltered, so filters are not written again.
bool isDataKey(const char* key) {
  static const char* const kKeys[] = {"Filter", "F", "DecodeParms", "DP", "Length", "L", "Width", "W", "Height", "H",
                                      "BitsPerComponent", "BPC", "ImageMask", "IM", "ColorSpace", "CS"};
  for (const char* k : kKeys)
    if (!strcmp(key, k)) return true;
  return false;
}

bool isDecodeKey(const char* key) { return !strcmp(key, "Decode") || !strcmp(key, "D"); }

// An inline image no edit has changed, as it was read: its dictionary entry by entry (abbreviated
// or not, filters and all) and its data between ID and EI byte for byte.
int writeAsRead(ZPPage* page, FILE* file, ZPDict* dict, const ZPInlineEncoded* encoded) {
  if (int rc = zpContentPrintf(file, "\nBI")) return rc;
  for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) {
    ZPObj* value = zpDictEntryGetObj(e);
    if (!e->key || !value || value->kind == ZPOBJ_OPERATOR) continue;
    int64_t length = 0;
    char* text = zpObjSerialiseToMem(page ? page->doc : nullptr, value, &length);
    if (!text) return dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE);
    if (int rc = writeName(file, " %s", e->key)) return rc;
    if (int rc = zpContentPrintf(file, " %.*s", static_cast<int>(length), text)) return rc;
  }
  if (int rc = zpContentPrintf(file, "\nID ")) return rc;
  size_t n = static_cast<size_t>(encoded->length);
  if (n && fwrite(encoded->bytes, 1, n, file) != n) return zpContentWriteFailed();
  // Data that did not end in white space gets a line end, so that readers scanning for EI find it.
  int last = n ? encoded->bytes[n - 1] : 0;
  bool spaced = last == '\n' || last == '\r' || last == ' ';
  return zpContentPrintf(file, spaced ? "EI" : "\nEI");
}

}  // namespace

// ---- Resource names --------------------------------------------------------------------------------

ZPName* zpImageResourceName(ZPPage* page, ZPVisual* image) {
  ZPImageVisual* iv = imageOf(image);
  if (!iv || !iv->xobjectStream) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpImageResourceName: not an image XObject");
    return nullptr;
  }
  return xobjectName(page, image, zpStreamGetDict(iv->xobjectStream));
}

ZPName* zpFormResourceName(ZPPage* page, ZPVisual* form) {
  ZPFormGroup* f = formOf(form);
  if (!f || !f->stream) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFormResourceName: not a form");
    return nullptr;
  }
  // A form names its resource in the resources around it, never in its own.
  return xobjectName(page, zpVisualGetParent(form) ? zpVisualGetParent(form) : nullptr, zpStreamGetDict(f->stream));
}

// ---- Images ----------------------------------------------------------------------------------------

int zpInlineImageWrite(ZPPage* page, ZPVisual* image, FILE* file) {
  ZPImageVisual* iv = imageOf(image);
  if (!iv || image->type != ZPVISUAL_INLINE_IMAGE || !file || !iv->image.details) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpInlineImageWrite: no inline image");
    return DVK_ERR_INVALID_ARG;
  }
  const ZPImageDetails* d = iv->image.details;
  ZPDict* dict = iv->inlineStream ? zpStreamGetDict(iv->inlineStream) : nullptr;
  const ZPInlineEncoded* encoded = dict ? zpInlineImageGetEncoded(image) : nullptr;
  if (!encoded && (!d->data || d->dataLength <= 0)) {
    DVKERR(DVK_ERR_INVALID_IMAGE, "inline image without samples");
    return DVK_ERR_INVALID_IMAGE;
  }
  if (d->stencil) {
    if (int rc = zpWriteFillColour(file, page, &iv->image.fillColour, nullptr)) return rc;
  }
  if (int rc = writeMatrix(file, iv->image.matrix)) return rc;
  if (encoded) return writeAsRead(page, file, dict, encoded);
  if (int rc = zpContentPrintf(file, "\nBI /BPC %d /H %u /W %u", d->bitsPerComponent, iv->image.height, iv->image.width)) return rc;

  if (d->stencil) {
    if (int rc = zpContentPrintf(file, " /IM true")) return rc;
  } else {
    // The colour space as the dictionary gives it (a device name, a ColorSpace resource name or a
    // whole array), so Lab, ICCBased and DeviceN images keep theirs.
    ZPObj* cs = dict ? zpDictProbe(dict, "CS") : nullptr;
    if (!cs && dict) cs = zpDictProbe(dict, "ColorSpace");
    if (!cs) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "no resource name for image colour space");
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    int64_t length = 0;
    char* text = zpObjSerialiseToMem(page ? page->doc : nullptr, cs, &length);
    if (!text) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    if (int rc = zpContentPrintf(file, " /CS %.*s", static_cast<int>(length), text)) return rc;
  }
  // The other entries (Interpolate, Intent, private keys) as they were; Decode only while the held
  // samples do not carry its mapping already.
  bool decodeApplied = zpImageDecodeApplied(d) != 0;
  if (dict) {
    for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) {
      const char* key = e->key;
      ZPObj* value = zpDictEntryGetObj(e);
      if (!key || !value || isDataKey(key) || value->kind == ZPOBJ_OPERATOR) continue;
      if (decodeApplied && isDecodeKey(key)) continue;
      int64_t length = 0;
      char* text = zpObjSerialiseToMem(page ? page->doc : nullptr, value, &length);
      if (!text) {
        dvkErrorClear();
        continue;
      }
      if (int rc = writeName(file, " %s", key)) return rc;
      if (int rc = zpContentPrintf(file, " %.*s", static_cast<int>(length), text)) return rc;
    }
  }
  if (int rc = zpContentPrintf(file, "\nID ")) return rc;
  if (fwrite(d->data, 1, static_cast<size_t>(d->dataLength), file) != static_cast<size_t>(d->dataLength))
    return zpContentWriteFailed();
  // A line end before EI keeps the marker apart from the samples for readers that scan for it.
  return zpContentPrintf(file, "\nEI");
}

int zpImageWrite(ZPPage* page, ZPVisual* image, FILE* file, ZPGState* state, ZPDict* resourceOwner) {
  if (!page || !imageOf(image) || !file || !state) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpImageWrite: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  int guard = 0;
  for (ZPVisual* v = image; v && guard < 1000000; v = imageOf(v)->nextStrip, guard++) {
    ZPImageVisual* iv = imageOf(v);
    if (!iv) break;
    if (!state->writerTextBytes[1]) {
      if (v->renderingIntent && v->renderingIntent != state->renderingIntent) {
        if (int rc = writeName(file, "\n%s ri", zpNameGetStr(v->renderingIntent))) return rc;
        state->renderingIntent = v->renderingIntent;
      }
      ZPExtGStateBlock block{file, page, v, state, resourceOwner, 1, 0, iv->image.matrix};
      if (int rc = zpWriteExtGStateStack(&block)) return rc;
    }
    ZPColour fill = state->fillColour;
    if (int rc = zpContentPrintf(file, "\nq")) return rc;
    if (v->locked) {
      if (int rc = zpContentPrintf(file, "\n/%s BMC\n", "DravikLock")) return rc;
    }
    if (int rc = zpWriteOCTransition(page, v, file)) return rc;
    if (v->type == ZPVISUAL_IMAGE && iv->xobjectStream) {
      const ZPImageDetails* d = iv->image.details;
      if (d && d->stencil && zpColourDiffers(&iv->image.fillColour, &state->fillColour)) {
        state->fillColour = iv->image.fillColour;
        if (int rc = zpWriteFillColour(file, page, &iv->image.fillColour, nullptr)) return rc;
      }
      if (int rc = writeMatrix(file, iv->image.matrix)) return rc;
      ZPName* name = isPdfaReplacement(page, iv) ? iv->resourceName : zpImageResourceName(page, v);
      if (!name) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      if (int rc = writeName(file, "\n%s Do", zpNameGetStr(name))) return rc;
    } else if (v->type == ZPVISUAL_INLINE_IMAGE) {
      if (int rc = zpInlineImageWrite(page, v, file)) return rc;
    }
    if (v->locked) {
      if (int rc = zpContentPrintf(file, "\nEMC\n")) return rc;
    }
    if (int rc = zpContentPrintf(file, "\nQ")) return rc;
    state->fillColour = fill;
  }
  return 0;
}

// ---- Forms -----------------------------------------------------------------------------------------

namespace {

// Text in a form that sets no text state of its own shows with the one in force at its Do; the
// text written before the Do leaves the writer's (state), so the parameters the form was read with
// (saved, a state copied at the Do when its scale is set) that differ are set again inside the Do's
// q. The font is the form's own business: a form that shows text selects one.
int writeTextStateAtDo(FILE* file, const ZPGState& saved, const ZPGState& state) {
  if (!(saved.horizontalScale > 0)) return 0;
  struct Parameter {
    float read, written;
    const char* op;
  };
  const Parameter parameters[] = {{saved.charSpacing, state.charSpacing, "Tc"},
                                  {saved.wordSpacing, state.wordSpacing, "Tw"},
                                  {saved.horizontalScale, state.horizontalScale, "Tz"},
                                  {-saved.leading, -state.leading, "TL"},
                                  {saved.textRise, state.textRise, "Ts"}};
  for (const Parameter& p : parameters) {
    if (p.read == p.written || !std::isfinite(p.read)) continue;
    const char* text = dvkRealToShortest(p.read);
    if (!text) continue;
    if (int rc = zpContentPrintf(file, "\n%s %s", text, p.op)) return rc;
  }
  if (saved.textRenderMode != state.textRenderMode && saved.textRenderMode <= 7)
    return zpContentPrintf(file, "\n%d Tr", saved.textRenderMode);
  return 0;
}

// The same for the line state that the form's paths stroke with unless they set their own: in the
// form's user units, as read (the writer's own widths and dashes are in page units, which the
// Do's matrix would scale). A width that an ExtGState set comes with the form's ExtGState block.
int writeLineStateAtDo(FILE* file, const ZPGState& saved, const ZPGState& state) {
  if (!(saved.horizontalScale > 0)) return 0;
  const bool extWidth = saved.mergedExtGState && zpDictProbe(saved.mergedExtGState, "LW");
  if (!extWidth) {
    const float width = saved.userWidthSet ? saved.userLineWidth : 1.0f;
    const char* text = std::isfinite(width) && width >= 0 ? dvkRealToShortest(width) : nullptr;
    if (text)
      if (int rc = zpContentPrintf(file, "\n%s w", text)) return rc;
  }
  if (saved.lineJoin != state.lineJoin && saved.lineJoin <= 2)
    if (int rc = zpContentPrintf(file, "\n%d j", saved.lineJoin)) return rc;
  if (saved.lineCap != state.lineCap && saved.lineCap <= 2)
    if (int rc = zpContentPrintf(file, "\n%d J", saved.lineCap)) return rc;
  if (saved.miterLimit != state.miterLimit && std::isfinite(saved.miterLimit) && saved.miterLimit >= 1)
    if (const char* text = dvkRealToShortest(saved.miterLimit))
      if (int rc = zpContentPrintf(file, "\n%s M", text)) return rc;
  if (!saved.dashArray) return state.dashArray ? zpContentPrintf(file, "\n[] 0 d") : 0;
  // The lengths as read: the page units the d operator scaled them to, by its scale.
  if (saved.dashScaled != saved.dashArray || !(saved.dashScale > 0)) return 0;
  std::string dash = "\n[";
  for (int32_t i = 0; i < zpArrayGetCount(saved.dashArray); i++) {
    const float length = static_cast<float>(zpObjGetReal(zpArrayGet(saved.dashArray, i)) / saved.dashScale);
    const char* text = dvkRealToShortest(length);
    if (!text) return 0;
    dash += (i ? " " : "") + std::string(text);
  }
  const char* phase = dvkRealToShortest(saved.dashPhase / saved.dashScale);
  if (!phase) return 0;
  dash += "] " + std::string(phase) + " d";
  return zpContentPrintf(file, "%s", dash.c_str());
}

}  // namespace

int zpFormWriteDo(ZPPage* page, ZPVisual* form, FILE* file, ZPGState* state, int useMatrix, ZPDict* resourceOwner) {
  ZPFormGroup* f = formOf(form);
  if (!page || !f || !file || !state) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFormWriteDo: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  // The colours the form was placed with: those saved at its Do, else the writer's.
  bool ownFill = f->savedGState.fillColour.kind != ZP_CS_BAD;
  bool ownStroke = f->savedGState.strokeColour.kind != ZP_CS_BAD;
  const ZPColour& fill = ownFill ? f->savedGState.fillColour : state->fillColour;
  const ZPColour& stroke = ownStroke ? f->savedGState.strokeColour : state->strokeColour;

  // The placement: the CTM at the Do, then every transform given to the group since.
  ZPMatrix matrix = f->group.matrix;
  const ZPMatrix& ctm = f->savedCtm;
  if (ctm.a != 0 || ctm.b != 0 || ctm.c != 0 || ctm.d != 0) zpMatrixConcat(&matrix, &ctm, &f->group.matrix);

  if (form->renderingIntent && form->renderingIntent != state->renderingIntent) {
    if (int rc = writeName(file, "\n%s ri", zpNameGetStr(form->renderingIntent))) return rc;
    state->renderingIntent = form->renderingIntent;
  }
  ZPExtGStateBlock block{file, page, form, state, resourceOwner, 1, 0, matrix};
  if (int rc = zpWriteExtGStateStack(&block)) return rc;
  if (!f->stream) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "no resource name for form xobject");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  if (int rc = zpContentPrintf(file, "\nq")) return rc;
  if (int rc = useMatrix ? writeMatrix(file, matrix) : zpContentPrintf(file, "\n1 0 0 1 0 0 cm")) return rc;
  if (int rc = zpWriteFillColour(file, page, &fill, nullptr)) return rc;
  if (int rc = zpWriteStrokeColour(file, page, &stroke)) return rc;
  // A form drawn by its stream as read gets the state it was read with; one written again from its
  // visuals (no matrix) was written for the writer's own state.
  if (useMatrix) {
    if (int rc = writeTextStateAtDo(file, f->savedGState, *state)) return rc;
    if (int rc = writeLineStateAtDo(file, f->savedGState, *state)) return rc;
  }
  ZPName* name = zpFormResourceName(page, form);
  if (!name) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  f->resourceName = name;
  if (int rc = zpWriteOCTransition(page, form, file)) return rc;
  if (int rc = writeName(file, "\n%s Do", zpNameGetStr(name))) return rc;
  if (form->ocMembership) {
    if (int rc = zpWriteOCEnd(page, file)) return rc;
  }
  if (ownFill) {
    if (int rc = zpWriteFillColour(file, page, &state->fillColour, nullptr)) return rc;
  }
  if (ownStroke) {
    if (int rc = zpWriteStrokeColour(file, page, &state->strokeColour)) return rc;
  }
  return zpContentPrintf(file, "\nQ");
}
