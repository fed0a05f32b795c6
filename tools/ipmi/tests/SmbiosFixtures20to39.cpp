// Tables of types 20 to 39: each type's odd values (unknown, out of spec,
// left out) and the type 38 records the driver takes and refuses; and every
// value of each coded byte, so that each name table is checked entry by entry
// against dmidecode.
#include "SmbiosFixtures.h"

namespace smbios_fixtures {

using smbios_test::Structure;

namespace {

// Structures the sweeps vary, at their latest length.
const Bytes kType20 = Cat({Le(0, 4), Le(0x7FFFF, 4), Le(0x1100, 2), Le(0x1300, 2), {1, 1, 1}});
// Offsets 0x04 to 0x12. The range is in kB with its end included, so 0 to 0x7FFFF is 512 MB; the
// last three bytes are the ones swept.
const Bytes kType22 = Cat({{1, 2, 3, 4, 5, 6}, Le(4400, 2), Le(10800, 2), {6, 5}, Le(0x0694, 2),
                           Le(0x32F3, 2), {7, 10}, Le(1, 4)});
// The strings are bytes 0x04 to 0x08, 0x0E and 0x14; the 6 at 0x09 is the chemistry code. The
// first 12 bytes are the form without SBDS fields. The date 0x32F3 packs the years since 1980 from
// bit 9, the month from bit 5 and the day below: 25, 7 and 19, or 19 July 2005. The capacity of
// 4400 is multiplied by the 10 at 0x15.
const Bytes kProbe = Cat({{1, 0x63}, Le(12000, 2), Le(500, 2), Le(15, 2), Le(40, 2), Le(150, 2),
                          Le(0, 4), Le(3300, 2)});
// One base for voltage, temperature and current probes, which share a layout. Byte 0x05 packs two
// codes, the status in the top three bits and the location in the low five: 0x63 is status 3 and
// location 3. A single sweep of it thus covers every pair of the two.
const Bytes kType38 = Cat({{1, 0x20, 0x20, 0xFF}, Le(0xCA3, 8), {0x08, 5}});
// Bit 0 of the address at 0x08 marks I/O space, so 0xCA3 means port 0xCA2. The port's own lowest
// bit comes from bit 4 of the modifier at 0x10, clear in 0x08, and bit 3 of the modifier says that
// the interrupt number after it is given.
const Bytes kType39 = Cat({{1, 1, 2, 3, 4, 5, 6, 7}, Le(650, 2), Le(0x11A2, 2), Le(0x2600, 2),
                           Le(0x2700, 2), Le(0x2900, 2)});
// For the two types whose bytes name strings up to number 7. Single letters make it plain which
// number was looked up.
const std::vector<std::string> kSeven = {"a", "b", "c", "d", "e", "f", "g"};

// Another file has a Sweep and a kSweeps of its own; the unnamed namespace keeps the two pairs
// apart at link time.
struct Sweep {
  const char *name;
  uint16_t version;
  uint8_t type;
  // Begins after the four-byte header and must reach Offset.
  Bytes formatted;
  uint8_t offset;
};

// Filled at program start in the order of definition, so the kType bases and kProbe must stay
// above it; below it, they would still be empty when copied here. A type appears once for each
// coded byte, and twice for one byte where a longer form may change how it reads, as with the
// battery chemistry with and without SBDS fields.
const Sweep kSweeps[] = {
    {"mapped address partition row positions", 0x0207, 20, kType20, 0x10},
    {"mapped address interleave positions", 0x0207, 20, kType20, 0x11},
    {"mapped address interleaved data depths", 0x0207, 20, kType20, 0x12},
    {"pointing device types", 0x0201, 21, {3, 4, 2}, 0x04},
    {"pointing device interfaces", 0x0201, 21, {3, 4, 2}, 0x05},
    {"battery chemistries with SBDS fields", 0x0202, 22, kType22, 0x09},
    {"battery chemistries without SBDS fields", 0x0201, 22, Bytes(kType22.begin(), kType22.begin() + 12),
     0x09},
    {"battery maximum errors", 0x0202, 22, kType22, 0x0F},
    {"system reset capabilities", 0x0202, 23, Cat({{0x20}, Le(1, 2), Le(2, 2), Le(3, 2), Le(4, 2)}), 0x04},
    {"hardware security settings", 0x0202, 24, {0}, 0x04},
    {"power-on months", 0x0202, 25, {0x12, 0x31, 0x23, 0x59, 0x59}, 0x04},
    {"power-on days", 0x0202, 25, {0x12, 0x31, 0x23, 0x59, 0x59}, 0x05},
    {"power-on hours", 0x0202, 25, {0x12, 0x31, 0x23, 0x59, 0x59}, 0x06},
    {"power-on minutes", 0x0202, 25, {0x12, 0x31, 0x23, 0x59, 0x59}, 0x07},
    {"power-on seconds", 0x0202, 25, {0x12, 0x31, 0x23, 0x59, 0x59}, 0x08},
    {"voltage probe locations and states", 0x0202, 26, kProbe, 0x05},
    {"cooling device types and states", 0x0207, 27, Cat({Le(0x2800, 2), {0x63, 1}, Le(0, 4), Le(4200, 2), {1}}),
     0x06},
    {"temperature probe locations and states", 0x0202, 28, kProbe, 0x05},
    {"current probe locations and states", 0x0202, 29, kProbe, 0x05},
    {"remote access connections", 0x0202, 30, {1, 0}, 0x05},
    {"boot states", 0x0203, 32, {0, 0, 0, 0, 0, 0, 0}, 0x0A},
    {"management device types", 0x0203, 34, Cat({{1, 3}, Le(0x2E, 4), {3}}), 0x05},
    {"management device address types", 0x0203, 34, Cat({{1, 3}, Le(0x2E, 4), {3}}), 0x0A},
    {"memory channel types", 0x0203, 37, {3, 8, 0}, 0x04},
    {"IPMI interface types", 0x0203, 38, kType38, 0x04},
    {"IPMI specification revisions", 0x0203, 38, kType38, 0x05},
    {"IPMI base address modifiers", 0x0203, 38, kType38, 0x10},
    {"power supply characteristics, low byte", 0x0203, 39, kType39, 0x0E},
    {"power supply characteristics, high byte", 0x0203, 39, kType39, 0x0F},
};

}  // namespace

// The high byte of a handle is the type and the low byte a running number: 0x1402 is the third
// structure of type 20. This keeps the handles distinct across all these fixtures, not just within
// one, which is needed because the fixture dump puts them into a single table. A new structure
// must take the next free number of its type. It also lets one structure refer to another, as
// component 0x2300 does to device 0x2200, probe 0x1C00 and thresholds 0x2400.
std::vector<Fixture> Types20to39OddValues() {
  // In the type 20 rows, 0x400 to 0x3FF is an empty range, since the end is included, while 0x5000
  // to 0x5000 in the byte fields is one byte. A start of 0xFFFFFFFF is what hands over to the byte
  // fields, so 0x1406, which starts at 0, keeps to its kB pair although it has them. Probe
  // readings are signed: 0xFF9C is -100, or -10.0 degrees for a temperature, and 0x8000 means
  // unknown. Channel 0x2502 counts two devices but ends before the second one's handle.
  return {
    {"memory device mapped addresses: kB ranges, the 2.7 byte range, ranges of nothing",
     0x0207,
     {Structure(20, 0x1400, Cat({Le(0, 4), Le(0x9FFFF, 4), Le(0x1100, 2), Le(0x1300, 2), {1, 0, 0}})),
      Structure(20, 0x1401, Cat({Le(0x100000, 4), Le(0x5FFFFF, 4), Le(0x1101, 2), Le(0x1300, 2), {0, 1, 2}})),
      Structure(20, 0x1402, Cat({Le(0xFFFFFFFF, 4), Le(0, 4), Le(0x1102, 2), Le(0x1301, 2), {0xFF, 0xFF, 0xFF},
                                 Le(0x100000000ull, 8), Le(0x2FFFFFFFFull, 8)})),
      Structure(20, 0x1403, Cat({Le(0x400, 4), Le(0x3FF, 4), Le(0x1103, 2), Le(0x1302, 2), {2, 2, 1}})),
      Structure(20, 0x1404, Cat({Le(0x401, 4), Le(0x3FF, 4), Le(0x1103, 2), Le(0x1302, 2), {2, 2, 1}})),
      Structure(20, 0x1405, Cat({Le(0xFFFFFFFF, 4), Le(0, 4), Le(0x1104, 2), Le(0x1303, 2), {1, 1, 1},
                                 Le(0x5000, 8), Le(0x5000, 8)})),
      Structure(20, 0x1406, Cat({Le(0, 4), Le(0xFFFFFFFE, 4), Le(0x1105, 2), Le(0x1304, 2), {1, 1, 1},
                                 Le(0x5000, 8), Le(0x4FFF, 8)}))}},
    {"pointing devices; batteries with strings and with SBDS fields",
     0x0202,
     {Structure(21, 0x1500, {7, 7, 2}),
      Structure(21, 0x1501, {3, 0xA2, 3}),
      Structure(21, 0x1502, {10, 0x0A, 0}),
      Structure(22, 0x1600, Cat({{1, 2, 3, 4, 5, 6}, Le(4400, 2), Le(10800, 2), {6, 5}}),
                {"Bay 1", "Acme Cells", "03/04/2005", "SN 77", "Main Battery", "1.1"}),
      Structure(22, 0x1601, Cat({{1, 2, 0, 0, 3, 2}, Le(4700, 2), Le(11100, 2), {4, 2}, Le(0x0694, 2),
                                 Le((2005 - 1980) << 9 | 7 << 5 | 19, 2), {5, 10}, Le(1, 4)}),
                {"Sys. Battery Bay", "Panasonic       ", "DELL 4M01057    ", "1.0", "LION"}),
      Structure(22, 0x1602, Cat({{1, 0, 2, 3, 0, 8}, Le(0, 2), Le(0, 2), {0, 0xFF}, Le(0xABCD, 2),
                                 Le(0, 2), {0, 0}, Le(0xDEADBEEF, 4)}),
                {"Module Bay", "2004-12-11", "SN-0257"})}},
    {"system reset with and without a watchdog; hardware security; power-on times",
     0x0202,
     {Structure(23, 0x1700, Cat({{0x3F}, Le(3, 2), Le(0xFFFF, 2), Le(10, 2), Le(5, 2)})),
      Structure(23, 0x1701, Cat({{0x2A}, Le(0xFFFF, 2), Le(4, 2), Le(0xFFFF, 2), Le(0, 2)})),
      Structure(23, 0x1702, Cat({{0x1F}, Le(1, 2), Le(2, 2), Le(3, 2), Le(4, 2)})),
      Structure(24, 0x1800, {0x1B}),
      Structure(24, 0x1801, {0xE4}),
      Structure(25, 0x1900, {0x12, 0x31, 0x23, 0x59, 0x59}),
      Structure(25, 0x1901, {0xFF, 0xFF, 0x00, 0x00, 0x00}),
      Structure(25, 0x1902, {0x13, 0x0A, 0x24, 0x60, 0x1A})}},
    {"voltage, temperature and current probes of both lengths; cooling devices of each length",
     0x0207,
     {Structure(26, 0x1A00, Cat({{1, 0x67}, Le(12600, 2), Le(11400, 2), Le(15, 2), Le(60, 2), Le(150, 2),
                                 Le(0x12345678, 4), Le(12000, 2)}),
                {"12V rail"}),
      Structure(26, 0x1A01, Cat({{0, 0x0B}, Le(0xFFF6, 2), Le(0x8001, 2), Le(0x8000, 2), Le(0x8000, 2),
                                 Le(0x8000, 2), Le(0, 4)})),
      Structure(28, 0x1C00, Cat({{1, 0x63}, Le(1270, 2), Le(0xFF9C, 2), Le(1000, 2), Le(5, 2), Le(0x8000, 2),
                                 Le(0xDC00, 4)}),
                {"CPU Internal Temperature"}),
      Structure(28, 0x1C01, Cat({{1, 0x6F}, Le(0x8000, 2), Le(0, 2), Le(1, 2), Le(0x8000, 2), Le(25, 2),
                                 Le(0, 4), Le(400, 2)}),
                {"Drive bay"}),
      Structure(28, 0x1C02, Cat({{1, 0x30}, Le(1, 2), Le(2, 2), Le(3, 2), Le(4, 2), Le(5, 2), Le(0, 4), Le(6, 2)}),
                {"Odd location"}),
      Structure(29, 0x1D00, Cat({{1, 0x8A}, Le(30000, 2), Le(0, 2), Le(10, 2), Le(100, 2), Le(200, 2),
                                 Le(0, 4), Le(20000, 2)}),
                {"PSU current"}),
      Structure(29, 0x1D01, Cat({{1, 0xEC}, Le(5, 2), Le(0xFFFB, 2), Le(7, 2), Le(0xFFFF, 2), Le(1, 2), Le(7, 4)}),
                {"Odd current"}),
      Structure(27, 0x1B00, Cat({Le(0xFFFF, 2), {0x63, 0}, Le(0xDD00, 4)})),
      Structure(27, 0x1B01, Cat({Le(0x1C00, 2), {0x67, 1}, Le(0, 4), Le(4200, 2)})),
      Structure(27, 0x1B02, Cat({Le(0x1C01, 2), {0x70, 2}, Le(0, 4), Le(0x8000, 2), {1}}), {"Chassis fan"}),
      Structure(27, 0x1B03, Cat({Le(0x1C01, 2), {0x11, 0}, Le(0, 4), Le(0, 2), {0}})),
      Structure(27, 0x1B04, Cat({Le(0x1C01, 2), {0x0A, 0}, Le(0, 4), Le(0, 2), {1}}))}},
    {"remote access, boot integrity services, boot status, 64-bit memory errors",
     0x0203,
     {Structure(30, 0x1E00, {1, 0x03}, {"Acme Remote Access"}),
      Structure(30, 0x1E01, {0, 0xFC}),
      Structure(31, 0x1F00, Cat({{0x4F, 0, 0, 0}, Le(0xF0001234, 4), Le(0x000FE000, 4), Le(0, 8), Le(0, 4)})),
      Structure(31, 0x1F01, Cat({{0, 0, 0, 0}, Le(0x12345678, 4), Le(0x87654321, 4), Le(0, 8), Le(0, 4)})),
      Structure(32, 0x2000, {0, 0, 0, 0, 0, 0, 0}),
      Structure(32, 0x2001, {0, 0, 0, 0, 0, 0, 8, 1, 2}),
      Structure(32, 0x2002, {0, 0, 0, 0, 0, 0, 9}),
      Structure(32, 0x2003, {0, 0, 0, 0, 0, 0, 0x80}),
      Structure(32, 0x2004, {0, 0, 0, 0, 0, 0, 0xC1}),
      Structure(33, 0x2100, Cat({{0x0E, 4, 5}, Le(0x11223344, 4), Le(0x123456789ABCDEF0ull, 8),
                                 Le(0x0FEDCBA987654321ull, 8), Le(0x55667788, 4)})),
      Structure(33, 0x2101, Cat({{3, 3, 3}, Le(0, 4), Le(0x8000000000000000ull, 8),
                                 Le(0x8000000000000000ull, 8), Le(0x80000000, 4)}))}},
    {"management devices, components and thresholds; memory channels",
     0x0203,
     {Structure(34, 0x2200, Cat({{1, 4}, Le(0x2E, 4), {3}}), {"LM78-1"}),
      Structure(34, 0x2201, Cat({{0, 0x0D}, Le(0x5A, 4), {5}})),
      Structure(35, 0x2300, Cat({{1}, Le(0x2200, 2), Le(0x1C00, 2), Le(0x2400, 2)}), {"CPU temperature"}),
      Structure(35, 0x2301, Cat({{1}, Le(0x2200, 2), Le(0x1A00, 2), Le(0xFFFF, 2)}), {"12V"}),
      Structure(36, 0x2400, Cat({Le(100, 2), Le(800, 2), Le(0xFF9C, 2), Le(900, 2), Le(0x8000, 2), Le(0x7FFF, 2)})),
      Structure(36, 0x2401, Cat({Le(0x8000, 2), Le(0x8000, 2), Le(0x8000, 2), Le(0x8000, 2), Le(0x8000, 2),
                                 Le(0x8000, 2)})),
      Structure(37, 0x2500, Cat({{3, 8, 2}, {2}, Le(0x1100, 2), {3}, Le(0x1101, 2)})),
      Structure(37, 0x2501, {4, 1, 0}),
      Structure(37, 0x2502, Cat({{1, 8, 2}, {2}, Le(0x1100, 2), {3}}))}},
    {"IPMI devices the driver takes and refuses; power supplies of both lengths",
     0x0203,
     {Structure(38, 0x2600, Cat({{1, 0x20, 0x20, 0xFF}, Le(0xCA3, 8), {0, 0}})),
      Structure(38, 0x2601, Cat({{1, 0x15, 0x22, 0x10}, Le(0xCA8, 8)})),
      Structure(38, 0x2602, Cat({{3, 0x10, 0x20, 0xFF}, Le(0xE5, 8), {0x09, 10}})),
      Structure(38, 0x2603, Cat({{4, 0x20, 0x20, 0x40}, Le(0x20, 8), {0x40, 1}})),
      Structure(38, 0x2604, Cat({{1, 0x20, 0x20, 0xFF}, Le(0xFED40000, 8), {0x1B, 0}})),
      Structure(38, 0x2605, Cat({{1, 0x20, 0x20, 0xFF}, Le(0xCA3, 8), {0x40, 0}})),
      Structure(38, 0x2606, Cat({{2, 0x20, 0x20, 0xFF}, Le(0xCA9, 8), {0x80, 0}})),
      Structure(38, 0x2607, Cat({{9, 0x20, 0xFE, 0xFE}, Le(0xCA2, 8), {0xD0, 0xFF}})),
      Structure(39, 0x2700, Cat({{1, 1, 2, 3, 4, 5, 6, 7}, Le(650, 2), Le(0x11A2, 2), Le(0x2600, 2),
                                 Le(0x1B01, 2), Le(0x1D00, 2)}),
                {"PSU Bay 1", "PS1", "Acme Power", "SN-PS1", "AT-PS1", "PN-650", "A01"}),
      Structure(39, 0x2701, Cat({{0xFF, 0, 0, 0, 0, 0, 0, 0}, Le(0x8000, 2), Le(0x2405, 2), Le(0xFFFF, 2),
                                 Le(0xFFFF, 2), Le(0xFFFF, 2)})),
      Structure(39, 0x2702, Cat({{2, 1, 0, 0, 0, 0, 0, 0}, Le(400, 2), Le(0x0C1D, 2)}), {"PSU Bay 2"})}},
  };
}

// The odd values come first, then one fixture per sweep. Sweeps use the handles 0 to 255 again
// each time, so they work only as separate tables; code that joins structures into one table has
// to take Types20to39OddValues.
std::vector<Fixture> Types20to39() {
  std::vector<Fixture> all = Types20to39OddValues();
  for (const Sweep &s : kSweeps) {
    // Types 22 and 39 need all seven strings. The other swept types name string 1 at most, so one
    // is enough, and the temporary list lives until EveryValue returns.
    all.push_back(EveryValue(s.name, s.version, s.type, s.formatted, s.offset,
                             s.type == 22 || s.type == 39 ? kSeven : std::vector<std::string>{"s"}));
  }
  return all;
}

}  // namespace smbios_fixtures
