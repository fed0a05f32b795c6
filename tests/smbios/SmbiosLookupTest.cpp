// Structure lookup: the outcome of every kind of search, enumeration, the
// entry point's tests, allocation failures and malformed tables.
#include <cstring>

#include "SmbiosFixture.h"

namespace smbios_test {
namespace {

// Indexes into the table below.
enum : int { Bios, MemoryA, Oem40, MemoryB, Type31, Ipmi, EndOfTable };

TableBuilder LookupTable() {
  TableBuilder t;
  t.Add(Structure(0, 0x0000, OffsetPattern(0x18), {"Vendor"}))
      .Add(Structure(17, 0x0011, OffsetPattern(0x1B)))
      .Add(Structure(40, 0x0028, {1, 2, 3}, {"Forty"}))
      .Add(Structure(17, 0x0012, OffsetPattern(0x1B), {"DIMM B"}))
      .Add(Structure(31, 0x001F, {0xAA, 0xBB}))
      .Add(Structure(38, 0x0026, OffsetPattern(0x12)))
      .Add(Structure(127, 0xFEFF, {}));
  return t;
}

enum class Got { Untouched, Null, Decoded, Raw };

struct LookupCase {
  const char *name;
  UINT16 type;
  UINT16 handle;
  std::optional<int> cursor;  // none: NULL cursor; a value below 0 names End(-value - 1)
  bool raw_lookup;
  EFI_STATUS status;
  Got got;
  int match;                   // index of the structure returned, or -1
  UINT16 size;                 // for Decoded (Raw: the structure's length)
  std::optional<int> cursor_out;  // as cursor; none: left as given
};

constexpr int EndOf(int index) { return -index - 1; }
constexpr UINT16 kStart = 0xFFFF;

class LookupOutcome : public SmbiosTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupOutcome, MatchesTheOutcomeTable) {
  const LookupCase &c = GetParam();
  TableBuilder t = LookupTable();
  Publish(t);
  auto resolve = [&](int v) -> UINT16 { return v < 0 ? t.End(-v - 1) : static_cast<UINT16>(v); };
  std::optional<UINT16> cursor;
  if (c.cursor) cursor = resolve(*c.cursor);
  LookupResult r = Lookup(c.type, c.handle, cursor, c.raw_lookup);

  EXPECT_EQ(r.status, c.status);
  switch (c.got) {
    case Got::Untouched:
      EXPECT_EQ(r.record, Untouched);
      EXPECT_EQ(r.size, UntouchedSize);
      break;
    case Got::Null:
      EXPECT_EQ(r.record, nullptr);
      EXPECT_EQ(r.size, 0);
      break;
    case Got::Decoded: {
      ASSERT_NE(r.record, nullptr);
      EXPECT_EQ(r.size, c.size);
      EXPECT_EQ(0, std::memcmp(r.record, At(t.Start(c.match)), 4)) << "header copied unchanged";
      EXPECT_EQ(fw().PoolType(r.record), EfiLoaderData);
      break;
    }
    case Got::Raw: {
      ASSERT_NE(r.record, nullptr);
      const UINT16 length = t.End(c.match) - t.Start(c.match);
      EXPECT_EQ(r.size, length);
      EXPECT_EQ(0, std::memcmp(r.record, At(t.Start(c.match)), length));
      EXPECT_EQ(fw().PoolType(r.record), EfiLoaderData);
      break;
    }
  }
  if (!c.cursor) return;
  EXPECT_EQ(*r.cursor, c.cursor_out ? resolve(*c.cursor_out) : resolve(*c.cursor));
}

const LookupCase kLookupCases[] = {
    {"FirstOfType", 17, 0xFFFF, kStart, false, EFI_SUCCESS, Got::Decoded, MemoryA, 405, EndOf(MemoryA)},
    {"ResumesAtCursor", 17, 0xFFFF, EndOf(MemoryA), false, EFI_SUCCESS, Got::Decoded, MemoryB, 405, EndOf(MemoryB)},
    {"NullCursorStartsAtFirst", 17, 0xFFFF, std::nullopt, false, EFI_SUCCESS, Got::Decoded, MemoryA, 405, {}},
    {"AnyTypeFromStart", 0xFFFF, 0xFFFF, kStart, false, EFI_SUCCESS, Got::Decoded, Bios, 214, EndOf(Bios)},
    {"AnyTypeReachesUndecodable", 0xFFFF, 0xFFFF, EndOf(MemoryA), false, EFI_SUCCESS, Got::Null, Oem40, 0, EndOf(Oem40)},
    {"ByHandleIgnoresCursor", 0xFFFF, 0x0000, EndOf(EndOfTable), false, EFI_SUCCESS, Got::Decoded, Bios, 214, EndOf(Bios)},
    {"ByHandleCursorBeyondTable", 0xFFFF, 0x0012, 0x1234, false, EFI_SUCCESS, Got::Decoded, MemoryB, 405, EndOf(MemoryB)},
    {"ByHandleWithoutCursor", 0xFFFF, 0x0012, std::nullopt, false, SMBIOS_ERROR_NO_TABLE, Got::Untouched, -1, 0, {}},
    {"TypeAndHandle", 17, 0x0012, kStart, false, EFI_SUCCESS, Got::Decoded, MemoryB, 405, EndOf(MemoryB)},
    {"TypeAndAnotherTypesHandle", 17, 0x0026, kStart, false, SMBIOS_ERROR_NOT_FOUND, Got::Untouched, -1, 0, kStart},
    {"UndecodableTypeIsRaw", 40, 0xFFFF, kStart, false, SMBIOS_ERROR_NOT_DECODED, Got::Raw, Oem40, 0, EndOf(Oem40)},
    {"Type31IsRaw", 31, 0xFFFF, kStart, false, SMBIOS_ERROR_NOT_DECODED, Got::Raw, Type31, 0, EndOf(Type31)},
    {"EndOfTableHeaderOnly", 127, 0xFFFF, kStart, false, EFI_SUCCESS, Got::Decoded, EndOfTable, 4, EndOf(EndOfTable)},
    {"IpmiDevice", 38, 0xFFFF, kStart, false, EFI_SUCCESS, Got::Decoded, Ipmi, 18, EndOf(Ipmi)},
    {"TypeAbove255MatchesNothing", 0x0126, 0xFFFF, kStart, false, SMBIOS_ERROR_NOT_FOUND, Got::Untouched, -1, 0, kStart},
    {"TypeAbove255RawModeMatchesNothing", 0x0128, 0xFFFF, kStart, false, SMBIOS_ERROR_NOT_FOUND, Got::Untouched, -1, 0, kStart},
    {"AbsentType", 99, 0xFFFF, kStart, false, SMBIOS_ERROR_NOT_FOUND, Got::Untouched, -1, 0, kStart},
    {"AbsentHandle", 0xFFFF, 0x7777, 0, false, SMBIOS_ERROR_NOT_FOUND, Got::Untouched, -1, 0, kStart},
    {"CursorPastLastMatch", 17, 0xFFFF, EndOf(MemoryB), false, SMBIOS_ERROR_NOT_FOUND, Got::Untouched, -1, 0, kStart},
    {"CursorBeyondTable", 17, 0xFFFF, 0x4000, false, SMBIOS_ERROR_NOT_FOUND, Got::Untouched, -1, 0, kStart},
    {"CursorAtTableEnd", 0xFFFF, 0xFFFF, EndOf(EndOfTable), false, SMBIOS_ERROR_NOT_FOUND, Got::Untouched, -1, 0, kStart},
    {"RawLookupOfDecodable", 38, 0xFFFF, kStart, true, EFI_SUCCESS, Got::Raw, Ipmi, 0, EndOf(Ipmi)},
    {"RawLookupOfUndecodable", 40, 0xFFFF, kStart, true, EFI_SUCCESS, Got::Raw, Oem40, 0, EndOf(Oem40)},
    {"RawLookupAnyType", 0xFFFF, 0xFFFF, EndOf(MemoryA), true, EFI_SUCCESS, Got::Raw, Oem40, 0, EndOf(Oem40)},
    {"RawLookupByHandleWithoutCursor", 0xFFFF, 0x0026, std::nullopt, true, SMBIOS_ERROR_NO_TABLE, Got::Untouched, -1, 0, {}},
    {"RawLookupNoMatch", 0x0126, 0xFFFF, kStart, true, SMBIOS_ERROR_NOT_FOUND, Got::Untouched, -1, 0, kStart},
};

INSTANTIATE_TEST_SUITE_P(Smbios, LookupOutcome, ::testing::ValuesIn(kLookupCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmbiosTest, EnumeratesOneTypeAndStartsOverAfterTheLast) {
  TableBuilder t = LookupTable();
  Publish(t);
  UINT16 cursor = 0xFFFF;
  const int expected[] = {MemoryA, MemoryB, -1, MemoryA};
  for (int match : expected) {
    LookupResult r = Lookup(17, 0xFFFF, cursor);
    cursor = *r.cursor;
    if (match < 0) {
      EXPECT_EQ(r.status, SMBIOS_ERROR_NOT_FOUND);
      EXPECT_EQ(cursor, 0xFFFF);
      continue;
    }
    ASSERT_EQ(r.status, EFI_SUCCESS);
    EXPECT_EQ(static_cast<SMBIOS_RECORD_HEADER *>(r.record)->Handle, 0x0011 + (match == MemoryB));
    EXPECT_EQ(cursor, t.End(match));
  }
}

TEST_F(SmbiosTest, InitializeWithoutTableOrWithNullEntry) {
  EXPECT_EQ(SmbiosInitialize(nullptr, fw().SystemTable()), SMBIOS_ERROR_NO_TABLE);
  EXPECT_EQ(SmbiosBootServices, fw().BootServices());
  fw().AddConfigurationTable(SmbiosTableGuid, nullptr);
  EXPECT_EQ(SmbiosInitialize(nullptr, fw().SystemTable()), SMBIOS_ERROR_NO_TABLE);
}

// Entry points that are not one the library reads: nothing is looked up and no
// output is written. The guarded entry point faults on any byte read past it.
struct EntryPointCase {
  const char *name;
  std::string anchor;
  uint8_t length;
  EFI_STATUS status;
};

class EntryPointCheck : public SmbiosTest, public ::testing::WithParamInterface<EntryPointCase> {};

TEST_P(EntryPointCheck, DecidesBeforeTheWalk) {
  const EntryPointCase &c = GetParam();
  TableBuilder t = LookupTable();
  EntryPointFields f;
  f.anchor = c.anchor;
  f.length = c.length;
  Publish(t, f);
  LookupResult r = Lookup(38, 0xFFFF, 0x0003);
  EXPECT_EQ(r.status, c.status);
  if (c.status != EFI_SUCCESS) {
    EXPECT_EQ(r.record, Untouched);
    EXPECT_EQ(r.size, UntouchedSize);
    EXPECT_EQ(*r.cursor, 0x0003);
  }
  auto *copy = static_cast<SMBIOS_ENTRY_POINT *>(Untouched);
  EXPECT_EQ(SmbiosGetEntryPoint(&copy), c.status);
  if (c.status == EFI_SUCCESS) {
    EXPECT_EQ(0, std::memcmp(copy, SmbiosEntryPoint, c.length));
    EXPECT_EQ(SmbiosFreeRecord(copy), EFI_SUCCESS);
  } else {
    EXPECT_EQ(copy, nullptr);
  }
}

const EntryPointCase kEntryPointCases[] = {
    {"Standard", "_SM_", 0x1F, EFI_SUCCESS},
    {"ShortestReadable", "_SM_", 30, EFI_SUCCESS},
    {"TooShortForTheFieldsRead", "_SM_", 29, SMBIOS_ERROR_NOT_FOUND},
    {"LengthZero", "_SM_", 0, SMBIOS_ERROR_NOT_FOUND},
    {"Smbios3Anchor", "_SM3", 0x1F, SMBIOS_ERROR_NOT_FOUND},
    {"DmiOnly", "_DMI", 0x1F, SMBIOS_ERROR_NOT_FOUND},
};

INSTANTIATE_TEST_SUITE_P(Smbios, EntryPointCheck, ::testing::ValuesIn(kEntryPointCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Allocation failures: the entry point's copy is the first pool call of a
// lookup, the record the second.
TEST_F(SmbiosTest, EntryPointCopyAllocationFails) {
  Publish(LookupTable());
  fw().InjectFailure(model::Call::AllocatePool, EFI_OUT_OF_RESOURCES, 0, 1);
  LookupResult r = Lookup(38, 0xFFFF, 0x0003);
  EXPECT_EQ(r.status, SMBIOS_ERROR_NOT_FOUND);
  EXPECT_EQ(r.record, Untouched);
  EXPECT_EQ(*r.cursor, 0x0003);
}

struct RecordFailureCase {
  const char *name;
  UINT16 type;
  int match;
  bool raw_lookup;
  UINT16 size;  // 0: the structure's length
};

class RecordAllocationFails : public SmbiosTest,
                              public ::testing::WithParamInterface<RecordFailureCase> {};

TEST_P(RecordAllocationFails, ReportsBufferTooSmallWithTheSizeItNeeded) {
  const RecordFailureCase &c = GetParam();
  TableBuilder t = LookupTable();
  Publish(t);
  fw().InjectFailure(model::Call::AllocatePool, EFI_OUT_OF_RESOURCES, 1, 1);
  LookupResult r = Lookup(c.type, 0xFFFF, 0xFFFF, c.raw_lookup);
  EXPECT_EQ(r.status, EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(r.record, nullptr);
  EXPECT_EQ(r.size, c.size != 0 ? c.size : t.End(c.match) - t.Start(c.match));
  EXPECT_EQ(*r.cursor, 0xFFFF) << "cursor not written";
}

const RecordFailureCase kRecordFailureCases[] = {
    {"RawMode", 40, Oem40, false, 0},
    {"RawLookup", 38, Ipmi, true, 0},
    {"Decoded", 17, MemoryA, false, 405},
    {"DecodedVariableSize", 0, Bios, false, 214},
};

INSTANTIATE_TEST_SUITE_P(Smbios, RecordAllocationFails, ::testing::ValuesIn(kRecordFailureCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Malformed tables. The table memory ends at the Structure Table Length and
// faults behind it, so these show both the outcome and that nothing past the
// table is read.
struct MalformedCase {
  const char *name;
  Bytes tail;                           // raw bytes behind one good type 1 structure
  std::optional<uint16_t> table_length; // default: all bytes
  std::optional<uint16_t> count;        // default: structures built (tail counts as one)
  UINT16 type;                          // the lookup
  EFI_STATUS status;
};

class MalformedTable : public SmbiosTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedTable, EndsTheWalkInsideTheTable) {
  const MalformedCase &c = GetParam();
  TableBuilder t;
  t.Add(Structure(1, 0x0100, OffsetPattern(0x1B), {"Good"}));
  if (!c.tail.empty()) t.Add(c.tail);
  EntryPointFields f;
  f.table_length = c.table_length;
  f.count = c.count;
  Publish(t, f);
  for (bool raw : {false, true}) {
    UINT16 cursor = 0xFFFF;
    LookupResult r = Lookup(c.type, 0xFFFF, cursor, raw);
    EXPECT_EQ(r.status, c.status) << (raw ? "raw lookup" : "lookup");
    if (r.status == SMBIOS_ERROR_NOT_FOUND) EXPECT_EQ(*r.cursor, 0xFFFF);
  }
  // Enumerating everything ends too, at the latest at the malformed structure.
  UINT16 cursor = 0xFFFF;
  for (int visited = 0;; visited++) {
    ASSERT_LE(visited, 2);
    LookupResult r = Lookup(0xFFFF, 0xFFFF, cursor);
    if (r.status != EFI_SUCCESS) break;
    cursor = *r.cursor;
  }
}

constexpr uint16_t kGood = 0x1B + 5 + 1;  // the good structure's length

const MalformedCase kMalformedCases[] = {
    {"StringsWithoutDoubleNul", {2, 8, 0, 2, 1, 2, 3, 4, 'a', 'b', 0, 'c'}, {}, {}, 2, SMBIOS_ERROR_NOT_FOUND},
    {"StringsEndInOneNul", {2, 8, 0, 2, 1, 2, 3, 4, 'a', 0}, {}, {}, 2, SMBIOS_ERROR_NOT_FOUND},
    {"NoStringSetAtAll", {2, 8, 0, 2, 1, 2, 3, 4}, {}, {}, 2, SMBIOS_ERROR_NOT_FOUND},
    {"LengthBelowFour", {2, 3, 0, 2, 0, 0}, {}, {}, 2, SMBIOS_ERROR_NOT_FOUND},
    {"LengthZero", {2, 0, 0, 2, 0, 0}, {}, {}, 2, SMBIOS_ERROR_NOT_FOUND},
    {"LengthPastTableEnd", {2, 0x40, 0, 2, 0, 0, 0, 0}, {}, {}, 2, SMBIOS_ERROR_NOT_FOUND},
    {"HeaderCutByTableEnd", {2, 8, 0}, {}, {}, 2, SMBIOS_ERROR_NOT_FOUND},
    {"StructureCutByTableLength", Structure(2, 0x0200, {1, 2, 3, 4}, {"abc"}), kGood + 6, {}, 2, SMBIOS_ERROR_NOT_FOUND},
    {"GoodStructureBeforeTheBadOne", {2, 3, 0, 2, 0, 0}, {}, {}, 1, EFI_SUCCESS},
    {"TableLengthZero", {}, 0, {}, 1, SMBIOS_ERROR_NOT_FOUND},
    {"CountZero", Structure(2, 0x0200, {}), {}, 0, 1, SMBIOS_ERROR_NOT_FOUND},
    {"CountBelowStructures", Structure(2, 0x0200, {}), {}, 1, 2, SMBIOS_ERROR_NOT_FOUND},
    {"CountAboveStructuresFindsLast", Structure(2, 0x0200, {}), {}, 500, 2, EFI_SUCCESS},
    {"CountAboveStructuresNoMatch", Structure(2, 0x0200, {}), {}, 500, 3, SMBIOS_ERROR_NOT_FOUND},
};

INSTANTIATE_TEST_SUITE_P(Smbios, MalformedTable, ::testing::ValuesIn(kMalformedCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmbiosTest, CursorInsideAStructureStaysInsideTheTable) {
  TableBuilder t = LookupTable();
  Publish(t);
  // Every offset, on a structure boundary or not: whatever the bytes there
  // read as, the walk neither faults nor leaks.
  for (UINT16 offset = 0; offset <= t.bytes.size(); offset++) {
    LookupResult r = Lookup(0xFFFF, 0xFFFF, offset);
    if (r.status == EFI_SUCCESS) EXPECT_LE(*r.cursor, t.bytes.size());
    ReleaseRecords();
  }
}

}  // namespace
}  // namespace smbios_test
