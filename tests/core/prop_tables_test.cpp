// Property tables: defaults, string lengths, guards, pointer destructors,
// copies and releases; the init parameters, settings and region rows.
#include <cstddef>
#include <cstring>
#include <set>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "core_fixture.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

// Checks tables whose rows tie an id to a type, a default value, a guard mask, a field offset and
// a destructor. The same generic set and get serve the settings, the init parameters, the region
// records and a small table made for these tests. A set is refused when the state word has a bit
// of the row's guard mask, so tests that raise such bits clear them again. Stored strings are
// persistent allocations, which is why the settings are freed before the base fixture destroys the
// pools.
class PropTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    SettingsDefaults();
    InitParamsDefaults();
  }
  void TearDown() override {
    SettingsFree();
    CoreTest::TearDown();
  }
};

// The cast is there because the record's pointer is not const; the setting keeps a copy of its
// own, so a literal may be passed.
int SetString(int id, const char* text, int length) {
  PropRecord r{id, 0, length, const_cast<char*>(text)};
  return SettingsSet(1, &r);
}

TEST_F(PropTest, SettingDefaultsAndUnknownIds) {
  struct Case {
    int id;
    int32_t expected;
  };
  // Ids 44 and 63 have rows and still read as kPropNoValue, the same answer as for 71, 0 and -2,
  // which have none. That value alone does not tell an unknown id.
  const Case cases[] = {{1, 5},
                        {2, 72},
                        {7, 55},
                        {8, 109},
                        {11, 999},
                        {15, -30000},
                        {16, 2},
                        {18, 1},
                        {25, 102},
                        {26, 1},
                        {33, 100},
                        {34, 1000},
                        {69, 6},
                        {70, 1},
                        {64, 0},
                        {44, kPropNoValue},
                        {63, kPropNoValue},
                        {71, kPropNoValue},
                        {0, kPropNoValue},
                        {-2, kPropNoValue}};
  for (const Case& c : cases) EXPECT_EQ(SettingGet(c.id), c.expected) << c.id;
  int rows = 0;
  std::set<int> ids;
  for (const PropTableRow* r = SettingsTable(); r->id != kPropTableEnd; ++r, ++rows) ids.insert(r->id);
  EXPECT_EQ(rows, 70);
  // With 70 distinct ids, the lowest 1 and the highest 70, no number between them is missing.
  EXPECT_EQ(ids.size(), 70u);
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 70);
}

TEST_F(PropTest, InitParameters) {
  struct Case {
    int id;
    int32_t expected;
  };
  for (const Case& c : {Case{1, 6963200}, Case{2, 51200}, Case{3, 60000}, Case{4, 3200}, Case{5, 1},
                        Case{6, 0}, Case{7, kPropNoValue}, Case{0, kPropNoValue}})
    EXPECT_EQ(InitParamGet(c.id), c.expected) << c.id;
  EXPECT_EQ(InitParamSet({5, 2, 0, nullptr}), 0);
  EXPECT_EQ(InitParamGet(5), 2);
  EXPECT_EQ(InitParamSet({9, 2, 0, nullptr}), kErrPropertyId);
  // Id 0 counts as success, where an unknown id such as 9 is an error.
  EXPECT_EQ(InitParamSet({0, 2, 0, nullptr}), 0);
  // An open page blocks the set, and the old value stays.
  StateWordReset(kStPageOpen);
  EXPECT_EQ(InitParamSet({1, 100, 0, nullptr}), kErrState);
  EXPECT_EQ(InitParamGet(1), 6963200);
  StateWordReset(0);
}

// A record and table of the test's own for the generic operations.
struct TestRecord {
  int32_t number;
  char* text;
  // The two pointer fields differ in the row type they are given, so that releasing one type can
  // be seen to leave the other alone.
  void* grouped4;
  void* grouped5;
};

int g_destroyed;
void* g_lastDestroyed;
// Only counts the call and notes the pointer, freeing nothing, so the tests can store addresses of
// local variables.
void CountDestroy(void* p) {
  ++g_destroyed;
  g_lastDestroyed = p;
}

class GenericPropTest : public PropTest {
 protected:
  void SetUp() override {
    PropTest::SetUp();
    g_destroyed = 0;
    g_lastDestroyed = nullptr;
    PropTableDefaults(table_, &rec_);
  }
  void TearDown() override {
    // Frees the record's strings while their pool still exists.
    PropTableFreeStrings(table_, &rec_);
    PropTest::TearDown();
  }
  int Set(int id, int32_t value, int length, const void* ptr) {
    return PropTableSet(PropRecord{id, value, length, const_cast<void*>(ptr)}, table_, &rec_);
  }
  // The first row alone has a guard, 0x80, which kStProducing trips. The last row is the end mark
  // that table walks stop at.
  PropTableRow table_[5] = {
      {1, kPropInt, 42, 0x80, static_cast<int32_t>(offsetof(TestRecord, number)), nullptr},
      {2, kPropString, 0, 0, static_cast<int32_t>(offsetof(TestRecord, text)), nullptr},
      {3, kPropPtr4, 0, 0, static_cast<int32_t>(offsetof(TestRecord, grouped4)), CountDestroy},
      {4, kPropPtr5, 0, 0, static_cast<int32_t>(offsetof(TestRecord, grouped5)), CountDestroy},
      {kPropTableEnd, 0, 0, 0, 0, nullptr},
  };
  TestRecord rec_{};
};

// Strings are kept to the given length; a get always terminates what it
// copies and reports the bytes written, the NUL included.
TEST_F(GenericPropTest, StringLengths) {
  // A set keeps at most setLength characters and stops at the end of the text; a get copies at
  // most bufferLength - 1 and adds the NUL. With 5 kept and room for 3, the buffer gets "ab" and
  // the reported length is 3.
  struct Case {
    const char* name;
    int setLength;
    int bufferLength;
    const char* got;  // null: nothing copied
    int reported;
  };
  const Case cases[] = {
      {"set 5, get into 10", 5, 10, "abcde", 6},
      {"set 5, get into 3: cut and terminated", 5, 3, "ab", 3},
      {"set 5, get into 6: exact fit", 5, 6, "abcde", 6},
      {"set 5, get into 5: cut and terminated", 5, 5, "abcd", 5},
      {"set 9, past the text", 9, 10, "abcdefg", 8},
      {"set 9, get into 1", 9, 1, "", 1},
      {"set 0 clears the string", 0, 10, nullptr, 0},
      {"get into no room", 5, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Set(2, 0, c.setLength, "abcdefg"), 0) << c.name;
    char buffer[16];
    // The fill shows which bytes a get has touched: when nothing is copied, the first byte is
    // still X.
    std::memset(buffer, 'X', sizeof buffer);
    PropRecord r{2, 0, c.bufferLength, buffer};
    ASSERT_EQ(PropTableGet(r, table_, &rec_), 0) << c.name;
    EXPECT_EQ(r.length, c.reported) << c.name;
    if (c.got) {
      EXPECT_STREQ(buffer, c.got) << c.name;
    } else {
      EXPECT_EQ(buffer[0], 'X') << c.name;
    }
    // The byte just past the room offered is still inside the array, since the largest room is 10
    // of 16 bytes.
    EXPECT_EQ(buffer[c.bufferLength], 'X') << c.name << ": wrote past the buffer";
  }
}

TEST_F(GenericPropTest, StoredStringsArePersistentCopies) {
  char text[] = "hello";
  ASSERT_EQ(Set(2, 0, 5, text), 0);
  ASSERT_NE(rec_.text, text);
  EXPECT_EQ(MemPoolOf(rec_.text), kPoolPersistentVariable);
  text[0] = 'j';
  EXPECT_STREQ(rec_.text, "hello");
  // Setting a string from its own stored copy keeps the text.
  ASSERT_EQ(Set(2, 0, 3, rec_.text), 0);
  EXPECT_STREQ(rec_.text, "hel");
  // A single live allocation shows that the earlier copy was released when the shorter text
  // replaced it.
  EXPECT_EQ(PoolsLiveCount(kPoolPersistent), 1);
  // A null pointer clears the string whatever the length says, and frees the stored copy.
  EXPECT_EQ(Set(2, 0, 4, nullptr), 0);
  EXPECT_EQ(rec_.text, nullptr);
  EXPECT_EQ(PoolsLiveCount(kPoolPersistent), 0);
}

TEST_F(GenericPropTest, IdsGuardsAndIntegers) {
  EXPECT_EQ(rec_.number, 42);
  EXPECT_EQ(Set(0, 1, 0, nullptr), 0);
  EXPECT_EQ(Set(9, 1, 0, nullptr), kErrPropertyId);
  EXPECT_EQ(Set(1, 7, 0, nullptr), 0);
  StateWordReset(kStProducing);
  EXPECT_EQ(Set(1, 8, 0, nullptr), kErrState);
  StateWordReset(0);
  EXPECT_EQ(rec_.number, 7);
  PropRecord get{9, kPropNoValue, 0, nullptr};
  EXPECT_EQ(PropTableGet(get, table_, &rec_), kErrPropertyId);
  // A failed get leaves the caller's value as it was.
  EXPECT_EQ(get.value, kPropNoValue);
  get.id = 1;
  EXPECT_EQ(PropTableGet(get, table_, &rec_), 0);
  EXPECT_EQ(get.value, 7);
  EXPECT_EQ(PropTableRaw(1, table_, &rec_), 7);
  // The raw read has no error code: an unknown id gives 0, just as a field holding 0 would.
  EXPECT_EQ(PropTableRaw(9, table_, &rec_), 0);
  EXPECT_EQ(PropTableRaw(0, table_, &rec_), 0);
  // A negative field has to keep its sign in the raw result, which is wide enough to hold a
  // pointer too.
  rec_.number = -5;
  EXPECT_EQ(PropTableRaw(1, table_, &rec_), -5);
}

TEST_F(GenericPropTest, PointerDestructors) {
  int a = 0, b = 0;
  EXPECT_EQ(Set(3, 0, 0, &a), 0);
  EXPECT_EQ(g_destroyed, 0);  // the field was null
  EXPECT_EQ(Set(3, 0, 0, &a), 0);
  EXPECT_EQ(g_destroyed, 0);  // the same pointer
  // The destructor gets the old pointer, and runs only if that pointer is not null and differs
  // from the new one.
  EXPECT_EQ(Set(3, 0, 0, &b), 0);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(g_lastDestroyed, &a);
  PropRecord get{3, 0, 0, nullptr};
  PropTableGet(get, table_, &rec_);
  EXPECT_EQ(get.ptr, &b);
  EXPECT_EQ(PropTableRaw(3, table_, &rec_), reinterpret_cast<intptr_t>(&b));

  // Without a destructor in its row, replacing &b by &a adds no call and the count stays at 1. The
  // change is made in this test's own copy of the table.
  EXPECT_EQ(PropTableSetDestructor(3, table_, nullptr), 0);
  EXPECT_EQ(Set(3, 0, 0, &a), 0);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(PropTableSetDestructor(9, table_, nullptr), kErrPropertyId);
  EXPECT_EQ(PropTableSetDestructor(0, table_, nullptr), 0);

  Set(4, 0, 0, &b);
  PropTableReleaseType(table_, kPropPtr4, &rec_);  // no destructor any more
  EXPECT_EQ(rec_.grouped4, nullptr);
  EXPECT_EQ(g_destroyed, 1);
  // Releasing a type clears its fields and runs their destructors. Here that is id 4, holding &b,
  // which brings the count to 2.
  PropTableReleaseType(table_, kPropPtr5, &rec_);
  EXPECT_EQ(rec_.grouped5, nullptr);
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_EQ(g_lastDestroyed, &b);
}

TEST_F(GenericPropTest, CopyField) {
  TestRecord other{};
  PropTableDefaults(table_, &other);
  int shared = 0;
  Set(1, 11, 0, nullptr);
  Set(2, 0, 3, "xyz");
  Set(3, 0, 0, &shared);
  for (int id : {1, 2, 3}) EXPECT_TRUE(PropTableCopyField(id, table_, &rec_, &other)) << id;
  EXPECT_EQ(other.number, 11);
  ASSERT_NE(other.text, nullptr);
  // A string is duplicated, so each record has its own to free. A pointer is copied as it stands,
  // so both records then name the same object.
  EXPECT_NE(other.text, rec_.text);
  EXPECT_STREQ(other.text, "xyz");
  EXPECT_EQ(other.grouped4, &shared);
  EXPECT_EQ(g_destroyed, 0);
  // A null source string leaves the destination's.
  Set(2, 0, 0, nullptr);
  EXPECT_TRUE(PropTableCopyField(2, table_, &rec_, &other));
  EXPECT_STREQ(other.text, "xyz");
  // False is the answer for an unknown id only; id 0 and a null source record both give true.
  EXPECT_FALSE(PropTableCopyField(9, table_, &rec_, &other));
  EXPECT_TRUE(PropTableCopyField(0, table_, &rec_, &other));
  EXPECT_TRUE(PropTableCopyField(1, table_, nullptr, &other));
  // The fixture frees the strings of rec_ alone, so this second record has to be freed here.
  PropTableFreeStrings(table_, &other);
  EXPECT_EQ(other.text, nullptr);
  EXPECT_EQ(PoolsLiveCount(kPoolPersistent), 0);
}

TEST_F(PropTest, SettingsSetAppliesInOrderAndPushes) {
  const PropRecord requests[] = {
      {1, 9, 0, nullptr}, {0, 0, 0, nullptr}, {2, 300, 0, nullptr}, {99, 1, 0, nullptr}, {3, 5, 0, nullptr}};
  // Requests run in order and id 0 is passed over. Id 99 fails and ends the call: settings 1 and 2
  // keep their new values, and the request for setting 3 is never reached.
  EXPECT_EQ(SettingsSet(5, requests), kErrPropertyId);
  EXPECT_EQ(SettingGet(kSettingCharSize), 9);
  EXPECT_EQ(SettingGet(kSettingLineHeight), 300);
  EXPECT_EQ(SettingGet(3), 1);  // after the failing request
  // Settings 1 and 2 have reached the document parameters even though the call as a whole returned
  // an error.
  EXPECT_EQ(DocParams().field[14], 9);
  EXPECT_EQ(DocParams().field[15], 300);

  // Refused by its guard, it still rewrites the record from settings 1, 2.
  Resolution().word[2] = 77;
  // Spoils the pushed value, so that finding 9 there again proves the refused call rewrote it.
  DocParams().field[14] = 0;
  StateWordReset(kStFatal);
  const PropRecord later = {1, 4, 0, nullptr};
  EXPECT_EQ(SettingsSet(1, &later), kErrState);
  EXPECT_EQ(SettingGet(kSettingCharSize), 9);
  EXPECT_EQ(DocParams().field[14], 9);
  EXPECT_EQ(Resolution().word[2], 0);
  StateWordReset(0);
  // A null list is an error only when the count says there is something in it.
  EXPECT_EQ(SettingsSet(1, nullptr), kErrInvalidArgument);
  EXPECT_EQ(SettingsSet(0, nullptr), 0);
}

TEST_F(PropTest, SettingSetHonoursGuardMasks) {
  StateWordReset(kStPageOpen | kStPreprocessed);
  // Refused under these state bits, which shows in the value staying at its default of 2.
  SettingSet(kSettingImageMode, 3);
  EXPECT_EQ(SettingGet(kSettingImageMode), 2);
  SettingSet(3, 7);  // guard 0x80 only
  EXPECT_EQ(SettingGet(3), 7);
  StateWordReset(0);
  SettingSet(kSettingImageMode, 3);
  EXPECT_EQ(SettingGet(kSettingImageMode), 3);
}

TEST_F(PropTest, StringSettings) {
  EXPECT_EQ(SettingGetPtr(48), nullptr);
  EXPECT_EQ(SetString(48, ";,", 2), 0);
  EXPECT_STREQ(SettingGetPtr(48), ";,");
  SettingSet(48, 5);  // not an integer setting: ignored
  EXPECT_STREQ(SettingGetPtr(48), ";,");
  EXPECT_EQ(SettingGet(48), kPropNoValue);
  EXPECT_EQ(SettingGetPtr(1), nullptr);
  EXPECT_EQ(SettingGetPtr(71), nullptr);
  // Freeing also clears the stored pointers, so the second call in TearDown finds nothing left to
  // free.
  SettingsFree();
  EXPECT_EQ(SettingGetPtr(48), nullptr);
  EXPECT_EQ(PoolsLiveCount(kPoolPersistent), 0);
}

TEST_F(PropTest, RegionRowsCoverTheRecord) {
  int rows = 0;
  std::set<int> ids, offsets;
  for (const PropTableRow* r = RegionPropTable(); r->id != kPropTableEnd; ++r, ++rows) {
    ids.insert(r->id);
    offsets.insert(r->offset);
    // Fields have to lie behind the space of the outline and inside the record. As the 33 offsets
    // also differ, no two rows share one.
    EXPECT_GE(r->offset, static_cast<int32_t>(sizeof(RegionOutline)));
    EXPECT_LT(r->offset, static_cast<int32_t>(sizeof(RegionRecord)));
    EXPECT_TRUE(r->guardMask == 0 || r->guardMask == 0x480) << r->id;
  }
  EXPECT_EQ(rows, 33);
  EXPECT_EQ(ids.size(), 33u);
  EXPECT_EQ(offsets.size(), 33u);
  EXPECT_EQ(ids.count(22), 0u);
  EXPECT_EQ(ids.count(25), 0u);

  RegionRecord rec;
  // Fills each byte first, so that the null pointers and small numbers expected below can only
  // come from the defaults.
  std::memset(&rec, 0xFF, sizeof rec);
  PropTableDefaults(RegionPropTable(), &rec);
  struct Case {
    int id;
    int32_t value;
  };
  for (const Case& c : {Case{1, 3513}, Case{3, 1}, Case{21, -1}, Case{7, 102}, Case{11, 100}, Case{12, -1},
                        Case{15, 64}, Case{14, 1}, Case{33, 0}, Case{20, -1}}) {
    PropRecord r{c.id, 0, 0, nullptr};
    PropTableGet(r, RegionPropTable(), &rec);
    EXPECT_EQ(r.value, c.value) << c.id;
  }
  EXPECT_EQ(rec.prop1, 3513);
  EXPECT_EQ(rec.prop34, nullptr);
  EXPECT_EQ(rec.prop16, nullptr);
  // This state bit trips the guard of id 2 but not that of id 34, which still takes its pointer
  // and stores it as given.
  StateWordReset(kStRegionPrep);
  EXPECT_EQ(PropTableSet({2, 5, 0, nullptr}, RegionPropTable(), &rec), kErrState);
  EXPECT_EQ(PropTableSet({34, 0, 0, &rec}, RegionPropTable(), &rec), 0);
  StateWordReset(0);
  EXPECT_EQ(rec.prop34, &rec);
}

}  // namespace
}  // namespace tvk
