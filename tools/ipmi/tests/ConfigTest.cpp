// config checkout, commit and diff on the host model, against a small BMC
// that keeps the settings it is given (StatefulBmc.h).
#include <map>
#include <set>

#include "StatefulBmc.h"
#include "ToolRig.h"
#include "tools/ipmi/config/ConfigCommit.h"

namespace {

using model::Bytes;
using namespace tool_test;

std::string Text(const Bytes &b) { return std::string(b.begin(), b.end()); }
Bytes File(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Fixture for tests that need one rig and one BMC. The constructor attaches the BMC before the
// test body runs, so a test can go straight to rig.Run and then look at bmc.sets and the BMC's
// stored settings.
class ConfigTest : public ::testing::Test {
 protected:
  ConfigTest() { bmc.Attach(rig); }
  // Replaces whatever file is at the path, so a test may plant a second file and commit it against
  // the BMC as the first commit left it.
  void Plant(const std::string &text, const std::u16string &path = u"fs0:\\bmc.conf") {
    rig.files()[path] = File(text);
  }
  ToolRig rig;
  StatefulBmc bmc;
};

// "cut_short": a table case's name, for its test's name.
template <typename Case>
std::string CaseByNameOf(const ::testing::TestParamInfo<Case> &info) {
  std::string n;
  // GoogleTest takes only letters, digits and underscores in a parameterized test's name, and it
  // needs the names in a suite to differ. Two cases whose names differ only in punctuation would
  // collide here.
  for (const char *p = info.param.name; *p; p++) n += isalnum(*p) ? *p : '_';
  return n;
}

// ---- the format ----

struct ParseCase {
  const char *name;
  const char *text;
  EFI_STATUS status;
  size_t keys;       // on success
  uint32_t line;     // on failure
  const char *why;   // on failure
};

const ParseCase kParseCases[] = {
    {"lf", "Section A\n\tKey Value\nEndSection\n", EFI_SUCCESS, 1, 0, ""},
    {"crlf", "Section A\r\n\tKey  Value  \r\n\tOther\r\nEndSection\r\n", EFI_SUCCESS, 2, 0, ""},
    {"comments and blanks", "# top\n\n  \nSection A\n\t## Key old\n\t# x\nKey v w\nEndSection",
     EFI_SUCCESS, 1, 0, ""},
    {"case of the words", "section A\nKey v\nendsection\n", EFI_SUCCESS, 1, 0, ""},
    {"cut short", "Section A\nKey v\n", EFI_INVALID_PARAMETER, 0, 2, "file ends within a section"},
    {"cut after Section", "Section A", EFI_INVALID_PARAMETER, 0, 1, "file ends after Section"},
    {"outside", "Key v\n", EFI_INVALID_PARAMETER, 0, 1, "key outside a section"},
    {"nested", "Section A\nSection B\n", EFI_INVALID_PARAMETER, 0, 2, "Section within a section"},
    {"stray end", "EndSection\n", EFI_INVALID_PARAMETER, 0, 1, "EndSection without a Section"},
    {"nameless", "Section\n", EFI_INVALID_PARAMETER, 0, 1, "Section without a name"},
    {"binary", "Section A\nKey \x01\nEndSection\n", EFI_INVALID_PARAMETER, 0, 2,
     "not a line of ASCII text"},
};

class ConfigParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ConfigParseTest, ReadsLinesOrNamesTheFault) {
  ToolRig rig;  // the pool the parser's callers use
  const ParseCase &c = GetParam();
  // Eight entries are more than any case needs; the largest yields two keys. A case with more than
  // eight keys needs a larger array and the capacity argument raised with it.
  CONFIG_LINE lines[8];
  UINTN count = 0;
  CONFIG_ERROR error = {};
  // strlen ends the text at its first NUL, so this table cannot hold a file with NUL bytes in it.
  // The UTF-16 case is in kCheckCases for that reason, where the text is a std::string.
  EFI_STATUS status = ConfigParse(c.text, strlen(c.text), lines, 8, &count, &error);
  EXPECT_EQ(status, c.status);
  // The two halves of a case are exclusive: the count is compared on success and the error's
  // fields on failure. The unused fields in the table are just 0 or an empty string.
  if (status == EFI_SUCCESS) {
    EXPECT_EQ(count, c.keys);
  } else {
    EXPECT_EQ(error.Line, c.line);
    EXPECT_STREQ(error.Why, c.why);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigParseTest, ::testing::ValuesIn(kParseCases),
                         CaseByNameOf<ParseCase>);

TEST(ConfigParse, ValueKeepsInnerBlanksAndLosesOuterOnes) {
  ToolRig rig;
  // Three blanks stand before the value and a blank, a tab and a carriage return after it. All of
  // these go, and the single blank between "two" and "words" stays.
  const char text[] = "Section User2\n\tUsername   two words \t\r\nEndSection\n";
  CONFIG_LINE lines[2];
  UINTN count = 0;
  CONFIG_ERROR error = {};
  // The size leaves out the literal's terminating NUL, which is no part of the file's text.
  ASSERT_EQ(ConfigParse(text, sizeof(text) - 1, lines, 2, &count, &error), EFI_SUCCESS);
  EXPECT_STREQ(lines[0].Section, "User2");
  EXPECT_STREQ(lines[0].Key, "Username");
  EXPECT_STREQ(lines[0].Value, "two words");
  EXPECT_EQ(lines[0].Line, 2u);
}

// ---- checkout ----

TEST_F(ConfigTest, CheckoutWritesSectionsAsIpmiConfigDoes) {
  // User2 brings in the key this BMC cannot answer for, which is why the status is an error
  // although the three sections are written in full otherwise.
  Result r = rig.Run("config checkout -S User2 -S Lan_Conf -S Rmcpplus_Conf_Privilege");
  // As ipmi-config: a key the BMC lacks is left out, and the status says so.
  EXPECT_EQ(r.status, EFI_DEVICE_ERROR) << r.err;
  // The key is named under UserN and not User2, because the missing command concerns that key for
  // all users alike.
  EXPECT_EQ(r.err,
            "ipmi: config checkout: UserN:SOL_Payload_Access: left out, the BMC answers "
            "completion code c1h (Invalid Command)\n");
  // A key whose value cannot be given, such as Password, is written behind ## with no value. The
  // parser skips such lines, so committing this text again leaves those settings alone instead of
  // blanking them.
  EXPECT_EQ(r.out,
            "Section User2\n"
            "\t## Give Username\n"
            "\tUsername                                      admin\n"
            "\t## Give password or blank to clear. MAX 16 chars (20 chars if IPMI 2.0 supported).\n"
            "\t## Password                                   \n"
            "\t## Possible values: Yes/No or blank to not set\n"
            "\t## Enable_User                                \n"
            "\t## Possible values: Yes/No\n"
            "\tLan_Enable_IPMI_Msgs                          Yes\n"
            "\t## Possible values: Yes/No\n"
            "\tLan_Enable_Link_Auth                          No\n"
            "\t## Possible values: Yes/No\n"
            "\tLan_Enable_Restricted_to_Callback             No\n"
            "\t## Possible values: Callback/User/Operator/Administrator/OEM_Proprietary/No_Access\n"
            "\tLan_Privilege_Limit                           Administrator\n"
            "\t## Possible values: 0-17, 0 is unlimited; May be reset to 0 if not specified\n"
            "\t## Lan_Session_Limit                          \n"
            "EndSection\n"
            "Section Lan_Conf\n"
            "\t## Possible values: Unspecified/Static/Use_DHCP/Use_BIOS/Use_Others\n"
            "\tIP_Address_Source                             Static\n"
            "\t## Give valid IP address\n"
            "\tIP_Address                                    192.168.50.20\n"
            "\t## Give valid MAC address\n"
            "\tMAC_Address                                   52:54:00:1A:2B:3C\n"
            "\t## Give valid Subnet Mask\n"
            "\tSubnet_Mask                                   255.255.255.0\n"
            "\t## Give valid IP address\n"
            "\tDefault_Gateway_IP_Address                    192.168.50.1\n"
            "\t## Give valid MAC address\n"
            "\tDefault_Gateway_MAC_Address                   52:54:00:00:00:01\n"
            "\t## Give valid IP address\n"
            "\tBackup_Gateway_IP_Address                     0.0.0.0\n"
            "\t## Give valid MAC address\n"
            "\tBackup_Gateway_MAC_Address                    00:00:00:00:00:00\n"
            "\t## Give valid unsigned number\n"
            "\tVlan_id                                       0\n"
            "\t## Possible values: Yes/No\n"
            "\tVlan_Id_Enable                                No\n"
            "\t## Give valid unsigned number\n"
            "\tVlan_Priority                                 0\n"
            "EndSection\n"
            "Section Rmcpplus_Conf_Privilege\n"
            "\t## Possible values: Unused/User/Operator/Administrator/OEM_Proprietary\n"
            "\tMaximum_Privilege_Cipher_Suite_Id_1           Administrator\n"
            "\t## Possible values: Unused/User/Operator/Administrator/OEM_Proprietary\n"
            "\tMaximum_Privilege_Cipher_Suite_Id_2           Administrator\n"
            "\t## Possible values: Unused/User/Operator/Administrator/OEM_Proprietary\n"
            "\tMaximum_Privilege_Cipher_Suite_Id_3           User\n"
            "EndSection\n");
}

// Without -S the checkout covers all the sections, and with -f the text goes to a file. The error
// status does not stop the file from being written: it has the user, SOL and boot sections, less
// the keys the BMC refused.
TEST_F(ConfigTest, CheckoutLeavesOutWhatTheBmcLacksAndSaysSo) {
  Result r = rig.Run("config checkout -f fs0:\\all.conf");
  EXPECT_EQ(r.status, EFI_DEVICE_ERROR);
  std::string file = Text(rig.files()[u"fs0:\\all.conf"]);
  EXPECT_NE(file.find("Section User7\n"), std::string::npos);
  EXPECT_EQ(file.find("SOL_Payload_Access"), std::string::npos);
  EXPECT_EQ(file.find("SOL_Privilege_Level"), std::string::npos);
  EXPECT_NE(file.find("\tEnable_SOL                                    Yes\n"), std::string::npos);
  EXPECT_NE(file.find("\tBoot_Device                                   NO-OVERRIDE\n"),
            std::string::npos);
  EXPECT_NE(r.err.find("UserN:SOL_Payload_Access: left out, the BMC answers completion code c1h"),
            std::string::npos);
  // Once per key, not once per user.
  EXPECT_EQ(r.err.find("SOL_Payload_Access", r.err.find("SOL_Payload_Access") + 1),
            std::string::npos);
  // A checkout must only read. The BMC records the Set requests it gets in sets, so an empty list
  // shows that none was sent.
  EXPECT_TRUE(bmc.sets.empty());
}

// ---- commit: the mapping of keys to requests and back ----

struct MappingCase {
  // The section, key and value are put together into a file with this one key, so the value must
  // be spelled as a config file spells it.
  const char *section, *key, *value;
  Bytes request;  // the Set request (netfn, cmd, data) it makes
};

// Settings that share a request keep their neighbours' bits. Cipher suites have four bits each, so
// suites 1 to 3 at 4, 4, 2 are 44h 02h, and Operator (3) for suite 2 makes 34h 02h. Numbers go low
// byte first: VLAN 300 is 12Ch, sent as 2Ch 01h. In channel access the top two bits choose the
// copy, 80h volatile and 40h non-volatile. Names and passwords are padded with zeros to 16 bytes
// here.
const MappingCase kMappingCases[] = {
    {"Lan_Conf", "IP_Address", "10.1.2.3", {0x0C, 0x01, 0x01, 0x03, 10, 1, 2, 3}},
    {"Lan_Conf", "IP_Address_Source", "Use_DHCP", {0x0C, 0x01, 0x01, 0x04, 0x02}},
    {"Lan_Conf", "MAC_Address", "02:00:5e:10:20:3f", {0x0C, 0x01, 0x01, 0x05, 2, 0, 0x5e, 0x10, 0x20, 0x3f}},
    {"Lan_Conf", "Backup_Gateway_MAC_Address", "2:0:0:0:0:9", {0x0C, 0x01, 0x01, 0x0F, 2, 0, 0, 0, 0, 9}},
    {"Lan_Conf", "Vlan_id", "300", {0x0C, 0x01, 0x01, 0x14, 0x2C, 0x01}},
    {"Lan_Conf", "Vlan_Id_Enable", "Yes", {0x0C, 0x01, 0x01, 0x14, 0x00, 0x80}},
    {"Lan_Conf", "Vlan_Priority", "5", {0x0C, 0x01, 0x01, 0x15, 0x05}},
    {"Lan_Conf_Auth", "Operator_Enable_Auth_Type_None", "Yes", {0x0C, 0x01, 0x01, 0x02, 4, 4, 5, 4, 0}},
    {"Lan_Conf_Misc", "Enable_ARP_Response", "Yes", {0x0C, 0x01, 0x01, 0x0A, 0x02}},
    {"Rmcpplus_Conf_Privilege", "Maximum_Privilege_Cipher_Suite_Id_2", "Operator",
     {0x0C, 0x01, 0x01, 0x18, 0x00, 0x34, 0x02, 0, 0, 0, 0, 0, 0}},
    {"Lan_Channel", "Volatile_Enable_Per_Message_Auth", "No", {0x06, 0x40, 0x01, 0x92, 0x84}},
    {"Lan_Channel", "Non_Volatile_Access_Mode", "Shared", {0x06, 0x40, 0x01, 0x43, 0x44}},
    {"Lan_Channel", "Volatile_Channel_Privilege_Limit", "OEM_Proprietary", {0x06, 0x40, 0x01, 0x82, 0x85}},
    {"User3", "Lan_Privilege_Limit", "No_Access", {0x06, 0x43, 0x91, 0x03, 0x0F}},
    {"User3", "Lan_Enable_Link_Auth", "Yes", {0x06, 0x43, 0xB1, 0x03, 0x03}},
    {"User4", "Username", "newbie", {0x06, 0x45, 0x04, 'n', 'e', 'w', 'b', 'i', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"User4", "Password", "s3cret", {0x06, 0x47, 0x04, 0x02, 's', '3', 'c', 'r', 'e', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"User4", "Enable_User", "Yes", {0x06, 0x47, 0x04, 0x01}},
    {"SOL_Conf", "Enable_SOL", "No", {0x0C, 0x21, 0x01, 0x01, 0x00}},
    {"SOL_Conf", "Volatile_Bit_Rate", "115200", {0x0C, 0x21, 0x01, 0x06, 0x0A}},
    {"Chassis_Boot_Flags", "Boot_Device", "PXE", {0x00, 0x08, 0x05, 0x80, 0x04, 0, 0, 0}},
    {"Chassis_Boot_Flags", "Device_Instance_Selector", "Internal-5", {0x00, 0x08, 0x05, 0x80, 0, 0, 0, 0x15}},
    {"Chassis_Boot_Flags", "Firmware_Bios_Verbosity", "QUIET", {0x00, 0x08, 0x05, 0x80, 0, 0x20, 0, 0}},
};

class ConfigMappingTest : public ::testing::TestWithParam<MappingCase> {};

// Takes each key through both directions: a commit must turn the text into exactly one expected
// request, and a diff must then turn the BMC's stored bytes back into the same text. An encoder
// and a decoder that are wrong in the same way are still caught by the literal request bytes.
TEST_P(ConfigMappingTest, KeyBecomesItsRequestAndReadsBack) {
  const MappingCase &c = GetParam();
  ToolRig rig;
  StatefulBmc bmc;
  // A fresh rig and BMC for each case, so no case sees settings another one wrote and the
  // neighbouring bits in the expected requests are the BMC's initial ones.
  bmc.Attach(rig);
  std::string file = std::string("Section ") + c.section + "\n\t" + c.key + " " + c.value + "\nEndSection\n";
  rig.files()[u"fs0:\\one.conf"] = File(file);
  Result r = rig.Run("config commit -f fs0:\\one.conf");
  ASSERT_EQ(r.status, EFI_SUCCESS) << r.err;
  // The write itself, Set In Progress around LAN parameters aside.
  std::vector<Bytes> writes;
  for (const Bytes &s : bmc.sets) {
    // In a Set LAN Configuration Parameters request, byte 2 is the channel and byte 3 the
    // parameter, and parameter 0 is Set In Progress. The test of NetFn and command comes first
    // because byte 3 means something else in other requests: in Set User Password it is the
    // operation.
    if (!(s[0] == 0x0C && s[1] == 0x01 && s[3] == 0x00)) writes.push_back(s);
  }
  ASSERT_EQ(writes.size(), 1u) << r.out;
  // The assertion on the size above must stop the test first, since indexing an empty vector is
  // undefined.
  EXPECT_EQ(writes[0], c.request);
  // What was written reads back as the file says.
  r = rig.Run("config diff -f fs0:\\one.conf");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  // Holds for Password as well: the BMC cannot report it, so a diff has nothing to compare and
  // prints no line for it.
  EXPECT_EQ(r.out, "");
  if (std::string(c.key) != "Password") {
    EXPECT_EQ(r.out.find(c.value), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, ConfigMappingTest, ::testing::ValuesIn(kMappingCases),
                         [](const auto &info) {
                           // The index keeps the names apart even when two rows test the same key
                           // in different sections or with different values. Keys have only
                           // letters, digits and underscores, so they need no replacing.
                           return std::to_string(info.index) + "_" + info.param.key;
                         });

TEST_F(ConfigTest, LanParametersAreWrittenInsideSetInProgress) {
  Plant("Section Lan_Conf\n\tIP_Address 10.0.0.9\nEndSection\n");
  ASSERT_EQ(rig.Run("config commit -f fs0:\\bmc.conf").status, EFI_SUCCESS);
  // Parameter 0 takes 1 for set in progress, 2 for commit write and 0 for set complete. The
  // address must stand between the 1 and the 2, and the closing 0 ends the transaction for other
  // software that sets the LAN parameters.
  std::vector<Bytes> expected = {{0x0C, 0x01, 0x01, 0x00, 0x01},
                                 {0x0C, 0x01, 0x01, 0x03, 10, 0, 0, 9},
                                 {0x0C, 0x01, 0x01, 0x00, 0x02},
                                 {0x0C, 0x01, 0x01, 0x00, 0x00}};
  // Comparing the whole list checks the order, and also that nothing else was written.
  EXPECT_EQ(bmc.sets, expected);
}

// The LAN channel is found as lan print finds it: a BMC without Get Channel
// Info (QEMU's) is named by its completion code after the first request,
// not taken for a BMC without a LAN channel.
TEST_F(ConfigTest, ABmcWithoutGetChannelInfoIsNamedAsLanPrintNamesIt) {
  // Replaces the handler that the fixture's constructor attached, so the settings in bmc play no
  // part in this test.
  rig.bmc().SetHandler(Serve({}));
  Result r = rig.Run("config checkout -S Lan_Conf");
  EXPECT_EQ(r.status, EFI_DEVICE_ERROR);
  EXPECT_EQ(r.err,
            "ipmi: config checkout: Get Channel Info: completion code c1h (Invalid Command): "
            "EFI_DEVICE_ERROR\n");
  // The section's opening line must not appear either: the channel is looked up before any of the
  // section is printed.
  EXPECT_EQ(r.out, "");
}

// ---- commit: reports, a second run, refusals ----

const char kRollout[] =
    "# a rollout\r\n"
    "Section User4\r\n"
    "\tUsername rack-admin\r\n"
    "\tPassword Sup3rSecret\r\n"
    "\tEnable_User Yes\r\n"
    "\tLan_Enable_IPMI_Msgs Yes\r\n"
    "\tLan_Privilege_Limit Administrator\r\n"
    "\t## Lan_Session_Limit\r\n"
    "EndSection\r\n"
    "Section Lan_Conf\r\n"
    "\tIP_Address_Source Static\r\n"
    "\tip_address 10.20.30.40\r\n"
    "\tVlan_id 12\r\n"
    "EndSection\r\n";

// The file has CRLF ends, a commented key and one key in lower case, which the report gives back
// as Lan_Conf:IP_Address, the tool's own spelling.
TEST_F(ConfigTest, CommitReportsEachChangeAndASecondRunChangesNothing) {
  Plant(kRollout);
  Result r = rig.Run("config commit -f fs0:\\bmc.conf");
  ASSERT_EQ(r.status, EFI_SUCCESS) << r.err;
  // The eight keys split three ways. Five changed, and IP_Address_Source was Static already.
  // Password and Enable_User could not be compared with an old value, so they are reported as
  // written and are in neither count: 5 + 1 + 2 = 8.
  EXPECT_EQ(r.out,
            "User4:Username - applied=`rack-admin':was=`'\n"
            "User4:Password - written (the BMC does not report it)\n"
            "User4:Enable_User - written (the BMC does not report it)\n"
            "User4:Lan_Enable_IPMI_Msgs - applied=`Yes':was=`No'\n"
            "User4:Lan_Privilege_Limit - applied=`Administrator':was=`'\n"
            "Lan_Conf:IP_Address - applied=`10.20.30.40':was=`192.168.50.20'\n"
            "Lan_Conf:Vlan_id - applied=`12':was=`0'\n"
            "5 changed, 1 already as the file says\n");
  EXPECT_EQ(bmc.users[4].name, "rack-admin");
  EXPECT_EQ(bmc.users[4].password, "Sup3rSecret");
  // 10h is the IPMI messaging bit and 4 the administrator level, so two keys of the file meet in
  // this one byte.
  EXPECT_EQ(bmc.users[4].access, 0x14);
  EXPECT_EQ(bmc.lan[3], (Bytes{10, 20, 30, 40}));
  // The password must not show on either stream; the report names its key and leaves out the
  // value.
  EXPECT_EQ(r.out.find("Sup3rSecret"), std::string::npos);
  EXPECT_EQ(r.err.find("Sup3rSecret"), std::string::npos);

  // Now seven of the eight keys match. Enable_User has moved to them from the written ones, since
  // the BMC can tell its state once it has been set. Password alone is sent again.
  r = rig.Run("config commit -f fs0:\\bmc.conf");
  ASSERT_EQ(r.status, EFI_SUCCESS) << r.err;
    // The password again, since the BMC cannot say it holds it already.
  EXPECT_EQ(r.out,
            "User4:Password - written (the BMC does not report it)\n"
            "0 changed, 7 already as the file says\n");
  r = rig.Run("config diff -f fs0:\\bmc.conf");
  EXPECT_EQ(r.status, EFI_SUCCESS);
  EXPECT_EQ(r.out, "");
}

TEST_F(ConfigTest, DiffShowsWhatDiffersAsIpmiConfigDoes) {
  Plant(kRollout);
  // -S narrows the diff to one section, so the User4 keys, which differ too, are not printed.
  Result r = rig.Run("config diff -f fs0:\\bmc.conf -S Lan_Conf");
  // Finding differences is no failure: the status says that the comparison was made, and the
  // output says what differs.
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  EXPECT_EQ(r.out,
            "Lan_Conf:IP_Address - input=`10.20.30.40':actual=`192.168.50.20'\n"
            "Lan_Conf:Vlan_id - input=`12':actual=`0'\n");
  EXPECT_TRUE(bmc.sets.empty());
}

struct BadFile {
  const char *name;
  const char *tail;   // added to a good section
  // Matched as a part of the output, so a row may stop where the rest of a message does not
  // matter, as after "takes: Possible values:".
  const char *error;  // on standard error
};

// Each fault stands after good keys: nothing of the file may be written.
const BadFile kBadFiles[] = {
    {"unknown section", "Section Lan_Confx\n\tIP_Address 1.2.3.4\nEndSection\n",
     "line 6: IP_Address: unknown section: Lan_Confx"},
    {"unknown key", "Section Lan_Conf\n\tIP_Adress 1.2.3.4\nEndSection\n",
     "line 6: Lan_Conf:IP_Adress: unknown key"},
    {"ip out of range", "Section Lan_Conf\n\tIP_Address 1.2.3.256\nEndSection\n",
     "line 6: Lan_Conf:IP_Address: takes: an IPv4 address (a.b.c.d)"},
    {"vlan out of range", "Section Lan_Conf\n\tVlan_id 4096\nEndSection\n",
     "line 6: Lan_Conf:Vlan_id: takes: a decimal number in range"},
    {"bad word", "Section User3\n\tLan_Privilege_Limit Root\nEndSection\n",
     "line 6: User3:Lan_Privilege_Limit: takes: Possible values:"},
    {"long password", "Section User3\n\tPassword 123456789012345678901\nEndSection\n",
     "line 6: User3:Password: takes: at most 20 characters"},
    {"no such user", "Section User9\n\tUsername x\nEndSection\n",
     "line 6: User9:Username: the BMC has no such user"},
    {"twice", "Section Lan_Conf\n\tVlan_id 2\n\tVLAN_ID 3\nEndSection\n",
     "line 7: Lan_Conf:VLAN_ID: given twice"},
    {"cut short", "Section Lan_Conf\n\tVlan_id 2\n", "line 6: file ends within a section"},
    {"refused read", "Section User3\n\tSOL_Payload_Access Yes\nEndSection\n",
     "line 6: User3:SOL_Payload_Access: the BMC answers completion code c1h"},
};

class ConfigBadFileTest : public ::testing::TestWithParam<BadFile> {};

// The good IP_Address key ahead of the fault is what makes the test count: a commit that wrote as
// it read would have changed the address before it reached the bad line.
TEST_P(ConfigBadFileTest, NamesFileLineAndKeyAndWritesNothing) {
  ToolRig rig;
  StatefulBmc bmc;
  bmc.Attach(rig);
  std::string file = std::string("Section Lan_Conf\n\tIP_Address 10.9.9.9\nEndSection\n\n") +
                     GetParam().tail;
  rig.files()[u"fs0:\\bmc.conf"] = File(file);
  Result r = rig.Run("config commit -f fs0:\\bmc.conf");
  EXPECT_NE(r.status, EFI_SUCCESS);
  EXPECT_NE(r.err.find(GetParam().error), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  // The path once, above the lines at fault.
  EXPECT_EQ(r.err.find("fs0:\\bmc.conf"), r.err.rfind("fs0:\\bmc.conf")) << r.err;
  EXPECT_TRUE(bmc.sets.empty());
  // The address the BMC starts with, still there: a second look at the same rule through the
  // stored setting and not the list of requests.
  EXPECT_EQ(bmc.lan[3], (Bytes{192, 168, 50, 20}));
}

INSTANTIATE_TEST_SUITE_P(Files, ConfigBadFileTest, ::testing::ValuesIn(kBadFiles),
                         CaseByNameOf<BadFile>);

TEST_F(ConfigTest, SectionsIpmiConfigHasAndTheToolLeavesOutAreSkippedWithANote) {
  Plant("Section Lan6_Conf\n\t## READ-ONLY\nEndSection\nSection Lan_Conf\n"
        "\tIPv4_Header_Flags 0x0\n\tVlan_id 7\nEndSection\n");
  Result r = rig.Run("config commit -f fs0:\\bmc.conf");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  EXPECT_NE(r.err.find("line 5: Lan_Conf:IPv4_Header_Flags is not supported: left as it is"),
            std::string::npos) << r.err;
  // Parameter 20 is the VLAN setting, low byte first. The second byte stays 0 because Vlan_id
  // alone does not set the enable bit, 80h in that byte.
  EXPECT_EQ(bmc.lan[20], (Bytes{7, 0}));
}

TEST_F(ConfigTest, BlankValuesLeaveTheSettingAsItIs) {
  // As ipmi-config checks out a setting without a name (privilege 0).
  Plant("Section User3\n\tLan_Privilege_Limit\n\tLan_Enable_Link_Auth Yes\nEndSection\n");
  Result r = rig.Run("config commit -f fs0:\\bmc.conf");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  // 33h is link authentication (20h), messaging (10h) and privilege 3, operator. Set User Access
  // sends the privilege along with the flags, so the blank key must carry over the level the user
  // has; a 0 in its place would give 30h.
  EXPECT_EQ(bmc.users[3].access, 0x33);
}

// Three commits in turn on the same BMC, each starting from what the one before left. The check
// looks at the state the whole file would lead to, and not at each key alone.
TEST_F(ConfigTest, CommitRefusesToLockOutTheLastAdministratorUnlessForced) {
  Plant("Section User2\n\tLan_Privilege_Limit Operator\nEndSection\n");
  Result r = rig.Run("config commit -f fs0:\\bmc.conf");
  // User 2 is the one administrator at the start, so lowering that user leaves nobody who could
  // log in over the LAN to undo it.
  EXPECT_EQ(r.status, EFI_ACCESS_DENIED);
  EXPECT_NE(r.err.find("no enabled user could log in over LAN channel 1 as administrator"),
            std::string::npos) << r.err;
  EXPECT_TRUE(bmc.sets.empty());

  // Another administrator in the same file makes it safe.
  Plant("Section User3\n\tLan_Privilege_Limit Administrator\nEndSection\n"
        "Section User2\n\tLan_Privilege_Limit Operator\nEndSection\n");
  EXPECT_EQ(rig.Run("config commit -f fs0:\\bmc.conf").status, EFI_SUCCESS);
  // The low four bits of the access byte are the privilege level, and 3 is operator: user 2 was
  // lowered, now that user 3 takes over as administrator.
  EXPECT_EQ(bmc.users[2].access & 0x0F, 3);

  // A disabled LAN channel locks everyone out as well.
  Plant("Section Lan_Channel\n\tVolatile_Access_Mode Disabled\nEndSection\n");
  EXPECT_EQ(rig.Run("config commit -f fs0:\\bmc.conf").status, EFI_ACCESS_DENIED);
  // The file that was just refused, unchanged: --force is all that lets it through.
  EXPECT_EQ(rig.Run("config commit -f fs0:\\bmc.conf --force").status, EFI_SUCCESS);
  // The low three bits of the first byte are the access mode, and 0 is disabled. channel[0] is the
  // volatile setting and channel[1] the non-volatile one.
  EXPECT_EQ(bmc.channel[0][0] & 0x07, 0);
}

// The privilege level stays at administrator here. The check must count a disabled user as unable
// to log in, whatever the level says.
TEST_F(ConfigTest, DisablingTheOnlyAdministratorIsRefused) {
  Plant("Section User2\n\tEnable_User No\nEndSection\n");
  EXPECT_EQ(rig.Run("config commit -f fs0:\\bmc.conf").status, EFI_ACCESS_DENIED);
  EXPECT_TRUE(bmc.sets.empty());
}

// A file that leaves no LAN administrator, now or after the BMC's next
// reset (the non-volatile channel setting), is refused; one that leaves one
// commits.
struct LockOutCase {
  const char *name;
  const char *file;
  EFI_STATUS status;
  // The first byte is the access mode, 2 for always available, and the second the privilege limit,
  // 4 for administrator. Rows that leave the field out get this value, under which an
  // administrator can log in after a reset.
  Bytes non_volatile = {0x02, 0x04};  // the BMC's non-volatile channel access
};

// The cases take away, one at a time, the things an administrator's login rests on: the channel's
// mode, its privilege limit and the user's messaging bit. Shared mode still allows the login, so
// that row commits. In the last row the limit is 3, operator, before the file is read, and the
// file itself changes nothing about that.
const LockOutCase kLockOutCases[] = {
    {"volatile disabled", "Section Lan_Channel\n\tVolatile_Access_Mode Disabled\nEndSection\n",
     EFI_ACCESS_DENIED},
    {"non-volatile disabled",
     "Section Lan_Channel\n\tNon_Volatile_Access_Mode Disabled\nEndSection\n", EFI_ACCESS_DENIED},
    {"non-volatile limit",
     "Section Lan_Channel\n\tNon_Volatile_Channel_Privilege_Limit Operator\nEndSection\n",
     EFI_ACCESS_DENIED},
    {"no messaging", "Section User2\n\tLan_Enable_IPMI_Msgs No\nEndSection\n", EFI_ACCESS_DENIED},
    {"non-volatile shared", "Section Lan_Channel\n\tNon_Volatile_Access_Mode Shared\nEndSection\n",
     EFI_SUCCESS},
    // A lock-out the BMC already has is not the file's doing: said, not refused.
    {"already locked", "Section User3\n\tLan_Privilege_Limit User\nEndSection\n", EFI_SUCCESS,
     {0x02, 0x03}},
};

// A table's case committed as fs0:\bmc.conf on a fresh rig and BMC.
template <typename Case>
class ConfigFileCase : public ::testing::TestWithParam<Case> {
 protected:
  ConfigFileCase() { bmc.Attach(rig); }
  Result Commit() {
    // this-> is needed because GetParam comes from a base class that depends on the template
    // parameter; without it the name is not looked up there.
    rig.files()[u"fs0:\\bmc.conf"] = File(this->GetParam().file);
    return rig.Run("config commit -f fs0:\\bmc.conf");
  }
  ToolRig rig;
  StatefulBmc bmc;
};

class ConfigLockOutTest : public ConfigFileCase<LockOutCase> {};

TEST_P(ConfigLockOutTest, RefusedWhenNoAdministratorIsLeftEitherWay) {
  // Must be set before Commit, since the check reads the channel settings from the BMC during the
  // run. The volatile copy in channel[0] keeps its initial value.
  bmc.channel[1] = GetParam().non_volatile;
  Result r = Commit();
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  if (GetParam().status != EFI_SUCCESS) {
    EXPECT_NE(r.err.find("no enabled user could log in over LAN channel 1 as administrator"),
              std::string::npos) << r.err;
    EXPECT_TRUE(bmc.sets.empty());
  } else if (GetParam().non_volatile[1] < 4) {
    EXPECT_NE(r.err.find("note: no enabled user can log in over LAN channel 1 as administrator "
                         "after the BMC's next reset, before this file as after it"),
              std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ConfigLockOutTest, ::testing::ValuesIn(kLockOutCases),
                         CaseByNameOf<LockOutCase>);

// The requests a run made, as (NetFn, Cmd, data) in order.
std::vector<Bytes> Exchanges(ToolRig &rig, size_t from) {
  std::vector<Bytes> out;
  const auto &all = rig.bmc().Requests();
  // from is the size of the request log just before the run, so what earlier runs sent is left
  // out.
  for (size_t i = from; i < all.size(); i++) {
    Bytes r = all[i];
    // On the wire the first byte holds the NetFn in its upper six bits and the LUN in the lower
    // two. The shift leaves the NetFn alone: 18h becomes 06h. It works on a copy, so the rig's log
    // stays as it was.
    r[0] >>= 2;
    out.push_back(r);
  }
  return out;
}

size_t CountOf(const std::vector<Bytes> &requests, uint8_t netfn, uint8_t cmd) {
  size_t n = 0;
  // Each comparison adds 0 or 1. Both bytes are read without a look at the size, so a request must
  // have at least its NetFn and command.
  for (const Bytes &r : requests) n += r[0] == netfn && r[1] == cmd;
  return n;
}

// Compares whole requests, data included. Get User Access for user 2 and for user 3 are two
// different requests; the same user asked twice is a repeat.
bool NoneRepeated(const std::vector<Bytes> &requests) {
  std::set<Bytes> seen;
  for (const Bytes &r : requests) {
    if (!seen.insert(r).second) return false;
  }
  return true;
}

TEST_F(ConfigTest, TheLockOutCheckAsksEachUserOnce) {
  // 63 users, the last the only administrator: every user has to be read.
  bmc.max_users = 63;
  // Lowers user 2 to operator (13h) with messaging left on, so that user 63 (14h) is the one
  // administrator. The file lowers that one, and the check cannot stop early at an administrator
  // it has found.
  bmc.users[2].access = 0x13;
  bmc.users[63].access = 0x14;
  Plant("Section User63\n\tLan_Privilege_Limit User\nEndSection\n");
  size_t before = rig.bmc().Requests().size();
  EXPECT_EQ(rig.Run("config commit -f fs0:\\bmc.conf").status, EFI_ACCESS_DENIED);
  std::vector<Bytes> asked = Exchanges(rig, before);
  EXPECT_TRUE(NoneRepeated(asked));
  // User 63 is needed twice, for the old value of the key and for the check, but is asked for
  // once: the answer has to be kept between the two.
  EXPECT_EQ(CountOf(asked, 0x06, 0x44), 63u);  // Get User Access
  // The channel lookup and its two access settings besides.
  EXPECT_EQ(asked.size(), 63u + 3u);
}

// A commit reads only what its keys need, and writes only what differs.
struct CostCase {
  const char *file;
  // Counts requests of both kinds, reads and writes. An exact number, so an extra read fails the
  // test just as a missing write does.
  size_t exchanges;
};

// The SOL row costs one more than the boot flags row, since SOL requests carry the channel number
// and the channel has to be looked up first: lookup, read, write. SOL writes have no Set In
// Progress around them here.
const CostCase kCostCases[] = {
    // Get Channel Info, Get LAN, then Set In Progress, the parameter, commit, complete.
    {"Section Lan_Conf\n\tIP_Address 10.1.2.3\nEndSection\n", 6},
    // Already so: the channel lookup and the read.
    {"Section Lan_Conf\n\tIP_Address 192.168.50.20\nEndSection\n", 2},
    // No channel needed.
    {"Section Chassis_Boot_Flags\n\tBoot_Device PXE\nEndSection\n", 2},
    {"Section SOL_Conf\n\tEnable_SOL No\nEndSection\n", 3},
};

class ConfigCostTest : public ConfigFileCase<CostCase> {};

TEST_P(ConfigCostTest, OneKeyTakesItsReadAndWriteOnly) {
  // Taken before the commit, so that requests from attaching or setting up would not be counted.
  size_t before = rig.bmc().Requests().size();
  Result r = Commit();
  ASSERT_EQ(r.status, EFI_SUCCESS) << r.err;
  std::vector<Bytes> asked = Exchanges(rig, before);
  EXPECT_EQ(asked.size(), GetParam().exchanges) << GetParam().file;
  EXPECT_TRUE(NoneRepeated(asked));
}

// The cases have no names, so GoogleTest numbers them; that is why the size check above prints the
// file.
INSTANTIATE_TEST_SUITE_P(Files, ConfigCostTest, ::testing::ValuesIn(kCostCases));

TEST_F(ConfigTest, CheckoutAsksEachThingOnceAndNotWhatTheBmcLacks) {
  bmc.max_users = 63;
  size_t before = rig.bmc().Requests().size();
  // The error is the key this BMC lacks, as in the other checkouts; the file is still written and
  // the requests can be counted.
  EXPECT_EQ(rig.Run("config checkout -f fs0:\\all.conf").status, EFI_DEVICE_ERROR);
  std::vector<Bytes> asked = Exchanges(rig, before);
  EXPECT_TRUE(NoneRepeated(asked));
  // The first C1h says the BMC has no Get User Payload Access.
  EXPECT_EQ(CountOf(asked, 0x06, 0x4D), 1u);
  // One Get User Access and one Get User Name per user. Several keys of a section come from the
  // same access byte, so a read for each key would show here as a multiple of 63.
  EXPECT_EQ(CountOf(asked, 0x06, 0x44), 63u);
  EXPECT_EQ(CountOf(asked, 0x06, 0x46), 63u);
}

// Everything is checked before anything is written, as ipmi-config does,
// and each message names the fix.
struct CheckCase {
  const char *name;
  // A std::string and not a pointer, because the UTF-16 case has NUL bytes in it. With the s
  // suffix its literal keeps its full length, where a plain pointer would end after the S.
  std::string file;
  const char *error;  // on standard error, under the path
  // The file's name matters to the checks: default.conf is shared between machines, so addresses
  // of one machine are refused in it. Rows without a path get an ordinary name.
  const char16_t *path = u"fs0:\\bmc.conf";
};

using namespace std::string_literals;

// A row that ends in a newline also pins where the message ends, so nothing may follow it, such as
// a suggestion. DEFAULT.CONF shows that the shared name is matched without regard to case. A blank
// key counts as given, so a second Vlan_id is refused even though the first would have changed
// nothing.
const CheckCase kCheckCases[] = {
    {"name of another user", "Section User3\n\tUsername admin\nEndSection\n",
     "line 2: User3:Username: the name admin is user 2's on the BMC"},
    {"one name twice in the file",
     "Section User4\n\tUsername bob\nEndSection\nSection User5\n\tUsername bob\nEndSection\n",
     "line 5: User5:Username: the name bob is given to User4 at line 2"},
    {"user 1's name",
     "Section Lan_Conf\n\tVlan_id 170\nEndSection\nSection User1\n\tUsername anon\nEndSection\n",
     "line 5: User1:Username: user 1 is the anonymous user, whose name (NULL) is fixed"},
    {"static IP in default.conf", "Section Lan_Conf\n\tVlan_id 170\n\tIP_Address 10.0.0.5\nEndSection\n",
     "line 3: Lan_Conf:IP_Address: the shared default.conf would give every machine without a file "
     "of its own this same address", u"fs0:\\provision\\DEFAULT.CONF"},
    {"MAC in default.conf", "Section Lan_Conf\n\tMAC_Address 02:00:00:00:00:01\nEndSection\n",
     "line 2: Lan_Conf:MAC_Address: the shared default.conf", u"fs0:\\default.conf"},
    {"bom", "\xEF\xBB\xBFSection Lan_Conf\n\tVlan_id 2\nEndSection\n",
     "line 1: the file begins with a UTF-8 byte order mark (BOM): save it as plain ASCII"},
    {"utf16", "\xFF\xFES\0e\0c\0t\0i\0o\0n\0"s,
     "line 1: the file is UTF-16 text (as the Shell's > writes it): save it as ASCII (>a in the Shell)"},
    {"missing EndSection", "Section Lan_Conf\n\tVlan_id 2\nSection User3\n\tUsername x\nEndSection\n",
     "line 3: Section within a section: Section Lan_Conf of line 1 has no EndSection"},
    {"missing last EndSection", "Section Lan_Conf\n\tVlan_id 2\n",
     "line 2: file ends within a section: Section Lan_Conf of line 1 has no EndSection"},
    {"near key", "Section Lan_Conf\n\tVlan_id 2\n\tIP_Adress 1.2.3.4\nEndSection\n",
     "line 3: Lan_Conf:IP_Adress: unknown key; the nearest is IP_Address\n"},
    {"near numbered key", "Section Rmcpplus_Conf_Privilege\n\tMaximum_Privilege_Cipher_Suite_Id3 User\nEndSection\n",
     "line 2: Rmcpplus_Conf_Privilege:Maximum_Privilege_Cipher_Suite_Id3: unknown key; the "
     "nearest is Maximum_Privilege_Cipher_Suite_Id_N\n"},
    {"near section", "Section Lan_Cnf\n\tVlan_id 2\n\tIP_Address 1.2.3.4\nEndSection\n",
     "line 2: Vlan_id: unknown section: Lan_Cnf; the nearest is Lan_Conf\n"},
    {"near user section", "Section Usr3\n\tUsername x\nEndSection\n",
     "line 2: Username: unknown section: Usr3; the nearest is User3\n"},
    {"blank, then given again", "Section Lan_Conf\n\tVlan_id\n\tVlan_id 3\nEndSection\n",
     "line 3: Lan_Conf:Vlan_id: given twice\n"},
    {"not a mask", "Section Lan_Conf\n\tSubnet_Mask 255.0.255.0\nEndSection\n",
     "line 2: Lan_Conf:Subnet_Mask: takes: a subnet mask (ones, then zeros: 255.255.255.0), not "
     "`255.0.255.0'\n"},
    {"refused value repeated", "Section Lan_Conf\n\tIP_Address_Source DHCP\nEndSection\n",
     "line 2: Lan_Conf:IP_Address_Source: takes: Possible values: "
     "Unspecified/Static/Use_DHCP/Use_BIOS/Use_Others, not `DHCP'\n"},
};

class ConfigCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ConfigCheckTest, NamesTheFixAndWritesNothing) {
  ToolRig rig;
  StatefulBmc bmc;
  bmc.Attach(rig);
  const CheckCase &c = GetParam();
  rig.files()[c.path] = File(c.file);
  // Narrows the path one character at a time, which keeps it intact because the paths in the table
  // are plain ASCII.
  std::string path(c.path, c.path + std::char_traits<char16_t>::length(c.path));
  Result r = rig.Run("config commit -f " + path);
  EXPECT_EQ(r.status, EFI_INVALID_PARAMETER) << r.err;
  // The path stands on a heading line of its own, and each fault follows on a line indented by two
  // blanks, which the next check relies on.
  EXPECT_NE(r.err.find("ipmi: config commit: " + path + ":\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n  " + std::string(c.error)), std::string::npos) << r.err;
  // find and rfind give the same place only when the text occurs once. The check on the heading
  // above has already ruled out that it is missing altogether.
  EXPECT_EQ(r.err.find(path), r.err.rfind(path)) << r.err;
  // One fault, said once; the outcome last.
  EXPECT_EQ(r.err.find(c.error), r.err.rfind(c.error)) << r.err;
  // ends_with makes the outcome the last thing on standard error, where it can be seen after a
  // long list of faults.
  EXPECT_TRUE(r.err.ends_with("ipmi: config commit: nothing written: EFI_INVALID_PARAMETER\n"))
      << r.err;
  EXPECT_TRUE(bmc.sets.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, ConfigCheckTest, ::testing::ValuesIn(kCheckCases),
                         CaseByNameOf<CheckCase>);

TEST_F(ConfigTest, ASharedDefaultMayLeaveAddressesToDhcp) {
  const char file[] = "Section Lan_Conf\n\tIP_Address_Source Use_DHCP\n\tIP_Address 0.0.0.0\nEndSection\n";
  rig.files()[u"fs0:\\default.conf"] = File(file);
  Result r = rig.Run("config commit -f fs0:\\default.conf");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  // Parameter 4 is the address source, and 2 means DHCP.
  EXPECT_EQ(bmc.lan[4], Bytes{0x02});
  // The anonymous user's NULL, as ipmi-config writes it, leaves the name.
  Plant("Section User1\n\tUsername NULL\nEndSection\n");
  EXPECT_EQ(rig.Run("config commit -f fs0:\\bmc.conf").status, EFI_SUCCESS);
  EXPECT_TRUE(bmc.users[1].name.empty());
}

TEST_F(ConfigTest, AUsersFieldsAreWrittenNamePasswordEnablePrivilege) {
  // The file's order is the other way round.
  Plant("Section User4\n\tLan_Privilege_Limit Administrator\n\tLan_Enable_IPMI_Msgs Yes\n"
        "\tEnable_User Yes\n\tPassword pw4\n\tUsername four\nEndSection\n");
  ASSERT_EQ(rig.Run("config commit -f fs0:\\bmc.conf").status, EFI_SUCCESS);
  std::vector<std::pair<int, int>> order;  // command, and Set User Password's operation
  // Set User Password carries its operation in byte 3, 2 to set the password and 1 to enable the
  // user. Without it the two 47h requests would look alike. Other commands get -1, as they have no
  // such byte.
  for (const Bytes &s : bmc.sets) order.push_back({s[1], s[1] == 0x47 ? s[3] : -1});
  // Four requests for five keys: messaging and privilege go together in the one Set User Access
  // (43h). In this order the password is in place before the user is enabled, and the
  // administrator level comes last.
  std::vector<std::pair<int, int>> expected = {{0x45, -1}, {0x47, 0x02}, {0x47, 0x01}, {0x43, -1}};
  EXPECT_EQ(order, expected);
}

// Calls ConfigCommit directly, as a caller with the file already in memory would, and checks that
// the outcome carries enough for a report without any console output.
TEST_F(ConfigTest, TheCommitIsAFunctionWithAReasonForAReport) {
  const char file[] = "Section Lan_Conf\n\tVlan_id 170\nEndSection\nSection User1\n\tUsername anon\nEndSection\n";
  CONFIG_FILE_OPTIONS options = {};
  // The file's text comes from Data and Size; this name serves to identify it in the reason. The
  // cast is between two 16-bit character types that C++ keeps distinct.
  options.File = reinterpret_cast<const CHAR16 *>(u"http://boot/provision/SN-1.conf");
  options.Data = file;
  options.Size = sizeof(file) - 1;
  options.BmcWaitSeconds = 0;
  // Left without values on purpose of the check below: the commit has to fill in the fields it
  // reports, on failure as on success.
  CONFIG_OUTCOME outcome;
  EXPECT_EQ(ConfigCommit(&rig.tool(), &options, &outcome), EFI_INVALID_PARAMETER);
  // A single line with the file, the line and the key in it, where the command prints the path as
  // a heading and the faults below it.
  EXPECT_STREQ(outcome.Reason,
               "http://boot/provision/SN-1.conf line 5: User1:Username: user 1 is the anonymous "
               "user, whose name (NULL) is fixed: leave it out");
  EXPECT_TRUE(bmc.sets.empty());

  const char good[] = "Section Lan_Conf\n\tVlan_id 170\n\tIP_Address 192.168.50.20\nEndSection\n";
  options.Data = good;
  options.Size = sizeof(good) - 1;
  EXPECT_EQ(ConfigCommit(&rig.tool(), &options, &outcome), EFI_SUCCESS);
  // The same outcome is used for both calls, so this also shows that the reason of the earlier
  // failure does not linger.
  EXPECT_STREQ(outcome.Reason, "");
  EXPECT_EQ(outcome.Changed, 1u);
  // Vlan_id goes to 170 and counts as changed; the address is the one the BMC has already.
  EXPECT_EQ(outcome.Same, 1u);
}

// A BMC answering D2h (initialization in progress), as after AC power-on.
struct Initializing {
  // References, so the rig and the BMC must outlive this object. It adds a delay in front of the
  // BMC and keeps no settings itself.
  ToolRig &rig;
  StatefulBmc &bmc;
  // A time on the rig's own clock, in milliseconds; from then on requests reach the BMC.
  uint64_t ready_ms;
  size_t d2 = 0;
  void Attach() {
    // The handler captures this, so the object has to stay where it is and stay alive for as long
    // as the rig may send a request. Attaching replaces the handler the fixture set up.
    rig.bmc().SetHandler([this](const Bytes &request) {
      // A response has the request's NetFn plus one and the same command. For a first byte of 30h:
      // shifted down it is 0Ch, with the low bit set 0Dh, and shifted back 34h, with LUN 0.
      Bytes response = {static_cast<uint8_t>(((request[0] >> 2) | 1) << 2), request[1]};
      if (rig.NowMs() < ready_ms) {
        d2++;
        response.push_back(0xD2);
        return response;
      }
      // The BMC's answer begins with the completion code, the same place the D2h takes in the
      // branch above; the two header bytes are added here.
      Bytes answer = bmc.Answer(request);
      response.insert(response.end(), answer.begin(), answer.end());
      return response;
    });
  }
};

TEST_F(ConfigTest, ABmcStillInitializingIsWaitedFor) {
  Initializing slow{rig, bmc, 30000};
  slow.Attach();
  Plant("Section Lan_Conf\n\tIP_Address 10.0.0.9\nEndSection\n");
  Result r = rig.Run("config commit -f fs0:\\bmc.conf");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  // The lower bound shows that the commit did wait for the BMC. The upper one shows that it went
  // on soon after and did not sleep through the whole 60 s it allows itself.
  EXPECT_GE(rig.NowMs(), 30000u);
  EXPECT_LT(rig.NowMs(), 40000u);
  // The whole of standard error: the wait is announced once, however many times the BMC is asked
  // in the meantime.
  EXPECT_EQ(r.err, "ipmi: config commit: the BMC is not ready (completion code d2h): waiting up "
                   "to 60 s\n");
  EXPECT_EQ(bmc.lan[3], (Bytes{10, 0, 0, 9}));
}

TEST_F(ConfigTest, ABmcNotReadyWithinTheWaitFailsTheCommitWithThatReason) {
  // A time the clock does not reach, so the BMC answers D2h to the end of the test.
  Initializing never{rig, bmc, UINT64_MAX};
  never.Attach();
  Plant("Section Lan_Conf\n\tIP_Address 10.0.0.9\nEndSection\n");
  Result r = rig.Run("config commit -f fs0:\\bmc.conf --wait 5");
  // A timeout and not a device error, so a caller can tell a BMC that is still starting from one
  // that refused something.
  EXPECT_EQ(r.status, EFI_TIMEOUT);
  EXPECT_NE(r.err.find("ipmi: config commit: the BMC was not ready within 5 s: completion code "
                       "d2h (Command response could not be provided: BMC initialization"),
            std::string::npos) << r.err;
  // The limit is looser than the 5 s asked for, to leave room for an attempt under way when the
  // time runs out.
  EXPECT_LT(rig.NowMs(), 10000u);
  EXPECT_TRUE(bmc.sets.empty());
}

TEST_F(ConfigTest, ABmcThatDoesNotAnswerIsWaitedForWithinTheBound) {
  // With the interface's input buffer flag stuck at full, no request can be handed over. The BMC
  // gives no completion code at all, and the reason has to say "no answer" in place of one.
  rig.bmc().SetIbfStuck(true);
  Plant("Section Lan_Conf\n\tIP_Address 10.0.0.9\nEndSection\n");
  Result r = rig.Run("config commit -f fs0:\\bmc.conf --wait 20");
  EXPECT_EQ(r.status, EFI_TIMEOUT);
  EXPECT_NE(r.err.find("the BMC was not ready within 20 s: no answer ("), std::string::npos) << r.err;
  // Wider than in the D2h case, because an attempt without an answer takes time itself before it
  // gives up.
  EXPECT_LT(rig.NowMs(), 40000u);
}

TEST_F(ConfigTest, ARefusalPartwayStopsAndSaysWhatWasWritten) {
  // The key is the command and the parameter, the value the completion code to answer with. The
  // rest of the file's settings are still accepted.
  bmc.refuse[{0x01, 0x14}] = 0xCC;  // Set LAN parameter 20 (VLAN)
  Plant(kRollout);
  Result r = rig.Run("config commit -f fs0:\\bmc.conf");
  EXPECT_EQ(r.status, EFI_DEVICE_ERROR);
  // The settings written before the refusal stay written and are reported. Vlan_id is the file's
  // last key, so the one setting not written is the refused one itself.
  EXPECT_NE(r.out.find("Lan_Conf:IP_Address - applied=`10.20.30.40'"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Lan_Conf:Vlan_id - refused\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", 1 not written\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("the BMC refused a setting: completion code cch"), std::string::npos)
      << r.err;
}

TEST_F(ConfigTest, ArgumentsAreCheckedBeforeAnyExchange) {
  // Missing -f, -f without a path, an unknown section, a section that is skipped in a file but
  // cannot be asked for by name, --force outside commit, and a user number below 1, where users
  // start.
  const char *lines[] = {"config commit", "config commit -f", "config checkout -S Nowhere",
                         "config checkout -S Lan6_Conf", "config diff -f a --force",
                         "config checkout -S User0"};
  for (const char *line : lines) {
    Result r = rig.Run(line);
    EXPECT_EQ(r.status, EFI_INVALID_PARAMETER) << line;
  }
  EXPECT_TRUE(bmc.sets.empty());
}

TEST_F(ConfigTest, AMissingFileIsNamed) {
  Result r = rig.Run("config commit -f fs0:\\none.conf");
  // A missing file keeps its own status, apart from the invalid parameter that a file with faults
  // gives.
  EXPECT_EQ(r.status, EFI_NOT_FOUND);
  EXPECT_NE(r.err.find("fs0:\\none.conf"), std::string::npos);
}

TEST_F(ConfigTest, AGuestCheckoutCommitsBackUnchanged) {
  // As many users as IPMI allows, as ipmi_sim has: every block of the file
  // is held at once.
  bmc.max_users = 63;
  // The error stands for the keys this BMC lacks; the file is complete apart from them, and ASSERT
  // stops the test if the checkout ended in some other way.
  ASSERT_EQ(rig.Run("config checkout -f fs0:\\all.conf").status, EFI_DEVICE_ERROR);
  rig.files()[u"fs0:\\bmc.conf"] = rig.files()[u"fs0:\\all.conf"];
  Result r = rig.Run("config commit -f fs0:\\bmc.conf");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  // The file carries no password and no user enable setting, as those were written behind ##, so
  // there is nothing that would have to be sent blindly.
  EXPECT_NE(r.out.find("0 changed"), std::string::npos) << r.out;
  EXPECT_EQ(rig.Run("config diff -f fs0:\\bmc.conf").out, "");
  std::string file = Text(rig.files()[u"fs0:\\all.conf"]);
  EXPECT_NE(file.find("Section User63\n"), std::string::npos);
  EXPECT_NE(file.find("Section Chassis_Boot_Flags\n"), std::string::npos);
}

}  // namespace

namespace {

using namespace tool_test;

// One machine: the serial number its SMBIOS table gives, the files in its folder, and the two
// names that config machine should derive from them.
struct MachineCase {
  const char *serial;
  std::vector<std::u16string> files;  // planted in fs1:\provision
  const char16_t *folder;             // the report folder name
  const char16_t *conf;               // the file chosen
};

// A file named for the serial goes before default.conf, and with neither the result is the word
// none. Characters such as / : * and the blank become underscores, in the folder name and in the
// file looked for. Without a serial the folder is "unknown".
const MachineCase kMachineCases[] = {
    {"SN-0001", {u"SN-0001.conf", u"default.conf"}, u"SN-0001", u"fs1:\\provision\\SN-0001.conf"},
    {"SN-0002", {u"SN-0001.conf", u"default.conf"}, u"SN-0002", u"fs1:\\provision\\default.conf"},
    {"A/B:C*D E", {u"A_B_C_D_E.conf"}, u"A_B_C_D_E", u"fs1:\\provision\\A_B_C_D_E.conf"},
    {"SN-0003", {}, u"SN-0003", u"none"},
    {"", {u"default.conf"}, u"unknown", u"fs1:\\provision\\default.conf"},
};

class ConfigMachineTest : public ::testing::TestWithParam<MachineCase> {};

TEST_P(ConfigMachineTest, PicksTheFileBySerialElseDefault) {
  const MachineCase &c = GetParam();
  auto table = std::make_unique<smbios_test::TableBuilder>();
  // Type 1: manufacturer, product, version, serial number (none: string 0).
  bool none = c.serial[0] == 0;
  // The fields hold string numbers counted from 1, with 0 for no string, so the serial is the
  // fourth string or none.
  Bytes formatted = {1, 2, 3, static_cast<uint8_t>(none ? 0 : 4)};
  // A System Information structure of 1Bh bytes includes its 4-byte header, so 17h bytes are left
  // for the formatted part; those after the serial are zero.
  formatted.resize(0x1B - 4, 0);
  std::vector<std::string> strings = {"Maker", "Model", "1.0"};
  // An empty string must not be added: in SMBIOS a string set ends at an empty string, so one
  // cannot be stored as a member.
  if (!none) strings.push_back(c.serial);
  table->Add(smbios_test::Structure(1, 0x0100, formatted, strings));
  // Type 127 is the end-of-table structure.
  table->Add(smbios_test::Structure(127, 0xFEFF, {}));
  ToolRig rig(0xCA2, std::move(table));
  for (const auto &f : c.files) rig.files()[u"fs1:\\provision\\" + f] = File("Section Lan_Conf\nEndSection\n");
  Result r = rig.Run("config machine -d fs1:\\provision");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  // The results are handed on as variables, so a script can use them for the report folder and as
  // the file to commit.
  EXPECT_EQ(ToolRig::Variables()[u"ipmiserial"], c.folder);
  EXPECT_EQ(ToolRig::Variables()[u"ipmiconf"], c.conf);
  // The output shows the serial as the table has it, before any character is replaced.
  EXPECT_NE(r.out.find(std::string("System Serial Number : ") + c.serial + "\n"), std::string::npos)
      << r.out;
}

// No name function here: the serials hold characters GoogleTest does not allow, and one is empty,
// so the cases go by number.
INSTANTIATE_TEST_SUITE_P(Serials, ConfigMachineTest, ::testing::ValuesIn(kMachineCases));

TEST(ConfigMachine, ANearMissFileNameIsNamed) {
  auto table = std::make_unique<smbios_test::TableBuilder>();
  Bytes formatted = {1, 2, 3, 4};
  formatted.resize(0x1B - 4, 0);
  table->Add(smbios_test::Structure(1, 0x0100, formatted, {"Maker", "Model", "1.0", "SRV-0108"}));
  table->Add(smbios_test::Structure(127, 0xFEFF, {}));
  ToolRig rig(0xCA2, std::move(table));
  // The right serial with a second extension after .conf. The file must not be taken for the
  // machine's own, or the choice would rest on a loose match.
  rig.files()[u"fs1:\\provision\\SRV-0108.conf.txt"] = File("Section Lan_Conf\nEndSection\n");
  rig.files()[u"fs1:\\provision\\default.conf"] = File("Section Lan_Conf\nEndSection\n");
  Result r = rig.Run("config machine -d fs1:\\provision");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  // default.conf is chosen as if the other file were not there, and the status stays a success;
  // the message on standard error is what points to the wrong name.
  EXPECT_EQ(ToolRig::Variables()[u"ipmiconf"], u"fs1:\\provision\\default.conf");
  EXPECT_EQ(r.err,
            "ipmi: config machine: fs1:\\provision\\SRV-0108.conf.txt is not read: name it "
            "SRV-0108.conf\n");
}

}  // namespace
