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
  // The ligature letters of Latin: OE and the AE of U+01E2/3 (Æ and æ themselves are letters of
  // their languages and stay).
  static const struct {
    ichar c;
    ichar text[3];
  } kLetters[] = {{0x0152, {u'O', u'E', 0}}, {0x0153, {u'o', u'e', 0}}, {0x01E2, {u'A', u'E', 0}}, {0x01E3, {u'a', u'e', 0}}};
  for (const auto& l : kLetters)
    if (!rc) rc = dvkOutputMapSetEntry(map, l.c, l.text);
  // Low and reversed quotes and primes are searched as plain ones too.
  static const ichar kSingle[] = {0x2018, 0x2019, 0x201A, 0x201B, 0x2032, 0x02BC, 0x02BB};
  static const ichar kDouble[] = {0x201C, 0x201D, 0x201E, 0x201F, 0x2033, 0x275D, 0x275E, 0x301D, 0x301E};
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
