// FRU area decoding. The expected texts are ipmitool's for the same bytes
// served by ipmi_sim.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/ipmi/decode/FruDecode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The returned pointer may point into the local buffer, so its text is copied into a std::string
// before the buffer goes out of scope. The low six bits of the type/length byte count the data
// bytes, 63 at most; as binary these print as 126 hex digits, which 200 characters hold with room
// to spare.
std::string Field(uint8_t type_length, const Bytes &data) {
  char text[200];
  return FruFieldText(type_length, data.data(), text, sizeof(text));
}

// The top two bits of the type/length byte choose the coding: C0h 8-bit text, 80h 6-bit ASCII, 40h
// BCD plus, 00h binary. 6-bit characters are packed from the low bits up and offset by 20h: A1h &
// 3Fh is 21h, giving 41h 'A', and the two bits left over join the low four of 28h as 22h, giving
// 'B'. BCD plus takes the high digit first, with A to F standing for blank, '-', '.', ':', ',' and
// '_'.
TEST(FruField, DecodesEachTypeLengthCoding) {
  struct {
    uint8_t type_length;
    Bytes data;
    const char *text;
  } cases[] = {
      {0xC4, {'A', 'c', 'm', 'e'}, "Acme"},
      {0xC0, {}, ""},
      // 6-bit ASCII: "SIXBIT 12" in seven bytes; the last group is padded
      // with blanks.
      {0x87, {0x73, 0x8A, 0x8B, 0x29, 0x0D, 0x44, 0x12}, "SIXBIT 12   "},
      {0x83, {0xA1, 0x28, 0x8A}, "ABBB"},  // one whole group
      {0x44, {0x12, 0x34, 0xAB, 0xCD}, "1234 -.:"},  // BCD plus
      {0x42, {0xEF, 0x01}, ",_01"},
      {0x02, {0x01, 0xAB}, "01ab"},  // binary
      {0x02, {0xDE, 0xAD}, "dead"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Field(c.type_length, c.data), c.text) << std::hex << int(c.type_length);
  }
  // Four data bytes are announced but the buffer holds three characters and the terminator, so the
  // text must be cut and still end in a null.
  char small[4];
  EXPECT_STREQ(FruFieldText(0xC4, reinterpret_cast<const UINT8 *>("Acme"), small, sizeof(small)),
               "Acm");
}

// Zero minutes means no date was given, so midnight of 1 January 1996 itself cannot be expressed.
// 59 days on is 29 February because 1996 is a leap year, and 366 days on is the next New Year.
// FFFFFFh is the largest count three bytes hold: 11650 days and 1215 minutes, hence 20:15.
TEST(FruDate, CountsMinutesFrom1996InUtc) {
  struct {
    uint32_t minutes;
    const char *text;
  } cases[] = {
      {0, "Unspecified"},
      {1, "Mon Jan  1 00:01:00 1996 UTC"},
      {2 * 1440 + 61, "Wed Jan  3 01:01:00 1996 UTC"},
      {59 * 1440, "Thu Feb 29 00:00:00 1996 UTC"},
      {366 * 1440, "Wed Jan  1 00:00:00 1997 UTC"},
      {14000000, "Sun Aug 14 05:20:00 2022 UTC"},
      {0xFFFFFF, "Wed Nov 24 20:15:00 2027 UTC"},
  };
  for (const auto &c : cases) {
    char text[40];
    EXPECT_STREQ(FruDateText(c.minutes, text, sizeof(text)), c.text) << c.minutes;
  }
}

// 1Dh is the last type expected to have a name; the next value and the largest byte must both give
// "Unknown" rather than read past the names.
TEST(FruChassisType, NamesSmbiosTypesAndUnknownBeyond) {
  EXPECT_STREQ(FruChassisTypeText(0x00), "Unspecified");
  EXPECT_STREQ(FruChassisTypeText(0x17), "Rack Mount Chassis");
  EXPECT_STREQ(FruChassisTypeText(0x1D), "Blade Enclosure");
  EXPECT_STREQ(FruChassisTypeText(0x1E), "Unknown");
  EXPECT_STREQ(FruChassisTypeText(0xFF), "Unknown");
}

TEST(FruChecksum, IsAZeroSum) {
  // 01h + 01h + 03h + FBh is 100h, zero in eight bits. Flipping the last bit of the checksum makes
  // it FAh and the sum FFh.
  Bytes header = {0x01, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0xFB};
  EXPECT_TRUE(FruChecksumOk(header.data(), header.size()));
  header[7] ^= 1;
  EXPECT_FALSE(FruChecksumOk(header.data(), header.size()));
}

// ---- areas ----

Bytes Text(const std::string &s) {
  // The size must stay within the six length bits. An empty string gives C0h, an empty field, but
  // a single character would give C1h, which is the end mark, so the cases use no one-character
  // texts.
  Bytes b = {static_cast<uint8_t>(0xC0 | s.size())};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// An area: its leading bytes, the fields, C1h, padding and the checksum.
Bytes Area(Bytes head, const std::vector<Bytes> &fields) {
  Bytes a = head;
  for (const Bytes &f : fields) a.insert(a.end(), f.begin(), f.end());
  // The mark is appended even when a case has put a C1h among the fields, which is how the early
  // end marks further down come to be followed by more data.
  a.push_back(0xC1);
  while ((a.size() + 1) % 8 != 0) a.push_back(0);
  // The length counts units of eight bytes, the checksum to come included, and replaces the
  // placeholder in the head. It has to be set before summing, since the checksum covers it. A
  // chassis area of 12 bytes up to its mark is padded to 15, then counted as 16 / 8 = 2.
  a[1] = static_cast<uint8_t>((a.size() + 1) / 8);
  uint8_t sum = 0;
  for (uint8_t x : a) sum = static_cast<uint8_t>(sum + x);
  // The negated sum brings the whole area to zero modulo 256.
  a.push_back(static_cast<uint8_t>(-sum));
  return a;
}

// Collects what the decoder reports as "name=value" lines in the order of the calls, so one string
// comparison catches a missing, extra, repeated or misplaced field.
struct Lines {
  std::string text;
  // Static, so that it can be passed as a plain callback; the collector itself arrives through the
  // context pointer.
  static VOID Add(VOID *context, const char *name, const char *value) {
    auto *lines = static_cast<Lines *>(context);
    lines->text += std::string(name) + "=" + value + "\n";
  }
};

struct AreaCase {
  const char *what;
  FRU_AREA area;
  Bytes bytes;
  // False where the bytes run out before an end mark; the lines gathered up to then are still
  // expected.
  bool complete;
  const char *lines;
};

// Empty fields give no line but keep their place: with an empty part number, "B7" is still the
// serial. Fields after the predefined ones are the extras. The board date is stored low byte
// first, so 80h 9Fh D5h is 14000000 minutes. The areas written out byte by byte do not sum to
// zero, yet their leading fields are expected, so decoding must not depend on the checksum.
const AreaCase kAreas[] = {
    {"chassis with custom fields",
     FruAreaChassis,
     Area({1, 0, 0x17}, {Text("CH-PN-1"), Text("CH-SER-9"), Text("Chassis extra 1"),
                         {0x87, 0x73, 0x8A, 0x8B, 0x29, 0x0D, 0x44, 0x12}}),
     true,
     "Chassis Type=Rack Mount Chassis\nChassis Part Number=CH-PN-1\nChassis Serial=CH-SER-9\n"
     "Chassis Extra=Chassis extra 1\nChassis Extra=SIXBIT 12   \n"},
    {"chassis with empty fields and binary ones",
     FruAreaChassis,
     Area({1, 0, 0x02}, {Text(""), Text("B7"), {0x02, 0x01, 0xAB}, {0x42, 0x12, 0x34}}),
     true,
     "Chassis Type=Unknown\nChassis Serial=B7\nChassis Extra=01ab\nChassis Extra=1234\n"},
    {"board: date, file ID not shown",
     FruAreaBoard,
     Area({1, 0, 0, 0x80, 0x9F, 0xD5},
          {Text("Acme Boards"), Text("Mainboard X"), Text("BSER1234"),
           {0x44, 0x12, 0x34, 0xAB, 0xCD}, {0x03, 0x01, 0x02, 0xFE}, Text("board extra")}),
     true,
     "Board Mfg Date=Sun Aug 14 05:20:00 2022 UTC\nBoard Mfg=Acme Boards\n"
     "Board Product=Mainboard X\nBoard Serial=BSER1234\nBoard Part Number=1234 -.:\n"
     "Board Extra=board extra\n"},
    {"board without a date or product name",
     FruAreaBoard,
     Area({1, 0, 0, 0, 0, 0}, {Text("Mf"), Text(""), Text("Sn"), Text("Pn"), Text("")}),
     true,
     "Board Mfg Date=Unspecified\nBoard Mfg=Mf\nBoard Serial=Sn\nBoard Part Number=Pn\n"},
    {"product with two custom fields",
     FruAreaProduct,
     Area({1, 0, 0}, {Text("Acme"), Text("Server 9000"), Text("PN-77"), Text("1.2"),
                      Text("PSER-5"), Text("ASSET-1"), Text("file.id"), Text("prod extra"),
                      Text("extra 2")}),
     true,
     "Product Manufacturer=Acme\nProduct Name=Server 9000\nProduct Part Number=PN-77\n"
     "Product Version=1.2\nProduct Serial=PSER-5\nProduct Asset Tag=ASSET-1\n"
     "Product Extra=prod extra\nProduct Extra=extra 2\n"},
    // A field that runs past the area: the fields before it, then stop.
    {"product cut short",
     FruAreaProduct,
     {1, 2, 0, 0xC2, 'P', 'M', 0xC9, 'a', 'b', 'c', 'd', 'e', 'f'},
     false,
     "Product Manufacturer=PM\n"},
    // No end-of-fields mark before the area's end.
    {"chassis without an end mark", FruAreaChassis, {1, 1, 0x17, 0xC2, 'x', 'y'},
     false, "Chassis Type=Rack Mount Chassis\nChassis Part Number=xy\n"},
    {"area shorter than its fixed bytes", FruAreaBoard, {1, 1, 0, 0, 0}, false, ""},
    // C1h ends the fields where a predefined one stands: what follows is
    // not shown (ipmitool shows a one-character field, then the bytes after
    // it as the next fields).
    {"end mark for the board product",
     FruAreaBoard,
     Area({1, 0, 0, 0, 0, 0}, {Text("Acme"), {0xC1, 0xC5, 'J', 'U', 'N', 'K', '!'}, Text("SER")}),
     true,
     "Board Mfg Date=Unspecified\nBoard Mfg=Acme\n"},
    {"end mark first in the chassis area",
     FruAreaChassis,
     Area({1, 0, 0x17}, {{0xC1}, Text("PN"), Text("SER")}),
     true,
     "Chassis Type=Rack Mount Chassis\n"},
    {"end mark for the product version",
     FruAreaProduct,
     Area({1, 0, 0}, {Text("Acme"), Text("Server"), Text("PN-7"), {0xC1}, Text("PSER")}),
     true,
     "Product Manufacturer=Acme\nProduct Name=Server\nProduct Part Number=PN-7\n"},
};

class FruAreas : public ::testing::TestWithParam<AreaCase> {};

TEST_P(FruAreas, GiveIpmitoolsLines) {
  const AreaCase &c = GetParam();
  Lines lines;
  // BOOLEAN is an integer type, so it is compared with FALSE to get a real bool for the
  // comparison.
  EXPECT_EQ(FruDecodeArea(c.area, c.bytes.data(), c.bytes.size(), Lines::Add, &lines) != FALSE,
            c.complete);
  EXPECT_EQ(lines.text, c.lines);
}

// GoogleTest wants distinct names without blanks or punctuation. The index keeps them distinct and
// other characters become underscores: the first case is "0_chassis_with_custom_fields".
std::string AreaName(const ::testing::TestParamInfo<AreaCase> &info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char *c = info.param.what; *c != 0; c++) name += std::isalnum(*c) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Areas, FruAreas, ::testing::ValuesIn(kAreas), AreaName);

}  // namespace
