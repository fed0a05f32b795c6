// Tables of types 5 to 19: each type's odd values and lengths, and every
// value of each enumeration, so that each name table is checked entry by
// entry against dmidecode.
#include "SmbiosFixtures.h"

namespace smbios_fixtures {
namespace {

using smbios_test::Structure;
using Strings = std::vector<std::string>;

// A field of a structure given a value; Offset counts from the type byte.
struct Set {
  // At least 4, because the four header bytes are not part of the bytes With changes.
  uint8_t offset;
  // From 1 to 8 bytes; bits of the value above this width are dropped.
  uint8_t width;
  uint64_t value;
};

// The bytes after a structure's header, with some fields overwritten. The base is taken by value,
// so one base can serve many cases unchanged. Sets apply in order, a later one winning where two
// overlap, and none can lengthen the bytes.
Bytes With(Bytes formatted, std::initializer_list<Set> sets) {
  for (const Set &s : sets) {
    // The bytes start after the four-byte header, hence the 4, and SMBIOS numbers are stored low
    // byte first: {0x0C, 2, 0x8200} puts 0x00 at index 8 and 0x82 at index 9. A field that reaches
    // outside the bytes makes at() throw, so an offset past a cut length shows up at once.
    for (int i = 0; i < s.width; i++) formatted.at(s.offset - 4 + i) = uint8_t(s.value >> (8 * i));
  }
  return formatted;
}

// The length is the whole structure's, header included, as its length byte counts it:
// Cut(Type17(), 0x15) keeps 17 bytes. It must lie between 4 and the size of the bytes plus 4.
Bytes Cut(const Bytes &formatted, uint8_t length) {
  return Bytes(formatted.begin(), formatted.begin() + (length - 4));
}

// One structure per value of the byte at Offset, its handle the value.
struct Sweep {
  // Ends up after "every value: " in the fixture's name.
  const char *name;
  // One version for all 256 structures, new enough for the field being varied.
  uint16_t version;
  uint8_t type;
  // Without the four header bytes, and long enough to hold the byte at Offset.
  Bytes formatted;
  uint8_t offset;
};

// Enough for the swept types other than 17: where their fixed bytes name a string at all, it is
// string 1.
const Strings kOne = {"s"};

// ---- the structures each sweep varies ----

Bytes Type9(uint8_t slot_type) {
  // A 3.5 slot with one peer group.
  return Cat({{1, slot_type, 0x0D, 4, 4}, Le(0x0102, 2), {0x04, 0x01}, Le(0, 2), {0, 0},
              {0x0D, 1}, {0, 0, 2, 0x18, 8}, {3, 0x0D}, Le(1250, 2), {3}});
}

// The area length is at 0x04, the access method at 0x0A, the address at 0x10, the descriptor count
// at 0x15 and the size of one descriptor at 0x16. The descriptor itself is the last two bytes,
// 0x17 and 0x18, so the length is 0x19. A case that appends descriptors with Cat must raise the
// count at 0x15 to match.
Bytes Type15() {
  // Memory-mapped, one descriptor of two bytes.
  return Cat({Le(0x801, 2), Le(0, 2), Le(0x10, 2), {3, 1}, Le(0x19, 4), Le(0xFFF01000, 4),
              {1, 1, 2, 0x10, 4}});
}

// 88 bytes, for a length of 0x5C. The size word at 0x0C is 0x4000 MB, which is 16 GB and agrees
// with the volatile size of 16 << 30 bytes at 0x3C. The extended size at 0x1C and the extended
// speeds at 0x54 and 0x58 are zero, since the 16-bit fields can hold these values. Inserting or
// removing a byte shifts the offsets that the sweeps and Odd use.
Bytes Type17() {
  // An SMBIOS 3.3 DDR4 module.
  return Cat({Le(0x1000, 2), Le(0xFFFE, 2), Le(72, 2), Le(64, 2), Le(0x4000, 2), {9, 0, 1, 2, 0x1A},
              Le(0x0080, 2), Le(3200, 2), {3, 4, 5, 6, 2}, Le(0, 4), Le(2933, 2), Le(1200, 2),
              Le(1250, 2), Le(1200, 2), {3}, Le(0x0004, 2), {7}, Le(0x2C80, 2), Le(0x1234, 2),
              Le(0x00CE, 2), Le(0x0001, 2), Le(0, 8), Le(16ull << 30, 8), Le(0, 8), Le(0, 8),
              Le(0, 4), Le(0, 4)});
}
// Strings count from 1 and the order matters: bytes 0x10 and 0x11 of Type17 name the first two,
// 0x17 to 0x1A the next four, and 0x2B the seventh.
const Strings kModule = {"DIMM A1", "BANK 0", "Samsung", "1234", "AT", "M393A", "FW1.0"};

// A swept byte can depend on its neighbours, so some rows set those first. The module sizes have a
// slot count of 2 at 0x0E, so that a total over the slots differs from the size of one module; the
// language formats have one language, which is also the current one. In the slot rows, offsets
// 0x18 and up hold only while Type9 has one peer group: groups start at 0x13 and take five bytes
// each, so a second would push 0x18 to 0x1D.
const Sweep kSweeps[] = {
    {"memory controller error detecting methods", 0x0201, 5, Bytes(12, 0), 0x04},
    {"memory controller supported interleaves", 0x0201, 5, Bytes(12, 0), 0x06},
    {"memory controller current interleaves", 0x0201, 5, Bytes(12, 0), 0x07},
    {"memory controller module sizes", 0x0201, 5, With(Bytes(12, 0), {{0x0E, 1, 2}}), 0x08},
    {"memory controller voltages", 0x0201, 5, Bytes(12, 0), 0x0D},
    {"memory controller capabilities", 0x0201, 5, Bytes(12, 0), 0x05},
    {"memory module bank connections", 0x0200, 6, Bytes(8, 0), 0x05},
    {"memory module speeds", 0x0200, 6, Bytes(8, 0), 0x06},
    {"memory module types", 0x0200, 6, Bytes(8, 0), 0x07},
    {"memory module types, high byte", 0x0200, 6, Bytes(8, 0), 0x08},
    {"memory module sizes", 0x0200, 6, Bytes(8, 0), 0x09},
    {"memory module error status", 0x0200, 6, Bytes(8, 0), 0x0B},
    {"cache configurations", 0x0201, 7, Bytes(15, 0), 0x05},
    {"cache modes and locations", 0x0201, 7, Bytes(15, 0), 0x06},
    {"cache SRAM types", 0x0201, 7, Bytes(15, 0), 0x0B},
    {"cache installed SRAM types", 0x0201, 7, Bytes(15, 0), 0x0D},
    {"cache speeds", 0x0201, 7, Bytes(15, 0), 0x0F},
    {"cache error corrections", 0x0201, 7, Bytes(15, 0), 0x10},
    {"cache system types", 0x0201, 7, Bytes(15, 0), 0x11},
    {"cache associativities", 0x0201, 7, Bytes(15, 0), 0x12},
    {"internal connector types", 0x0200, 8, Bytes(5, 0), 0x05},
    {"external connector types", 0x0200, 8, Bytes(5, 0), 0x07},
    {"port types", 0x0200, 8, Bytes(5, 0), 0x08},
    {"slot types", 0x0305, 9, Type9(0), 0x05},
    {"slot data bus widths", 0x0305, 9, Type9(0xA5), 0x06},
    {"slot usages", 0x0305, 9, Type9(0xA5), 0x07},
    {"slot lengths", 0x0305, 9, Type9(0xA5), 0x08},
    {"slot characteristics 1", 0x0305, 9, Type9(0xA5), 0x0B},
    // With a bit of characteristics 1 set: alone, the bits dmidecode 3.4
    // added to characteristics 2 still read "None" there.
    {"slot characteristics 2", 0x0305, 9, With(Type9(0xA5), {{0x0B, 1, 0x04}}), 0x0C},
    {"slot generations", 0x0305, 9, Type9(0xA5), 0x18},
    {"slot physical widths", 0x0305, 9, Type9(0xA5), 0x19},
    {"slot heights", 0x0305, 9, Type9(0xA5), 0x1C},
    {"on-board device types", 0x0200, 10, {0, 1}, 0x04},
    {"BIOS language formats", 0x0201, 13, With(Bytes(18, 0), {{0x04, 1, 1}, {0x15, 1, 1}}), 0x05},
    {"group item types", 0x0200, 14, {1, 0, 0, 1}, 0x05},
    {"event log access methods", 0x0201, 15, With(Type15(), {{0x10, 4, 0x12345678}}), 0x0A},
    {"event log status", 0x0201, 15, Type15(), 0x0B},
    {"event log header formats", 0x0201, 15, Type15(), 0x14},
    {"event log descriptor types", 0x0201, 15, Type15(), 0x17},
    {"event log data formats", 0x0201, 15, Type15(), 0x18},
    {"memory array locations", 0x0207, 16, Bytes(19, 0), 0x04},
    {"memory array uses", 0x0207, 16, Bytes(19, 0), 0x05},
    {"memory array error corrections", 0x0207, 16, Bytes(19, 0), 0x06},
    {"memory device form factors", 0x0303, 17, Type17(), 0x0E},
    {"memory device sets", 0x0303, 17, Type17(), 0x0F},
    {"memory device types", 0x0303, 17, Type17(), 0x12},
    {"memory device type details", 0x0303, 17, Type17(), 0x13},
    {"memory device type details, high byte", 0x0303, 17, Type17(), 0x14},
    {"memory device ranks", 0x0303, 17, Type17(), 0x1B},
    {"memory device technologies", 0x0303, 17, Type17(), 0x28},
    {"memory device operating modes", 0x0303, 17, Type17(), 0x29},
    {"memory error types", 0x0201, 18, Bytes(19, 0), 0x04},
    {"memory error granularities", 0x0201, 18, Bytes(19, 0), 0x05},
    {"memory error operations", 0x0201, 18, Bytes(19, 0), 0x06},
};

Fixture FromSweep(const Sweep &s) {
  // Type 17 bytes name strings up to number 7; with kOne, most of them would point past the last
  // string in all 256 structures.
  return EveryValue(s.name, s.version, s.type, s.formatted, s.offset,
                    s.type == 17 ? kModule : kOne);
}

// ---- odd values and the lengths of each version ----

Bytes Type5(std::initializer_list<uint16_t> slots, uint8_t enabled) {
  // Offsets 0x04 to 0x08.
  Bytes b = {8, 0x3F, 7, 1, 0x0C};
  // The slot count is the byte at 0x0E, so the list may have at most 255 handles; an empty list is
  // valid and gives 0.
  b = Cat({b, Le(0x1F, 2), Le(0x07FF, 2), {7, uint8_t(slots.size())}});
  for (uint16_t h : slots) b = Cat({b, Le(h, 2)});
  // The enabled correction has no fixed offset, as it follows the handles at 0x0F + 2 * count: at
  // 0x13 for two slots, at 0x0F for none. Cutting the last byte therefore gives the form without
  // this field.
  return Cat({b, {enabled}});
}

// The SMBIOS 2.1 layout, 0x13 long; a cut at 0x0F leaves the 2.0 form, which ends with the current
// SRAM type. In the two size words, bit 15 selects the unit: 0x8010 is 16 units of 64 kB, or 1 MB,
// while 0x0200 is 512 units of 1 kB.
Bytes Type7(uint16_t config, uint16_t max, uint16_t installed, uint16_t supported,
            uint16_t current) {
  return Cat({{1}, Le(config, 2), Le(max, 2), Le(installed, 2), Le(supported, 2), Le(current, 2),
              {10, 5, 5, 8}});
}

// The 3.1 layout, 0x1B long. Both 16-bit sizes are 0xFFFF, which leaves the real sizes to the two
// dwords at the end. There bit 31 selects the unit: 0x80000400 is 1024 units of 64 kB, or 64 MB,
// and 0x00000800 is 2048 kB, or 2 MB.
Bytes Type7Wide(uint32_t max, uint32_t installed) {
  return Cat({Type7(0x0181, 0xFFFF, 0xFFFF, 0x0020, 0x0020), Le(max, 4), Le(installed, 4)});
}

// Start and end count kB and the end is included, so 0 to 0x27F is 640 kB, and an end one below
// the start is a range of nothing. A start of 0xFFFFFFFF hands over to the wide pair, which counts
// bytes: 0x100000000 to 0x47FFFFFFF is 14 GB. A cut at 0x0F removes the wide pair, giving the form
// before 2.7.
Bytes Type19(uint32_t start, uint32_t end, uint64_t wide_start = 0, uint64_t wide_end = 0) {
  return Cat({Le(start, 4), Le(end, 4), Le(0x1000, 2), {1}, Le(wide_start, 8), Le(wide_end, 8)});
}

// A fixture has a single version, so structures of several lengths can share one, but a case that
// turns on the version needs its own. The BIOS language before 2.1, for example, is as long as the
// 2.1 ones and differs in the table's version. Handles only need to be distinct within a fixture.
std::vector<Fixture> Odd() {
  const Bytes slot = Type9(0xB6);
  // Variants change the size word at 0x0C: 0 is an empty socket, 0xFFFF an unknown size, and bit
  // 15 switches from MB to kB, so 0x8200 is 512 kB. 0x7FFF refers to the MB count at 0x1C. In the
  // same way, a speed of 0xFFFF at 0x15 or 0x20 refers to the dword at 0x54 or 0x58.
  const Bytes module = Type17();
  // Where a case both shortens and changes a base, Cut comes first, so that With rejects a field
  // the short form lacks. The array capacities show both units: 0x00400000 kB is 4 GB, while
  // 0x80000000 refers to the byte count at 0x0F, where 1 << 40 is 1 TB.
  return {
      {"memory controllers: slot handles, enabled correction, short forms",
       0x0201,
       {Structure(5, 1, Type5({0x10, 0x11}, 0x30)), Structure(5, 2, Type5({}, 0)),
        Structure(5, 3, Cut(Type5({}, 0), 0x0F)),
        // More slots than the structure holds: dmidecode shows none.
        Structure(5, 4, Cut(Type5({0x20, 0x21, 0x22}, 0), 0x15))}},
      {"memory controller before SMBIOS 2.1", 0x0200, {Structure(5, 1, Cut(Type5({0x10}, 0), 0x11))}},
      {"memory modules",
       0x0200,
       {Structure(6, 1, {1, 0x01, 60, 0x00, 0x01, 0x7F, 0x87, 1}, {"DIMM1"}),
        Structure(6, 2, {1, 0x23, 70, 0x04, 0x00, 0x8A, 0x0A, 2}, {"DIMM2"}),
        Structure(6, 3, {0, 0xF2, 0, 0x01, 0x00, 0x00, 0x01, 4}),
        Structure(6, 4, {1, 0x2F, 0, 0xFF, 0x07, 0x05, 0x85, 7}, {"DIMM4"})}},
      {"caches: sizes in 1 kB and 64 kB, each version's fields",
       0x0301,
       {Structure(7, 1, Cut(Type7(0x0180, 0x8010, 0x0000, 0, 0), 0x0F), {"L1"}),
        Structure(7, 2, Cut(Type7(0x03A9, 0x0200, 0x0100, 0x7F, 0x20), 0x13), {"L2"}),
        Structure(7, 3, Cut(Type7(0x0000, 0xFFFF, 0x7FFF, 1, 1), 0x13)),
        Structure(7, 4, Cut(Type7(0x0244, 0x8001, 0x8001, 2, 6), 0x12), {"L3"}),
        Structure(7, 5, Type7Wide(0x80000400, 0x00000800), {"L3"}),
        Structure(7, 6, Type7Wide(0x80100000, 0x7FFFFFFF), {"L4"}),
        Structure(7, 7, Type7Wide(0, 1025), {"L4"})}},
      {"port connectors", 0x0200,
       {Structure(8, 1, {1, 0, 2, 8, 9}, {"SERIAL", "COM1"}), Structure(8, 2, {0, 0xA0, 3, 0xFF, 0xFF})}},
      {"slots: IDs by bus, addresses, peers, the 3.4 and 3.5 fields",
       0x0305,
       {Structure(9, 1, slot, {"PCIe 1"}),
        Structure(9, 2, With(slot, {{0x0D, 4, 0xFFFFFFFF}, {0x12, 1, 2}}), {"no room for peers"}),
        Structure(9, 3, With(Cut(slot, 0x1C), {{0x05, 1, 0x07}, {0x0D, 2, 0xFFFF}, {0x15, 2, 0}})),
        Structure(9, 4, With(Cut(slot, 0x1B), {{0x05, 1, 0x12}, {0x0B, 1, 0x01}, {0x0F, 1, 0xFF}})),
        Structure(9, 5, With(Cut(slot, 0x18), {{0x05, 1, 0x14}, {0x0B, 1, 0x00}, {0x0C, 1, 0}})),
        Structure(9, 6, With(Cut(slot, 0x11), {{0x05, 1, 0x04}, {0x06, 1, 0x01}, {0x0E, 1, 0xFF}})),
        Structure(9, 7, With(Cut(slot, 0x0D), {{0x05, 1, 0x0F}, {0x06, 1, 0x00}})),
        Structure(9, 8, With(Cut(slot, 0x0C), {{0x05, 1, 0xA0}, {0x0B, 1, 0xFE}}))}},
      {"on-board devices: one, several, disabled, strings missing",
       0x0200,
       {Structure(10, 1, {0x83, 1}, {"Video"}),
        Structure(10, 2, {0x85, 1, 0x05, 2, 0x7F, 3, 0x8A, 0}, {"LAN 1", "LAN 2"}),
        // No device, and a byte too many for one.
        Structure(10, 3, {}), Structure(10, 4, {0x83, 1, 0}, {"Video"})}},
      {"OEM strings and configuration options",
       0x0200,
       {Structure(11, 1, {3}, {"Dell System", "5[0000]"}), Structure(11, 2, {0}),
        Structure(12, 3, {2}, {"NVRAM_CLR: Clear NVRAM", std::string(80, 'o')}),
        Structure(12, 4, {1})}},
      {"BIOS languages",
       0x0201,
       {Structure(13, 1, With(Bytes(18, 0), {{0x04, 1, 2}, {0x05, 1, 1}, {0x15, 1, 2}}),
                  {"en|US|iso8859-1", "fr|FR|iso8859-1"}),
        Structure(13, 2, With(Bytes(18, 0), {{0x04, 1, 2}}), {"enUS", "frFR"}),
        Structure(13, 3, With(Bytes(18, 0), {{0x04, 1, 0}, {0x15, 1, 3}}))}},
      {"BIOS language before SMBIOS 2.1",
       0x0200,
       {Structure(13, 1, With(Bytes(18, 0), {{0x04, 1, 1}, {0x05, 1, 1}, {0x15, 1, 1}}), {"en"})}},
      {"group associations",
       0x0200,
       {Structure(14, 1, Cat({{1, 17}, Le(0x1100, 2), {7}, Le(0x0700, 2), {0x80}, Le(0xD000, 2)}),
                  {"Cpu Module"}),
        Structure(14, 2, {1})}},
      {"event logs: access methods, header lengths, descriptors",
       0x0201,
       {Structure(15, 1, With(Type15(), {{0x0A, 1, 0}, {0x10, 4, 0x00FF00EE}, {0x15, 1, 3},
                                         {0x17, 2, 0x0017}}),
                  {}),
        Structure(15, 2, Cat({With(Type15(), {{0x0A, 1, 1}, {0x15, 1, 3}}), {0x17, 1, 0x80, 7, 0xFF, 0x80}})),
        Structure(15, 3, With(Type15(), {{0x0A, 1, 4}, {0x16, 1, 3}})),
        Structure(15, 4, With(Type15(), {{0x0A, 1, 0x80}, {0x06, 2, 0x20}, {0x08, 2, 0x20}})),
        Structure(15, 5, With(Type15(), {{0x06, 2, 0x10}, {0x08, 2, 0x11}, {0x16, 1, 1}})),
        // Descriptors under two bytes are not shown; longer ones by their first two.
        Structure(15, 6, With(Type15(), {{0x15, 1, 2}, {0x16, 1, 1}})),
        Structure(15, 7, Cat({With(Type15(), {{0x16, 1, 3}}), {0x33}}))}},
      {"event log before SMBIOS 2.1", 0x0200, {Structure(15, 1, Cut(Type15(), 0x14))}},
      {"memory arrays: capacities in kB and bytes, error handles",
       0x0207,
       {Structure(16, 1, Cat({{3, 3, 3}, Le(0x80000000, 4), Le(0xFFFE, 2), Le(4, 2), Le(1ull << 40, 8)})),
        Structure(16, 2, Cat({{3, 3, 5}, Le(0x00400000, 4), Le(0xFFFF, 2), Le(1, 2), Le(0, 8)})),
        Structure(16, 3, Cat({{1, 7, 6}, Le(0x1001, 4), Le(0x0010, 2), Le(0, 2)})),
        Structure(16, 4, Cat({{0xA4, 1, 7}, Le(0x80000000, 4), Le(0xFFFE, 2), Le(2, 2)}))}},
      {"memory devices: sizes, speeds, voltages, identifiers, an empty socket",
       0x0303,
       {Structure(17, 1, module, kModule),
        Structure(17, 2, With(module, {{0x0C, 2, 0}}), kModule),
        Structure(17, 3, With(module, {{0x0C, 2, 0xFFFF}, {0x15, 2, 0}, {0x20, 2, 0}, {0x1B, 1, 0},
                                       {0x22, 2, 0}, {0x24, 2, 0}, {0x26, 2, 0}}),
                  kModule),
        Structure(17, 4, With(module, {{0x0C, 2, 0x8200}, {0x15, 2, 0xFFFF}, {0x54, 4, 8000},
                                       {0x20, 2, 0xFFFF}, {0x58, 4, 7000}, {0x22, 2, 1},
                                       {0x24, 2, 1234}, {0x26, 2, 65535}}),
                  kModule),
        Structure(17, 5, With(module, {{0x0C, 2, 0x7FFF}, {0x1C, 4, 0x12345}, {0x08, 2, 0xFFFF},
                                       {0x0A, 2, 0xFFFF}, {0x0F, 1, 0xFF}, {0x06, 2, 0x0010}}),
                  kModule),
        Structure(17, 6, With(module, {{0x28, 1, 7}, {0x29, 2, 0x3E}, {0x2C, 2, 0xFFFF},
                                       {0x2E, 2, 0}, {0x30, 2, 0x0102}, {0x32, 2, 0xFFFF},
                                       {0x34, 8, ~0ull}, {0x3C, 8, 1ull << 40},
                                       {0x44, 8, 5ull << 20}, {0x4C, 8, 1ull << 30}}),
                  kModule)}},
      {"memory device extended sizes",
       0x0303,
       [&] {
         std::vector<Bytes> all;
         // In MB, chosen around the points where a larger unit fits exactly: 0x400 is 1 GB,
         // 0x100000 is 1 TB, 0x100400 is 1025 GB, and 0x100001 divides into neither. 0x7FFFFC00 is
         // the largest whole number of GB in 31 bits; the last value also sets bit 31, which is
         // not part of the size.
         for (uint32_t mb : {0u, 0x400u, 0x100000u, 0x100400u, 0x100001u, 0x7FFFFC00u, 0xFFFFFFFFu}) {
           // The size of the list before the push is the handle, so the handles run from 0 to 6 in
           // the order of the values.
           all.push_back(Structure(17, uint16_t(all.size()),
                                   With(module, {{0x0C, 2, 0x7FFF}, {0x1C, 4, mb}}), kModule));
         }
         return all;
       }()},
      {"memory devices at the lengths of SMBIOS 2.1 to 3.2",
       0x0208,
       {Structure(17, 1, Cut(module, 0x15), kModule), Structure(17, 2, Cut(module, 0x1B), kModule),
        Structure(17, 3, Cut(module, 0x1C), kModule), Structure(17, 4, Cut(module, 0x22), kModule),
        Structure(17, 5, Cut(module, 0x28), kModule), Structure(17, 6, Cut(module, 0x54), kModule),
        Structure(17, 7, With(Cut(module, 0x28), {{0x0C, 2, 0}}), kModule)}},
      {"32-bit memory errors",
       0x0201,
       {Structure(18, 1, Cat({{3, 3, 3}, Le(0x12345678, 4), Le(0x80000000, 4), Le(0x80000000, 4),
                              Le(0x80000000, 4)})),
        Structure(18, 2, Cat({{0x0E, 4, 5}, Le(0, 4), Le(0x1000, 4), Le(0x2000, 4), Le(8, 4)}))}},
      {"memory array mapped addresses in kB, and in bytes from SMBIOS 2.7",
       0x0207,
       {Structure(19, 1, Cut(Type19(0, 0x27F), 0x0F)),
        Structure(19, 2, Cut(Type19(0x100000, 0x3FFFFFFF), 0x0F)),
        Structure(19, 3, Type19(0, 0x3FF)),
        Structure(19, 4, Cut(Type19(0x400, 0x3FF), 0x0F)),
        Structure(19, 5, Type19(0xFFFFFFFF, 0, 0x100000000, 0x47FFFFFFF))}},
  };
}

}  // namespace

// Le(0x0102, 2) gives 0x02, 0x01. A value too wide for n loses its high bytes, and n may be at
// most 8, since shifting a 64-bit value by 64 is undefined.
Bytes Le(uint64_t v, int n) {
  Bytes b;
  for (int i = 0; i < n; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return b;
}

// No padding goes between the parts, so each field's offset is 4 plus the sizes of the parts
// before it. A braced part holds single bytes; wider fields have to go through Le. An empty part
// adds nothing.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The bytes must already hold the field: at() throws for an offset below 4 or past the end. As the
// handle equals the value, a difference in the output of one structure points straight to the
// value that caused it.
Fixture EveryValue(const std::string &name, uint16_t version, uint8_t type, const Bytes &formatted,
                   uint8_t offset, const std::vector<std::string> &strings) {
  Fixture f{"every value: " + name, version, {}};
  // Wider than a byte on purpose: a uint8_t counter would wrap from 0xFF to 0 and the loop would
  // not end.
  for (unsigned v = 0; v <= 0xFF; v++) {
    Bytes bytes = formatted;
    // Offset 0x0B is index 7, once the four header bytes are taken off.
    bytes.at(offset - 4) = static_cast<uint8_t>(v);
    f.structures.push_back(Structure(type, static_cast<uint16_t>(v), bytes, strings));
  }
  return f;
}

std::vector<Fixture> Types05to19() {
  std::vector<Fixture> all = Odd();
  // Each sweep stays a fixture of its own, because they all use the handles 0 to 255 and have
  // different versions. The table is filled at program start, so this function must not be called
  // from another file's static initializer, which could run earlier.
  for (const Sweep &s : kSweeps) all.push_back(FromSweep(s));
  return all;
}

}  // namespace smbios_fixtures
