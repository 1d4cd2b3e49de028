// What the content layers below the text layer ask of it about the visuals and records it makes:
// the display list about the text galleys (groups of kind Text whose records the text layer
// extends) and the characters of its control-character font, the glyph layout about shaped
// characters, the content reader about the galleys' stored dictionaries. The text layer installs
// the table at the engine's set-up (zpTextInstallHooks); without it no galley can be made and no
// character is a control character or shaped.
#pragma once
#include <cstddef>

struct ZPDict;
struct ZPMatrix;
struct ZPPage;
struct ZPParseContext;
struct ZPText;
struct ZPVisual;

struct ZPTextVisualHooks {
  // The size of a galley's record (ZPVISUAL_TEXT_GALLEY), which begins with its group record.
  size_t galleySize;
  // The galley's characters moved or changed: it is laid out again when next asked for.
  void (*galleyChanged)(ZPVisual* galley);
  // The galley leaves its page's list: it leaves its text flow.
  void (*galleyLeaving)(ZPVisual* galley);
  // Calls fn for every character of the galley's lines in text order; a non-zero result stops the
  // walk and is returned.
  int (*galleyChars)(ZPVisual* galley, int (*fn)(ZPVisual* c, void* data), void* data);
  // The galley's attribute dictionary; without one, NULL, or when make is set a new one.
  ZPDict* (*galleyAttribs)(ZPVisual* galley, int make);
  // A character's own style dictionary, derived from the paragraph style it names; NULL with the
  // error.
  ZPDict* (*deriveCharStyle)(ZPDict* paraStyle);
  // Transforms a galley and its lines (matrix concatenated into the galley's own); 0 or the error.
  int (*galleyTransform)(ZPPage* page, ZPVisual* galley, const ZPMatrix* matrix, float scale);
  // Whether the text visual shows the control-character font (paragraph marks, tabs, breaks).
  int (*isControlChar)(const ZPVisual* text);
  // A shaped character is as wide as its glyphs together: when text is shaped, its glyphs' advance
  // in x and y (thousandths of text space) and 1; else 0 and nothing written.
  int (*shapedAdvance)(const ZPText* text, float* x, float* y);
  // A DravikObject mark of the contents being read holds a galley's or paragraph's stored
  // dictionary: the text layer takes it (zpPageTakeStoredGalley). 1 when the mark is to be dropped.
  int (*takeStoredGalley)(ZPParseContext* context, ZPPage* page, ZPDict* props);
};

// Installs the table for the whole process (NULL: none).
void zpVisualInstallTextHooks(const ZPTextVisualHooks* hooks);
// The installed table, or NULL.
const ZPTextVisualHooks* zpVisualTextHooks();
