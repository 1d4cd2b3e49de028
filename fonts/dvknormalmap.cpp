// The normalising output map (see dvknormalmap.h).
#include "fonts/dvknormalmap.h"

#include "fonts/dvkcharmap.h"
#include "runtime/ichar.h"

DVKOutputMap* dvkOutputMapCreateNormalising() {
  DVKOutputMap* map = dvkOutputMapCreate();
  if (!map) return nullptr;
  int rc = 0;
  for (int c = 0xFB00; c <= 0xFB06 && !rc; c++) {
    const char* letters = icharLigatureLetters(c);
    ichar text[4] = {};
    for (int i = 0; letters[i] && i < 3; i++) text[i] = static_cast<ichar>(letters[i]);
    rc = dvkOutputMapSetEntry(map, static_cast<ichar>(c), text);
  }
  static const ichar kSingle[] = {0x2018, 0x2019, 0x201A, 0x201B, 0x2032, 0x02BC};
  static const ichar kDouble[] = {0x201C, 0x201D, 0x201E, 0x201F, 0x2033};
  const ichar apostrophe[] = {u'\'', 0};
  const ichar quote[] = {u'"', 0};
  for (ichar c : kSingle)
    if (!rc) rc = dvkOutputMapSetEntry(map, c, apostrophe);
  for (ichar c : kDouble)
    if (!rc) rc = dvkOutputMapSetEntry(map, c, quote);
  if (rc) {
    dvkOutputMapFree(map);
    return nullptr;
  }
  return map;
}

ichar* dvkStrNormalise(const ichar* text) {
  if (!text) return nullptr;
  DVKOutputMap* map = dvkOutputMapCreateNormalising();
  if (!map) return nullptr;
  ichar* normal = dvkOutputMapApplyAlloc(map, text);
  dvkOutputMapFree(map);
  return normal;
}
