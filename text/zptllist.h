// Lists: bullet labels of list paragraphs. A paragraph whose style holds a ListType and a ListLevel
// shows a label at its start (the bullet and a tab, both flagged ZPTEXT_LIST_LABEL so that editing
// and export can pass over them). Each level's look is a named style of kind Bullet.
#pragma once
#include <cstdint>

struct ZPArray;
struct ZPChar;
struct ZPDict;
struct ZPDoc;
struct ZPTLine;
struct ZPVisual;

// ---- Level styles ------------------------------------------------------------------------------
// Number of Bullet level styles of the document.
int32_t zpDocCountListLevels(ZPDoc* doc);
// The level's dict (level from 1): with a galley id, the level-th dict whose GID is that id when
// there is one; else the level-th dict. Missing levels are made one by one: the first from the
// default font's bullet (StartIndent 36, TextIndent -18, FontSize 1, Char 8226), each further one
// a copy of the last indented by minus its TextIndent. NULL for level 0 or less, and NULL with
// error 15 "No bullet found in default font (NAME)" when no font shows U+2022.
ZPDict* zpDocGetListLevelStyle(ZPDoc* doc, int32_t level, uint32_t galleyId);
// The index-th (from 0) entry of the level array whose GID equals the id; NULL when none.
ZPDict* zpDocFindListLevelByGID(ZPArray* levels, int32_t index, uint32_t galleyId);
// The level number (from 1) whose dict is this one for the line's galley; 0 when none; 1 for NULL.
int32_t zpDocGetListLevelOf(ZPDoc* doc, ZPDict* level, ZPTLine* line);
// StartIndent of level b minus that of level a (a level that does not exist reads as 0).
float zpDocListIndentDelta(ZPDoc* doc, int32_t a, int32_t b);
// Removes every level dict that matches the one before it (zpStyleMatches). The number removed.
int32_t zpDocDedupListLevels(ZPDoc* doc);
// Orders the level dicts by StartIndent, ascending (equal ones keep their order).
void zpDocSortListLevels(ZPDoc* doc);
// The glyph captured from an imported document (the level's AP form). 0 without AP. Reading the
// form's text is not in this version: with AP, 0 and DVK_ERR_NOT_IN_VERSION recorded (labels then
// use the level's own Font and Char).
int zpDocGetBulletAppearance(ZPDoc* doc, ZPDict* level, ZPVisual* outVisual, ZPChar* outEntry);

// ---- Labels ------------------------------------------------------------------------------------
// The list-label bit of a character.
int zpTextIsListLabel(const ZPVisual* character);
// 1 when the paragraph's tab stops include one whose TabInheritsFID is 0: list operations leave
// such a paragraph alone.
int zpTLParaHasOwnTabs(ZPTLine* line);
// Sets the paragraph's list type and level: indents and the bullet tab stop from the level's
// style, ListType and ListLevel with undo, then the label. Type 0 means level 0 and the reverse;
// level -1 takes the level of a bullet recognised at the paragraph's start. 1 when changed (also for
// a NULL style); 0 when the level is the present one, for a paragraph with tab stops of its own,
// or when refused: error 26 "Enable 'Do Bullets' to use bullets" while bullets are off, or the
// error of the level style or the label.
int zpTLSetListLevel(ZPTLine* line, ZPDict* style, int32_t type, int32_t level);
// Inserts or refreshes the label for the style's ListType and ListLevel; ListType 0 removes every
// label of the paragraph and the bullet tab stop. 0 or an error code.
int zpTLApplyListLabel(ZPTLine* line, ZPDict* style);
// zpTLApplyListLabel for every paragraph of the chain whose attributes hold a ListType and whose
// first line needs reflow; such a paragraph without a ListType loses a label left at its start. Nothing (0) while bullets are off, when the line's paragraph has tab
// stops of its own, or when the document has no level styles. 0 or the first error code.
int zpTLChainApplyListLabels(ZPTLine* line);
// The label of one paragraph: typed leading white space and a typed bullet of the label's font go,
// then the bullet and a tab are put before the text, sized from the first character (an empty
// paragraph: the level's FSze), with the label bit, the former first character's attributes and
// no decoration. Type 2 dresses the bullet from the level (rise, font, code, colour). Older labels
// after the new one are removed. 0 (also for nothing to do) or an error code; the characters
// changed before a failure stay changed.
int zpTLInsertListLabel(ZPTLine* line, ZPDict* style, int32_t type, int32_t level);
// Removes the label characters of the line's paragraph, from its first line up to the paragraph
// mark: mode 2 keeps the first two positions of the first line; mode 1 also removes the style's
// bullet tab stop. 0 or the first removal's error code.
int zpTLRemoveListLabels(ZPTLine* line, ZPDict* style, int32_t mode);

// ---- Recognising typed bullets ---------------------------------------------------------------------
// The level dict for a bullet at the line's start (a typed U+2022, or a character of a dingbats font
// followed by one of another font); NULL when none, or with the error when the level cannot be made.
ZPDict* zpTLDetectBullet(ZPTLine* line);
// zpTLDetectBullet on the first line of the line's paragraph.
ZPDict* zpTLGetDetectedBulletStyle(ZPTLine* line);
// The level of the bullet at index: a paragraph starts at the line (the one above is ended and both
// aligned again); indents, tab position, font, relative size, rise, character, code, galley id and
// colour come from where the bullet and the text after it stand. An existing Bullet style that
// matches is the result; otherwise the new one is filed and the levels sorted by StartIndent. NULL
// when no text follows the bullet, or with the error. The bullet's glyph is not captured into AP:
// the level's Font and Raw code show the same glyph.
ZPDict* zpTLMakeBulletStyle(int32_t index, ZPTLine* line);
