// The graphics state of a page being interpreted. Each page holds one current state and a stack of
// 256 saved states; saving copies the record whole. The operators that use it come with the
// content interpreter.
#pragma once
#include <cstdint>
#include "content/zpcolour.h"
#include "runtime/zpmatrix.h"

struct ZPArray;
struct ZPDict;
struct ZPFont;
struct ZPName;
struct ZPVisual;

enum { ZP_GSTATE_STACK_SIZE = 256, ZP_EXTGSTATE_STACK_SIZE = 256, ZP_GSTATE_FONT_NAME_SIZE = 100 };

struct ZPGState {
  ZPMatrix ctm;                    // user space to page space
  ZPPoint currentPoint;            // end of the last path operator, page space
  ZPVisual* clip;                  // clipping path (or text clip) governing the next visuals
  ZPDict* extGState;               // named by the last gs
  ZPDict* mergedExtGState;         // entries of every stacked ExtGState, inner overriding
  ZPDict* extGStateStack[ZP_EXTGSTATE_STACK_SIZE];  // outermost at 0
  int32_t extGStateTop;            // -1 when empty
  int32_t writerBase;              // 1 in every state set up by initialisation
  ZPColour fillColour;
  ZPColour strokeColour;
  float lineWidth;                 // page units
  uint8_t flatness;
  uint8_t lineJoin;
  uint8_t lineCap;
  uint8_t widthSet;                // w has run in this state
  float miterLimit;                // 0 is stored as 10
  ZPName* renderingIntent;
  float dashPhase;
  ZPArray* dashArray;              // reals in page units; NULL for a solid line
  uint8_t emptyClipPending;
  uint8_t lineClip;
  float charSpacing;               // Tc
  float wordSpacing;               // Tw
  float horizontalScale;           // Tz, percent
  float leading;                   // stored negated
  float textRise;                  // Ts
  float fontSize;                  // Tf
  float effectiveFontSize;         // font size in page space
  ZPFont* font;
  char fontResourceName[ZP_GSTATE_FONT_NAME_SIZE];  // appearance-string mode only
  uint8_t textRenderMode;          // Tr
  uint8_t writerTextBytes[2];      // text writer's own bookkeeping
  ZPMatrix textMatrix;             // Tm
  ZPMatrix textLineMatrix;         // Tlm
  ZPMatrix textRenderingMatrix;
};
