/*
 * Exercises the dictionary calls against a live document: storing and looking up entries,
 * enumeration, comparison, walking, identifier upkeep, and the `<<`, `>>`, `known`, `userdict` and
 * `currentdict` operators. The tests share the fixture's `doc` and its parse context `ctx`;
 * operator tests run program text through `exec` and then read results off the operand stack.
 * Failures are checked twice, by the returned value and by the recorded error. That record stays
 * until it is cleared, so a test that expects no error clears it first.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "pdf/objects/file_testutil.h"
#include "testutil.h"

namespace {

class DictTest : public FileTest {
 protected:
  ZPName* name(const char* text) { return zpNameIntern(text); }
  // ASSERT_EQ needs a function returning void and leaves just this helper, so after a failed put
  // the calling test still runs on.
  void put(ZPDict* d, const char* key, int32_t n) {
    ZPObj v;
    ASSERT_EQ(zpDictPut(d, name(key), zpObjSetInt(n, &v)), 0);
  }
  // Stores a raw pointer under the given kind. Nothing here checks that the two agree, so the
  // caller must pair them correctly, for example ZPOBJ_DICT with a ZPDict*.
  void putValue(ZPDict* d, const char* key, uint8_t kind, void* p) {
    ZPObj v{};
    v.kind = kind;
    v.payload.p = p;
    ASSERT_EQ(zpDictPut(d, name(key), &v), 0);
  }
  void putRef(ZPDict* d, const char* key, uint32_t ref) {
    ZPObj v;
    ASSERT_EQ(zpDictPut(d, name(key), zpObjSetRef(ref, &v)), 0);
  }
  // Collects the keys in the dictionary's own order and does not sort them, so comparing the
  // result with a list also checks the order.
  std::vector<std::string> keys(ZPDict* d) {
    std::vector<std::string> out;
    for (ZPDictEntry* e = zpDictFirstEntry(d); e; e = zpDictNextEntry(e)) out.push_back(e->key);
    return out;
  }
  // An indirect Font dictionary that carries a DVUID.
  ZPDict* fontWithUID() {
    // The dictionary has to be indirect, because a direct one yields no identifier. Type goes in
    // before the identifier is set, since a later put would count as a change to the resource and
    // drop it.
    ZPDict* d = zpDictCreateIndirect(doc);
    ZPObj type;
    zpDictPut(d, name("Type"), zpObjSetName("Font", &type));
    zpDictSetUID(d, "ABCDEFGHIJKLMNOPQRS");
    return d;
  }
};

}  // namespace

TEST_F(DictTest, EntriesEnumerateInUnsignedKeyOrder) {
  ZPDict* d = zpDictCreate(doc);
  put(d, "Type", 1);
  put(d, "Parent", 2);
  put(d, "Contents", 3);
  put(d, "\xC3\xA9t\xC3\xA9", 4);  // bytes above 127 sort after ASCII letters
  put(d, "Con", 5);                // a prefix first
  put(d, "Type", 6);               // replaces, no new entry
  // The byte 0xC3 is 195 unsigned but -61 as a signed char, so a signed comparison would put the
  // accented key first instead of last.
  EXPECT_EQ(keys(d), (std::vector<std::string>{"Con", "Contents", "Parent", "Type", "\xC3\xA9t\xC3\xA9"}));
  // Six puts were made, but the second "Type" reused its entry, which leaves five.
  EXPECT_EQ(zpDictGetCount(d), 5);
  EXPECT_EQ(zpDictGet(d, "Type", ZPOBJ_INT)->payload.i, 6);
  zpDictRemove(d, name("Parent"));
  // Removing a key that is already gone must be harmless: the count goes from 5 to 4, not to 3.
  zpDictRemove(d, name("Parent"));
  EXPECT_EQ(zpDictGetCount(d), 4);
  zpDictEmpty(d);
  EXPECT_EQ(zpDictGetCount(d), 0);
  EXPECT_EQ(zpDictFirstEntry(d), nullptr);
}

TEST_F(DictTest, LookupsRecordMissingAndWrongKind) {
  ZPDict* d = zpDictCreate(doc);
  put(d, "Key", 7);
  EXPECT_EQ(zpDictGet(d, "Key", ZPOBJ_REAL), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "/Key");
  // Cleared so that the next check cannot pass on the error left by the wrong-kind lookup.
  dvkErrorClear();
  EXPECT_EQ(zpDictGet(d, "Absent", ZPOBJ_INT), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_MISSING_KEY);
  EXPECT_STREQ(dvkErrorGetMessage(), "/Absent Missing from dictionary");
  dvkErrorClear();
  // A key text never used as a name anywhere is simply missing.
  EXPECT_EQ(zpDictGet(d, "NoSuchNameEverMade_xyz", ZPOBJ_INT), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_MISSING_KEY);
  std::string longKey(256, 'k');
  EXPECT_EQ(zpDictGet(d, longKey.c_str(), ZPOBJ_INT), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 28);
  // The integer 7 satisfies a lookup for a number, although asking for ZPOBJ_REAL above refused
  // it.
  EXPECT_NE(zpDictGetNumber(d, "Key"), nullptr);
  EXPECT_EQ(zpDictGet(nullptr, "Key", ZPOBJ_INT), nullptr);

  ZPObj i;
  zpObjSetInt(1, &i);
  dvkErrorClear();
  // A value that is not a dictionary gives the shared null object and no error, while an absent
  // key in a real dictionary gives nullptr and an error. Callers have to tell these two results
  // apart.
  EXPECT_EQ(zpObjDictGet(&i, name("Key")), zpObjNull());
  EXPECT_EQ(dvkErrorGetCode(), 0);
  ZPObj dv{};
  dv.kind = ZPOBJ_DICT;
  dv.payload.dict = d;
  EXPECT_EQ(zpObjDictGet(&dv, name("Key"))->payload.i, 7);
  EXPECT_EQ(zpObjDictGet(&dv, name("Absent")), nullptr);
  // This text has a small "missing" where zpDictGet writes "Missing"; the comparison is exact, so
  // the two messages are not interchangeable.
  EXPECT_STREQ(dvkErrorGetMessage(), "/Absent missing from dictionary");
  // Unlike zpObjDictGet, the string lookup does record an error when its target is not a
  // dictionary.
  EXPECT_EQ(zpObjDictGetString(&i, "Key"), nullptr);
  EXPECT_STREQ(dvkErrorGetMessage(), "Not a dictionary");
}

TEST_F(DictTest, ReferencesResolveUnlessTheReferenceKindIsAsked) {
  ZPObj seven;
  uint32_t ref = 0;
  ASSERT_NE(zpDocAddObj(doc, zpObjSetInt(7, &seven), &ref), nullptr);
  ZPDict* d = zpDictCreate(doc);
  putRef(d, "N", ref);
  // Object 4000 was never added to the document, so this reference leads nowhere.
  putRef(d, "Gone", zpRefPack(4000, 0));
  EXPECT_EQ(zpDictGet(d, "N", ZPOBJ_INT)->payload.i, 7);
  // Asking for the reference kind returns the stored reference itself; asking for another kind
  // follows it first.
  ZPObj* asRef = zpDictGet(d, "N", ZPOBJ_REF);
  ASSERT_NE(asRef, nullptr);
  EXPECT_EQ(asRef->payload.ref, ref);
  EXPECT_EQ(zpDictGetNumber(d, "N")->payload.i, 7);
  dvkErrorClear();
  EXPECT_EQ(zpDictGet(d, "Gone", ZPOBJ_INT), nullptr);  // an object not in the table is absent
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(DictTest, IdentifierUpkeepOnPut) {
  // Room for the 19 characters of an identifier and the terminating zero.
  char uid[20];
  ZPDict* d = fontWithUID();
  ASSERT_TRUE(zpDictGetUID(uid, sizeof(uid), d));
  EXPECT_STREQ(uid, "ABCDEFGHIJKLMNOPQRS");
  put(d, "Width", 5);
  EXPECT_FALSE(zpDictGetUID(uid, sizeof(uid), d));  // a changed resource is a new resource

  d = fontWithUID();
  // Protection keeps the identifier through the same put that dropped it above.
  zpDictProtectUID(d);
  EXPECT_TRUE(zpDictIsUIDProtected(d));
  put(d, "Width", 5);
  EXPECT_TRUE(zpDictGetUID(uid, sizeof(uid), d));

  d = fontWithUID();
  zpDictSetUID(d, "ZZZZZZZZZZZZZZZZZZZ");
  EXPECT_TRUE(zpDictGetUID(uid, sizeof(uid), d));
  EXPECT_STREQ(uid, "ZZZZZZZZZZZZZZZZZZZ");

  // The setter returns the previous value, which is put back below. The checks between are
  // EXPECTs, which do not leave the test, so a failure there cannot skip the restore.
  int32_t before = zpSetNoUIDStamp(1);
  put(d, "Width", 5);
  EXPECT_TRUE(zpDictGetUID(uid, sizeof(uid), d));
  zpSetNoUIDStamp(before);

  // A direct dictionary has no identifier to look up.
  ZPDict* direct = zpDictCreate(doc);
  zpDictSetUID(direct, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_FALSE(zpDictGetUID(uid, sizeof(uid), direct));
}

TEST_F(DictTest, SetIDGivesFontsAnIdentifierRecordedInTheXRef) {
  // Stores Type while the dictionary is still direct and only then makes it indirect, so the type
  // is already known when the document takes the dictionary in.
  auto make = [&](const char* type) {
    ZPDict* d = zpDictCreate(doc);
    ZPObj t;
    zpDictPut(d, name("Type"), zpObjSetName(type, &t));
    return zpDocAddIndirectDict(doc, d);
  };
  ZPDict* font = make("Font");
  char uid[20];
  ASSERT_TRUE(zpDictGetUID(uid, sizeof(uid), font));
  EXPECT_EQ(strlen(uid), 19u);
  // The lookup runs the other way, from identifier to object, and must lead back to the font's own
  // reference.
  EXPECT_EQ(zpXRefFindUID(doc, uid), font->id);
  EXPECT_FALSE(zpDictGetUID(uid, sizeof(uid), make("FontFile")));

  // The setting takes no document, so it would outlast this test if the old value were not
  // restored.
  uint8_t before = zpSetMakeUIDs(0);
  EXPECT_FALSE(zpDictGetUID(uid, sizeof(uid), make("XObject")));
  zpSetMakeUIDs(before);
}

TEST_F(DictTest, BracketsBuildDictionaries) {
  zpParseContextClear(ctx);
  // The key A appears twice and the later value wins, so the outer dictionary has two entries, A
  // with 2 and B.
  ASSERT_EQ(exec("<< /A 1 /A 2 /B << /C [3] >> >>"), 0);
  ASSERT_EQ(zpParseContextCount(ctx), 1);
  ZPObj* top = zpParseContextPop(ctx);
  ASSERT_EQ(top->kind, ZPOBJ_DICT);
  ZPDict* d = top->payload.dict;
  EXPECT_EQ(zpDictGetCount(d), 2);
  EXPECT_EQ(zpDictGet(d, "A", ZPOBJ_INT)->payload.i, 2);
  ZPObj* b = zpDictGet(d, "B", ZPOBJ_DICT);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(zpDictGet(b->payload.dict, "C", ZPOBJ_ARRAY), nullptr);
  EXPECT_EQ(ctx->dictTop, 0);  // only the document's user dictionary is left

  zpParseContextClear(ctx);
  // Three operands stand between the brackets, so B has no value. The failed `>>` must also clean
  // up: no operands remain and the unfinished dictionary is off the dictionary stack.
  EXPECT_EQ(exec("<< /A 1 /B >>"), DVK_ERR_SYNTAX);
  EXPECT_STREQ(dvkErrorGetMessage(), "Missing value from dictionary");
  EXPECT_EQ(zpParseContextCount(ctx), 0);
  EXPECT_EQ(ctx->dictTop, 0);

  zpParseContextClear(ctx);
  // The operands pair up this time, so the failure comes from the key 1 not being a name.
  EXPECT_EQ(exec("<< 1 2 >>"), DVK_ERR_SYNTAX);
  EXPECT_STREQ(dvkErrorGetMessage(), "Dictionary key not a name");
}

TEST_F(DictTest, BracketErrors) {
  zpParseContextClear(ctx);
  // A mark whose dictionary was taken off the dictionary stack is stale.
  ASSERT_EQ(zpDictStackOp(ctx, nullptr), 0);
  ZPObj one;
  zpParseContextPush(ctx, zpObjSetInt(1, &one));
  // Takes away the dictionary but leaves its mark on the operand stack. One dictionary was there
  // from the start and `<<` made it two; after this pop one is left, matching the "2 != 1" in the
  // message.
  zpParseContextDictPop(ctx);
  EXPECT_EQ(zpDictEndOp(ctx, nullptr), DVK_ERR_UNMATCHED_MARK);
  EXPECT_STREQ(dvkErrorGetMessage(), "Expected dictionary mark not on stack (2 != 1)");

  zpParseContextReset(ctx);  // empties the dictionary stack too
  EXPECT_EQ(zpDictEndOp(ctx, nullptr), DVK_ERR_SYNTAX);
  EXPECT_STREQ(dvkErrorGetMessage(), "No corresponding '<<' for '>>'");
  EXPECT_EQ(zpCurrentDictOp(ctx, nullptr), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_STREQ(dvkErrorGetMessage(), "Dict stack");
  // With the dictionary stack empty, userdict still succeeds but pushes a null object, whereas
  // currentdict fails.
  EXPECT_EQ(zpUserDictOp(ctx, nullptr), 0);
  EXPECT_EQ(zpParseContextPop(ctx)->kind, ZPOBJ_NULL);

  // `opened` counts successful calls only: after 512 of them the next call returns the overflow
  // and ends the loop. The bound of 1000 stops the loop if no limit were enforced.
  int rc = 0, opened = 0;
  while ((rc = zpDictStackOp(ctx, nullptr)) == 0 && opened < 1000) opened++;
  EXPECT_EQ(rc, DVK_ERR_STACK_OVERFLOW);
  EXPECT_EQ(opened, ZP_DICTSTACK_SIZE);  // the stack was empty: all 512 slots fill
  EXPECT_STREQ(dvkErrorGetMessage(), "Dictionary stack");
}

TEST_F(DictTest, KnownUserdictAndCurrentdict) {
  zpParseContextClear(ctx);
  ASSERT_EQ(exec("<< /A 1 >> /A known << /A 1 >> /B known [1] /A known"), 0);
  ASSERT_EQ(zpParseContextCount(ctx), 3);
  // Peek counts from the top, so index 2 is the first result and index 0 the last. The last one
  // shows that `known` on an array answers 0 and raises no error.
  EXPECT_EQ(zpParseContextPeek(ctx, 2)->payload.i, 1);
  EXPECT_EQ(zpParseContextPeek(ctx, 1)->payload.i, 0);
  EXPECT_EQ(zpParseContextPeek(ctx, 0)->payload.i, 0);
  zpParseContextClear(ctx);
  EXPECT_EQ(exec("<< /A 1 >> 5 known"), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "Key must be a name");

  zpParseContextClear(ctx);
  // The bottom slot holds the user dictionary. With no other dictionary opened it is also the
  // current one, so both operators push the same pointer.
  ZPDict* user = ctx->dictStack[0];
  ASSERT_EQ(exec("userdict currentdict"), 0);
  ASSERT_EQ(zpParseContextCount(ctx), 2);
  EXPECT_EQ(zpParseContextPeek(ctx, 0)->payload.dict, user);
  EXPECT_EQ(zpParseContextPeek(ctx, 1)->payload.dict, user);
}

TEST_F(DictTest, EnumerationSnapshotAndEarlyStop) {
  ZPDict* d = zpDictCreate(doc);
  for (const char* k : {"A", "B", "C", "D"}) put(d, k, 1);
  struct Seen {
    ZPDict* dict;
    std::vector<std::string> keys;
  } seen{d, {}};
  // The callbacks capture nothing, so their state travels through the `user` pointer. D is removed
  // during the visit to A and is still visited afterwards: a callback may be handed a key that the
  // dictionary no longer holds.
  auto removeEach = [](const char* key, ZPObj*, void* user) {
    auto* s = static_cast<Seen*>(user);
    s->keys.push_back(key);
    zpDictRemove(s->dict, zpNameIntern(key));
    zpDictRemove(s->dict, zpNameIntern("D"));  // and one not yet visited
    return 0;
  };
  EXPECT_EQ(zpDictEnumContents(d, removeEach, &seen), 0);
  EXPECT_EQ(seen.keys, (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(zpDictGetCount(d), 0);

  put(d, "X", 1);
  put(d, "Y", 2);
  // A nonzero result ends the enumeration and becomes its return value. X comes first, and its 77
  // is not overwritten by the 0 that Y would give.
  auto stop = [](const char* key, ZPObj*, void*) { return strcmp(key, "X") == 0 ? 77 : 0; };
  EXPECT_EQ(zpDictEnumContents(d, stop, nullptr), 77);
}

TEST_F(DictTest, CompareUsesIdentityForNestedDictionaries) {
  ZPDict* shared = zpDictCreate(doc);
  ZPDict* a = zpDictCreate(doc);
  ZPDict* b = zpDictCreate(doc);
  putValue(a, "N", ZPOBJ_DICT, shared);
  putValue(b, "N", ZPOBJ_DICT, shared);
  put(a, "I", 1);
  put(b, "I", 1);
  EXPECT_EQ(zpDictCompare(a, b), 0);
  // The new dictionary is as empty as `shared`, yet the two count as different, because nested
  // dictionaries are compared by pointer and not by content.
  putValue(b, "N", ZPOBJ_DICT, zpDictCreate(doc));
  EXPECT_EQ(zpDictCompare(a, b), 1);
  EXPECT_EQ(zpDictCompare(nullptr, nullptr), 0);
  EXPECT_EQ(zpDictCompare(a, nullptr), 1);
  put(b, "Extra", 1);
  EXPECT_EQ(zpDictCompare(a, b), 1);
}

TEST_F(DictTest, FromArray) {
  // Five items make two pairs; the odd name C at the end has no value and is dropped without an
  // error.
  ASSERT_EQ(exec("[/A 1 /B (x) /C]"), 0);
  ZPArray* a = zpParseContextPop(ctx)->payload.array;
  ZPDict* d = zpDictFromArray(doc, a);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(keys(d), (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(exec("[1 2]"), 0);
  EXPECT_EQ(zpDictFromArray(doc, zpParseContextPop(ctx)->payload.array), nullptr);
  EXPECT_STREQ(dvkErrorGetMessage(), "Cannot convert array to dict");
}

TEST_F(DictTest, WalkEndsOnReferenceCyclesAndVisitsEachDictionaryOnce) {
  ZPDict* a = zpDictCreateIndirect(doc);
  ZPDict* b = zpDictCreateIndirect(doc);
  ZPDict* leaf = zpDictCreate(doc);
  // Makes the cycle a to b to a through references, and the entry "Self" adds a direct one.
  // Without a record of visited dictionaries the walk would not end.
  putRef(a, "Next", b->id);
  putRef(b, "Next", a->id);
  putValue(a, "Self", ZPOBJ_DICT, a);
  ZPArray* arr = zpArrayCreate(doc, 2);
  arr->items[0].kind = ZPOBJ_DICT;
  arr->items[0].payload.dict = leaf;
  zpObjSetRef(zpRefPack(3000, 0), &arr->items[1]);  // cannot be loaded: skipped
  putValue(b, "Kids", ZPOBJ_ARRAY, arr);
  std::vector<ZPDict*> visited;
  auto collect = [](ZPDoc*, ZPDict* d, void* user) {
    static_cast<std::vector<ZPDict*>*>(user)->push_back(d);
    return 0;
  };
  EXPECT_EQ(zpDictWalk(doc, a, collect, &visited), 0);
  EXPECT_EQ(visited, (std::vector<ZPDict*>{a, b, leaf}));

  // A nonzero result from the callback stops the walk and is returned as it is, here when the leaf
  // passed as `user` is reached.
  auto stopAtLeaf = [](ZPDoc*, ZPDict* d, void* user) { return d == user ? 9 : 0; };
  EXPECT_EQ(zpDictWalk(doc, a, stopAtLeaf, leaf), 9);
  EXPECT_EQ(zpDictWalk(doc, nullptr, collect, &visited), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_STREQ(dvkErrorGetMessage(), "Invalid dictionary");
  zpDictDump(a, -1);  // resolves references; must end on the cycle
}

TEST_F(DictTest, ValuesFromAnotherPoolAreCopiedIntoTheMainPool) {
  DVKChain* pagePool = dvkChainCreate(4096);
  ZPDict* pageDict = zpDictCreateInPool(doc, pagePool);
  put(pageDict, "K", 1);
  putValue(pageDict, "Self", ZPOBJ_DICT, pageDict);  // even one that holds itself
  ZPDict* docDict = zpDictCreate(doc);
  putValue(docDict, "P", ZPOBJ_DICT, pageDict);
  ZPObj* stored = zpDictGet(docDict, "P", ZPOBJ_DICT);
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored->payload.dict, pageDict);
  EXPECT_TRUE(dvkChainContains(zpDocFile(doc)->pool, stored->payload.dict));
  ZPObj* self = zpDictGet(stored->payload.dict, "Self", ZPOBJ_DICT);
  ASSERT_NE(self, nullptr);
  // The copy's "Self" points at the copy and not back at pageDict, so nothing in the document
  // depends on the page's pool.
  EXPECT_EQ(self->payload.dict, stored->payload.dict);
  // A dictionary of another pool stores values as they are.
  putValue(pageDict, "Doc", ZPOBJ_DICT, docDict);
  EXPECT_EQ(zpDictGet(pageDict, "Doc", ZPOBJ_DICT)->payload.dict, docDict);
  // Freed last, because pageDict was created in this pool and is read up to the line above.
  dvkChainFree(pagePool);
}

TEST_F(DictTest, CStringIsUTF8AndFitsTheBuffer) {
  ZPDict* d = zpDictCreate(doc);
  const ichar title[] = u"Caf\u00e9";
  ZPObj v;
  zpDictPut(d, name("Title"), zpObjSetString(zpStringCreateFromIChar(zpDocFile(doc)->pool, title, 4), &v));
  char buffer[ZPDICT_CSTRING_SIZE];
  // Three ASCII letters take one byte each and the accented one takes two, giving 5.
  EXPECT_EQ(zpDictGetCString(d, "Title", buffer), 5);
  EXPECT_STREQ(buffer, "Caf\xC3\xA9");
  std::u16string longText(2000, u'\u00e9');
  zpDictPut(d, name("Long"), zpObjSetString(zpStringCreateFromIChar(zpDocFile(doc)->pool, longText.data(), 2000), &v));
  int n = zpDictGetCString(d, "Long", buffer);
  // The text needs 4000 bytes. Of the 1024 available, one goes to the terminator, and 1023 would
  // split a character, so 511 characters, or 1022 bytes, are written.
  EXPECT_EQ(n, 1022);  // whole two-byte characters below 1024 bytes
  EXPECT_EQ(buffer[n], 0);
  put(d, "Int", 1);
  EXPECT_EQ(zpDictGetCString(d, "Int", buffer), -1);
}

TEST_F(DictTest, SmallSetters) {
  ZPDict* d = zpDictCreate(doc);
  ASSERT_EQ(zpDictSetModDate(d), 0);
  ZPObj* date = zpDictGet(d, "ModDate", ZPOBJ_STRING);
  ASSERT_NE(date, nullptr);
  // The prefix "D:" and fourteen digits from year to second make 16 characters.
  EXPECT_EQ(date->payload.str->length, 16u);
  EXPECT_EQ(std::string(date->payload.str->bytes, 2), "D:");
  ASSERT_EQ(zpDictSetGrayColourSpace(d), 0);
  EXPECT_STREQ(zpNameGetStr(zpDictGet(d, "ColorSpace", ZPOBJ_NAME)->payload.name), "DeviceGray");
  ZPObj dv{};
  dv.kind = ZPOBJ_DICT;
  dv.payload.dict = d;
  ZPObj i;
  EXPECT_EQ(zpDictPutObj(&dv, name("I"), zpObjSetInt(3, &i)), 0);
  EXPECT_EQ(zpDictPutObj(&i, name("I"), &i), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "Dictionary required for zpDictPutObj");
  // The untyped put quietly returns 0 for a null dictionary or a null value, while typed puts such
  // as zpDictPutInt and zpDictPutDict report DVK_ERR_INVALID_ARG.
  EXPECT_EQ(zpDictPut(nullptr, name("I"), &i), 0);
  EXPECT_EQ(zpDictPut(d, name("I"), nullptr), 0);
}
