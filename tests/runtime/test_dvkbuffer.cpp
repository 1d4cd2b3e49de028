/*
 * Exercises a growable byte buffer through its calls and by reading its data field directly:
 * growth from nothing, typed appends, reserved room, detached copies, and what survives a failed
 * allocation. Each test holds a ScopedGlobal, and failures are read back through the dvkError
 * calls. Allocation failures are provoked by arming dvkMallocFailAfter just before the call under
 * test, so nothing that allocates may be put between the two.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "testutil.h"

namespace {
struct BufferTest : ::testing::Test {
  // Destroyed only after TearDown has run, so the buffer is freed while the global context still
  // exists.
  ScopedGlobal global;
  DVKBuffer* buffer = nullptr;
  void SetUp() override {
    buffer = dvkBufferCreateX();
    ASSERT_NE(buffer, nullptr);
    dvkErrorClear();
  }
  void TearDown() override { dvkBufferFree(buffer); }
};
}  // namespace

TEST_F(BufferTest, NewBufferGivesAnEmptyTextFromTheFirstGrowth) {
  EXPECT_EQ(buffer->data, nullptr);
  EXPECT_EQ(dvkBufferGetCapacity(buffer), 0);
  // The first block comes from this read, not from creation, so an empty buffer still yields a
  // valid terminated text.
  char* data = dvkBufferGetData(buffer);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[1], 0);
  EXPECT_EQ(dvkBufferGetLength(buffer), 0);
  EXPECT_EQ(dvkBufferGetCapacity(buffer), 1600);
}

TEST_F(BufferTest, AppendKeepsTwoZerosAndDoublesCapacity) {
  std::string bytes(1600, 'x');
  ASSERT_EQ(dvkBufferAppend(buffer, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(dvkBufferGetLength(buffer), 1600);
  EXPECT_EQ(dvkBufferGetCapacity(buffer), 3200);  // 1,600 + the two zeros do not fit in 1,600
  EXPECT_EQ(buffer->data[1600], 0);
  EXPECT_EQ(buffer->data[1601], 0);

  ASSERT_EQ(dvkBufferAppendStr(buffer, "abc"), 0);
  ASSERT_EQ(dvkBufferAppendStr(buffer, nullptr), 0);
  EXPECT_EQ(dvkBufferGetLength(buffer), 1603);
  EXPECT_STREQ(buffer->data + 1600, "abc");

  dvkBufferClear(buffer);
  EXPECT_EQ(dvkBufferGetLength(buffer), 0);
  EXPECT_EQ(dvkBufferGetCapacity(buffer), 3200);
}

TEST_F(BufferTest, SingleValueAppendsAndGetDataTerminates) {
  ASSERT_EQ(dvkBufferPutChar(buffer, 'A'), 0);
  EXPECT_EQ(dvkBufferGetLength(buffer), 1);
  char* data = dvkBufferGetData(buffer);
  // Three characters are compared so that both terminating zeros are seen; the length does not
  // count them and stays 1.
  EXPECT_EQ(std::string(data, 3), std::string("A\0\0", 3));
  EXPECT_EQ(dvkBufferGetLength(buffer), 1);

  DVKBuffer* units = dvkBufferCreateX();
  ASSERT_EQ(dvkBufferAppendIstr(units, u"h\u00e9"), 0);
  ASSERT_EQ(dvkBufferPutIchar(units, u'!'), 0);
  // The length counts bytes, not characters: three 16-bit units make 6.
  EXPECT_EQ(dvkBufferGetLength(units), 6);
  const ichar* text = reinterpret_cast<const ichar*>(dvkBufferGetData(units));
  EXPECT_EQ(std::u16string(text), u"h\u00e9!");  // the 16-bit terminator is there too
  dvkBufferFree(units);

  DVKBuffer* values = dvkBufferCreateX();
  for (int32_t i = 0; i < 1000; i++) ASSERT_EQ(dvkBufferPutInt(values, i * 7), 0);
  const int32_t* ints = reinterpret_cast<const int32_t*>(dvkBufferGetData(values));
  EXPECT_EQ(dvkBufferGetLength(values), 4000);
  EXPECT_EQ(ints[999], 6993);
  dvkBufferFree(values);
}

TEST_F(BufferTest, PointerBuffersReadAsArrays) {
  int items[300];
  for (int& item : items) ASSERT_EQ(dvkBufferPutPointer(buffer, &item), 0);
  int64_t count = dvkBufferGetLength(buffer) / static_cast<int64_t>(sizeof(void*));
  ASSERT_EQ(count, 300);
  void** pointers = reinterpret_cast<void**>(dvkBufferGetData(buffer));
  EXPECT_EQ(pointers[0], &items[0]);
  EXPECT_EQ(pointers[299], &items[299]);
}

TEST_F(BufferTest, ReserveHandsOutRoomAndRaisesTheLength) {
  ASSERT_EQ(dvkBufferAppendStr(buffer, "ab"), 0);
  char* room = static_cast<char*>(dvkBufferReserve(buffer, 5000));
  ASSERT_NE(room, nullptr);
  // Compared with data as read after the call: growth may move the block, and a pointer taken
  // earlier would be stale.
  EXPECT_EQ(room, buffer->data + 2);
  memset(room, 'z', 5000);
  EXPECT_EQ(dvkBufferGetLength(buffer), 5002);
  EXPECT_GE(dvkBufferGetCapacity(buffer), 5003);
  EXPECT_EQ(dvkBufferGetData(buffer)[5002], 0);
}

TEST_F(BufferTest, CopiesCarryTwoZerosAndTheLength) {
  int64_t length = -1;
  char* copy = dvkBufferDupData(buffer, &length, "test");  // never held data
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(copy, "");
  free(copy);

  // The zero in the middle shows that copies go by the stored length; a string copy would stop
  // after one byte.
  ASSERT_EQ(dvkBufferAppend(buffer, "a\0b", 3), 0);
  copy = dvkBufferDupData(buffer, &length, "test");
  EXPECT_EQ(length, 3);
  EXPECT_EQ(std::string(copy, 5), std::string("a\0b\0\0", 5));
  free(copy);
  copy = dvkBufferToString(buffer, "test");
  EXPECT_EQ(std::string(copy, 5), std::string("a\0b\0\0", 5));
  free(copy);
}

TEST_F(BufferTest, FailedGrowthKeepsTheDataAndRecordsTheTag) {
  ASSERT_EQ(dvkBufferAppendStr(buffer, "keep"), 0);
  std::string big(2000, 'y');
  // One makes the very next allocation fail, and the setting is then spent. The append needs more
  // than 2,004 bytes, so it has to ask for a larger block.
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkBufferAppend(buffer, big.data(), big.size()), 4);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  EXPECT_STREQ(dvkErrorGetMessage(), "DVKBuff memory");
  EXPECT_EQ(dvkBufferGetLength(buffer), 4);
  EXPECT_EQ(dvkBufferGetCapacity(buffer), 1600);
  EXPECT_STREQ(dvkBufferGetData(buffer), "keep");

  // Fill to capacity, then let the pointer append fail.
  ASSERT_NE(dvkBufferReserve(buffer, 1600 - 4 - 1), nullptr);
  // 4 + 1,595 + 1 = 1,600: a single-value append may take the last byte, leaving no room for
  // terminating zeros.
  ASSERT_EQ(dvkBufferPutChar(buffer, 'q'), 0);
  ASSERT_EQ(dvkBufferGetLength(buffer), dvkBufferGetCapacity(buffer));
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkBufferPutPointer(buffer, buffer), 4);
  EXPECT_STREQ(dvkErrorGetMessage(), "DVKBuffer expand");
  EXPECT_EQ(dvkBufferGetLength(buffer), 1600);
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkBufferReserve(buffer, 1), nullptr);
  // The length is raised only once the room exists, so a refused reserve changes nothing.
  EXPECT_EQ(dvkBufferGetLength(buffer), 1600);
  EXPECT_EQ(std::string(buffer->data, 4), "keep");
}

TEST_F(BufferTest, RequestsBeyondTheLimitFailWithoutOverflow) {
  ASSERT_EQ(dvkBufferAppendStr(buffer, "x"), 0);
  const char byte = 0;
  // Sizes whose sum with the length (and the two zeros) would wrap around.
  for (size_t n : {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX - 2, static_cast<size_t>(DVK_BUFFER_MAX_CAPACITY)}) {
    dvkErrorClear();
    // With a length of 1, SIZE_MAX - 2 + 1 + 2 comes out as 0 in size_t and would look like a
    // request that fits. The limit itself does not wrap, but is too much together with the stored
    // x. Only one byte is readable at &byte, so the refusal must come before any copying.
    EXPECT_EQ(dvkBufferAppend(buffer, &byte, n), 4) << n;
    EXPECT_EQ(dvkErrorGetCode(), 4);
    EXPECT_EQ(dvkBufferReserve(buffer, n), nullptr) << n;
  }
  EXPECT_EQ(dvkBufferGetLength(buffer), 1);
  EXPECT_EQ(dvkBufferGetCapacity(buffer), 1600);
}

TEST(Buffer, NullBuffersAreHandled) {
  ScopedGlobal global;
  dvkErrorClear();
  EXPECT_NE(dvkBufferAppend(nullptr, "a", 1), 0);
  EXPECT_NE(dvkErrorGetCode(), 0);
  EXPECT_NE(dvkBufferPutChar(nullptr, 'a'), 0);
  EXPECT_NE(dvkBufferPutPointer(nullptr, nullptr), 0);
  EXPECT_EQ(dvkBufferReserve(nullptr, 4), nullptr);
  EXPECT_EQ(dvkBufferGetData(nullptr), nullptr);
  EXPECT_EQ(dvkBufferGetLength(nullptr), 0);
  // Starts at 5 to show that the null case also writes 0 through the pointer.
  int64_t length = 5;
  EXPECT_EQ(dvkBufferDupData(nullptr, &length, "x"), nullptr);
  EXPECT_EQ(length, 0);
  dvkBufferClear(nullptr);
  dvkBufferFree(nullptr);

  DVKBuffer* buffer = dvkBufferCreateX();
  EXPECT_NE(dvkBufferAppend(buffer, nullptr, 3), 0);  // no bytes to copy
  EXPECT_EQ(dvkBufferGetLength(buffer), 0);
  dvkBufferFree(buffer);

  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkBufferCreateX(), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  EXPECT_STREQ(dvkErrorGetMessage(), "dvkBufferCreateX");
}
