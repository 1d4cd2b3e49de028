// Images and forms written back as content operators: an image XObject by its resource name under
// its matrix, an inline image with its dictionary and samples, a form XObject by Do.
#pragma once
#include <cstdio>

struct ZPDict;
struct ZPGState;
struct ZPName;
struct ZPPage;
struct ZPVisual;

// Writes the image visual and every strip joined to it, each as "q [cm] /Name Do Q" (inline images
// through zpInlineImageWrite). state is the writer's state, resourceOwner as for the list writer.
// 0 or the first error.
int zpImageWrite(ZPPage* page, ZPVisual* image, FILE* file, ZPGState* state, ZPDict* resourceOwner);
// Writes an inline image: its matrix as cm, then BI with the whole dictionary (colour space
// included), ID, the data and EI. An image no edit has changed is written as it was read (its
// entries and its encoded data); one whose samples were changed is written with them unfiltered.
// 0 or the error.
int zpInlineImageWrite(ZPPage* page, ZPVisual* image, FILE* file);
// Invokes a form group by Do inside q/Q, with the form's matrix when useMatrix is set (else the
// identity) and the colours it was placed with. 0, DVK_ERR_NO_SUCH_OBJECT "no resource name for
// form xobject", or the error.
int zpFormWriteDo(ZPPage* page, ZPVisual* form, FILE* file, ZPGState* state, int useMatrix,
                  ZPDict* resourceOwner);
// The name under which the page's XObject resources hold the visual's XObject: found by object id,
// by reference through the open forms' and the page's resources, the visual's own name when it
// names this very object, else added by reference under a new name. NULL with the error.
ZPName* zpImageResourceName(ZPPage* page, ZPVisual* image);
ZPName* zpFormResourceName(ZPPage* page, ZPVisual* form);
