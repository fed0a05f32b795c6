// Decoded records: sizes of every type, the variable-size types, the
// conditional tails, structures shorter than their type, and text fields.
#include <cstring>
#include <map>

#include "SmbiosFixture.h"

namespace smbios_test {
namespace {

// A structure of `length` formatted bytes in which raw byte i holds i (unless
// edited) and string n reads "s<n>": a decoded byte shows the raw offset it
// came from, a text field the raw offset of its string number.
Bytes Pattern(uint8_t type, uint8_t length, const std::map<uint8_t, uint8_t> &edits = {}) {
  Bytes formatted = OffsetPattern(length);
  for (auto [offset, value] : edits) formatted.at(offset - 4) = value;
  std::vector<std::string> strings;
  for (int n = 1; n <= length; n++) strings.push_back("s" + std::to_string(n));
  return Structure(type, 0x1234, formatted, strings);
}

Bytes RawRun(uint8_t from, size_t count) {
  Bytes b;
  for (size_t i = 0; i < count; i++) b.push_back(static_cast<uint8_t>(from + i));
  return b;
}
Bytes Zeros(size_t count) { return Bytes(count, 0); }
Bytes Text(const std::string &s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

struct Expect {
  uint16_t offset;
  Bytes bytes;
};

struct DecodeCase {
  const char *name;
  Bytes structure;
  UINT16 size;
  std::vector<Expect> expect;
};

class Decode : public SmbiosTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(Decode, FillsTheRecord) {
  const DecodeCase &c = GetParam();
  TableBuilder t;
  t.Add(c.structure);
  Publish(t);
  LookupResult r = Lookup(c.structure[0], 0xFFFF, 0xFFFF);
  ASSERT_EQ(r.status, EFI_SUCCESS);
  ASSERT_EQ(r.size, c.size);
  const auto *record = static_cast<const uint8_t *>(r.record);
  EXPECT_EQ(0, std::memcmp(record, c.structure.data(), 4)) << "header";
  for (const Expect &e : c.expect) {
    ASSERT_LE(e.offset + e.bytes.size(), c.size);
    EXPECT_EQ(Bytes(record + e.offset, record + e.offset + e.bytes.size()), e.bytes)
        << "record offset " << e.offset;
  }
}

const DecodeCase kDecodeCases[] = {
    // BIOS Information: the extension bytes are all of the formatted area from 12h.
    {"Bios18", Pattern(0, 18), 208,
     {{4, Text("s4")}, {68, Text("s5")}, {132, RawRun(6, 2)}, {134, Text("s8")},
      {198, RawRun(9, 1)}, {199, RawRun(10, 8)}, {207, {0}}}},
    {"Bios24", Pattern(0, 24), 214, {{207, {6}}, {208, RawRun(0x12, 6)}}},
    {"BiosShorterThan18", Pattern(0, 10), 208,
     {{198, RawRun(9, 1)}, {199, Zeros(8)}, {207, {0}}}},
    // Processor: the 2.5 fields come only from inside the formatted area.
    {"Processor35", Pattern(4, 35), 418,
     {{349, Text("s34")}, {215, RawRun(0x1A, 6)}, {413, Zeros(5)}}},
    {"Processor36", Pattern(4, 36), 418, {{413, {0x23}}, {414, Zeros(4)}}},
    {"Processor40", Pattern(4, 40), 418, {{413, RawRun(0x23, 5)}}},
    {"Processor42", Pattern(4, 42), 418, {{413, RawRun(0x23, 5)}}},
    // Memory Controller: the first handle, then the byte behind the whole list.
    {"MemoryControllerFourSlots", Pattern(5, 0x18, {{0x0E, 4}}), 18,
     {{14, {4}}, {15, RawRun(0x0F, 2)}, {17, {0x17}}}},
    {"MemoryControllerNoSlot", Pattern(5, 0x10, {{0x0E, 0}}), 18,
     {{15, Zeros(2)}, {17, {0x0F}}}},
    {"MemoryControllerListPastLength", Pattern(5, 0x10, {{0x0E, 4}}), 18,
     {{15, Zeros(3)}}},
    // Counted string lists, by string number.
    {"OemStringsNone", Structure(11, 1, {0}), 5, {{4, {0}}}},
    {"OemStringsThree", Structure(11, 1, {3}, {"one", "two", "three"}), 197,
     {{5, Text("one")}, {69, Text("two")}, {133, Text("three")}}},
    {"ConfigurationOptionsThree", Structure(12, 1, {3}, {"a", "b", "c"}), 197,
     {{5, Text("a")}, {69, Text("b")}, {133, Text("c")}}},
    {"OemStringsCountAboveStrings", Structure(11, 1, {3}, {"one", "two"}), 197,
     {{69, Text("two")}, {133, {0}}}},
    {"BiosLanguagesCurrentSecond",
     Structure(13, 1, {2, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2},
               {"en|US|iso8859-1", "fr|FR|iso8859-1"}),
     150, {{4, {2, 1}}, {6, RawRun(1, 15)}, {21, {2}}, {22, Text("en|US|iso8859-1")},
           {86, Text("fr|FR|iso8859-1")}}},
    // Event log descriptors: 2 bytes each, whatever their stated length.
    {"EventLogNoDescriptors", Pattern(15, 0x17, {{0x15, 0}}), 23, {{21, {0, 0x16}}}},
    {"EventLogThreeDescriptors", Pattern(15, 0x1D, {{0x15, 3}}), 29,
     {{4, RawRun(4, 17)}, {21, {3, 0x16}}, {23, RawRun(0x17, 6)}}},
    {"MemoryChannelNone", Pattern(37, 7, {{6, 0}}), 7, {{4, {4, 5, 0}}}},
    {"MemoryChannelTwo", Pattern(37, 13, {{6, 2}}), 13, {{7, RawRun(7, 3)}, {10, RawRun(10, 3)}}},
    {"MemoryChannelCountBeyondLength", Pattern(37, 10, {{6, 2}}), 13,
     {{7, RawRun(7, 3)}, {10, Zeros(3)}}},
    // IPMI Device: the last two fields only when Length exceeds 16.
    {"Ipmi16", Pattern(38, 16), 18, {{4, RawRun(4, 4)}, {8, RawRun(8, 8)}, {16, Zeros(2)}}},
    {"Ipmi17", Pattern(38, 17), 18, {{16, {0x10, 0}}}},
    {"Ipmi18", Pattern(38, 18), 18, {{16, {0x10, 0x11}}}},
    {"IpmiKcsAtCA2",
     Structure(38, 0x26, {0x01, 0x20, 0x20, 0xFF, 0xA3, 0x0C, 0, 0, 0, 0, 0, 0, 0x01, 0x00}), 18,
     {{4, {0x01, 0x20, 0x20, 0xFF}}, {8, {0xA3, 0x0C, 0, 0, 0, 0, 0, 0}}, {16, {0x01, 0x00}}}},
    {"IpmiBaseAboveSixteenBits",
     Structure(38, 0x26, {0x01, 0x20, 0x20, 0xFF, 0xA5, 0x5C, 0x34, 0x12, 0, 0, 0, 0x80}), 18,
     {{8, {0xA5, 0x5C, 0x34, 0x12, 0, 0, 0, 0x80}}}},
    // First entries only.
    {"OnBoardDevicesFirstOfThree", Structure(10, 1, {0x83, 1, 0x85, 2, 0x87, 3}, {"Video", "NIC", "Sound"}), 69,
     {{4, {0x83}}, {5, Text("Video")}}},
    {"GroupAssociationsFirstItem", Structure(14, 1, {1, 17, 0x11, 0x00, 17, 0x12, 0x00}, {"DIMMs"}), 71,
     {{4, Text("DIMMs")}, {68, {17, 0x11, 0x00}}}},
    {"BootInformationFirstStatusByte", Pattern(32, 20), 11, {{4, RawRun(4, 6)}, {10, {0x0A}}}},
    // Fixed layouts, checked at their last fields.
    {"System27", Pattern(1, 27), 277, {{1, {27}}, {196, Text("s7")}, {260, RawRun(8, 16)}, {276, {0x18}}}},
    {"Battery", Pattern(22, 26), 467,
     {{324, {9}}, {329, Text("s14")}, {398, Text("s20")}, {462, {0x15}}, {463, RawRun(0x16, 4)}}},
    {"PowerSupply", Pattern(39, 22), 463,
     {{5, Text("s5")}, {389, Text("s11")}, {453, RawRun(0x0C, 2)}, {461, RawRun(0x14, 2)}}},
    {"VoltageProbe", Pattern(26, 22), 85, {{4, Text("s4")}, {79, RawRun(0x10, 4)}, {83, RawRun(0x14, 2)}}},
    {"TemperatureProbe", Pattern(28, 22), 85, {{83, RawRun(0x14, 2)}}},
    {"CurrentProbe", Pattern(29, 22), 85, {{83, RawRun(0x14, 2)}}},
    {"ProbeWithoutNominalValue", Pattern(28, 20), 85, {{79, RawRun(0x10, 4)}, {83, Zeros(2)}}},
    {"CoolingDeviceWithoutNominalSpeed", Pattern(27, 12), 14, {{8, RawRun(8, 4)}, {12, Zeros(2)}}},
    {"MemoryDevice", Pattern(17, 27), 405, {{16, Text("s16")}, {145, RawRun(0x13, 4)}, {341, Text("s26")}}},
    {"Cache", Pattern(7, 19), 82, {{68, RawRun(5, 10)}, {78, RawRun(0x0F, 4)}}},
    {"Chassis", Pattern(3, 17), 269, {{68, {5}}, {197, Text("s8")}, {261, RawRun(9, 8)}}},
    {"MemoryError64", Pattern(33, 31), 31, {{4, RawRun(4, 27)}}},
    {"ManagementDeviceComponent", Pattern(35, 11), 74, {{4, Text("s4")}, {68, RawRun(5, 6)}}},
    {"Inactive", Structure(126, 1, {}), 4, {}},
};

INSTANTIATE_TEST_SUITE_P(Smbios, Decode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every decodable type from a structure that is nothing but its header: the
// type's smallest record, with every field absent and so zero.
struct SizeCase {
  uint8_t type;
  UINT16 size;
};

class HeaderOnlyStructure : public SmbiosTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(HeaderOnlyStructure, GivesTheSmallestRecordAllZero) {
  const SizeCase &c = GetParam();
  TableBuilder t;
  t.Add(Structure(c.type, 0x0102, {}));
  Publish(t);
  LookupResult r = Lookup(c.type, 0xFFFF, 0xFFFF);
  ASSERT_EQ(r.status, EFI_SUCCESS);
  ASSERT_EQ(r.size, c.size);
  const auto *record = static_cast<const uint8_t *>(r.record);
  EXPECT_EQ(Bytes(record, record + 4), (Bytes{c.type, 4, 0x02, 0x01}));
  EXPECT_EQ(Bytes(record + 4, record + c.size), Zeros(c.size - 4));
}

const SizeCase kSizeCases[] = {
    {0, 208},  {1, 277},  {2, 260},  {3, 269},  {4, 418},  {5, 18},   {6, 75},   {7, 82},
    {8, 135},  {9, 76},   {10, 69},  {11, 5},   {12, 5},   {13, 22},  {14, 71},  {15, 23},
    {16, 15},  {17, 405}, {18, 23},  {19, 15},  {20, 19},  {21, 7},   {22, 467}, {23, 13},
    {24, 5},   {25, 9},   {26, 85},  {27, 14},  {28, 85},  {29, 85},  {30, 69},  {32, 11},
    {33, 31},  {34, 74},  {35, 74},  {36, 16},  {37, 7},   {38, 18},  {39, 463}, {126, 4},
    {127, 4},
};

INSTANTIATE_TEST_SUITE_P(Smbios, HeaderOnlyStructure, ::testing::ValuesIn(kSizeCases),
                         [](const auto &info) { return "Type" + std::to_string(info.param.type); });

TEST_F(SmbiosTest, LargestStringListRecord) {
  std::vector<std::string> strings;
  for (int n = 1; n <= 255; n++) strings.push_back(std::to_string(n));
  TableBuilder t;
  t.Add(Structure(11, 1, {255}, strings));
  Publish(t);
  LookupResult r = Lookup(11, 0xFFFF, 0xFFFF);
  ASSERT_EQ(r.status, EFI_SUCCESS);
  ASSERT_EQ(r.size, 5 + 255 * 64);
  const auto *list = static_cast<const SMBIOS_STRING_LIST_RECORD *>(r.record);
  EXPECT_STREQ(reinterpret_cast<const char *>(list->Strings[254]), "255");
}

TEST_F(SmbiosTest, TextFieldsKeepSixtyThreeCutSixtyFourAndLonger) {
  const std::string s63(63, 'A'), s64(64, 'B'), s200(200, 'C');
  TableBuilder t;
  t.Add(Structure(2, 0x0200, {1, 2, 3, 0}, {s63, s64, s200}));
  Publish(t);
  LookupResult r = Lookup(2, 0xFFFF, 0xFFFF);
  ASSERT_EQ(r.status, EFI_SUCCESS);
  const auto *b = static_cast<const SMBIOS_BASEBOARD_INFORMATION_RECORD *>(r.record);
  EXPECT_EQ(Bytes(b->Manufacturer, b->Manufacturer + 64), Text(s63));
  EXPECT_EQ(Bytes(b->Product, b->Product + 64), Bytes(64, 'B'));
  EXPECT_EQ(Bytes(b->Version, b->Version + 64), Bytes(64, 'C'));
  EXPECT_EQ(b->SerialNumber[0], 0);
}

TEST_F(SmbiosTest, DecoderMakesNoRecordForTypesWithoutDecoding) {
  TableBuilder t;
  t.Add(Structure(1, 1, {}));
  Publish(t);
  for (uint8_t type : {31, 40, 125, 128, 255}) {
    VOID *record = Untouched;
    EXPECT_EQ(SmbiosDecodeStructure(type, &record, At(0)), 0) << int(type);
    EXPECT_EQ(record, nullptr);
  }
  EXPECT_EQ(fw().CountCalls(model::Call::AllocatePool), 0u);
}

TEST_F(SmbiosTest, DecoderUsesTheLayoutOfTheTypeAsked) {
  TableBuilder t;
  t.Add(Pattern(1, 27));
  Publish(t);
  VOID *record = nullptr;
  ASSERT_EQ(SmbiosDecodeStructure(38, &record, At(0)), 18);
  held_.push_back(record);
  const auto *ipmi = static_cast<const SMBIOS_IPMI_DEVICE_INFORMATION_RECORD *>(record);
  EXPECT_EQ(ipmi->Header.Type, 1) << "the header is the structure's own";
  EXPECT_EQ(ipmi->BaseAddress, 0x0F0E0D0C0B0A0908ull);
}

TEST_F(SmbiosTest, DecoderGivesNoRecordAndSizeZeroWhenTheAllocationFails) {
  TableBuilder t;
  t.Add(Pattern(38, 18));
  Publish(t);
  fw().InjectFailure(model::Call::AllocatePool, EFI_OUT_OF_RESOURCES);
  VOID *record = Untouched;
  EXPECT_EQ(SmbiosDecodeStructure(38, &record, At(0)), 0);
  EXPECT_EQ(record, nullptr);
}

TEST_F(SmbiosTest, DecoderRefusesAStructureItCannotMeasureInTheTable) {
  TableBuilder t;
  t.Add(Bytes{1, 8, 0, 1, 1, 2, 3, 4, 'a', 'b'});  // strings run into the table's end
  Publish(t);
  VOID *record = Untouched;
  EXPECT_EQ(SmbiosDecodeStructure(1, &record, At(0)), 0);
  EXPECT_EQ(record, nullptr);
}

}  // namespace
}  // namespace smbios_test
