// The provisioning run on the host model: the settings file, the machine's
// name, and whole runs against a BMC that keeps its settings, with their
// report files byte for byte and the console's outcome line.
#include <regex>

#include "Rng.h"
#include "StatefulBmc.h"
#include "ToolRig.h"
#include "tools/ipmi/provision/Password.h"
#include "tools/ipmi/provision/Provision.h"
#include "tools/ipmi/provision/ProvisionLogin.h"

namespace {

using model::Bytes;
using namespace tool_test;

// The range copy keeps zero bytes, so a binary report such as smbios.bin can be searched whole and
// its length stays the file's.
std::string Text(const Bytes &b) { return std::string(b.begin(), b.end()); }
Bytes File(const std::string &s) { return Bytes(s.begin(), s.end()); }
// Reads up to the terminating zero and keeps the low byte of each CHAR16. That is exact for the
// ASCII names and messages compared here; a character above FFh would lose its high part.
std::string Narrow(const CHAR16 *s) {
  std::string out;
  for (; *s != 0; s++) out += static_cast<char>(*s);
  return out;
}

// A case's name as a test name: other characters than letters and digits as '_'.
template <typename Case>
std::string CaseNamed(const ::testing::TestParamInfo<Case> &info) {
  // googletest takes letters, digits and underscores in a parameter's name, so a case such as
  // "near-miss" runs as near_miss and "file's" as file_s. Two cases of one suite must still differ
  // after the replacement.
  std::string n = info.param.name;
  // The cast matters: isalnum on a negative char is undefined.
  for (char &ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

// ---- settings ----

struct SettingsCase {
  // A row that expects an error stops after why. Its remaining fields are zero or null, which is
  // harmless because the test returns before comparing them.
  const char *text;
  const char *why;  // nullptr: read
  const char *url;
  PROVISION_AFTER after;
  PROVISION_ON_FAILURE on_failure;
  UINT32 wait;
  // Rows that leave this out get 0, the value expected when no RandomPassword line was read.
  UINT8 random_user;
};

// The expected messages count lines from 1 and name the setting in its own spelling, whatever the
// file used. Accepted rows show that names and keywords match in either case ("after REBOOT"),
// that CRLF and LF both end a line, and that a URL is kept as typed.
const SettingsCase kSettingsCases[] = {
    {"", nullptr, "", ProvisionPowerOff, ProvisionStay, 60},
    {"# fleet\r\nUrl http://10.0.2.100/fleet/\r\nAfter continue\r\n\r\nOnFailure poweroff\r\n"
     "BmcWait 120\r\n",
     nullptr, "http://10.0.2.100/fleet/", ProvisionContinue, ProvisionFailurePowerOff, 120},
    {"  url   HTTP://boot:8080/  \nafter REBOOT\n", nullptr, "HTTP://boot:8080/", ProvisionReboot,
     ProvisionStay, 60},
    {"RandomPassword user12\n", nullptr, "", ProvisionPowerOff, ProvisionStay, 60, 12},
    {"Url http://10.0.2.100/fleet/\nReboot yes\n",
     "line 2: unknown setting 'Reboot' (known: Url, After, OnFailure, BmcWait, RandomPassword)"},
    {"Url https://10.0.2.100/\n", "line 1: Url: takes http://HOST[:PORT]/PATH/ (ending in /)"},
    {"Url http://10.0.2.100/fleet\n", "line 1: Url: takes http://HOST[:PORT]/PATH/ (ending in /)"},
    {"Url http://10.0.2.100/a b/\n", "line 1: Url: takes http://HOST[:PORT]/PATH/ (ending in /)"},
    {"After sleep\n", "line 1: After: takes poweroff, reboot or continue"},
    {"OnFailure continue\n", "line 1: OnFailure: takes stay or poweroff"},
    {"BmcWait 1m\n", "line 1: BmcWait: takes a number of seconds, 0 to 3600"},
    {"BmcWait 99999999999\n", "line 1: BmcWait: takes a number of seconds, 0 to 3600"},
    {"RandomPassword User1\n", "line 1: RandomPassword: takes User2 to User63"},
    {"RandomPassword User64\n", "line 1: RandomPassword: takes User2 to User63"},
    {"RandomPassword 3\n", "line 1: RandomPassword: takes User2 to User63"},
    {"RandomPassword User\n", "line 1: RandomPassword: takes User2 to User63"},
    {"\xef\xbb\xbfUrl http://h/\n",
     "line 1: not a line of ASCII text (saved as UTF-8 with a BOM, or UTF-16?)"},
};

class ProvisionSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ProvisionSettingsTest, ReadsEachLineOrNamesIt) {
  const SettingsCase &c = GetParam();
  model::Platform platform(true);  // the pool and the gnu-efi library
  PROVISION_SETTINGS s;
  // The settings are filled before parsing, and the row with the empty text expects power off,
  // stay and 60 seconds to be what remains.
  ProvisionDefaultSettings(&s);
  // Zeroed so that printing it is valid even if the parser puts no message there.
  CHAR16 why[200] = {0};
  std::string text = c.text;
  // The text goes in by pointer and length, without its terminator in the count. The message
  // buffer's size is in bytes: 400 for these 200 characters.
  EFI_STATUS status = ProvisionParseSettings(text.data(), text.size(), &s, why, sizeof(why));
  // For a refused file the status and the exact message are the contract; what the settings hold
  // by then is left unchecked.
  if (c.why != nullptr) {
    EXPECT_EQ(status, EFI_INVALID_PARAMETER);
    EXPECT_EQ(Narrow(why), c.why);
    return;
  }
  // Fatal, because the values below mean nothing after a failed parse; the parser's own message
  // explains the failure.
  ASSERT_EQ(status, EFI_SUCCESS) << Narrow(why);
  EXPECT_EQ(Narrow(s.Url), c.url);
  EXPECT_EQ(s.After, c.after);
  EXPECT_EQ(s.OnFailure, c.on_failure);
  EXPECT_EQ(s.BmcWaitSeconds, c.wait);
  EXPECT_EQ(s.RandomPasswordUser, c.random_user);
}

INSTANTIATE_TEST_SUITE_P(Lines, ProvisionSettingsTest, ::testing::ValuesIn(kSettingsCases));

// ---- the machine's name ----

struct NameCase {
  std::string serial;  // "" : no serial string
  Bytes uuid;          // empty: all zeros
  // The name expected for the machine's folder and files, after unsuitable characters are replaced
  // or the serial is passed over.
  const char *name;
};

// SMBIOS stores the first three UUID fields little-endian: 33 22 11 00 reads 00112233, 55 44 reads
// 4455 and 77 66 reads 6677. The last eight bytes are read in order, giving
// 00112233-4455-6677-8899-AABBCCDDEEFF.
const Bytes kUuid = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                     0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// A serial that identifies the machine wins, with other characters turned into '_' one byte at a
// time: the two UTF-8 bytes of the accented letter give "caf__". A leading dot is replaced too,
// while later dots stay. Filler texts, a serial of zeros and a missing serial fall back to the
// UUID, and a UUID of all zeros or all FFh falls back to "unknown".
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
  // The first bytes after the structure's header are string numbers: maker 1, model 2, version 3,
  // serial 4. Number 0 is how SMBIOS says that there is no such string.
  Bytes formatted = {1, 2, 3, static_cast<uint8_t>(serial.empty() ? 0 : 4)};
  // An empty uuid argument becomes 16 zero bytes here, so the fields after it keep their offsets.
  uuid.resize(16, 0);
  formatted.insert(formatted.end(), uuid.begin(), uuid.end());
  // 1Bh counts the 4-byte header, which the builder gets separately. So 23 bytes remain: 4 string
  // numbers, 16 of UUID and 3 zeros.
  formatted.resize(0x1B - 4, 0);
  std::vector<std::string> strings = {"Maker", "Model", "1.0"};
  // SMBIOS numbers strings by their position, so the serial has to come fourth to match the number
  // 4 given above.
  if (!serial.empty()) strings.push_back(serial);
  table->Add(smbios_test::Structure(1, 0x0100, formatted, strings));
  // Type 127 is the end-of-table structure.
  table->Add(smbios_test::Structure(127, 0xFEFF, {}));
  return table;
}

class ProvisionNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProvisionNameTest, SerialMadeSafeElseUuid) {
  const NameCase &c = GetParam();
  ToolRig rig(0xCA2, Machine(c.serial, c.uuid));
  // One element more than the maximum leaves room for the terminator. The call also fills raw,
  // which is not compared here.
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
  // The machine's serial is SN-A, so the runs look for SN-A.conf and report under a folder of that
  // name. Attach needs both members built, hence its place in the body.
  ProvisionRunTest() : rig(0xCA2, Machine("SN-A")) { bmc.Attach(rig); }
  // Puts a file where "provision -d fs1:" looks for it. It has to be called before the run, and
  // planting the same name again replaces the text.
  void Plant(const std::u16string &name, const std::string &text) {
    rig.files()[u"fs1:\\provision\\" + name] = File(text);
  }
  // The files of each report folder, by folder.
  std::map<std::u16string, std::map<std::u16string, Bytes>> Reports() {
    std::map<std::u16string, std::map<std::u16string, Bytes>> out;
    const std::u16string prefix = u"fs1:\\reports\\";
    for (const auto &[path, bytes] : rig.files()) {
      // The volume also holds the planted settings and configuration files; those are skipped.
      if (path.rfind(prefix, 0) != 0) continue;
      // The last backslash splits folder from file, so
      // fs1:\reports\SN-A\20240102-030405\result.txt is filed under SN-A\20240102-030405 as
      // result.txt.
      size_t last = path.rfind(u'\\');
      out[path.substr(prefix.size(), last - prefix.size())][path.substr(last + 1)] = bytes;
    }
    return out;
  }
  // For "a\nb\n" the end is 3, the newline before it is at 1, and "b" is returned. Text without an
  // earlier newline comes back whole, because npos wraps in the length so that it equals the end;
  // empty text gives an empty string.
  static std::string LastLine(const std::string &out) {
    size_t end = out.size() - (out.empty() || out.back() != '\n' ? 0 : 1);
    size_t start = out.rfind('\n', end - 1);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - start - 1);
  }
  // Declared before the BMC model and therefore built first.
  ToolRig rig;
  StatefulBmc bmc;
};

// Plain ASCII lines: nothing past the text, every line ended.
void ExpectPlainText(const std::u16string &name, const Bytes &bytes) {
  // A carriage return fails as well, so the reports must end their lines with a bare newline. An
  // empty file passes, which differs.txt relies on after a clean commit. ASSERT_TRUE leaves just
  // this helper, not the calling test.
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
  // Fatal, since the next line dereferences the first folder.
  ASSERT_EQ(reports.size(), 1u);
  const auto &[folder, files] = *reports.begin();
  // The folder is the machine's name, a backslash, eight digits, a hyphen and six digits. The path
  // separator is part of the key that Reports() builds.
  EXPECT_TRUE(std::regex_match(std::string(folder.begin(), folder.end()),
                               std::regex(R"(SN-A\\\d{8}-\d{6})")));
  std::vector<std::u16string> names;
  for (const auto &[name, bytes] : files) {
    names.push_back(name);
    if (name != u"smbios.bin") ExpectPlainText(name, bytes);
  }
  // The map hands the names out sorted, so the expected list is sorted too; an extra file fails as
  // surely as a missing one.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"applied.txt", u"differs.txt", u"fru-print.txt",
                                                u"lan-print.txt", u"mc-info.txt", u"node.json",
                                                u"result.txt", u"sel-elist.txt", u"smbios.bin"}));
  EXPECT_EQ(Text(files.at(u"result.txt")),
            "OK\n"
            "Serial: SN-A\n"
            "SMBIOS serial: SN-A\n"
            "File: fs1:\\provision\\SN-A.conf\n"
            "Reason:\n"
            "BMC IP: 10.0.1.11\n"
            "BMC MAC: 52:54:00:1a:2b:3c\n"
            "Seconds: 0\n");
  // The file has six settings. Three read back as changed and are counted, the password and
  // Enable_User are listed as written but not counted, and Lan_Enable_IPMI_Msgs already matched,
  // so it appears just in the closing count.
  EXPECT_EQ(Text(files.at(u"applied.txt")),
            "User3:Username - applied=`alpha':was=`operator'\n"
            "User3:Password - written (the BMC does not report it)\n"
            "User3:Enable_User - written (the BMC does not report it)\n"
            "User3:Lan_Privilege_Limit - applied=`Administrator':was=`Operator'\n"
            "Lan_Conf:IP_Address - applied=`10.0.1.11':was=`192.168.50.20'\n"
            "3 changed, 1 already as the file says\n");
  // The file must exist even with nothing to say; at() throws if it does not.
  EXPECT_TRUE(files.at(u"differs.txt").empty());
  // The anchor string of an SMBIOS 2.x entry point, so the dump starts with the entry point rather
  // than with the structures.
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
  // The command number is used as a key of the model's refuse table.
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

// Deriving from both gives the parameterised runs the same rig, BMC and helpers as the plain
// tests.
class ProvisionFailureTest : public ProvisionRunTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProvisionFailureTest, SaysSoInResultAndOnTheLastLine) {
  const FailureCase &c = GetParam();
  Plant(c.file, c.text);
  // With a usable default present, the near-miss case shows that the run stops instead of quietly
  // applying it.
  if (c.file != u"SN-A.conf") Plant(u"default.conf", kGoodFile);
  // This case needs both candidates absent, so the default just planted is taken away again.
  if (std::string(c.name) == "no-file") rig.files().erase(u"fs1:\\provision\\default.conf");
  // CCh is the completion code that the expected reason spells as "cch".
  if (c.refuse_cmd >= 0) bmc.refuse[{c.refuse_cmd, -1}] = 0xCC;
  Result r = rig.Run("provision -d fs1:");
  EXPECT_EQ(r.status, c.status);
  auto reports = Reports();
  // A failed run leaves a report folder as well.
  ASSERT_EQ(reports.size(), 1u);
  const auto &files = reports.begin()->second;
  for (const auto &[name, bytes] : files) {
    if (name != u"smbios.bin") ExpectPlainText(name, bytes);
  }
  std::string result = Text(files.at(u"result.txt"));
  EXPECT_EQ(result.substr(0, result.find('\n')), c.outcome);
  std::smatch m;
  // A dot does not match a newline here, so the capture is the Reason line alone.
  ASSERT_TRUE(std::regex_search(result, m, std::regex("\nReason: (.*)\n"))) << result;
  // The pattern must cover the whole reason, not just a part of it.
  EXPECT_TRUE(std::regex_match(m[1].str(), std::regex(c.reason))) << m[1];
  std::string last = LastLine(r.out);
  // rfind from position 0 tests the beginning of the line. The console has to repeat the reason
  // word for word as result.txt gives it.
  EXPECT_EQ(last.rfind(std::string("ipmi provision: ") + c.outcome + " SN-A: " + m[1].str(), 0), 0u)
      << last;
  EXPECT_EQ(r.out.find("committed"), std::string::npos) << r.out;
  // The case with a refused command is exempt, because it gets as far as sending settings; the
  // others must stop before that.
  if (c.refuse_cmd < 0) EXPECT_TRUE(bmc.sets.empty()) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Runs, ProvisionFailureTest, ::testing::ValuesIn(kFailureCases),
                         CaseNamed<FailureCase>);

TEST_F(ProvisionRunTest, EveryRunKeepsItsOwnFolder) {
  Plant(u"SN-A.conf", kGoodFile);
  ASSERT_EQ(rig.Run("provision -d fs1:").status, EFI_SUCCESS);
  // Reports() returns copies, so this snapshot stays as it was while the second run adds files.
  auto first = Reports();
  ASSERT_EQ(rig.Run("provision -d fs1:").status, EFI_SUCCESS);
  auto both = Reports();
  ASSERT_EQ(both.size(), 2u);
  // The first run's files as they were: its factory values ("was=") too.
  EXPECT_EQ(both.at(first.begin()->first), first.begin()->second);
  for (const auto &[folder, files] : both) {
    if (folder == first.begin()->first) continue;
    // The BMC kept the first run's address, so the factory one can no longer appear as an old
    // value.
    EXPECT_EQ(Text(files.at(u"applied.txt")).find("192.168.50.20"), std::string::npos);
    EXPECT_EQ(Text(files.at(u"result.txt")).substr(0, 3), "OK\n");
  }
}

// ---- node.json and the random password ----

// RandomPassword User3 with the file giving User3 a password of its own,
// none, or no section at all: the BMC's user 3 gets a new random password,
// and node.json alone holds it; the report says the file's was overridden.
// Without RandomPassword, node.json holds the file's administrator.
struct LoginCase {
  const char *name;
  const char *settings;
  std::string file;
  const char *note;  // result.txt's Random password line, nullptr: none
  // The last case but one has no Username in its file, so the name expected is the BMC's existing
  // "operator".
  const char *user;  // node.json's ipmi_username
};

const LoginCase kLoginCases[] = {
    {"overridden", "RandomPassword User3\n", kGoodFile,
     "Random password: User3: a new random one, in node.json only; the file's own Password for "
     "User3 overridden",
     "alpha"},
    {"added", "RandomPassword user3\r\n",
     "Section User3\n\tUsername\tbeta\n\tEnable_User\tYes\n\tLan_Privilege_Limit\tAdministrator\n"
     "EndSection\nSection Lan_Conf\n\tIP_Address\t10.0.1.11\nEndSection\n",
     "Random password: User3: a new random one, in node.json only", "beta"},
    {"own-section", "RandomPassword User3\n",
     "Section Lan_Conf\n\tIP_Address\t10.0.1.11\nEndSection",
     "Random password: User3: a new random one, in node.json only", "operator"},
    {"file's", "", kGoodFile, nullptr, "alpha"},
};

class ProvisionLoginTest : public ProvisionRunTest,
                           public ::testing::WithParamInterface<LoginCase> {};

TEST_P(ProvisionLoginTest, PasswordReachesNodeJsonOnly) {
  const LoginCase &c = GetParam();
  // The firmware offers random numbers while this object lives; the run without one further down
  // fails with EFI_NOT_FOUND.
  model::Rng rng;
  rig.files()[u"fs1:\\ipmi-provision.cfg"] = File(c.settings);
  Plant(u"SN-A.conf", c.file);
  Result r = rig.Run("provision -d fs1:");
  ASSERT_EQ(r.status, EFI_SUCCESS) << r.out << r.err;
  // A copy on purpose: the map returned by Reports() is gone at the end of this statement, and a
  // reference into it would dangle.
  const auto files = Reports().begin()->second;
  std::string node = Text(files.at(u"node.json"));
  std::smatch m;
  // The raw string needs its own delimiter because the pattern itself contains a parenthesis
  // followed by a quote.
  ASSERT_TRUE(std::regex_search(node, m, std::regex(R"re("ipmi_password": "([^"]*)")re"))) << node;
  std::string password = m[1];
  // What node.json says must be what the BMC really holds, or the node could not be reached with
  // it.
  EXPECT_EQ(bmc.users[3].password, password);
  if (c.note == nullptr) {
    EXPECT_EQ(password, "alphapw8");
    EXPECT_EQ(Text(files.at(u"result.txt")).find("Random"), std::string::npos);
  } else {
    EXPECT_EQ(password.size(), ProvisionPasswordLength);
    EXPECT_EQ(password.find_first_not_of(ProvisionPasswordAlphabet), std::string::npos);
    // The newlines on both sides pin the whole line. Without them the shorter note would also
    // match the one that goes on to say the file's password was overridden.
    EXPECT_NE(Text(files.at(u"result.txt")).find(std::string("\n") + c.note + "\n"),
              std::string::npos)
        << Text(files.at(u"result.txt"));
    // Nowhere else: no other report file, neither console stream, no file
    // the run wrote, nor the file the commit read.
    for (const auto &[path, bytes] : rig.files()) {
      // The length is tested first because the subtraction would wrap for a path shorter than the
      // nine characters of "node.json".
      if (path.size() < 9 || path.substr(path.size() - 9) != u"node.json") {
        EXPECT_EQ(Text(bytes).find(password), std::string::npos) << std::string(path.begin(), path.end());
      }
    }
    EXPECT_EQ(r.out.find(password), std::string::npos);
    EXPECT_EQ(r.err.find(password), std::string::npos);
    EXPECT_EQ(rig.screen().find(password), std::string::npos);
  }
  EXPECT_NE(node.find(std::string("\"ipmi_username\": \"") + c.user + "\""), std::string::npos)
      << node;
  EXPECT_NE(node.find("\"ipmi_address\": \"10.0.1.11\""), std::string::npos) << node;
  EXPECT_NE(node.find("\"name\": \"SN-A\""), std::string::npos) << node;
}

INSTANTIATE_TEST_SUITE_P(Files, ProvisionLoginTest, ::testing::ValuesIn(kLoginCases),
                         CaseNamed<LoginCase>);

// The file the commit reads with RandomPassword User3 (the RNG's bytes 0
// to 15 make "ABCDEFGHJKLMNPQR"): the user's Password lines rewritten with
// their line ends, else one after its Username or before its first key,
// else a section of its own. Without the setting, the login is the file's
// first administrator with a password that is not disabled.
TEST(ProvisionLogin, FileAsTheCommitReadsItAndTheLogin) {
  struct Case {
    UINT8 random;
    // An empty commits means that no rewritten text is expected and the file is used as it stands.
    std::string file, commits;
    UINT8 user;
    const char *password;
    bool overridden;
  } cases[] = {
      {3, "Section User3\r\n\tUsername\ta\r\n\tPassword\told\r\nEndSection\r\n"
          "Section User4\r\n\tPassword\tkeep\r\nEndSection\r\n",
       "Section User3\r\n\tUsername\ta\r\n\tPassword\tABCDEFGHJKLMNPQR\r\nEndSection\r\n"
       "Section User4\r\n\tPassword\tkeep\r\nEndSection\r\n",
       3, "ABCDEFGHJKLMNPQR", true},
      {3, "Section user3\n\tEnable_User\tYes\n\tUsername\ta\n\tLan_Privilege_Limit\tUser\nEndSection",
       "Section user3\n\tEnable_User\tYes\n\tUsername\ta\n\tPassword\tABCDEFGHJKLMNPQR\n"
       "\tLan_Privilege_Limit\tUser\nEndSection",
       3, "ABCDEFGHJKLMNPQR", false},
      {3, "Section User3\n\tEnable_User\tYes\nEndSection\n",
       "Section User3\n\tPassword\tABCDEFGHJKLMNPQR\n\tEnable_User\tYes\nEndSection\n", 3,
       "ABCDEFGHJKLMNPQR", false},
      {3, "Section Lan_Conf\n\tVlan_id\t7\nEndSection",
       "Section Lan_Conf\n\tVlan_id\t7\nEndSection\nSection User3\n\tPassword\tABCDEFGHJKLMNPQR\n"
       "EndSection\n",
       3, "ABCDEFGHJKLMNPQR", false},
      {0, "Section User2\nPassword p2\nLan_Privilege_Limit Operator\nEndSection\n"
          "Section User6\nPassword p6\nEnable_User No\nLan_Privilege_Limit Administrator\nEndSection\n"
          "Section User5\nLan_Privilege_Limit administrator\nPassword p5\nEndSection\n"
          "Section User4\nPassword p4\nLan_Privilege_Limit Administrator\nEndSection\n",
       "", 5, "p5", false},
      {0, "Section User3\nLan_Privilege_Limit Administrator\nEndSection\n", "", 0, "", false},
  };
  // In the case with four administrators-to-be, User2 is an Operator and User6 is disabled, so
  // User5 is chosen: it stands before User4 in the file, and order there counts, not the number.
  // Its lower-case "administrator" matches as well.
  for (const Case &c : cases) {
    ToolRig rig;
    model::Rng rng;
    rng.Script({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    model::Firmware &fw = model::Firmware::Get();
    PROVISION_LOGIN login;
    // Counted after the rig and the random source are set up, so a difference later belongs to the
    // login alone.
    size_t blocks = fw.LivePoolBlocks();
    ASSERT_EQ(ProvisionLoginFromFile(&rig.tool(), c.file.data(), c.file.size(), c.random, &login),
              EFI_SUCCESS)
        << rig.err();
    // Text may be null, and its length comes from Size rather than from a terminator.
    EXPECT_EQ(login.Text != nullptr ? std::string(login.Text, login.Size) : "", c.commits);
    EXPECT_EQ(login.User, c.user) << c.file;
    EXPECT_STREQ(login.Password, c.password);
    EXPECT_EQ(login.Overridden, c.overridden) << c.file;
    // Must follow the comparisons above, which still read the login's text.
    ProvisionLoginRelease(&login);
    EXPECT_EQ(fw.LivePoolBlocks(), blocks);
    // The last block given back, the copy or the parsed lines, was scrubbed.
    for (uint8_t b : fw.LastFreed()) ASSERT_EQ(b, 0) << c.file;
  }
}

// What the run cannot know is left out: a file without an administrator
// gives a node.json without a login; a BMC without an address gives none,
// and with a random password, which would then be lost, a failed run.
const char *const kAdminFile =
    "Section User3\n\tUsername\talpha\n\tPassword\talphapw8\n\tEnable_User\tYes\n"
    "\tLan_Privilege_Limit\tAdministrator\nEndSection\n";

struct UnknownCase {
  const char *name;
  const char *settings;
  const char *file;
  bool address;
  EFI_STATUS status;
  const char *node;  // what node.json has, nullptr: no node.json
  const char *says;  // in result.txt (FAILED) or on the console (OK)
};

// The first fragment closes driver_info right after the port, so a user name or password there
// would break the match. Its empty says is found in any text and so asks for nothing.
const UnknownCase kUnknownCases[] = {
    {"no-login", "", "Section Lan_Conf\n\tIP_Address\t10.0.1.11\nEndSection\n", true, EFI_SUCCESS,
     "\"driver_info\": {\n    \"ipmi_address\": \"10.0.1.11\",\n    \"ipmi_port\": 623\n  }", ""},
    {"no-address", "", kAdminFile, false, EFI_SUCCESS, nullptr,
     "ipmi provision: no node.json: the BMC reports no LAN address\n"},
    {"no-address-random", "RandomPassword User3\n", kAdminFile, false, EFI_ABORTED, nullptr,
     "\nReason: node.json: the BMC reports no LAN address\n"},
};

class ProvisionUnknownTest : public ProvisionRunTest,
                             public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(ProvisionUnknownTest, NodeJsonLeavesOutWhatTheRunDoesNotKnow) {
  const UnknownCase &c = GetParam();
  // Present for all rows, so that the last one fails for its missing address and not for want of
  // random numbers.
  model::Rng rng;
  // LAN parameter 3 is the IP address. The administrator file sets none, so it is still zero when
  // node.json is due.
  if (!c.address) bmc.lan[3] = {0, 0, 0, 0};
  rig.files()[u"fs1:\\ipmi-provision.cfg"] = File(c.settings);
  Plant(u"SN-A.conf", c.file);
  Result r = rig.Run("provision -d fs1:");
  EXPECT_EQ(r.status, c.status);
  const auto files = Reports().begin()->second;
  EXPECT_EQ(files.count(u"node.json"), c.node != nullptr ? 1u : 0u);
  if (c.node != nullptr) {
    EXPECT_NE(Text(files.at(u"node.json")).find(c.node), std::string::npos)
        << Text(files.at(u"node.json"));
  }
  const std::string where = c.status == EFI_SUCCESS ? r.out : Text(files.at(u"result.txt"));
  EXPECT_NE(where.find(c.says), std::string::npos) << where;
}

INSTANTIATE_TEST_SUITE_P(Runs, ProvisionUnknownTest, ::testing::ValuesIn(kUnknownCases),
                         CaseNamed<UnknownCase>);

// Without a working RNG the run fails before anything is written, and
// leaves no node.json.
TEST_F(ProvisionRunTest, RandomPasswordWithoutAnRngWritesNothing) {
  // No random source is created in this test, and that absence is the condition under test.
  rig.files()[u"fs1:\\ipmi-provision.cfg"] = File("RandomPassword User3\n");
  Plant(u"SN-A.conf", kGoodFile);
  Result r = rig.Run("provision -d fs1:");
  EXPECT_EQ(r.status, EFI_ABORTED);
  // The password is needed before the commit, so even the settings unrelated to it must not have
  // been sent.
  EXPECT_TRUE(bmc.sets.empty());
  const auto files = Reports().begin()->second;
  EXPECT_EQ(files.count(u"node.json"), 0u);
  std::string result = Text(files.at(u"result.txt"));
  EXPECT_EQ(result.rfind("FAILED\n", 0), 0u) << result;
  EXPECT_NE(result.find("\nReason: RandomPassword User3: no random password from the firmware's "
                        "EFI_RNG_PROTOCOL: EFI_NOT_FOUND\n"),
            std::string::npos)
      << result;
}

}  // namespace
