// Structure services: string fetch, structure length, the decodable types,
// the hex dump and the record pool.
#include "SmbiosFixture.h"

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
  UINT16 length = 0;
  EXPECT_EQ(SmbiosGetStructureLength(At(0), &length), EFI_SUCCESS);
  EXPECT_EQ(length, c.length);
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

struct HexCase {
  int count;
  std::string printed;
};

class PrintHex : public SmbiosTest, public ::testing::WithParamInterface<HexCase> {};

TEST_P(PrintHex, TwentyBytesALineAndAClosingNewline) {
  const HexCase &c = GetParam();
  SmbiosInitialize(nullptr, fw().SystemTable());  // the table's absence is no matter here
  fw().ClearConsole();
  uint8_t bytes[25];
  for (int i = 0; i < 25; i++) bytes[i] = static_cast<uint8_t>(0xF0 + i);
  EXPECT_EQ(SmbiosPrintHex(bytes, c.count), EFI_SUCCESS);
  EXPECT_EQ(fw().ConsoleText(), c.printed);
}

// As the console shows it: gnu-efi's Print writes hex digits in upper case and
// each "\n" as "\r\n".
const std::string kNewline = "\r\n";

std::string HexRun(int from, int count) {
  std::string s;
  char buf[8];
  for (int i = 0; i < count; i++) {
    snprintf(buf, sizeof buf, "%02X ", (from + i) & 0xFF);
    s += buf;
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Smbios, PrintHex,
    ::testing::Values(HexCase{0, kNewline}, HexCase{-3, kNewline},
                      HexCase{3, HexRun(0xF0, 3) + kNewline},
                      HexCase{20, HexRun(0xF0, 20) + kNewline + kNewline},
                      HexCase{25, HexRun(0xF0, 20) + kNewline + HexRun(0x104, 5) + kNewline}),
    [](const auto &info) {
      return "Count" + std::to_string(info.param.count < 0 ? 0 : info.param.count) +
             (info.param.count < 0 ? "Negative" : "");
    });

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
