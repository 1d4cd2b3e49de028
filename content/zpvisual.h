// Visual records of the page display list: the common header every visual starts with, the type
// codes, and the group record with the page's group stack entry. The behaviour of visuals and
// groups (creation, links, walks, marks) is built with the content operators.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"
#include "runtime/zpmatrix.h"

struct ZPDict;
struct ZPName;
struct ZPStream;

// Visual type codes. FormStart, TextGalley and Interactive Form are stored as groups (16); what
// tells them apart afterwards is the group kind.
enum : uint8_t {
  ZPVISUAL_TEXT = 1,
  ZPVISUAL_PATH = 2,
  ZPVISUAL_IMAGE = 3,
  ZPVISUAL_INLINE_IMAGE = 6,
  ZPVISUAL_FORM_START = 7,
  ZPVISUAL_FORM_END = 8,
  ZPVISUAL_BDC = 9,
  ZPVISUAL_BMC = 10,
  ZPVISUAL_MP = 11,
  ZPVISUAL_DP = 12,
  ZPVISUAL_EMC = 13,
  ZPVISUAL_GROUP = 16,
  ZPVISUAL_TEXT_GALLEY = 17,
  ZPVISUAL_INTERACTIVE_FORM = 18,
};

// The common header. Records are allocated from the page's pool and never freed one by one.
struct ZPVisual {
  uint8_t type;
  uint8_t hidden;             // hidden by the user
  int8_t removed;             // stays linked for undo but is neither drawn, selected nor written
  uint8_t savedRemoved;       // copy of removed while a page operation sets marks temporarily
  uint8_t locked;
  uint8_t blendMode;          // blend-mode code of the graphics state
  ZPDict* ocMembership;       // optional-content group or membership dictionary; NULL: no layer
  ZPName* renderingIntent;
  ZPRect bbox;                // axis-parallel bounds in page space
  ZPQuad quad;                // bounding quadrilateral in page space
  ZPObj tag;                  // marked-content tag or properties in force; kind 0 when none
  int16_t pageIndex;          // depth-first position as last numbered; -1 when cleared
  uint32_t id;                // from the thread's visual id counter
  ZPDict** extGStateStack;    // ExtGState dictionaries in force, outermost first (shared, not owned)
  int16_t extGStateTop;       // innermost entry; -1 when none
  uint8_t alphaOverride;      // an editing operation gave the visual its opacity
  float alpha;                // cached constant opacity, 1.0 at creation
  uint8_t lineWidthKnown;
  float lineWidthOverride;    // LW of the innermost ExtGState that sets one, 0 when none
  ZPVisual* next;
  ZPVisual* prev;             // first child: the group; first visual of a page: the head visual
  uint64_t parentStamp;       // display-list change counter when parent was filled
  ZPVisual* parent;           // cached enclosing group, valid while the stamp is current
};

// Group kinds.
enum : uint8_t {
  ZPGROUP_SELECT = 1,
  ZPGROUP_CLIP = 2,
  ZPGROUP_SHADE = 3,
  ZPGROUP_FORM = 4,
  ZPGROUP_TEXT = 5,
  ZPGROUP_OPEN = 6,           // a DravikGroup group while it is open
  ZPGROUP_FORM_CONTROL = 7,
  ZPGROUP_ARROWS = 8,
  ZPGROUP_BORDER = 9,
  ZPGROUP_SIGNATURE = 10,
};

struct ZPGroup {
  ZPVisual header;
  uint8_t kind;
  ZPMatrix matrix;            // every transform of the group is concatenated into it
  ZPDict* attributes;         // private attributes from the DravikGroup properties
  ZPMatrix signatureMatrix;   // Signature groups: linear part of the last transform
  uint8_t clippedImage;       // Select group wrapping a Clip group whose only object is an image
  ZPVisual* firstChild;
};

// A form XObject's content (visual type FormStart, stored as a group of kind Form).
struct ZPFormGroup {
  ZPGroup group;
  ZPStream* stream;
  ZPName* resourceName;
  uint8_t modified;           // the content must be rewritten
  void* fields;               // form-field records of an interactive form
  float factor;               // 1.0 at creation
  ZPMatrix formMatrix;        // the form's own Matrix
};

// One entry of the page's group stack: the open group and the graphics-state depth (saved states
// minus one) at which it was opened.
struct ZPGroupStackEntry {
  ZPGroup* group;
  int32_t gstateDepth;
};

enum { ZP_GROUP_STACK_SIZE = 1024, ZP_DRAVIK_GROUP_LEVELS = 256 };
