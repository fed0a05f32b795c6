// The provisioning run on the host model: the settings file, the machine's
// name, and whole runs against a BMC that keeps its settings, with their
// report files byte for byte and the console's outcome line.
#include <regex>

#include "StatefulBmc.h"
#include "ToolRig.h"
#include "tools/ipmi/provision/Provision.h"

namespace {

using model::Bytes;
using namespace tool_test;

std::string Text(const Bytes &b) { return std::string(b.begin(), b.end()); }
Bytes File(const std::string &s) { return Bytes(s.begin(), s.end()); }
std::string Narrow(const CHAR16 *s) {
  std::string out;
  for (; *s != 0; s++) out += static_cast<char>(*s);
  return out;
}

// ---- settings ----

struct SettingsCase {
  const char *text;
  const char *why;  // nullptr: read
  const char *url;
  PROVISION_AFTER after;
  PROVISION_ON_FAILURE on_failure;
  UINT32 wait;
};

const SettingsCase kSettingsCases[] = {
    {"", nullptr, "", ProvisionPowerOff, ProvisionStay, 60},
    {"# fleet\r\nUrl http://10.0.2.100/fleet/\r\nAfter continue\r\n\r\nOnFailure poweroff\r\n"
     "BmcWait 120\r\n",
     nullptr, "http://10.0.2.100/fleet/", ProvisionContinue, ProvisionFailurePowerOff, 120},
    {"  url   HTTP://boot:8080/  \nafter REBOOT\n", nullptr, "HTTP://boot:8080/", ProvisionReboot,
     ProvisionStay, 60},
    {"Url http://10.0.2.100/fleet/\nReboot yes\n",
     "line 2: unknown setting 'Reboot' (known: Url, After, OnFailure, BmcWait)"},
    {"Url https://10.0.2.100/\n", "line 1: Url: takes http://HOST[:PORT]/PATH/ (ending in /)"},
    {"Url http://10.0.2.100/fleet\n", "line 1: Url: takes http://HOST[:PORT]/PATH/ (ending in /)"},
    {"Url http://10.0.2.100/a b/\n", "line 1: Url: takes http://HOST[:PORT]/PATH/ (ending in /)"},
    {"After sleep\n", "line 1: After: takes poweroff, reboot or continue"},
    {"OnFailure continue\n", "line 1: OnFailure: takes stay or poweroff"},
    {"BmcWait 1m\n", "line 1: BmcWait: takes a number of seconds, 0 to 3600"},
    {"BmcWait 99999999999\n", "line 1: BmcWait: takes a number of seconds, 0 to 3600"},
    {"\xef\xbb\xbfUrl http://h/\n",
     "line 1: not a line of ASCII text (saved as UTF-8 with a BOM, or UTF-16?)"},
};

class ProvisionSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ProvisionSettingsTest, ReadsEachLineOrNamesIt) {
  const SettingsCase &c = GetParam();
  model::Platform platform(true);  // the pool and the gnu-efi library
  PROVISION_SETTINGS s;
  ProvisionDefaultSettings(&s);
  CHAR16 why[200] = {0};
  std::string text = c.text;
  EFI_STATUS status = ProvisionParseSettings(text.data(), text.size(), &s, why, sizeof(why));
  if (c.why != nullptr) {
    EXPECT_EQ(status, EFI_INVALID_PARAMETER);
    EXPECT_EQ(Narrow(why), c.why);
    return;
  }
  ASSERT_EQ(status, EFI_SUCCESS) << Narrow(why);
  EXPECT_EQ(Narrow(s.Url), c.url);
  EXPECT_EQ(s.After, c.after);
  EXPECT_EQ(s.OnFailure, c.on_failure);
  EXPECT_EQ(s.BmcWaitSeconds, c.wait);
}

INSTANTIATE_TEST_SUITE_P(Lines, ProvisionSettingsTest, ::testing::ValuesIn(kSettingsCases));

// ---- the machine's name ----

struct NameCase {
  std::string serial;  // "" : no serial string
  Bytes uuid;          // empty: all zeros
  const char *name;
};

const Bytes kUuid = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                     0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

const NameCase kNameCases[] = {
    {"SRV-0108", kUuid, "SRV-0108"},
    {"A/B:C*D E", {}, "A_B_C_D_E"},
    // Nothing climbs out of the reports folder or into a URL's path or query.
    {"../../etc", {}, "_._.._etc"},
    {"..", {}, "unknown"},
    {"x%2F..%2Fy?z#w", {}, "x_2F.._2Fy_z_w"},
    {"caf\xc3\xa9", {}, "caf__"},
    {"To Be Filled By O.E.M.", kUuid, "00112233-4455-6677-8899-AABBCCDDEEFF"},
    {"  0000000  ", kUuid, "00112233-4455-6677-8899-AABBCCDDEEFF"},
    {"", kUuid, "00112233-4455-6677-8899-AABBCCDDEEFF"},
    {"", Bytes(16, 0xFF), "unknown"},
    {"Not Specified", {}, "unknown"},
};

// SMBIOS type 1 with the serial (string 4) and the UUID, 27 bytes as 2.4 has it.
std::unique_ptr<smbios_test::TableBuilder> Machine(const std::string &serial, Bytes uuid = {}) {
  auto table = std::make_unique<smbios_test::TableBuilder>();
  Bytes formatted = {1, 2, 3, static_cast<uint8_t>(serial.empty() ? 0 : 4)};
  uuid.resize(16, 0);
  formatted.insert(formatted.end(), uuid.begin(), uuid.end());
  formatted.resize(0x1B - 4, 0);
  std::vector<std::string> strings = {"Maker", "Model", "1.0"};
  if (!serial.empty()) strings.push_back(serial);
  table->Add(smbios_test::Structure(1, 0x0100, formatted, strings));
  table->Add(smbios_test::Structure(127, 0xFEFF, {}));
  return table;
}

class ProvisionNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProvisionNameTest, SerialMadeSafeElseUuid) {
  const NameCase &c = GetParam();
  ToolRig rig(0xCA2, Machine(c.serial, c.uuid));
  CHAR16 name[ProvisionNameMax + 1], raw[ProvisionNameMax + 1];
  ProvisionMachineName(&rig.tool(), name, raw);
  EXPECT_EQ(Narrow(name), c.name) << c.serial;
}

INSTANTIATE_TEST_SUITE_P(Serials, ProvisionNameTest, ::testing::ValuesIn(kNameCases));

// ---- runs ----

const char *const kGoodFile =
    "Section User3\r\n"
    "\tUsername\talpha\r\n"
    "\tPassword\talphapw8\r\n"
    "\tEnable_User\tYes\r\n"
    "\tLan_Enable_IPMI_Msgs\tYes\r\n"
    "\tLan_Privilege_Limit\tAdministrator\r\n"
    "EndSection\r\n"
    "Section Lan_Conf\r\n"
    "\tIP_Address\t10.0.1.11\r\n"
    "EndSection\r\n";

class ProvisionRunTest : public ::testing::Test {
 protected:
  ProvisionRunTest() : rig(0xCA2, Machine("SN-A")) { bmc.Attach(rig); }
  void Plant(const std::u16string &name, const std::string &text) {
    rig.files()[u"fs1:\\provision\\" + name] = File(text);
  }
  // The files of each report folder, by folder.
  std::map<std::u16string, std::map<std::u16string, Bytes>> Reports() {
    std::map<std::u16string, std::map<std::u16string, Bytes>> out;
    const std::u16string prefix = u"fs1:\\reports\\";
    for (const auto &[path, bytes] : rig.files()) {
      if (path.rfind(prefix, 0) != 0) continue;
      size_t last = path.rfind(u'\\');
      out[path.substr(prefix.size(), last - prefix.size())][path.substr(last + 1)] = bytes;
    }
    return out;
  }
  static std::string LastLine(const std::string &out) {
    size_t end = out.size() - (out.empty() || out.back() != '\n' ? 0 : 1);
    size_t start = out.rfind('\n', end - 1);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - start - 1);
  }
  ToolRig rig;
  StatefulBmc bmc;
};

// Plain ASCII lines: nothing past the text, every line ended.
void ExpectPlainText(const std::u16string &name, const Bytes &bytes) {
  for (uint8_t b : bytes) {
    ASSERT_TRUE(b == '\n' || b == '\t' || (b >= 0x20 && b <= 0x7E))
        << std::string(name.begin(), name.end()) << ": byte " << int(b);
  }
  if (!bytes.empty()) EXPECT_EQ(bytes.back(), '\n') << std::string(name.begin(), name.end());
}

TEST_F(ProvisionRunTest, ACommitThatTookIsReportedOkWithEveryFile) {
  Plant(u"SN-A.conf", kGoodFile);
  Plant(u"default.conf", "Section Lan_Conf\nIP_Address 10.9.9.9\nEndSection\n");
  Result r = rig.Run("provision -d fs1:");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  const auto &[folder, files] = *reports.begin();
  EXPECT_TRUE(std::regex_match(std::string(folder.begin(), folder.end()),
                               std::regex(R"(SN-A\\\d{8}-\d{6})")));
  std::vector<std::u16string> names;
  for (const auto &[name, bytes] : files) {
    names.push_back(name);
    if (name != u"smbios.bin") ExpectPlainText(name, bytes);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"applied.txt", u"differs.txt", u"fru-print.txt",
                                                u"lan-print.txt", u"mc-info.txt", u"result.txt",
                                                u"sel-elist.txt", u"smbios.bin"}));
  EXPECT_EQ(Text(files.at(u"result.txt")),
            "OK\n"
            "Serial: SN-A\n"
            "SMBIOS serial: SN-A\n"
            "File: fs1:\\provision\\SN-A.conf\n"
            "Reason:\n"
            "BMC IP: 10.0.1.11\n"
            "BMC MAC: 52:54:00:1a:2b:3c\n"
            "Seconds: 0\n");
  EXPECT_EQ(Text(files.at(u"applied.txt")),
            "User3:Username - applied=`alpha':was=`operator'\n"
            "User3:Password - written (the BMC does not report it)\n"
            "User3:Enable_User - written (the BMC does not report it)\n"
            "User3:Lan_Privilege_Limit - applied=`Administrator':was=`Operator'\n"
            "Lan_Conf:IP_Address - applied=`10.0.1.11':was=`192.168.50.20'\n"
            "3 changed, 1 already as the file says\n");
  EXPECT_TRUE(files.at(u"differs.txt").empty());
  EXPECT_EQ(Text(files.at(u"smbios.bin")).substr(0, 4), "_SM_");
  EXPECT_EQ(Text(files.at(u"applied.txt")).find("alphapw8"), std::string::npos);
  EXPECT_EQ(LastLine(r.out), "ipmi provision: OK SN-A: fs1:\\provision\\SN-A.conf committed; the "
                             "report is in fs1:\\reports\\" +
                                 std::string(folder.begin(), folder.end()) + "\\");
}

struct FailureCase {
  const char *name;
  std::u16string file;  // planted in provision
  std::string text;
  int refuse_cmd;  // a Set the BMC refuses (Set User Password), -1: none
  const char *outcome;
  const char *reason;  // regex of result.txt's Reason
  EFI_STATUS status;
};

const FailureCase kFailureCases[] = {
    {"refused", u"SN-A.conf",
     "Section Lan_Conf\r\n\tIP_Address_Source\tDHCP\r\nEndSection\r\n", -1, "FAILED",
     R"(fs1:\\provision\\SN-A\.conf line 2: Lan_Conf:IP_Address_Source: takes: .*, not `DHCP')",
     EFI_ABORTED},
    {"partial", u"SN-A.conf", kGoodFile, 0x47, "FAILED",
     R"(fs1:\\provision\\SN-A\.conf line 3: User3:Password: the BMC refused a setting: completion code cch .*)",
     EFI_ABORTED},
    // Its own file under a near-miss name: not the fleet's default instead.
    {"near-miss", u"SN-A.conf.txt", kGoodFile, -1, "FAILED",
     R"(found fs1:\\provision\\SN-A\.conf\.txt, not fs1:\\provision\\SN-A\.conf: rename it)",
     EFI_ABORTED},
    {"no-file", u"other.conf", kGoodFile, -1, "NO FILE",
     R"(neither fs1:\\provision\\SN-A\.conf nor fs1:\\provision\\default\.conf)", EFI_NOT_FOUND},
};

class ProvisionFailureTest : public ProvisionRunTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProvisionFailureTest, SaysSoInResultAndOnTheLastLine) {
  const FailureCase &c = GetParam();
  Plant(c.file, c.text);
  if (c.file != u"SN-A.conf") Plant(u"default.conf", kGoodFile);
  if (std::string(c.name) == "no-file") rig.files().erase(u"fs1:\\provision\\default.conf");
  if (c.refuse_cmd >= 0) bmc.refuse[{c.refuse_cmd, -1}] = 0xCC;
  Result r = rig.Run("provision -d fs1:");
  EXPECT_EQ(r.status, c.status);
  auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  const auto &files = reports.begin()->second;
  for (const auto &[name, bytes] : files) {
    if (name != u"smbios.bin") ExpectPlainText(name, bytes);
  }
  std::string result = Text(files.at(u"result.txt"));
  EXPECT_EQ(result.substr(0, result.find('\n')), c.outcome);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(result, m, std::regex("\nReason: (.*)\n"))) << result;
  EXPECT_TRUE(std::regex_match(m[1].str(), std::regex(c.reason))) << m[1];
  std::string last = LastLine(r.out);
  EXPECT_EQ(last.rfind(std::string("ipmi provision: ") + c.outcome + " SN-A: " + m[1].str(), 0), 0u)
      << last;
  EXPECT_EQ(r.out.find("committed"), std::string::npos) << r.out;
  if (c.refuse_cmd < 0) EXPECT_TRUE(bmc.sets.empty()) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Runs, ProvisionFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto &info) {
                           std::string n = info.param.name;
                           for (char &ch : n) ch = ch == '-' ? '_' : ch;
                           return n;
                         });

TEST_F(ProvisionRunTest, EveryRunKeepsItsOwnFolder) {
  Plant(u"SN-A.conf", kGoodFile);
  ASSERT_EQ(rig.Run("provision -d fs1:").status, EFI_SUCCESS);
  auto first = Reports();
  ASSERT_EQ(rig.Run("provision -d fs1:").status, EFI_SUCCESS);
  auto both = Reports();
  ASSERT_EQ(both.size(), 2u);
  // The first run's files as they were: its factory values ("was=") too.
  EXPECT_EQ(both.at(first.begin()->first), first.begin()->second);
  for (const auto &[folder, files] : both) {
    if (folder == first.begin()->first) continue;
    EXPECT_EQ(Text(files.at(u"applied.txt")).find("192.168.50.20"), std::string::npos);
    EXPECT_EQ(Text(files.at(u"result.txt")).substr(0, 3), "OK\n");
  }
}

}  // namespace
