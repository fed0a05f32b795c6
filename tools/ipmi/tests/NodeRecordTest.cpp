// What a provisioning run hands the fleet manager: the random BMC password
// and the node record (node.json) it enrols the machine from.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "Nics.h"
#include "Rng.h"
#include "SmbiosDumps.h"
#include "ToolRig.h"
#include "tools/ipmi/provision/NodeRecord.h"
#include "tools/ipmi/provision/Password.h"

namespace {

using smbios_test::Structure;
using smbios_test::TableBuilder;
using tool_test::Bytes;
using tool_test::Answers;
using tool_test::ToolRig;

// ---- the password ----

std::string Password(ToolRig &rig, EFI_STATUS *status) {
  char text[ProvisionPasswordLength + 1];
  std::memset(text, 'x', sizeof text);
  *status = ProvisionRandomPassword(&rig.tool(), text);
  return text;
}

// Every byte value once, in an order that spreads the rejected ones (224 to
// 255) among the rest: the 224 accepted bytes make 14 passwords, in which
// each of the 56 characters must then stand exactly four times.
TEST(RandomPassword, DrawsEveryCharacterAlikeFromTheFirmwaresRng) {
  ToolRig rig;
  model::Rng rng;
  std::vector<uint8_t> every;
  for (unsigned i = 0; i < 256; i++) every.push_back(static_cast<uint8_t>(i * 167));
  rng.Script(every);
  std::map<char, int> seen;
  std::set<std::string> passwords;
  for (int n = 0; n < 14; n++) {
    EFI_STATUS status;
    std::string password = Password(rig, &status);
    ASSERT_EQ(status, EFI_SUCCESS);
    EXPECT_EQ(password.size(), ProvisionPasswordLength);
    for (char c : password) seen[c]++;
    passwords.insert(password);
  }
  EXPECT_EQ(seen.size(), ProvisionPasswordAlphabetSize);
  for (auto [c, count] : seen) {
    EXPECT_EQ(count, 4) << c;
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    EXPECT_EQ(std::string("0O1lIo").find(c), std::string::npos) << c;
  }
  EXPECT_EQ(passwords.size(), 14u);
  // The implementation's default algorithm; every byte drawn was used or
  // rejected, none asked for and left over.
  EXPECT_EQ(rng.AlgorithmsNamed(), 0u);
  size_t asked = 0;
  for (size_t n : rng.Requests()) asked += n;
  EXPECT_EQ(asked, 256u);
  EXPECT_EQ(rig.err(), "");
}

// No RNG, or one that fails, or one that never gives a usable byte: the run
// gets no password and a named failure, never one from another source.
TEST(RandomPassword, FailsWithoutAWorkingRng) {
  struct Case {
    const char *name;
    bool present;
    EFI_STATUS fails;
    uint8_t only;  // every byte the RNG gives, when it does not fail
    EFI_STATUS expected;
    std::string err;
  } cases[] = {
      {"absent", false, EFI_SUCCESS, 0, EFI_NOT_FOUND,
       "ipmi: random password: the firmware has no EFI_RNG_PROTOCOL: EFI_NOT_FOUND\n"},
      {"failing", true, EFI_DEVICE_ERROR, 0, EFI_DEVICE_ERROR,
       "ipmi: random password: EFI_RNG_PROTOCOL.GetRNG: EFI_DEVICE_ERROR\n"},
      {"not ready", true, EFI_NOT_READY, 0, EFI_NOT_READY,
       "ipmi: random password: EFI_RNG_PROTOCOL.GetRNG: EFI_NOT_READY\n"},
      {"out of range", true, EFI_SUCCESS, 0xFF, EFI_DEVICE_ERROR,
       "ipmi: random password: EFI_RNG_PROTOCOL.GetRNG: EFI_DEVICE_ERROR\n"},
  };
  for (const Case &c : cases) {
    ToolRig rig;
    std::unique_ptr<model::Rng> rng;
    if (c.present) {
      rng = std::make_unique<model::Rng>();
      rng->SetFailure(c.fails);
      rng->Script(std::vector<uint8_t>(4096, c.only));
    }
    EFI_STATUS status;
    EXPECT_EQ(Password(rig, &status), "") << c.name;
    EXPECT_EQ(status, c.expected) << c.name;
    EXPECT_EQ(rig.err(), c.err) << c.name;
  }
}

// ---- the node record ----

std::string Json(const NODE_RECORD &record) {
  char text[4096];
  UINTN length = NodeRecordJson(&record, text, sizeof text);
  EXPECT_NE(length, 0u);
  return std::string(text, length);
}

NODE_RECORD Login(const char *name) {
  NODE_RECORD record{};
  std::strcpy(record.Name, name);
  std::strcpy(record.Username, "admin");
  std::strcpy(record.Password, "Xy7pQm3vRt9sKw2n");
  return record;
}

// A machine's type 1, 4 and 17 structures: one populated socket with
// `threads` threads (SMBIOS 3.0 length) and one DIMM of `mb` MiB.
std::unique_ptr<TableBuilder> Machine(const std::vector<std::string> &system, uint8_t threads,
                                      uint16_t mb) {
  auto t = std::make_unique<TableBuilder>();
  smbios_test::Bytes type1 = {1, 2, 3, 4};  // manufacturer, product, version, serial strings
  for (uint8_t i = 0; i < 16; i++) type1.push_back(static_cast<uint8_t>(0x10 + i));
  type1.insert(type1.end(), {6, 0, 0});
  t->Add(Structure(1, 0x0100, type1, system));
  smbios_test::Bytes type4(0x30 - 4, 0);
  type4[0x18 - 4] = 0x41;  // populated, enabled
  type4[0x23 - 4] = threads / 2;
  type4[0x25 - 4] = threads;
  t->Add(Structure(4, 0x0400, type4));
  smbios_test::Bytes type17(0x28 - 4, 0);
  type17[0x0C - 4] = static_cast<uint8_t>(mb), type17[0x0D - 4] = static_cast<uint8_t>(mb >> 8);
  t->Add(Structure(17, 0x1100, type17));
  return t;
}

// The BMC's LAN channel 1 and its address parameters; `leases` answers of
// 0.0.0.0 come before the address when the source is DHCP.
model::BmcHandler LanBmc(uint8_t source, Bytes ip, int leases = 0) {
  auto asked = std::make_shared<int>(0);
  return [=](const Bytes &request) {
    Answers answers = {
        {0x06, 0x42, {0x01}, {0x00, 0x01, 0x04, 0x01, 0x81, 0xf2, 0x1b, 0x00, 0x00, 0x00}},
        {0x0C, 0x02, {0x01, 0x04}, {0x00, 0x11, source}},
        {0x0C, 0x02, {0x01, 0x05}, {0x00, 0x11, 0x52, 0x54, 0x00, 0xbc, 0x01, 0x07}},
    };
    if (request[0] >> 2 == 0x0C && request[1] == 0x02 && request[3] == 0x03) {
      bool lease = (*asked)++ >= leases;
      Bytes answer = {0x00, 0x11};
      for (uint8_t b : ip) answer.push_back(lease ? b : 0);
      answers.push_back({0x0C, 0x02, {0x01, 0x03}, answer});
    }
    return tool_test::Serve(answers)(request);
  };
}

// The whole record of a machine with a static BMC address, booted over the
// network: its boot NIC alone, PXE-enabled, the other NIC left out.
TEST(NodeRecord, StaticMachineBootedOverTheNetwork) {
  ToolRig rig(0xCA2, Machine({"Acme", "R640", "1.0", "SRV-0101"}, 8, 16384));
  rig.bmc().SetHandler(LanBmc(0x01, {10, 0, 2, 57}));
  model::Nics nics;
  nics.Add({0x52, 0x54, 0x00, 0x12, 0x34, 0x56});
  nics.Add({0x52, 0x54, 0x00, 0x12, 0x34, 0x57});
  rig.tool().ImageHandle = nics.Image(nics.BootChild({0x52, 0x54, 0x00, 0x12, 0x34, 0x57}));
  NODE_RECORD record = Login("SRV-0101");
  NodeReadSmbios(&rig.tool(), &record);
  NodeReadPorts(rig.tool().ImageHandle, &record);
  uint64_t before = rig.NowMs();
  ASSERT_EQ(NodeReadBmcAddress(&rig.tool(), 60, &record), EFI_SUCCESS);
  EXPECT_LT(rig.NowMs() - before, 1000u);
  EXPECT_EQ(Json(record),
            "{\n"
            "  \"name\": \"SRV-0101\",\n"
            "  \"driver\": \"ipmi\",\n"
            "  \"driver_info\": {\n"
            "    \"ipmi_address\": \"10.0.2.57\",\n"
            "    \"ipmi_username\": \"admin\",\n"
            "    \"ipmi_password\": \"Xy7pQm3vRt9sKw2n\",\n"
            "    \"ipmi_port\": 623\n"
            "  },\n"
            "  \"properties\": {\n"
            "    \"cpu_arch\": \"x86_64\",\n"
            "    \"cpus\": 8,\n"
            "    \"memory_mb\": 16384\n"
            "  },\n"
            "  \"extra\": {\n"
            "    \"system_uuid\": \"13121110-1514-1716-1819-1a1b1c1d1e1f\",\n"
            "    \"manufacturer\": \"Acme\",\n"
            "    \"product\": \"R640\"\n"
            "  },\n"
            "  \"ports\": [\n"
            "    {\"address\": \"52:54:00:12:34:57\", \"pxe_enabled\": true}\n"
            "  ]\n"
            "}\n");
}

// A BMC on DHCP reports 0.0.0.0 until its lease: the address is asked
// again each second and the leased one recorded; past the bound, or with a
// static 0.0.0.0, there is none to record.
TEST(NodeRecord, DhcpMachineRecordsTheLeasedAddress) {
  struct Case {
    uint8_t source;
    int leases;
    EFI_STATUS status;
    const char *address;
    std::string err;
  } cases[] = {
      {0x02, 0, EFI_SUCCESS, "10.0.2.60", ""},
      {0x02, 7, EFI_SUCCESS, "10.0.2.60", ""},
      {0x02, 100, EFI_NOT_READY, nullptr,
       "ipmi: node record: the BMC's address: 0.0.0.0 (no lease) after 30 s: EFI_NOT_READY\n"},
      {0x01, 100, EFI_NOT_READY, nullptr,
       "ipmi: node record: the BMC's address: 0.0.0.0 (static) after 0 s: EFI_NOT_READY\n"},
  };
  for (const Case &c : cases) {
    ToolRig rig;
    rig.bmc().SetHandler(LanBmc(c.source, {10, 0, 2, 60}, c.leases));
    NODE_RECORD record = Login("SRV-0102");
    uint64_t before = rig.NowMs();
    EXPECT_EQ(NodeReadBmcAddress(&rig.tool(), 30, &record), c.status) << c.leases;
    EXPECT_EQ(rig.err(), c.err);
    if (c.address == nullptr) continue;
    EXPECT_NE(Json(record).find(std::string("\"ipmi_address\": \"") + c.address + "\""),
              std::string::npos);
    EXPECT_GE(rig.NowMs() - before, c.leases * 1000u);
    EXPECT_LT(rig.NowMs() - before, (c.leases + 1) * 1000u);
  }
}

// Booted from a disk (the stick): every Ethernet NIC the firmware has, each
// once, none PXE-enabled; with none, an empty list.
TEST(NodeRecord, PortsOfAMachineBootedFromADisk) {
  struct Case {
    std::vector<model::Mac> nics;
    std::string ports;
  } cases[] = {
      {{}, "  \"ports\": []\n"},
      {{{0x52, 0x54, 0x00, 0, 0, 1}, {0x52, 0x54, 0x00, 0, 0, 2}, {0x52, 0x54, 0x00, 0, 0, 1},
        {0xa0, 0x36, 0x9f, 0x10, 0x20, 0x30}},
       "  \"ports\": [\n"
       "    {\"address\": \"52:54:00:00:00:01\", \"pxe_enabled\": false},\n"
       "    {\"address\": \"52:54:00:00:00:02\", \"pxe_enabled\": false},\n"
       "    {\"address\": \"a0:36:9f:10:20:30\", \"pxe_enabled\": false}\n"
       "  ]\n"},
  };
  for (const Case &c : cases) {
    ToolRig rig;
    model::Nics nics;
    for (const model::Mac &mac : c.nics) nics.Add(mac);
    nics.Add({0x02, 0, 0, 0, 0, 9}, 6);  // not Ethernet
    NODE_RECORD record = Login("SRV-0103");
    NodeReadPorts(nics.Image(nics.Disk()), &record);
    std::string json = Json(record);
    EXPECT_EQ(json.substr(json.find("  \"ports\"")), c.ports + "}\n");
  }
}

// SMBIOS strings and the file's login are outside input: quotes,
// backslashes and control characters escaped, UTF-8 kept as \u escapes, a
// byte that is no UTF-8 as U+FFFD; the name keeps what Ironic takes.
TEST(NodeRecord, EscapesOutsideInput) {
  ToolRig rig(0xCA2, Machine({"  A\"c\\me\x01\t ", "R\xc3\xa9sum\xff\xf0\x9f\x98\x80", "1", "x"},
                             2, 1024));
  NODE_RECORD record = Login("SRV#01!(a)");
  std::strcpy(record.Username, "ad\"min");
  NodeReadSmbios(&rig.tool(), &record);
  std::string json = Json(record);
  EXPECT_NE(json.find("\"name\": \"SRV_01__a_\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"ipmi_username\": \"ad\\\"min\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"manufacturer\": \"A\\\"c\\\\me\\u0001\\u0009\""), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"product\": \"R\\u00e9sum\\ufffd\\ud83d\\ude00\""), std::string::npos)
      << json;
  for (char c : json) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << json;
  // Ironic refuses a name shaped as a UUID (a machine without a serial).
  std::strcpy(record.Name, "00112233-4455-6677-8899-AABBCCDDEEFF");
  EXPECT_NE(Json(record).find("\"name\": \"uuid-00112233-4455-6677-8899-AABBCCDDEEFF\""),
            std::string::npos);
  std::strcpy(record.Name, "00112233-4455-6677-8899-AABBCCDDEEFG");
  EXPECT_NE(Json(record).find("\"name\": \"00112233-4455-6677-8899-AABBCCDDEEFG\""),
            std::string::npos);
}

// The real machines' tables: threads of the populated sockets (Thread
// Count where SMBIOS 2.5 has it, else one a socket), memory from the
// installed devices, the UUID in the byte order of the table's version.
TEST(NodeRecord, RealMachinesTables) {
  struct Case {
    const char *dump;
    const char *facts;
  } cases[] = {
      {"PE2600.bin",
       "\"cpus\": 2,\n    \"memory_mb\": 2048\n  },\n  \"extra\": {\n"
       "    \"system_uuid\": \"44454c4c-5400-1036-8034-b8c04f313231\",\n"
       "    \"manufacturer\": \"Dell Computer Corporation\",\n    \"product\": \"PowerEdge 2600\"\n"},
      {"PE8450.bin",
       "\"cpus\": 4,\n    \"memory_mb\": 1024\n  },\n  \"extra\": {\n"
       "    \"system_uuid\": \"81e3ac01-2467-11d4-8d56-00a0c90a365d\",\n"
       "    \"manufacturer\": \"Dell Computer Corporation\",\n"
       "    \"product\": \"Dell PowerEdge 8450\"\n"},
      {"PE1655_blade1.bin",
       "\"cpus\": 2,\n    \"memory_mb\": 512\n  },\n  \"extra\": {\n"
       "    \"system_uuid\": \"44454c4c-5a00-1054-8042-c3c04f4d3231\",\n"
       "    \"manufacturer\": \"Dell Computer Corporation\",\n    \"product\": \"PowerEdge 1655MC\"\n"},
      {"Precision_390.bin",
       "\"cpus\": 2,\n    \"memory_mb\": 2048\n  },\n  \"extra\": {\n"
       "    \"system_uuid\": \"44454c4c-3500-1044-8056-b2c04f594231\",\n"
       "    \"manufacturer\": \"Dell Inc.\",\n    \"product\": \"Precision WorkStation 390\"\n"},
      {"latitude_D610.bin",
       "\"cpus\": 1,\n    \"memory_mb\": 512\n  },\n  \"extra\": {\n"
       "    \"system_uuid\": \"44454c4c-4e00-104a-8054-c8c04f433831\",\n"
       "    \"manufacturer\": \"Dell Inc.\",\n    \"product\": \"Latitude D610\"\n"},
  };
  for (const Case &c : cases) {
    model::Platform platform(false);
    auto table = smbios_dumps::Publish(
        smbios_dumps::FromDumpFile(std::string(SMBIOS_DUMPS_DIR "/") + c.dump));
    IPMI_TOOL tool{};
    tool.SystemTable = platform.fw.SystemTable();
    NODE_RECORD record = Login("x");
    size_t blocks = platform.fw.LivePoolBlocks();
    NodeReadSmbios(&tool, &record);
    EXPECT_EQ(platform.fw.LivePoolBlocks(), blocks) << c.dump;
    std::string json = Json(record);
    EXPECT_NE(json.find(std::string("\"cpu_arch\": \"x86_64\",\n    ") + c.facts + "  },\n"),
              std::string::npos)
        << c.dump << "\n" << json;
  }
}

// Without type 17 the mapped ranges count (the 640 KiB below 1 MiB and the
// rest); without any of them, and without processors or a system UUID, the
// facts are left out rather than written as 0.
TEST(NodeRecord, MemoryFromMappedRangesAndFactsNotKnown) {
  auto t = std::make_unique<TableBuilder>();
  // Starting and ending KiB, array handle, partition width.
  t->Add(Structure(19, 0x1300, {0, 0, 0, 0, 0x7F, 0x02, 0, 0, 0x00, 0x10, 1}));
  t->Add(Structure(19, 0x1301, {0, 0x04, 0, 0, 0xFF, 0xFF, 0x07, 0, 0x00, 0x10, 1}));
  ToolRig rig(0xCA2, std::move(t));
  NODE_RECORD record = Login("x");
  NodeReadSmbios(&rig.tool(), &record);
  std::string json = Json(record);
  EXPECT_NE(json.find("\"properties\": {\n    \"cpu_arch\": \"x86_64\",\n"
                      "    \"memory_mb\": 511\n  },\n  \"extra\": {},\n"),
            std::string::npos)
      << json;
  ToolRig bare;
  NodeReadSmbios(&bare.tool(), &record);
  json = Json(record);
  EXPECT_NE(json.find("\"properties\": {\n    \"cpu_arch\": \"x86_64\"\n  },\n"),
            std::string::npos)
      << json;
}

// A buffer too small gives nothing, not a text cut short (nor a part of the
// password); one byte to spare past the NUL tells a whole text.
TEST(NodeRecord, TooSmallABufferGivesNothing) {
  NODE_RECORD record = Login("SRV-0104");
  char text[4096];
  UINTN whole = NodeRecordJson(&record, text, sizeof text);
  ASSERT_NE(whole, 0u);
  EXPECT_EQ(NodeRecordJson(&record, text, whole), 0u);
  EXPECT_EQ(std::string(text, whole).find("Xy7p"), std::string::npos);
  EXPECT_EQ(NodeRecordJson(&record, text, whole + 1), 0u);
  EXPECT_EQ(NodeRecordJson(&record, text, whole + 2), whole);
}

}  // namespace
