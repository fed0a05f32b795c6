// Structure services: string fetch, structure length, the decodable types,
// the hex dump and the record pool.
#include "SmbiosFixture.h"
#include "smbios/SmbiosInternal.h"

namespace smbios_test {
namespace {

constexpr uint8_t kUnwritten = 0x77;

struct StringCase {
  const char *name;
  std::vector<std::string> strings;
  UINT16 number;
  EFI_STATUS status;
  std::string text;  // what the field holds, up to and without its NUL
  bool terminated;   // a NUL follows the text; the bytes behind it are left
};

class GetString : public SmbiosTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(GetString, FollowsTheStringRules) {
  const StringCase &c = GetParam();
  TableBuilder t;
  t.Add(Structure(1, 0x0100, {1, 2}, c.strings));
  Publish(t);
  CHAR8 field[64];
  std::fill(std::begin(field), std::end(field), kUnwritten);
  EXPECT_EQ(SmbiosGetString(At(0), c.number, field), c.status);
  EXPECT_EQ(std::string(field, field + c.text.size()), c.text);
  if (c.terminated) {
    ASSERT_LT(c.text.size(), 64u);
    EXPECT_EQ(field[c.text.size()], 0);
    for (size_t i = c.text.size() + 1; i < 64; i++) ASSERT_EQ(field[i], kUnwritten) << i;
  }
}

const StringCase kStringCases[] = {
    {"SixtyThreeFit", {std::string(63, 'A')}, 1, EFI_SUCCESS, std::string(63, 'A'), true},
    {"SixtyFourFillTheField", {std::string(64, 'B')}, 1, SMBIOS_ERROR_STRING_TOO_LONG, std::string(64, 'B'), false},
    {"LongerCutAtSixtyFour", {"x", std::string(200, 'C')}, 2, SMBIOS_ERROR_STRING_TOO_LONG, std::string(64, 'C'), false},
    {"NumberZeroIsEmpty", {"one"}, 0, EFI_SUCCESS, "", true},
    {"NoStringsIsEmpty", {}, 1, EFI_SUCCESS, "", true},
    {"SecondString", {"one", "two", "three"}, 2, EFI_SUCCESS, "two", true},
    {"LastString", {"one", "two", "three"}, 3, EFI_SUCCESS, "three", true},
    {"EmptyStringInTheSet", {"", "after"}, 2, EFI_SUCCESS, "after", true},
    {"NumberOnePastTheLast", {"one", "two"}, 3, EFI_SUCCESS, "", true},
    {"NumberFarPastTheLast", {"one", "two"}, 200, EFI_SUCCESS, "", true},
    {"NumberBeyondAByte", {"one"}, 0x1234, EFI_SUCCESS, "", true},
};

INSTANTIATE_TEST_SUITE_P(Smbios, GetString, ::testing::ValuesIn(kStringCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A string set that runs into the table's end: the string ends there, and a
// later number is empty; the guard page shows nothing behind is read.
TEST_F(SmbiosTest, StringCutByTheTableEnd) {
  TableBuilder t;
  t.Add(Bytes{1, 6, 0, 1, 1, 2, 'o', 'k', 0, 'c', 'u', 't'});
  Publish(t);
  CHAR8 field[64] = {};
  EXPECT_EQ(SmbiosGetString(At(0), 2, field), EFI_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char *>(field), "cut");
  EXPECT_EQ(SmbiosGetString(At(0), 3, field), EFI_SUCCESS);
  EXPECT_EQ(field[0], 0);
}

struct LengthCase {
  const char *name;
  Bytes structure;
  UINT16 length;
};

class StructureLength : public SmbiosTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(StructureLength, CountsTheStringSetAndItsDoubleNul) {
  const LengthCase &c = GetParam();
  TableBuilder t;
  t.Add(c.structure);
  Publish(t);
  // The length every walk steps by: the formatted area, the strings and the
  // double NUL, within the table.
  const auto *raw = static_cast<const UINT8 *>(At(0));
  BOOLEAN terminated = FALSE;
  EXPECT_EQ(SmbiosScanLength(raw, SmbiosReadableBytes(raw), &terminated), c.length);
}

const LengthCase kLengthCases[] = {
    {"NoStrings", Structure(1, 1, {1, 2, 3, 4}), 8 + 2},
    {"OneCharacter", Structure(1, 1, {1, 2, 3, 4}, {"x"}), 8 + 3},
    {"TwoStrings", Structure(1, 1, {1, 2, 3, 4}, {"ab", "cde"}), 8 + 3 + 4 + 1},
    {"HeaderOnly", Structure(127, 1, {}), 6},
    // Without a double NUL the structure is taken to end with the table.
    {"UnterminatedEndsWithTheTable", Bytes{1, 5, 0, 1, 1, 'a', 0, 'b'}, 8},
    {"LengthPastTheTable", Bytes{1, 0x30, 0, 1, 0, 0}, 6},
};

INSTANTIATE_TEST_SUITE_P(Smbios, StructureLength, ::testing::ValuesIn(kLengthCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SmbiosIsDecodableType, TypesWithADecoding) {
  for (int type = 0; type <= 255; type++) {
    const bool expected = (type <= 30) || (type >= 32 && type <= 39) || type == 126 || type == 127;
    EXPECT_EQ(SmbiosIsDecodableType(static_cast<UINT8>(type)), expected ? TRUE : FALSE) << type;
  }
}

TEST_F(SmbiosTest, RecordPoolIsLoaderDataAndFreePoolStatusPassesThrough) {
  SmbiosInitialize(nullptr, fw().SystemTable());
  VOID *p = SmbiosAllocatePool(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fw().PoolType(p), EfiLoaderData);
  EXPECT_EQ(SmbiosFreeRecord(p), EFI_SUCCESS);
  fw().InjectFailure(model::Call::AllocatePool, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(SmbiosAllocatePool(100), nullptr);
  uint8_t not_pool = 0;
  EXPECT_EQ(SmbiosFreeRecord(&not_pool), EFI_INVALID_PARAMETER);
  fw().Reset();  // forget the bad free
}

}  // namespace
}  // namespace smbios_test
