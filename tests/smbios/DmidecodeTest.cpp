// The library against dmidecode, run as a black box on a dump of the same
// table bytes: strings, handles, numeric fields and the IPMI base address
// must read the same both ways.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "SmbiosFixture.h"

namespace smbios_test {
namespace {

// What dmidecode printed for one structure.
struct Printed {
  // Stays -1 until a Handle line is parsed; no structure type or length read from a table equals
  // it.
  int type = -1;
  int length = -1;
  std::map<std::string, std::string> fields;     // "Name: value" lines
  std::vector<std::string> lines;                 // every line, trimmed
};

// An all-blank string has no first character to keep, and the npos check stops substr from
// throwing on it.
std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Looks in fixed directories because an ordinary user's PATH often leaves out the sbin ones. An
// empty result means not found.
std::string FindDmidecode() {
  for (const char *dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin", "/usr/local/sbin"}) {
    std::string path = std::string(dir) + "/dmidecode";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// dmidecode's --from-dump layout: the entry point at 0, the table at 32.
std::string WriteDump(const TableBuilder &t) {
  EntryPointFields f;
  // Both header fields are 16 bits wide, so the table has to stay below 64 KiB.
  f.table_length = static_cast<uint16_t>(t.bytes.size());
  f.count = static_cast<uint16_t>(t.offsets.size());
  f.table_address = 32;
  Bytes file = EntryPoint(f);
  // The zeros fill the gap after the entry point, so that the table lands at the offset that
  // table_address gives.
  file.resize(32, 0);
  file.insert(file.end(), t.bytes.begin(), t.bytes.end());
  // mkstemp writes the final name over the X's, so this has to be a writable array. The caller
  // removes the file.
  char path[] = "/tmp/smbios-dump-XXXXXX";
  int fd = mkstemp(path);
  // EXPECT and not ASSERT, here and in RunDmidecode: a fatal assertion needs a function that
  // returns void.
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  close(fd);
  return path;
}

// Runs the tool on the dump and cuts its text into structures at the Handle lines, keyed by
// handle; whatever comes before the first one is dropped. The whole text, error output included,
// is added to output for use in failure messages.
std::map<uint16_t, Printed> RunDmidecode(const std::string &dump, std::string *output) {
  const std::string tool = FindDmidecode();
  if (tool.empty()) {
    // A missing tool fails the test rather than skipping it, so the comparison can't drop out
    // unnoticed.
    ADD_FAILURE() << "dmidecode not found: install the Debian package dmidecode";
    return {};
  }
  FILE *p = popen((tool + " --from-dump " + dump + " 2>&1").c_str(), "r");
  char buf[512];
  while (p != nullptr && fgets(buf, sizeof buf, p)) *output += buf;
  // A tool that could not be started counts as -1, so it fails here just as a nonzero exit does.
  EXPECT_EQ(p != nullptr ? pclose(p) : -1, 0) << *output;

  std::map<uint16_t, Printed> structures;
  // Points into the map, whose elements stay where they are when later handles are added.
  Printed *current = nullptr;
  std::istringstream in(*output);
  for (std::string line; std::getline(in, line);) {
    unsigned handle = 0;
    int type = 0, length = 0;
    // Needs all three numbers: "Handle 0x1100, DMI type 17, 27 bytes" starts a structure. An
    // indented line such as "Array Handle: 0x1000" doesn't match, as the format begins with the
    // literal word.
    if (sscanf(line.c_str(), "Handle 0x%x, DMI type %d, %d bytes", &handle, &type, &length) == 3) {
      current = &structures[static_cast<uint16_t>(handle)];
      current->type = type;
      current->length = length;
      continue;
    }
    if (current == nullptr) continue;
    std::string t = Trim(line);
    if (t.empty()) continue;
    current->lines.push_back(t);
    // Splitting at the first colon and space keeps later colons in the value. A heading that ends
    // in a bare colon is no field, and stays in lines only.
    size_t colon = t.find(": ");
    // emplace leaves an existing key alone, so a name printed twice in one structure keeps its
    // first value.
    if (colon != std::string::npos) current->fields.emplace(t.substr(0, colon), t.substr(colon + 2));
  }
  return structures;
}

// The width counts the digits after the prefix, which stays lower-case as dmidecode prints it:
// Hex(0xCA2, 4) is 0x0CA2.
std::string Hex(uint64_t v, int digits) {
  char buf[32];
  snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}
// Reads at most 64 bytes, so text without a terminator ends there.
std::string TextOf(const SMBIOS_TEXT_FIELD &f) {
  return std::string(reinterpret_cast<const char *>(f), strnlen(reinterpret_cast<const char *>(f), 64));
}
// Lowest byte first: Le(0xE800, 2) gives 00 E8.
Bytes Le(uint64_t v, int n) {
  Bytes b;
  for (int i = 0; i < n; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A plausible server's table, one structure of each kind compared.
TableBuilder ServerTable() {
  // String fields hold 1-based indexes into the list that ends each call. In the system structure
  // below, {1, 2, 3, 4} stand for Acme, Server 9000, Rev B and SN-0042. Adding or reordering
  // strings means renumbering these bytes.
  TableBuilder t;
  // BIOS 2.4+: extension bytes 0x03 0x0D, BIOS 2.8, no embedded controller.
  t.Add(Structure(0, 0x0000,
                  Cat({{1, 2}, Le(0xE800, 2), {3, 0x0F}, Le(0x0000000008000080ull, 8),
                       {0x03, 0x0D, 2, 8, 0xFF, 0xFF}}),
                  {"Acme Firmware", "1.2.3", "01/15/2026"}));
  t.Add(Structure(1, 0x0001,
                  Cat({{1, 2, 3, 4},
                       {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
                        0xDD, 0xEE, 0xFF},
                       {6, 5, 6}}),
                  {"Acme", "Server 9000", "Rev B", "SN-0042", "SKU-1", "Servers"}));
  t.Add(Structure(2, 0x0002, {1, 2, 3, 4}, {"Acme", "Board X", "1.0", "BRD-77"}));
  t.Add(Structure(3, 0x0003,
                  Cat({{1, 0x17, 2, 3, 4, 3, 3, 3, 3}, Le(0x12345678, 4)}),
                  {"Acme", "Chassis 2", "CH-1", "ASSET-9"}));
  // The cache handles name structures that aren't in this table; only their numbers are compared.
  // They differ from one another, as do the three clock values, so that swapped fields show up.
  t.Add(Structure(4, 0x0400,
                  Cat({{1, 3, 0xB3, 2}, {0x54, 0x06, 0x05, 0x00, 0xFF, 0xFB, 0xEB, 0xBF},
                       {3, 0x8C}, Le(100, 2), Le(3600, 2), Le(2400, 2), {0x41, 0x01},
                       Le(0x0700, 2), Le(0x0701, 2), Le(0x0702, 2), {4, 5, 6},
                       {8, 8, 16}, Le(0x00FC, 2)}),
                  {"CPU0", "Intel(R) Corporation", "Xeon Model 42", "CPU-SN", "CPU-TAG", "CPU-PN"}));
  // The single byte here is the number of strings, not an index to one.
  t.Add(Structure(11, 0x000B, {2}, {"OEM one", "OEM two"}));
  t.Add(Structure(17, 0x1100,
                  Cat({Le(0x1000, 2), Le(0xFFFE, 2), Le(72, 2), Le(64, 2), Le(0x2000, 2),
                       {0x09, 0x00, 1, 2, 0x1A}, Le(0x0080, 2), Le(3200, 2), {3, 4, 5, 6}}),
                  {"DIMM A1", "BANK 0", "Acme Memory", "MEM-SN", "MEM-TAG", "MEM-PN"}));
  // Bit 0 of the base address marks I/O space, so 0xCA3 stands for port 0xCA2. The first 0x20 is
  // revision 2.0, the second the slave address in its 8-bit form.
  t.Add(Structure(38, 0x0026, Cat({{0x01, 0x20, 0x20, 0xFF}, Le(0xCA3, 8), {0x00, 0x00}})));
  // The end marker counts as a structure on both sides, so it is part of the totals compared in
  // the test.
  t.Add(Structure(127, 0xFEFF, {}));
  return t;
}

class DmidecodeTest : public SmbiosTest {};

// Gives the same bytes to the library and, as a dump file, to dmidecode, then compares first the
// headers and then the decoded fields. The file is removed before the first assertion that can end
// the test, so a failure leaves nothing behind.
TEST_F(DmidecodeTest, LibraryReadsWhatDmidecodePrints) {
  const TableBuilder t = ServerTable();
  Publish(t);
  const std::string dump = WriteDump(t);
  std::string output;
  std::map<uint16_t, Printed> printed = RunDmidecode(dump, &output);
  unlink(dump.c_str());
  ASSERT_FALSE(printed.empty()) << output;
  // Attaches the tool's full text to every later failure in this test.
  SCOPED_TRACE(output);

  // Every structure, walked in order by the library, under dmidecode's handle.
  UINT16 cursor = 0xFFFF;
  // Each lookup goes on from the cursor the last one returned. The loop ends at the first status
  // other than success, whatever it is, so a walk that breaks off early is caught by the count
  // below.
  size_t walked = 0;
  for (;;) {
    LookupResult r = Lookup(0xFFFF, 0xFFFF, cursor, /*raw=*/true);
    if (r.status != EFI_SUCCESS) break;
    cursor = *r.cursor;
    const auto *h = static_cast<const SMBIOS_RECORD_HEADER *>(r.record);
    // Has to come before the indexing below, which would add an empty entry for an unknown handle
    // and upset the size check after the loop.
    ASSERT_TRUE(printed.count(h->Handle)) << Hex(h->Handle, 4);
    EXPECT_EQ(printed[h->Handle].type, h->Type);
    EXPECT_EQ(printed[h->Handle].length, h->Length);
    walked++;
  }
  EXPECT_EQ(walked, t.offsets.size());
  // Together with the count above, this shows that neither side missed a structure or made one up.
  EXPECT_EQ(printed.size(), t.offsets.size());
  ReleaseRecords();

  // Returns null once the failure is recorded, so the ASSERT_NE after each call ends the test
  // before the record is used.
  auto decoded = [&](UINT16 handle) -> const SMBIOS_DECODED_RECORD * {
    LookupResult r = Lookup(0xFFFF, handle, 0);
    EXPECT_EQ(r.status, EFI_SUCCESS) << Hex(handle, 4);
    return static_cast<const SMBIOS_DECODED_RECORD *>(r.status == EFI_SUCCESS ? r.record : nullptr);
  };
  // A name that dmidecode didn't print reads as an empty string, so it fails against any expected
  // text that isn't empty.
  auto field = [&](UINT16 handle, const char *name) { return printed[handle].fields[name]; };
  // dmidecode's name of each text field, and the record's field.
  struct Text {
    const char *name;
    const SMBIOS_TEXT_FIELD &text;
  };
  auto expect_texts = [&](UINT16 handle, std::initializer_list<Text> texts) {
    for (const Text &e : texts) EXPECT_EQ(field(handle, e.name), TextOf(e.text)) << e.name;
  };

  const auto *bios = decoded(0x0000);
  ASSERT_NE(bios, nullptr);
  expect_texts(0x0000, {{"Vendor", bios->BiosInformation.Vendor},
                        {"Version", bios->BiosInformation.BiosVersion},
                        {"Release Date", bios->BiosInformation.BiosReleaseDate}});
  // A segment is worth 16 bytes, which is one more hex zero: 0xE800 becomes 0xE8000.
  EXPECT_EQ(field(0x0000, "Address"), Hex(bios->BiosInformation.BiosStartingAddressSegment, 4) + "0");
  // The six bytes after the characteristics; the check also guards the indexes below, where bytes
  // 2 and 3 hold release 2.8.
  ASSERT_EQ(bios->BiosInformation.ExtensionByteCount, 6);
  EXPECT_EQ(field(0x0000, "BIOS Revision"),
            std::to_string(bios->BiosInformation.ExtensionBytes[2]) + "." +
                std::to_string(bios->BiosInformation.ExtensionBytes[3]));

  const auto *system = decoded(0x0001);
  ASSERT_NE(system, nullptr);
  const auto &si = system->SystemInformation;
  expect_texts(0x0001, {{"Manufacturer", si.Manufacturer}, {"Product Name", si.ProductName},
                        {"Version", si.Version}, {"Serial Number", si.SerialNumber}});
  // SMBIOS 2.6 and later store the first three UUID fields little-endian.
  const UINT8 *u = si.Uuid;
  // The table bytes 33 22 11 00 55 44 77 66 88 99 ... come out as
  // 00112233-4455-6677-8899-aabbccddeeff: the first three groups are reversed and the rest kept in
  // order.
  char uuid[40];
  snprintf(uuid, sizeof uuid, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
           u[3], u[2], u[1], u[0], u[5], u[4], u[7], u[6], u[8], u[9], u[10], u[11], u[12], u[13],
           u[14], u[15]);
  EXPECT_EQ(field(0x0001, "UUID"), uuid);

  const auto *board = decoded(0x0002);
  ASSERT_NE(board, nullptr);
  const auto &bb = board->BaseboardInformation;
  expect_texts(0x0002, {{"Manufacturer", bb.Manufacturer}, {"Product Name", bb.Product},
                        {"Version", bb.Version}, {"Serial Number", bb.SerialNumber}});

  const auto *chassis = decoded(0x0003);
  ASSERT_NE(chassis, nullptr);
  const auto &ch = chassis->SystemEnclosure;
  expect_texts(0x0003, {{"Manufacturer", ch.Manufacturer}, {"Version", ch.Version},
                        {"Serial Number", ch.SerialNumber}, {"Asset Tag", ch.AssetTagNumber}});
  EXPECT_EQ(field(0x0003, "OEM Information"), Hex(ch.OemDefined, 8));

  const auto *cpu = decoded(0x0400);
  ASSERT_NE(cpu, nullptr);
  const auto &p = cpu->ProcessorInformation;
  expect_texts(0x0400, {{"Socket Designation", p.SocketDesignation},
                        {"Manufacturer", p.ProcessorManufacturer},
                        {"Version", p.ProcessorVersion},
                        {"Serial Number", p.SerialNumber},
                        {"Asset Tag", p.AssetTag},
                        {"Part Number", p.PartNumber}});
  std::string id;
  // dmidecode prints the ID in table order, which is the lowest byte of the 64-bit value first: 54
  // 06 05 00 FF FB EB BF.
  for (int i = 0; i < 8; i++) {
    char b[4];
    snprintf(b, sizeof b, "%02X", static_cast<unsigned>((p.ProcessorId >> (8 * i)) & 0xFF));
    id += (i ? " " : "") + std::string(b);
  }
  EXPECT_EQ(field(0x0400, "ID"), id);
  EXPECT_EQ(field(0x0400, "External Clock"), std::to_string(p.ExternalClock) + " MHz");
  EXPECT_EQ(field(0x0400, "Max Speed"), std::to_string(p.MaxSpeed) + " MHz");
  EXPECT_EQ(field(0x0400, "Current Speed"), std::to_string(p.CurrentSpeed) + " MHz");
  EXPECT_EQ(field(0x0400, "L1 Cache Handle"), Hex(p.L1CacheHandle, 4));
  EXPECT_EQ(field(0x0400, "L2 Cache Handle"), Hex(p.L2CacheHandle, 4));
  EXPECT_EQ(field(0x0400, "L3 Cache Handle"), Hex(p.L3CacheHandle, 4));
  EXPECT_EQ(field(0x0400, "Core Count"), std::to_string(p.CoreCount));
  EXPECT_EQ(field(0x0400, "Core Enabled"), std::to_string(p.CoreEnabled));
  EXPECT_EQ(field(0x0400, "Thread Count"), std::to_string(p.ThreadCount));

  const auto *oem = decoded(0x000B);
  ASSERT_NE(oem, nullptr);
  // Fatal, because the two entries read next exist only if the count is right.
  ASSERT_EQ(oem->StringList.Count, 2);
  expect_texts(0x000B, {{"String 1", oem->StringList.Strings[0]},
                        {"String 2", oem->StringList.Strings[1]}});

  const auto *dimm = decoded(0x1100);
  ASSERT_NE(dimm, nullptr);
  const auto &m = dimm->MemoryDevice;
  EXPECT_EQ(field(0x1100, "Array Handle"), Hex(m.PhysicalMemoryArrayHandle, 4));
  EXPECT_EQ(field(0x1100, "Total Width"), std::to_string(m.TotalWidth) + " bits");
  EXPECT_EQ(field(0x1100, "Data Width"), std::to_string(m.DataWidth) + " bits");
  // 0x2000 is 8192, and 8192 / 1024 gives the 8 GB printed. The table's size has to be a whole
  // number of GB for this to match.
  EXPECT_EQ(field(0x1100, "Size"), std::to_string(m.Size / 1024) + " GB");  // MB units
  EXPECT_EQ(field(0x1100, "Speed"), std::to_string(m.Speed) + " MT/s");
  expect_texts(0x1100, {{"Locator", m.DeviceLocator},
                        {"Bank Locator", m.BankLocator},
                        {"Manufacturer", m.Manufacturer},
                        {"Serial Number", m.SerialNumber},
                        {"Asset Tag", m.AssetTag},
                        {"Part Number", m.PartNumber}});

  // The IPMI device: the KCS base port the driver takes is dmidecode's I/O
  // base address.
  const auto *ipmi = decoded(0x0026);
  ASSERT_NE(ipmi, nullptr);
  const auto &i = ipmi->IpmiDeviceInformation;
  EXPECT_EQ(field(0x0026, "Interface Type"), "KCS (Keyboard Control Style)");
  // The high digit is the major version and the low one the minor: 0x20 reads as 2.0.
  EXPECT_EQ(field(0x0026, "Specification Version"),
            std::to_string(i.IpmiSpecificationRevision >> 4) + "." +
                std::to_string(i.IpmiSpecificationRevision & 0x0F));
  // The table holds the address shifted left by one, and dmidecode prints the 7-bit form: 0x20 >>
  // 1 = 0x10.
  EXPECT_EQ(field(0x0026, "I2C Slave Address"), Hex(i.I2cTargetAddress >> 1, 2));
  // The mask drops the I/O space flag in bit 0: 0xCA3 & 0xFFFE = 0xCA2, which is printed with 16
  // digits.
  EXPECT_EQ(field(0x0026, "Base Address"), Hex(i.BaseAddress & 0xFFFE, 16) + " (I/O)");
}

}  // namespace
}  // namespace smbios_test
