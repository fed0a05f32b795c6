// lan, user and channel commands on the host model. The BMC below answers as
// OpenIPMI's ipmi_sim does (its bytes as seen over LAN); the texts expected
// are ipmitool's output for the same bytes, where a case says so, and
// otherwise follow the same layout for values ipmi_sim cannot hold.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "ToolRig.h"

namespace {

using model::Bytes;
using namespace tool_test;

// Returns the two byte strings joined. The first is taken by value, so the caller's bytes stay as
// they were and the calls can nest inside the tables below. A fixed-size field is built by passing
// zero bytes as the second part: a five-letter name with Bytes(11, 0) fills 16 bytes.
Bytes Cat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Get LAN Configuration Parameters for channel 1: completion code,
// revision 11h, the parameter's data.
Answer Param(uint8_t param, const Bytes &data) {
  // The fields are NetFn, command, the request data that selects this answer, and the response
  // from its completion code on. Param(0x04, {0x01}) thus answers a read of parameter 4 on channel
  // 1 with 00 11 01. The channel is fixed here, so a case that reads another channel gets nothing
  // from these entries.
  return {0x0C, 0x02, {0x01, param}, Cat({0x00, 0x11}, data)};
}
// A refusal is the completion code alone, with neither revision nor data behind it. The default,
// 80h, is what the expected texts call "parameter not supported". What lan print makes of it
// depends on the parameter: in kSimLan, 0Ah and 0Bh leave no line at all, while 1Ah is shown as
// "Not Available".
Answer Refused(uint8_t param, uint8_t code = 0x80) { return {0x0C, 0x02, {0x01, param}, {code}}; }

// Get Channel Info, from the completion code on: channel 1, medium 04h (802.3 LAN), protocol 01h
// (IPMB-1.0). In 81h the top two bits hold the session support (2, multi-session) and the low six
// the active session count (1). The vendor ID follows with its low byte first: f2 1b 00 is 1BF2h,
// or 7154.
const Bytes kLanChannelInfo = {0x00, 0x01, 0x04, 0x01, 0x81, 0xf2, 0x1b, 0x00, 0x00, 0x00};

// Base answers of a BMC whose LAN channel is 1. Asking for channel 0Eh gets an answer that names
// channel 1, which is how a command line without a channel ends up there; 0Fh is a serial channel,
// for the "not a LAN channel" cases. Channel 2 has no entry, and the cases that use it expect c1h.
// Parameter 16h limits what is shown of 17h: after its leading zero byte 17h lists 1 to 16, but
// the count 0Fh stops the print at 15. Entries with empty request data match whatever data is
// sent.
const Answers kSimLan = {
    {0x06, 0x42, {0x01}, kLanChannelInfo},
    {0x06, 0x42, {0x0e}, kLanChannelInfo},
    {0x06, 0x42, {0x0f}, {0x00, 0x0f, 0x05, 0x09, 0x00, 0xf2, 0x1b, 0x00, 0x00, 0x00}},
    Param(0x00, {0x00}),
    Param(0x01, {0x1f}),
    Param(0x02, {0x04, 0x04, 0x04, 0x04, 0x00}),
    Param(0x03, {0x0a, 0x01, 0x02, 0x04}),
    Param(0x04, {0x01}),
    Param(0x05, {0x52, 0x54, 0x00, 0xab, 0xcd, 0xef}),
    Param(0x06, {0xff, 0xff, 0x00, 0x00}),
    Param(0x07, {0x40, 0x40, 0x10}),
    Refused(0x0a),
    Refused(0x0b),
    Param(0x0c, {0x0a, 0x01, 0x00, 0x01}),
    Param(0x0d, Bytes(6, 0)),
    Param(0x0e, Bytes(4, 0)),
    Param(0x0f, Bytes(6, 0)),
    Param(0x10, Cat({'p', 'u', 'b', 'l', 'i', 'c'}, Bytes(12, 0))),
    Param(0x14, {0x00, 0x00}),
    Param(0x15, {0x00}),
    Param(0x16, {0x0f}),
    Param(0x17, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c,
                 0x0d, 0x0e, 0x0f, 0x10}),
    Param(0x18, Bytes(9, 0x44)),
    Refused(0x1a),
    // Writes succeed; Get Channel Access as ipmi_sim answers it.
    {0x0C, 0x01, {}, {0x00}},
    {0x06, 0x41, {}, {0x00, 0x02, 0x04}},
    {0x06, 0x40, {}, {0x00}},
};

// ipmitool's lan print 1 for kSimLan.
const std::string kSimLanPrint =
    "Set in Progress         : Set Complete\n"
    "Auth Type Support       : NONE MD2 MD5 PASSWORD \n"
    "Auth Type Enable        : Callback : MD5 \n"
    "                        : User     : MD5 \n"
    "                        : Operator : MD5 \n"
    "                        : Admin    : MD5 \n"
    "                        : OEM      : \n"
    "IP Address Source       : Static Address\n"
    "IP Address              : 10.1.2.4\n"
    "Subnet Mask             : 255.255.0.0\n"
    "MAC Address             : 52:54:00:ab:cd:ef\n"
    "SNMP Community String   : public\n"
    "IP Header               : TTL=0x40 Flags=0x40 Precedence=0x00 TOS=0x10\n"
    "Default Gateway IP      : 10.1.0.1\n"
    "Default Gateway MAC     : 00:00:00:00:00:00\n"
    "Backup Gateway IP       : 0.0.0.0\n"
    "Backup Gateway MAC      : 00:00:00:00:00:00\n"
    "802.1q VLAN ID          : Disabled\n"
    "802.1q VLAN Priority    : 0\n"
    "RMCP+ Cipher Suites     : 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n"
    "Cipher Suite Priv Max   : aaaaaaaaaaaaaaa\n"
    "                        :     X=Cipher Suite Unused\n"
    "                        :     c=CALLBACK\n"
    "                        :     u=USER\n"
    "                        :     o=OPERATOR\n"
    "                        :     a=ADMIN\n"
    "                        :     O=OEM\n"
    "Bad Password Threshold  : Not Available\n";

// Answers in front of the base ones take precedence.
Answers With(const Answers &front, const Answers &base) {
  // Works on a copy, so the shared base tables stay unchanged from case to case.
  Answers all = front;
  // The order of the two lists is what makes an override work: the first entry that fits a request
  // has to win. That way a front entry with empty data, such as {0x06, 0x40, {}, {0x83}}, turns
  // the base table's success for Set Channel Access into a refusal, while the other base answers
  // still apply.
  all.insert(all.end(), base.begin(), base.end());
  return all;
}

// The help texts that follow an argument error, one per command group. The case table copies them
// while it is being initialized, and objects in one source file are initialized in the order of
// their definitions, so these three have to stay above kLines. The same holds for kSimLan and
// kSimLanPrint.
const std::string kLanUsage = HelpText("lan");
const std::string kUserUsage = HelpText("user");
const std::string kChannelUsage = HelpText("channel");

// ---- lan print: one parameter's answer against its line(s) ----

struct LanField {
  // Becomes the last part of the GoogleTest case name, so it must be unique in the table and
  // consist of letters, digits and underscores.
  const char *name;
  // Goes in front of kSimLan, whose other answers stay in force. A case therefore shows the effect
  // of one parameter on an otherwise unchanged print.
  Answer answer;            // replaces the base answer for its parameter
  // Must be the full name of a line in kSimLanPrint, without its padding, and no longer than the
  // 24 columns that Replaced pads it to.
  const char *field;        // the first base line it replaces (its name)
  // Complete lines, each with its closing newline. When an answer adds a line that the base print
  // lacks, this repeats the base line and puts the new one after it, as the ARP cases do with "IP
  // Header".
  std::string replacement;  // "" removes the lines
  // Counts lines of the base print, not of the replacement. AuthEnables needs 5, since the field's
  // name stands on the Callback row and the User, Operator, Admin and OEM rows below it go too.
  // BadPassword turns one line into four and keeps the default.
  size_t lines = 1;         // base lines replaced
};

// Privileges for cipher suites are packed two to a byte, low half first, after one reserved byte:
// 10 23 f5 reads 0, 1, 3, 2, 5, F and prints "XcouOX"; values without a letter print X. A VLAN ID
// has its low byte first, with the enable flag in bit 7 of the second: 05 81 is 105h, or 261.
// Authentication types are bits, so 35h is NONE, MD5, PASSWORD and OEM. In BadPassword the
// threshold is the second byte, and the two intervals count tens of seconds, low byte first: 06 00
// is 60 and 0c 00 is 120.
const LanField kLanFields[] = {
    // Seen from ipmitool against ipmi_sim holding these bytes.
    {"SetInProgress", Param(0x00, {0x01}), "Set in Progress",
     "Set in Progress         : Set In Progress\n"},
    {"SourceUnspecified", Param(0x04, {0x00}), "IP Address Source",
     "IP Address Source       : Unspecified\n"},
    {"SourceDhcp", Param(0x04, {0x02}), "IP Address Source",
     "IP Address Source       : DHCP Address\n"},
    {"SourceBios", Param(0x04, {0x03}), "IP Address Source",
     "IP Address Source       : BIOS Assigned Address\n"},
    {"SourceOther", Param(0x04, {0x04}), "IP Address Source", "IP Address Source       : Other\n"},
    {"SourceReserved", Param(0x04, {0x0f}), "IP Address Source",
     "IP Address Source       : Other\n"},
    {"HeaderAllBits", Param(0x07, {0xff, 0xff, 0xff}), "IP Header",
     "IP Header               : TTL=0xff Flags=0xe0 Precedence=0xe0 TOS=0x1e\n"},
    {"VlanOn", Param(0x14, {0x05, 0x81}), "802.1q VLAN ID", "802.1q VLAN ID          : 261\n"},
    {"VlanPriority", Param(0x15, {0x05}), "802.1q VLAN Priority",
     "802.1q VLAN Priority    : 5\n"},
    {"CipherPrivileges", Param(0x18, {0x00, 0x10, 0x23, 0xf5, 0x00, 0x00, 0x00, 0x00, 0x00}),
     "Cipher Suite Priv Max", "Cipher Suite Priv Max   : XcouOXXXXXXXXXX\n"},
    {"CipherPrivilegesReserved",
     Param(0x18, {0x00, 0x54, 0x32, 0x10, 0x76, 0xf6, 0x44, 0x44, 0x44}), "Cipher Suite Priv Max",
     "Cipher Suite Priv Max   : aOuoXcXXXXaaaaa\n"},
    // Values ipmi_sim cannot hold.
    {"CommitWrite", Param(0x00, {0x02}), "Set in Progress",
     "Set in Progress         : Commit Write\n"},
    {"AuthSupportOem", Param(0x01, {0x35}), "Auth Type Support",
     "Auth Type Support       : NONE MD5 PASSWORD OEM \n"},
    {"AuthEnables", Param(0x02, {0x00, 0x16, 0x04, 0x14, 0x01}), "Auth Type Enable",
     "Auth Type Enable        : Callback : \n"
     "                        : User     : MD2 MD5 PASSWORD \n"
     "                        : Operator : MD5 \n"
     "                        : Admin    : MD5 PASSWORD \n"
     "                        : OEM      : NONE \n",
     5},
    {"AddressRefused", Refused(0x03), "IP Address", ""},
    {"CommunityFull", Param(0x10, Bytes(18, 'x')), "SNMP Community String",
     "SNMP Community String   : xxxxxxxxxxxxxxxxxx\n"},
    {"ArpControl", Param(0x0a, {0x02}), "IP Header",
     "IP Header               : TTL=0x40 Flags=0x40 Precedence=0x00 TOS=0x10\n"
     "BMC ARP Control         : ARP Responses Enabled, Gratuitous ARP Disabled\n"},
    // Half seconds, in whole seconds rounded up: seen from ipmitool with
    // ARP parameters added to ipmi_sim's answers.
    {"ArpInterval", Param(0x0b, {0x05}), "IP Header",
     "IP Header               : TTL=0x40 Flags=0x40 Precedence=0x00 TOS=0x10\n"
     "Gratituous ARP Intrvl   : 3.0 seconds\n"},
    {"ArpIntervalEven", Param(0x0b, {0x04}), "IP Header",
     "IP Header               : TTL=0x40 Flags=0x40 Precedence=0x00 TOS=0x10\n"
     "Gratituous ARP Intrvl   : 2.0 seconds\n"},
    {"ArpIntervalLongest", Param(0x0b, {0xff}), "IP Header",
     "IP Header               : TTL=0x40 Flags=0x40 Precedence=0x00 TOS=0x10\n"
     "Gratituous ARP Intrvl   : 128.0 seconds\n"},
    {"ArpBoth", Param(0x0a, {0x03}), "IP Header",
     "IP Header               : TTL=0x40 Flags=0x40 Precedence=0x00 TOS=0x10\n"
     "BMC ARP Control         : ARP Responses Enabled, Gratuitous ARP Enabled\n"},
    {"VlanHighBits", Param(0x14, {0xff, 0x8f}), "802.1q VLAN ID", "802.1q VLAN ID          : 4095\n"},
    {"ThreeCipherSuites", Param(0x16, {0x03}), "RMCP+ Cipher Suites",
     "RMCP+ Cipher Suites     : 1,2,3\n"},
    {"CipherSuitesRefused", Refused(0x17), "RMCP+ Cipher Suites", ""},
    {"BadPassword", Param(0x1a, {0x01, 0x03, 0x06, 0x00, 0x0c, 0x00}), "Bad Password Threshold",
     "Bad Password Threshold  : 3\n"
     "Invalid password disable: yes\n"
     "Attempt Count Reset Int.: 60\n"
     "User Lockout Interval   : 120\n"},
};

// Builds the expected print for one case by cutting f.lines lines out of the text, from the one
// named f.field, and putting the replacement in their place. The named line has to be in the text,
// because the search below does not handle a miss separately.
std::string Replaced(const std::string &text, const LanField &f) {
  // Names are padded to 24 columns, so "IP Address" is not "IP Address Source".
  const std::string field = std::string(f.field) + std::string(24 - strlen(f.field), ' ') + ":";
  // The name counts only at the start of a line, hence the newline in the search; the + 1 then
  // steps over it to the line's first character. The text's first line has no newline before it,
  // so "Set in Progress" is caught by the comparison and starts at 0.
  size_t at = text.compare(0, field.size(), field) == 0 ? 0 : text.find("\n" + field) + 1;
  // Starts on the first line to go and ends just past the newline of the last one.
  size_t end = at;
  // Each pass moves past one newline. For the last line of the text, "Bad Password Threshold", end
  // becomes the text's size, where substr is still valid and returns an empty string.
  for (size_t n = 0; n < f.lines; n++) end = text.find('\n', end) + 1;
  // Both cuts fall at line starts, so an empty replacement removes whole lines and leaves no blank
  // one behind.
  return text.substr(0, at) + f.replacement + text.substr(end);
}

// Has no state of its own; it ties the parameter type to the test, which builds a new rig for each
// case.
class LanPrintField : public ::testing::TestWithParam<LanField> {};

// Compares the whole print and not just the line in question, so an answer that disturbed some
// other field would show up as well.
TEST_P(LanPrintField, ShowsEachParameterAsIpmitoolDoes) {
  const LanField &f = GetParam();
  ToolRig rig;
  // Plain canned answers are enough here, because lan print reads parameters and writes none.
  rig.bmc().SetHandler(Serve(With({f.answer}, kSimLan)));
  Result r = rig.Run("lan print 1");
  // Holds for the refused parameters too: a BMC that lacks the IP address or the cipher suites
  // still gets a successful print, with those lines left out.
  EXPECT_EQ(r.status, EFI_SUCCESS);
  EXPECT_EQ(r.out, Replaced(kSimLanPrint, f));
  // A refused parameter must not cause a message either, so the error stream stays empty
  // throughout the table.
  EXPECT_EQ(r.err, "");
}

// Without a name generator GoogleTest would number the cases, and inserting an entry would rename
// those behind it.
INSTANTIATE_TEST_SUITE_P(Params, LanPrintField, ::testing::ValuesIn(kLanFields),
                         [](const ::testing::TestParamInfo<LanField> &info) {
                           // The entry's own name is used unchanged, so a single case can be
                           // picked with a filter on, for example, VlanOn.
                           return std::string(info.param.name);
                         });

// ---- command lines: output, status and what was written ----

const Bytes kNoPassword = Bytes(16, 0);

// One command line with what the BMC holds beforehand and what must come of it. The table fills
// the members by position, so a new member belongs at the end with a default value, like the last
// two; anywhere else it would shift the entries.
struct LineCase {
  // The command line without the program's name, which PrintTo puts in front when a case is
  // reported.
  const char *line;
  // With an empty list the BMC refuses what it is asked, and the expected texts then carry c1h.
  // The argument errors make use of this: had the tool sent a request before checking its
  // arguments, the message and status would be those of the refusal and the case would fail, even
  // if the request were just a read.
  Answers bmc;
  // The status of the whole command. An argument error is EFI_INVALID_PARAMETER, a completion code
  // other than success is in general EFI_DEVICE_ERROR, and an answer of the wrong length is
  // EFI_PROTOCOL_ERROR.
  EFI_STATUS status;
  // Compared in full, so "" means that nothing may be printed. Some failing lan set cases still
  // expect text here, because the "Setting LAN ..." line comes out before the write is refused.
  std::string out;
  // Also compared in full. The password prompts belong here and not in out, with a newline after
  // each but without the keys typed.
  std::string err;
  // The requests that change the BMC (frames: NetFn << 2, Cmd, data), in order.
  std::vector<Bytes> writes;
  // What is typed at the password prompts: \r ends an entry, Esc (\x1b) gives up, and \b or \x7f
  // takes back a key. Keys that run out before \r make the read end in EFI_NOT_READY. A literal
  // may have to be split after \x7f: written in one piece with a following 1, the compiler would
  // take that digit as part of the escape.
  std::u16string keys = u"";
  // LAN parameters the BMC takes but does not keep (ipmi_sim's community).
  Bytes forgets = {};
};

// Picks out Set LAN Configuration Parameters and, among the application commands, Set Channel
// Access (40h), Set User Access (43h), Set User Name (45h) and Set User Password (47h). The last
// also carries the password test, so the user test cases list their request among the writes
// although its operation, 3, sets nothing. Reads such as 41h, 42h, 44h and 46h are left out; their
// number and order are not part of a LineCase.
bool IsWrite(const Bytes &frame) {
  // The low two bits of the first byte are the LUN, so the shift leaves the NetFn: 30h becomes 0Ch
  // and 18h becomes 06h. The frame needs at least these two bytes.
  uint8_t netfn = frame[0] >> 2, cmd = frame[1];
  return (netfn == 0x0C && cmd == 0x01) ||
         (netfn == 0x06 && (cmd == 0x40 || cmd == 0x43 || cmd == 0x45 || cmd == 0x47));
}

// The channel is fixed at 1, and the data starts with the parameter number: SetLan({0x04, 0x02})
// is 30 01 01 04 02. For parameter 2 one byte per level follows, in the order callback, user,
// operator, admin, OEM. "auth admin md5,password" on a BMC holding 04 04 04 04 00 changes just the
// fourth, to 04h | 10h = 14h.
Bytes SetLan(const Bytes &data) { return Cat({0x0C << 2, 0x01, 0x01}, data); }
// Both data bytes carry a selector in their top two bits, 80h for volatile and 40h for
// non-volatile. When the BMC reports 39 03, "access on" replaces the low three bits, the access
// mode, with 2: 39h becomes 3Ah, so BAh 83h and then 7Ah 43h are written. "access off" puts 0
// there; the flags above the mode and the privilege limit stay as read.
Bytes SetAccess(const Bytes &data) { return Cat({0x06 << 2, 0x40, 0x01}, data); }
// Unlike its two neighbours it adds no channel, since these commands begin with different bytes.
// For Set User Access the first byte is the channel, with 80h added when the flags are to change
// too. A user read as 33h and given privilege=4 is written as B1h 08h 04h 00h: 80h, the flags 30h,
// channel 1, then id 8 and the new privilege. "user priv" leaves 80h out and so sends just the
// privilege.
Bytes App(uint8_t cmd, const Bytes &data) { return Cat({0x06 << 2, cmd}, data); }
// The BMC keeps the LAN parameters written to it and answers with them, but
// for those it forgets; the rest is as the canned answers say.
model::BmcHandler KeepingLanParams(const Answers &answers, const Bytes &forgets) {
  // Lives as long as the handler and is shared by its copies. A plain map captured by value would
  // be const inside the lambda, and each copy of the handler would have a map of its own. Every
  // call starts with an empty one, so nothing carries over between cases. The key is the parameter
  // number without the channel, which is enough while the cases write to channel 1 alone.
  auto kept = std::make_shared<std::map<uint8_t, Bytes>>();
  model::BmcHandler serve = Serve(answers);
  // Captures by value because the handler outlives this call: forgets is a reference parameter,
  // and its contents are copied into the lambda.
  return [=](const Bytes &request) -> Bytes {
    // A request frame holds NetFn and LUN, command, channel and parameter number, in that order,
    // followed by the data.
    uint8_t netfn = request[0] >> 2, cmd = request[1];
    // Looked up before the canned answers, so that a read after a write returns the new bytes.
    // Asking the canned answers first would give back the old value, and lan set would report that
    // the BMC reads back other data. The length is checked before request[3] is touched.
    if (netfn == 0x0C && cmd == 0x02 && request.size() >= 4 && kept->count(request[3])) {
      // This is a whole response frame, where an Answer begins at the completion code: the NetFn
      // of a response is the request's plus one, then come the command, completion code 00 and
      // revision 11h. After a write of 04 02 the parameter reads as 34 02 00 11 02.
      return Cat({0x0D << 2, 0x02, 0x00, 0x11}, kept->at(request[3]));
    }
    // The canned answers decide first whether a write is accepted; what is kept depends on the
    // completion code they give.
    Bytes response = serve(request);
    // Keeps a write if it was accepted (the completion code is the frame's third byte) and is not
    // on the list to forget. Parameter 0 is left out because it is the lock and not a setting: the
    // steps set in progress, commit and complete would otherwise replace its canned answer. What
    // is kept starts behind the parameter number, so that the read above can put its own header in
    // front.
    if (netfn == 0x0C && cmd == 0x01 && request.size() >= 4 && request[3] != 0x00 &&
        response[2] == 0x00 &&
        std::find(forgets.begin(), forgets.end(), request[3]) == forgets.end()) {
      (*kept)[request[3]] = Bytes(request.begin() + 4, request.end());
    }
    // The answer goes back unchanged, also for a forgotten parameter. The tool thus sees success
    // and can notice the loss by reading the parameter again.
    return response;
  };
}

// A parameter written as ipmitool writes it: inside Set In Progress and a commit.
std::vector<Bytes> Locked(const Bytes &param) {
  // Four writes: parameter 0 set to 1 (in progress), the parameter itself, parameter 0 set to 2
  // (commit) and then to 0 (complete). Locked({0x14, 0xfe, 0x8f}) is what setting VLAN 4094 must
  // send, FFEh with its low byte first and the enable flag 80h. Where the BMC refuses a step the
  // sequence is shorter, and those cases spell their frames out instead.
  return {SetLan({0x00, 0x01}), SetLan(param), SetLan({0x00, 0x02}), SetLan({0x00, 0x00})};
}

// Five users, as ipmi_sim answers them on channel 1 (and on 14, which it
// takes for the same): the anonymous one without a name, a callback-only
// user without access, the longest name, an empty slot.
Answers Users(uint8_t channel) {
  // The channel matters for the access answers alone. Get User Name is asked with just the id, so
  // those entries serve whichever channel is listed.
  Answers a;
  // One byte for each id from 1 to 5. The low four bits are the privilege level; 10h is IPMI
  // messaging, 20h link authentication and 40h callback only. So 33h is an operator with both
  // flags, and 4Fh a callback-only user with level Fh, NO ACCESS.
  const uint8_t access[] = {0x12, 0x14, 0x33, 0x4f, 0x00};
  // Ids start at 1, hence the index id - 1 into the access bytes.
  for (uint8_t id = 1; id <= 5; id++) {
    // After the completion code come the highest id (5), 43h, and the number of fixed names (1).
    // In 43h the low six bits count the enabled users (3) and the top two give this user's state
    // (1, enabled). The highest id is what ends a listing after five rows, and the one fixed name
    // makes user 1 "Yes" and the others "No" in channel getaccess.
    a.push_back({0x06, 0x44, {channel, id}, {0x00, 0x05, 0x43, 0x01, access[id - 1]}});
  }
  // A refused name must not end the listing; user 1 is shown with an empty name and its other
  // columns.
  a.push_back({0x06, 0x46, {0x01}, {0xcc}});
  // Names come as 16 bytes filled up with zeros, here 5 letters and 11 zeros.
  a.push_back({0x06, 0x46, {0x02}, Cat({0x00, 'a', 'd', 'm', 'i', 'n'}, Bytes(11, 0))});
  a.push_back({0x06, 0x46, {0x03}, Cat({0x00, 'o', 'p', 'e', 'r', 'a', 't', 'o', 'r'}, Bytes(8, 0))});
  // All 16 bytes are letters, with no zero at the end, so this user checks that a name is limited
  // by the field's length and not by a terminator.
  a.push_back({0x06, 0x46,
               {0x04},
               {0x00, 'p', 'r', 'o', 'v', 'i', 's', 'i', 'o', 'n', 'i', 'n', 'g', '-', 'b', 'o', 't'}});
  // An accepted answer with nothing but zeros looks the same in the listing as the refused name of
  // user 1.
  a.push_back({0x06, 0x46, {0x05}, Cat({0x00}, Bytes(16, 0))});
  return a;
}

// ipmi_sim's Get User Access answer for its admin user (2), and what
// ipmitool's user summary and channel getaccess show of it.
const Bytes kSimAccess = {0x00, 0x3f, 0x05, 0x00, 0x14};
// Read from kSimAccess: 3Fh is 63 ids, 05h is 5 enabled users and 00h no fixed names. The case for
// channel 0Fh shows that the top two bits of these bytes are masked off: C5h, 47h and 42h print as
// 5, 7 and 2.
const char kSimSummary[] =
    "Maximum IDs\t    : 63\n"
    "Enabled User Count  : 5\n"
    "Fixed Name Count    : 0\n";

// The two lines that stand once above the users, however many blocks follow. The counts are those
// in the Get User Access answers: 63 and 5 for 3Fh 45h, 5 and 3 for Users().
std::string GetAccessHeader(int max, int enabled) {
  // Large enough for any two 32-bit values: the fixed text has 48 characters and each number at
  // most 11, which makes 70 and the final zero.
  char text[96];
  snprintf(text, sizeof(text), "Maximum User IDs     : %d\nEnabled User IDs     : %d\n", max,
           enabled);
  return text;
}

// One user's block. It begins with a newline, which gives the blank line after the header and
// between users, so blocks can be joined with + and nothing between them.
std::string UserAccess(int id, const std::string &name, const char *fixed, const char *available,
                       const char *link, const char *ipmi, const char *privilege,
                       const char *status) {
  // std::to_string makes the first sum a std::string, and the string literals further down are
  // appended to that. Two bare literals side by side around a + would not compile.
  return "\nUser ID              : " + std::to_string(id) +
         "\nUser Name            : " + name +
         "\nFixed Name           : " + fixed +
         "\nAccess Available     : " + available +
         "\nLink Authentication  : " + link +
         "\nIPMI Messaging       : " + ipmi +
         "\nPrivilege Level      : " + privilege +
         "\nEnable Status        : " + status + "\n";
}

// The full text for user 2 with kSimAccess. The status is "unknown" because the top two bits of
// 05h are 0; 1 is enabled, 2 disabled and 3 reserved, as the cases with 45h, 85h and C5h show. In
// 14h the level is 4 and the flag 10h is set, hence ADMINISTRATOR with IPMI messaging enabled.
const std::string kGetAccess2 =
    "Maximum User IDs     : 63\n"
    "Enabled User IDs     : 5\n"
    "\n"
    "User ID              : 2\n"
    "User Name            : admin\n"
    "Fixed Name           : No\n"
    "Access Available     : call-in / callback\n"
    "Link Authentication  : disabled\n"
    "IPMI Messaging       : enabled\n"
    "Privilege Level      : ADMINISTRATOR\n"
    "Enable Status        : unknown\n";

// The listing for Users(), one row per access byte. The Callin column is the reverse of the
// callback-only flag, so 4Fh gives false and 00h gives true. Level 0 has no name and is shown as
// "Unknown (0x00)". Users 1 and 5 have blanks for a name, the first because its name was refused
// and the other because it is empty.
const char kUserList[] =
    "ID  Name\t     Callin  Link Auth\tIPMI Msg   Channel Priv Limit\n"
    "1                    true    false      true       USER\n"
    "2   admin            true    false      true       ADMINISTRATOR\n"
    "3   operator         true    true       true       OPERATOR\n"
    "4   provisioning-bot false   false      false      NO ACCESS\n"
    "5                    true    false      false      Unknown (0x00)\n";

// Names the two requests separately, 40h for non-volatile and 80h for volatile, with the same
// answer for both. In 02h the low three bits are the access mode (2, always available). The bits
// 20h, 10h and 08h would disable alerting, per-message and user level authentication; they are
// clear, so those lines read "enabled". With 39h the three are disabled and the mode is 1,
// pre-boot only.
const Answers kChannelAccess = {
    {0x06, 0x41, {0x01, 0x40}, {0x00, 0x02, 0x04}},
    {0x06, 0x41, {0x01, 0x80}, {0x00, 0x02, 0x04}},
};

// ipmitool's channel info 1 against ipmi_sim.
const char kChannelInfo1[] =
    "Channel 0x1 info:\n"
    "  Channel Medium Type   : 802.3 LAN\n"
    "  Channel Protocol Type : IPMB-1.0\n"
    "  Session Support       : multi-session\n"
    "  Active Session Count  : 1\n"
    "  Protocol Vendor ID    : 7154\n"
    "  Volatile(active) Settings\n"
    "    Alerting            : enabled\n"
    "    Per-message Auth    : enabled\n"
    "    User Level Auth     : enabled\n"
    "    Access Mode         : always available\n"
    "  Non-Volatile Settings\n"
    "    Alerting            : enabled\n"
    "    Per-message Auth    : enabled\n"
    "    User Level Auth     : enabled\n"
    "    Access Mode         : always available\n";

// The error text for a bad argument: the reason on one line, then the help of the command group.
// Failures reported by the BMC are not followed by the help, so their cases write the message out
// with its status name.
std::string Usage(const std::string &why, const std::string &usage) {
  return "ipmi: " + why + "\n" + usage;
}

// The password writes start with the id, with 80h added for the 20-byte size, then the operation:
// 0 disable, 1 enable, 2 set, 3 test. A password of 17 characters without a size therefore goes
// out as 85h 02h and 20 bytes, while one of 6 goes as 05h 02h and 16. Cipher privileges are packed
// as lan print reads them: "Xc" is 10h, "uo" is 32h, "aO" is 54h, and the fifteenth letter stands
// alone in the low half of the last byte.
const LineCase kLines[] = {
    // lan print: which channel, and what the BMC refuses.
    {"lan print 1", kSimLan, EFI_SUCCESS, kSimLanPrint, "", {}},
    {"lan print", kSimLan, EFI_SUCCESS, kSimLanPrint, "", {}},
    {"lan print 0x01", kSimLan, EFI_SUCCESS, kSimLanPrint, "", {}},
    // A BMC without Get Channel Info (QEMU's) is named by its completion
    // code; one whose channels are all elsewhere has no LAN channel.
    {"lan print", {}, EFI_DEVICE_ERROR, "",
     "ipmi: lan print: Get Channel Info: completion code c1h (Invalid Command): "
     "EFI_DEVICE_ERROR\n", {}},
    {"lan print", {{0x06, 0x42, {}, {0xCC}}}, EFI_NOT_FOUND, "",
     "ipmi: lan print: the BMC has no LAN channel: EFI_NOT_FOUND\n", {}},
    {"lan print 2", kSimLan, EFI_DEVICE_ERROR, "",
     "ipmi: lan print: Get Channel Info: completion code c1h (Invalid Command): "
     "EFI_DEVICE_ERROR\n", {}},
    {"lan print 15", kSimLan, EFI_INVALID_PARAMETER, "",
     "ipmi: lan print: channel 15 is not a LAN channel: EFI_INVALID_PARAMETER\n", {}},
    {"lan print 12", kSimLan, EFI_INVALID_PARAMETER, "",
     Usage("a channel is 0 to 11, 14 or 15, not '12'", kLanUsage), {}},
    {"lan print foo", kSimLan, EFI_INVALID_PARAMETER, "",
     Usage("a channel is 0 to 11, 14 or 15, not 'foo'", kLanUsage), {}},
    {"lan print 1 2", kSimLan, EFI_INVALID_PARAMETER, "", Usage("unexpected argument '2'", kLanUsage), {}},
    {"lan frob", kSimLan, EFI_INVALID_PARAMETER, "", std::string("ipmi: unknown command 'lan frob'\n") + kLanUsage, {}},

    // lan set: the bytes written, inside Set In Progress and a commit.
    {"lan set 1 ipaddr 10.1.2.4", kSimLan, EFI_SUCCESS, "Setting LAN IP Address to 10.1.2.4\n", "",
     Locked({0x03, 0x0a, 0x01, 0x02, 0x04})},
    {"lan set 1 ipaddr 010.001.002.003", kSimLan, EFI_SUCCESS,
     "Setting LAN IP Address to 10.1.2.3\n", "", Locked({0x03, 0x0a, 0x01, 0x02, 0x03})},
    {"lan set 1 netmask 255.255.0.0", kSimLan, EFI_SUCCESS,
     "Setting LAN Subnet Mask to 255.255.0.0\n", "", Locked({0x06, 0xff, 0xff, 0x00, 0x00})},
    {"lan set 1 macaddr 52:54:00:AB:cd:ef", kSimLan, EFI_SUCCESS,
     "Setting LAN MAC Address to 52:54:00:ab:cd:ef\n", "",
     Locked({0x05, 0x52, 0x54, 0x00, 0xab, 0xcd, 0xef})},
    {"lan set 1 macaddr 2:4:0:a:b:c", kSimLan, EFI_SUCCESS,
     "Setting LAN MAC Address to 02:04:00:0a:0b:0c\n", "",
     Locked({0x05, 0x02, 0x04, 0x00, 0x0a, 0x0b, 0x0c})},
    {"lan set 1 defgw ipaddr 10.1.0.1", kSimLan, EFI_SUCCESS,
     "Setting LAN Default Gateway IP to 10.1.0.1\n", "", Locked({0x0c, 0x0a, 0x01, 0x00, 0x01})},
    {"lan set 1 ipsrc static", kSimLan, EFI_SUCCESS, "", "", Locked({0x04, 0x01})},
    {"lan set 1 ipsrc dhcp", kSimLan, EFI_SUCCESS, "", "", Locked({0x04, 0x02})},
    {"lan set 1 ipsrc none", kSimLan, EFI_SUCCESS, "", "", Locked({0x04, 0x00})},
    {"lan set 1 ipsrc bios", kSimLan, EFI_SUCCESS, "", "", Locked({0x04, 0x03})},
    // Without Set In Progress the parameter is written alone.
    {"lan set 1 ipsrc dhcp", With({{0x0C, 0x01, {0x01, 0x00}, {0x80}}}, kSimLan), EFI_SUCCESS, "",
     "", {SetLan({0x00, 0x01}), SetLan({0x04, 0x02})}},
    // Another client holds the lock: nothing is written.
    {"lan set 1 ipsrc dhcp", With({{0x0C, 0x01, {0x01, 0x00}, {0x81}}}, kSimLan),
     EFI_DEVICE_ERROR, "",
     "ipmi: lan set: Set In Progress: completion code 81h (set in progress by another client): "
     "EFI_DEVICE_ERROR\n",
     {SetLan({0x00, 0x01})}},
    // A refused write is not committed, and the lock is released.
    {"lan set 1 ipaddr 10.1.2.4", With({{0x0C, 0x01, {0x01, 0x03}, {0x82}}}, kSimLan),
     EFI_DEVICE_ERROR, "Setting LAN IP Address to 10.1.2.4\n",
     "ipmi: lan set: Set LAN Configuration Parameters: completion code 82h (parameter is "
     "read-only): EFI_DEVICE_ERROR\n",
     {SetLan({0x00, 0x01}), SetLan({0x03, 0x0a, 0x01, 0x02, 0x04}), SetLan({0x00, 0x00})}},
    // access: volatile (80h), then non-volatile (40h), other bits and
    // privilege kept.
    {"lan set 1 access on", kSimLan, EFI_SUCCESS,
     "Set Channel Access for channel 1 was successful.\n", "",
     {SetAccess({0x82, 0x84}), SetAccess({0x42, 0x44})}},
    {"lan set 1 access off", kSimLan, EFI_SUCCESS,
     "Set Channel Access for channel 1 was successful.\n", "",
     {SetAccess({0x80, 0x84}), SetAccess({0x40, 0x44})}},
    {"lan set 1 access on", With({{0x06, 0x41, {}, {0x00, 0x39, 0x03}}}, kSimLan), EFI_SUCCESS,
     "Set Channel Access for channel 1 was successful.\n", "",
     {SetAccess({0xba, 0x83}), SetAccess({0x7a, 0x43})}},
    // Each setting keeps its own bits: the volatile one's read with 80h.
    {"lan set 1 access on",
     With({{0x06, 0x41, {0x01, 0x80}, {0x00, 0x39, 0x03}}, {0x06, 0x41, {0x01, 0x40}, {0x00, 0x00, 0x04}}},
          kSimLan),
     EFI_SUCCESS, "Set Channel Access for channel 1 was successful.\n", "",
     {SetAccess({0xba, 0x83}), SetAccess({0x42, 0x44})}},
    // ipmi_sim refuses to disable its channel.
    {"lan set 1 access off", With({{0x06, 0x40, {}, {0x83}}}, kSimLan), EFI_DEVICE_ERROR, "",
     "ipmi: lan set access: Set Channel Access (volatile): completion code 83h (access mode not "
     "supported): EFI_DEVICE_ERROR\n",
     {SetAccess({0x80, 0x84})}},
    // Bad arguments cost no write.
    {"lan set 1 ipaddr 10.1.2", kSimLan, EFI_INVALID_PARAMETER, "",
     Usage("not an IP address (a.b.c.d, 0 to 255 each) '10.1.2'", kLanUsage), {}},
    {"lan set 1 ipaddr 300.1.2.3", kSimLan, EFI_INVALID_PARAMETER, "",
     Usage("not an IP address (a.b.c.d, 0 to 255 each) '300.1.2.3'", kLanUsage), {}},
    {"lan set 1 ipaddr 1.2.3.4.5", kSimLan, EFI_INVALID_PARAMETER, "",
     Usage("not an IP address (a.b.c.d, 0 to 255 each) '1.2.3.4.5'", kLanUsage), {}},
    {"lan set 1 netmask 255.255.255.", kSimLan, EFI_INVALID_PARAMETER, "",
     Usage("not an IP address (a.b.c.d, 0 to 255 each) '255.255.255.'", kLanUsage), {}},
    {"lan set 1 macaddr 52:54:00:ab:cd", kSimLan, EFI_INVALID_PARAMETER, "",
     Usage("not a MAC address (six hex bytes, x:x:x:x:x:x) '52:54:00:ab:cd'", kLanUsage), {}},
    {"lan set 1 macaddr 52:54:00:ab:cd:123", kSimLan, EFI_INVALID_PARAMETER, "",
     Usage("not a MAC address (six hex bytes, x:x:x:x:x:x) '52:54:00:ab:cd:123'", kLanUsage), {}},
    {"lan set 1 ipsrc foo", kSimLan, EFI_INVALID_PARAMETER, "", Usage("unknown ipsrc 'foo'", kLanUsage), {}},
    {"lan set 1 access maybe", kSimLan, EFI_INVALID_PARAMETER, "",
     Usage("lan set access takes on or off", kLanUsage), {}},
    {"lan set 1 defgw 10.1.0.1", kSimLan, EFI_INVALID_PARAMETER, "",
     Usage("unknown lan setting 'defgw'", kLanUsage), {}},
    {"lan set 1 ipaddr", kSimLan, EFI_INVALID_PARAMETER, "",
     Usage("lan set takes one value after the setting", kLanUsage), {}},
    {"lan set 1", kSimLan, EFI_INVALID_PARAMETER, "", Usage("too few arguments", kLanUsage), {}},
    {"lan set 16 ipaddr 1.2.3.4", kSimLan, EFI_INVALID_PARAMETER, "",
     Usage("a channel is 0 to 11, 14 or 15, not '16'", kLanUsage), {}},
    // A channel that is not there is not a LAN channel, as ipmitool says.
    {"lan set 2 ipaddr 1.2.3.4", With({{0x06, 0x42, {0x02}, {0xcb}}}, kSimLan),
     EFI_INVALID_PARAMETER, "",
     "ipmi: lan set: channel 2 is not a LAN channel (Get Channel Info: completion code cbh "
     "(Requested Sensor, data, or record not present)): EFI_INVALID_PARAMETER\n",
     {}},
    {"lan print 3", With({{0x06, 0x42, {0x03}, {0xcc}}}, kSimLan), EFI_INVALID_PARAMETER, "",
     "ipmi: lan print: channel 3 is not a LAN channel (Get Channel Info: completion code cch "
     "(Invalid data field in Request)): EFI_INVALID_PARAMETER\n",
     {}},
    {"lan set 15 ipaddr 1.2.3.4", kSimLan, EFI_INVALID_PARAMETER, "",
     "ipmi: lan set: channel 15 is not a LAN channel: EFI_INVALID_PARAMETER\n", {}},
    {"lan set 15 vlan id 5", kSimLan, EFI_INVALID_PARAMETER, "",
     "ipmi: lan set: channel 15 is not a LAN channel: EFI_INVALID_PARAMETER\n", {}},
    {"lan set 15 access on", kSimLan, EFI_INVALID_PARAMETER, "",
     "ipmi: lan set: channel 15 is not a LAN channel: EFI_INVALID_PARAMETER\n", {}},
    // A BMC busy or gone is no reason to call the channel something else.
    {"lan set 1 ipaddr 1.2.3.4", With({{0x06, 0x42, {0x01}, {0xc3}}}, kSimLan), EFI_DEVICE_ERROR,
     "",
     "ipmi: lan set: Get Channel Info: completion code c3h (Timeout while processing command): "
     "EFI_DEVICE_ERROR\n",
     {}},

    // The settings ipmitool's lan set takes besides: the bytes it writes
    // (seen from ipmitool against ipmi_sim, and for the ARP parameters
    // ipmi_sim lacks, against its answers with those added) and its lines.
    {"lan set 1 defgw macaddr 52:54:0:AA:bb:1", kSimLan, EFI_SUCCESS,
     "Setting LAN Default Gateway MAC to 52:54:00:aa:bb:01\n", "",
     Locked({0x0d, 0x52, 0x54, 0x00, 0xaa, 0xbb, 0x01})},
    {"lan set 1 bakgw ipaddr 10.0.0.254", kSimLan, EFI_SUCCESS,
     "Setting LAN Backup Gateway IP to 10.0.0.254\n", "", Locked({0x0e, 0x0a, 0x00, 0x00, 0xfe})},
    {"lan set 1 bakgw macaddr 02:00:00:00:00:02", kSimLan, EFI_SUCCESS,
     "Setting LAN Backup Gateway MAC to 02:00:00:00:00:02\n", "",
     Locked({0x0f, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02})},
    {"lan set 1 snmp private", kSimLan, EFI_SUCCESS,
     "Setting LAN SNMP Community String to private\n", "",
     Locked(Cat({0x10, 'p', 'r', 'i', 'v', 'a', 't', 'e'}, Bytes(11, 0)))},
    {"lan set 1 snmp 0123456789abcdefgh", kSimLan, EFI_SUCCESS,
     "Setting LAN SNMP Community String to 0123456789abcdefgh\n", "",
     Locked({0x10, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f',
             'g', 'h'})},
    // ipmi_sim takes the community string and keeps its own: said, and
    // committed all the same, as ipmitool does.
    {"lan set 1 snmp private", kSimLan, EFI_DEVICE_ERROR,
     "Setting LAN SNMP Community String to private\n",
     "ipmi: lan set: the BMC took parameter 16 but reads back other data: EFI_DEVICE_ERROR\n",
     Locked(Cat({0x10, 'p', 'r', 'i', 'v', 'a', 't', 'e'}, Bytes(11, 0))), u"", {0x10}},
    {"lan set 1 vlan id 100", kSimLan, EFI_SUCCESS, "", "", Locked({0x14, 0x64, 0x80})},
    {"lan set 1 vlan id 4094", kSimLan, EFI_SUCCESS, "", "", Locked({0x14, 0xfe, 0x8f})},
    {"lan set 1 vlan id 0x10", kSimLan, EFI_SUCCESS, "", "", Locked({0x14, 0x10, 0x80})},
    // off keeps the ID.
    {"lan set 1 vlan id off", With({Param(0x14, {0x64, 0x80})}, kSimLan), EFI_SUCCESS, "", "",
     Locked({0x14, 0x64, 0x00})},
    {"lan set 1 vlan id OFF", With({Param(0x14, {0xfe, 0xff})}, kSimLan), EFI_SUCCESS, "", "",
     Locked({0x14, 0xfe, 0x0f})},
    {"lan set 1 vlan priority 7", kSimLan, EFI_SUCCESS, "", "", Locked({0x15, 0x07})},
    {"lan set 1 vlan priority 0", kSimLan, EFI_SUCCESS, "", "", Locked({0x15, 0x00})},
    {"lan set 1 cipher_privs XcuoaOXXXXaaaaa", kSimLan, EFI_SUCCESS, "", "",
     Locked({0x18, 0x00, 0x10, 0x32, 0x54, 0x00, 0x00, 0x44, 0x44, 0x04})},
    {"lan set 1 cipher_privs aaaaaaaaaaaaaaa", kSimLan, EFI_SUCCESS, "", "",
     Locked({0x18, 0x00, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x04})},
    // ARP control keeps the other flag.
    {"lan set 1 arp respond on", With({Param(0x0a, {0x00})}, kSimLan), EFI_SUCCESS,
     "Enabling BMC-generated ARP responses\n", "", Locked({0x0a, 0x02})},
    {"lan set 1 arp generate on", With({Param(0x0a, {0x02})}, kSimLan), EFI_SUCCESS,
     "Enabling BMC-generated Gratuitous ARPs\n", "", Locked({0x0a, 0x03})},
    {"lan set 1 arp respond off", With({Param(0x0a, {0x03})}, kSimLan), EFI_SUCCESS,
     "Disabling BMC-generated ARP responses\n", "", Locked({0x0a, 0x01})},
    {"lan set 1 arp generate off", With({Param(0x0a, {0x01})}, kSimLan), EFI_SUCCESS,
     "Disabling BMC-generated Gratuitous ARPs\n", "", Locked({0x0a, 0x00})},
    // ipmi_sim has no ARP parameters.
    {"lan set 1 arp respond on", kSimLan, EFI_DEVICE_ERROR, "",
     "ipmi: lan set: Get LAN Configuration Parameters: completion code 80h (parameter not "
     "supported): EFI_DEVICE_ERROR\n",
     {}},
    {"lan set 1 arp respond on", With({Param(0x0a, {})}, kSimLan), EFI_PROTOCOL_ERROR, "",
     "ipmi: lan set: Get LAN Configuration Parameters: 1 response data bytes, 2 expected: "
     "EFI_PROTOCOL_ERROR\n",
     {}},
    // Whole seconds, written as 2n-1 half seconds; 0 shows the interval.
    {"lan set 1 arp interval 5", kSimLan, EFI_SUCCESS,
     "BMC-generated Gratuitous ARP interval:  5.0 seconds\n", "", Locked({0x0b, 0x09})},
    {"lan set 1 arp interval 0x10", kSimLan, EFI_SUCCESS,
     "BMC-generated Gratuitous ARP interval:  16.0 seconds\n", "", Locked({0x0b, 0x1f})},
    {"lan set 1 arp interval 127", kSimLan, EFI_SUCCESS,
     "BMC-generated Gratuitous ARP interval:  127.0 seconds\n", "", Locked({0x0b, 0xfd})},
    {"lan set 1 arp interval 0", With({Param(0x0b, {0x03})}, kSimLan), EFI_SUCCESS,
     "BMC-generated Gratuitous ARP interval:  2.0 seconds\n", "", {}},
    {"lan set 1 arp interval 3", With({{0x0C, 0x01, {0x01, 0x0b}, {0x80}}}, kSimLan),
     EFI_DEVICE_ERROR, "BMC-generated Gratuitous ARP interval:  3.0 seconds\n",
     "ipmi: lan set: Set LAN Configuration Parameters: completion code 80h (parameter not "
     "supported): EFI_DEVICE_ERROR\n",
     {SetLan({0x00, 0x01}), SetLan({0x0b, 0x05}), SetLan({0x00, 0x00})}},
    // auth: one level's types, the other levels kept.
    {"lan set 1 auth admin md5,password", kSimLan, EFI_SUCCESS, "", "",
     Locked({0x02, 0x04, 0x04, 0x04, 0x14, 0x00})},
    {"lan set 1 auth CALLBACK NONE", kSimLan, EFI_SUCCESS, "", "",
     Locked({0x02, 0x01, 0x04, 0x04, 0x04, 0x00})},
    {"lan set 1 auth user MD2,OEM,none,md2", kSimLan, EFI_SUCCESS, "", "",
     Locked({0x02, 0x04, 0x23, 0x04, 0x04, 0x00})},
    {"lan set 1 auth operator password", With({Param(0x02, {0x01, 0x02, 0x04, 0x10, 0x20})}, kSimLan),
     EFI_SUCCESS, "", "", Locked({0x02, 0x01, 0x02, 0x10, 0x10, 0x20})},
    // ipmi_sim holds parameter 2 read-only.
    {"lan set 1 auth admin md5", With({{0x0C, 0x01, {0x01, 0x02}, {0x82}}}, kSimLan),
     EFI_DEVICE_ERROR, "",
     "ipmi: lan set: Set LAN Configuration Parameters: completion code 82h (parameter is "
     "read-only): EFI_DEVICE_ERROR\n",
     {SetLan({0x00, 0x01}), SetLan({0x02, 0x04, 0x04, 0x04, 0x04, 0x00}), SetLan({0x00, 0x00})}},
    // Bad values cost no exchange at all.
    {"lan set 1 snmp 0123456789abcdefghi", {}, EFI_INVALID_PARAMETER, "",
     Usage("an SNMP community string has at most 18 characters, not '0123456789abcdefghi'",
           kLanUsage), {}},
    {"lan set 1 vlan id 0", {}, EFI_INVALID_PARAMETER, "",
     Usage("a VLAN ID is off or 1 to 4094, not '0'", kLanUsage), {}},
    {"lan set 1 vlan id 4095", {}, EFI_INVALID_PARAMETER, "",
     Usage("a VLAN ID is off or 1 to 4094, not '4095'", kLanUsage), {}},
    {"lan set 1 vlan id abc", {}, EFI_INVALID_PARAMETER, "",
     Usage("a VLAN ID is off or 1 to 4094, not 'abc'", kLanUsage), {}},
    {"lan set 1 vlan priority 8", {}, EFI_INVALID_PARAMETER, "",
     Usage("a VLAN priority is 0 to 7, not '8'", kLanUsage), {}},
    {"lan set 1 vlan", {}, EFI_INVALID_PARAMETER, "", Usage("unknown lan setting 'vlan'", kLanUsage),
     {}},
    {"lan set 1 vlan id", {}, EFI_INVALID_PARAMETER, "",
     Usage("lan set takes one value after the setting", kLanUsage), {}},
    {"lan set 1 cipher_privs aaaa", {}, EFI_INVALID_PARAMETER, "",
     Usage("cipher_privs takes 15 of the letters X c u o a O, not 'aaaa'", kLanUsage), {}},
    {"lan set 1 cipher_privs aaaaaaaaaaaaaaaa", {}, EFI_INVALID_PARAMETER, "",
     Usage("cipher_privs takes 15 of the letters X c u o a O, not 'aaaaaaaaaaaaaaaa'", kLanUsage),
     {}},
    {"lan set 1 cipher_privs aaaaaaaaaaaaaaZ", {}, EFI_INVALID_PARAMETER, "",
     Usage("cipher_privs takes 15 of the letters X c u o a O, not 'aaaaaaaaaaaaaaZ'", kLanUsage),
     {}},
    // The letters' case tells o (operator) from O (OEM).
    {"lan set 1 cipher_privs AAAAAAAAAAAAAAA", {}, EFI_INVALID_PARAMETER, "",
     Usage("cipher_privs takes 15 of the letters X c u o a O, not 'AAAAAAAAAAAAAAA'", kLanUsage),
     {}},
    {"lan set 1 arp respond maybe", {}, EFI_INVALID_PARAMETER, "",
     Usage("arp respond and arp generate take on or off, not 'maybe'", kLanUsage), {}},
    {"lan set 1 arp interval 128", {}, EFI_INVALID_PARAMETER, "",
     Usage("an ARP interval is 0 to 127 seconds, not '128'", kLanUsage), {}},
    {"lan set 1 arp interval 2.5", {}, EFI_INVALID_PARAMETER, "",
     Usage("an ARP interval is 0 to 127 seconds, not '2.5'", kLanUsage), {}},
    {"lan set 1 arp foo on", {}, EFI_INVALID_PARAMETER, "", Usage("unknown lan setting 'arp'", kLanUsage),
     {}},
    {"lan set 1 auth oem md5", {}, EFI_INVALID_PARAMETER, "",
     Usage("an authentication level is callback, user, operator or admin, not 'oem'", kLanUsage),
     {}},
    {"lan set 1 auth admin md5,", {}, EFI_INVALID_PARAMETER, "",
     Usage("authentication types are none, md2, md5, password or oem, comma-separated, not "
           "'md5,'", kLanUsage), {}},
    {"lan set 1 auth admin md5,,none", {}, EFI_INVALID_PARAMETER, "",
     Usage("authentication types are none, md2, md5, password or oem, comma-separated, not "
           "'md5,,none'", kLanUsage), {}},
    {"lan set 1 auth admin md5pass", {}, EFI_INVALID_PARAMETER, "",
     Usage("authentication types are none, md2, md5, password or oem, comma-separated, not "
           "'md5pass'", kLanUsage), {}},
    {"lan set 1 auth admin", {}, EFI_INVALID_PARAMETER, "",
     Usage("lan set auth takes a level and the types", kLanUsage), {}},

    // user list: names, flags and privilege levels.
    {"user list 1", Users(0x01), EFI_SUCCESS, kUserList, "", {}},
    {"user list", Users(0x0e), EFI_SUCCESS, kUserList, "", {}},
    {"user list 1", {}, EFI_DEVICE_ERROR, "",
     "ipmi: user list: Get User Access: completion code c1h (Invalid Command): EFI_DEVICE_ERROR\n", {}},
    {"user list 13", {}, EFI_INVALID_PARAMETER, "",
     Usage("a channel is 0 to 11, 14 or 15, not '13'", kUserUsage), {}},

    // user set name, enable, disable, priv: the bytes written.
    {"user set name 5 newbie", {{0x06, 0x45, {}, {0x00}}}, EFI_SUCCESS, "", "",
     {App(0x45, Cat({0x05, 'n', 'e', 'w', 'b', 'i', 'e'}, Bytes(10, 0)))}},
    {"user set name 0x3f provisioning-bot", {{0x06, 0x45, {}, {0x00}}}, EFI_SUCCESS, "", "",
     {App(0x45, {0x3f, 'p', 'r', 'o', 'v', 'i', 's', 'i', 'o', 'n', 'i', 'n', 'g', '-', 'b', 'o',
                 't'})}},
    {"user set name 5 provisioning-bots", {}, EFI_INVALID_PARAMETER, "",
     Usage("a user name has at most 16 characters, not 'provisioning-bots'", kUserUsage), {}},
    {"user set name 5", {}, EFI_INVALID_PARAMETER, "",
     Usage("user set name takes <user id> <name>", kUserUsage), {}},
    {"user set nick 5 x", {}, EFI_INVALID_PARAMETER, "",
     Usage("user set takes name or password, not 'nick'", kUserUsage), {}},
    {"user enable 5", {{0x06, 0x47, {}, {0x00}}}, EFI_SUCCESS, "", "",
     {App(0x47, Cat({0x05, 0x01}, kNoPassword))}},
    {"user disable 5", {{0x06, 0x47, {}, {0x00}}}, EFI_SUCCESS, "", "",
     {App(0x47, Cat({0x05, 0x00}, kNoPassword))}},
    {"user enable 64", {}, EFI_INVALID_PARAMETER, "", Usage("a user id is 1 to 63, not '64'", kUserUsage), {}},
    {"user disable 0", {}, EFI_INVALID_PARAMETER, "", Usage("a user id is 1 to 63, not '0'", kUserUsage), {}},
    {"user enable foo", {}, EFI_INVALID_PARAMETER, "", Usage("a user id is 1 to 63, not 'foo'", kUserUsage), {}},
    {"user priv 5 3", {{0x06, 0x43, {}, {0x00}}}, EFI_SUCCESS,
     "Set Privilege Level command successful (user 5)\n", "", {App(0x43, {0x0e, 0x05, 0x03, 0x00})}},
    {"user priv 5 4 1", {{0x06, 0x43, {}, {0x00}}}, EFI_SUCCESS,
     "Set Privilege Level command successful (user 5)\n", "", {App(0x43, {0x01, 0x05, 0x04, 0x00})}},
    {"user priv 5 0xf 1", {{0x06, 0x43, {}, {0x00}}}, EFI_SUCCESS,
     "Set Privilege Level command successful (user 5)\n", "", {App(0x43, {0x01, 0x05, 0x0f, 0x00})}},
    // ipmi_sim refuses OEM.
    {"user priv 7 5 1", {{0x06, 0x43, {}, {0xcc}}}, EFI_DEVICE_ERROR, "",
     "ipmi: user priv: Set User Access: completion code cch (Invalid data field in Request): "
     "EFI_DEVICE_ERROR\n",
     {App(0x43, {0x01, 0x07, 0x05, 0x00})}},
    {"user priv 5 7", {}, EFI_INVALID_PARAMETER, "",
     Usage("a privilege level is 1 to 5 or 15, not '7'", kUserUsage), {}},
    {"user priv 5 0", {}, EFI_INVALID_PARAMETER, "",
     Usage("a privilege level is 1 to 5 or 15, not '0'", kUserUsage), {}},
    {"user priv 5 4 99", {}, EFI_INVALID_PARAMETER, "",
     Usage("a channel is 0 to 11, 14 or 15, not '99'", kUserUsage), {}},
    {"user priv 5", {}, EFI_INVALID_PARAMETER, "", Usage("too few arguments", kUserUsage), {}},
    {"user frob", {}, EFI_INVALID_PARAMETER, "", std::string("ipmi: unknown command 'user frob'\n") + kUserUsage, {}},

    // user set password: size from the length, or as given; never echoed.
    {"user set password 5 s3cret", {{0x06, 0x47, {}, {0x00}}}, EFI_SUCCESS,
     "Set User Password command successful (user 5)\n", "",
     {App(0x47, Cat({0x05, 0x02, 's', '3', 'c', 'r', 'e', 't'}, Bytes(10, 0)))}},
    {"user set password 5 s3cret 20", {{0x06, 0x47, {}, {0x00}}}, EFI_SUCCESS,
     "Set User Password command successful (user 5)\n", "",
     {App(0x47, Cat({0x85, 0x02, 's', '3', 'c', 'r', 'e', 't'}, Bytes(14, 0)))}},
    {"user set password 5 0123456789abcdefg", {{0x06, 0x47, {}, {0x00}}}, EFI_SUCCESS,
     "Set User Password command successful (user 5)\n", "",
     {App(0x47, Cat({0x85, 0x02, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c',
                     'd', 'e', 'f', 'g'},
                    Bytes(3, 0)))}},
    {"user set password 5 0123456789abcdefg 16", {}, EFI_INVALID_PARAMETER, "",
     std::string("ipmi: user set password: a password has at most 16 characters here: "
                 "EFI_INVALID_PARAMETER\n") + kUserUsage, {}},
    {"user set password 5 0123456789abcdefghijk", {}, EFI_INVALID_PARAMETER, "",
     std::string("ipmi: user set password: a password has at most 20 characters here: "
                 "EFI_INVALID_PARAMETER\n") + kUserUsage, {}},
    {"user set password 5 s3cret 18", {}, EFI_INVALID_PARAMETER, "",
     Usage("a password size is 16 or 20, not '18'", kUserUsage), {}},
    {"user set password 64 s3cret", {}, EFI_INVALID_PARAMETER, "",
     Usage("a user id is 1 to 63, not '64'", kUserUsage), {}},
    // At the prompt, twice; backspace (BS, or DEL from a serial terminal) takes
    // a key back.
    {"user set password 5", {{0x06, 0x47, {}, {0x00}}}, EFI_SUCCESS,
     "Set User Password command successful (user 5)\n",
     "Password for user 5: \nPassword for user 5: \n",
     {App(0x47, Cat({0x05, 0x02, 'p', 'w', '1'}, Bytes(13, 0)))}, u"pwx\b1\rpwx\x7f" u"1\r"},
    {"user set password 5", {{0x06, 0x47, {}, {0x00}}}, EFI_SUCCESS,
     "Set User Password command successful (user 5)\n",
     "Password for user 5: \nPassword for user 5: \n",
     {App(0x47, Cat({0x85, 0x02}, Bytes(20, 'q')))}, u"qqqqqqqqqqqqqqqqqqqq\rqqqqqqqqqqqqqqqqqqqq\r"},
    {"user set password 5", {}, EFI_INVALID_PARAMETER, "",
     "Password for user 5: \nPassword for user 5: \n"
     "ipmi: user set password: the passwords do not match; nothing was set: "
     "EFI_INVALID_PARAMETER\n",
     {}, u"pw1\rpw2\r"},
    {"user set password 5", {}, EFI_INVALID_PARAMETER, "",
     "Password for user 5: \nPassword for user 5: \n"
     "ipmi: user set password: a password has at most 20 characters here: "
     "EFI_INVALID_PARAMETER\n" + std::string(kUserUsage),
     {}, u"qqqqqqqqqqqqqqqqqqqqq\rqqqqqqqqqqqqqqqqqqqqq\r"},
    {"user set password 5", {}, EFI_ABORTED, "",
     "Password for user 5: \n"
     "ipmi: user set password: given up at the prompt: EFI_ABORTED\n",
     {}, u"pw\x1b"},
    {"user set password 5", {}, EFI_NOT_READY, "",
     "Password for user 5: \n"
     "ipmi: user set password: the console: EFI_NOT_READY\n",
     {}, u"pw"},

    // channel info: the channel the BMC names, and access only where there
    // are sessions.
    {"channel info 1", With(kChannelAccess, kSimLan), EFI_SUCCESS, kChannelInfo1, "", {}},
    {"channel info", With(kChannelAccess, kSimLan), EFI_SUCCESS, kChannelInfo1, "", {}},
    {"channel info 15", kSimLan, EFI_SUCCESS,
     "Channel 0xf info:\n"
     "  Channel Medium Type   : Serial/Modem\n"
     "  Channel Protocol Type : TMode\n"
     "  Session Support       : session-less\n"
     "  Active Session Count  : 0\n"
     "  Protocol Vendor ID    : 7154\n",
     "", {}},
    {"channel info 15",
     {{0x06, 0x42, {0x0f}, {0x00, 0x0f, 0x0c, 0x05, 0x00, 0x57, 0x01, 0x00, 0x00, 0x00}}},
     EFI_SUCCESS,
     "Channel 0xf info:\n"
     "  Channel Medium Type   : System Interface\n"
     "  Channel Protocol Type : KCS\n"
     "  Session Support       : session-less\n"
     "  Active Session Count  : 0\n"
     "  Protocol Vendor ID    : 343\n",
     "", {}},
    // Get Channel Access with 80h reads the volatile settings, 40h the
    // non-volatile ones.
    {"channel info 1",
     With({{0x06, 0x41, {0x01, 0x80}, {0x00, 0x39, 0x04}},
           {0x06, 0x41, {0x01, 0x40}, {0x00, 0x03, 0x04}},
           {0x06, 0x42, {0x01}, {0x00, 0x01, 0x04, 0x01, 0xc3, 0xf2, 0x1b, 0x00, 0x00, 0x00}}},
          kSimLan),
     EFI_SUCCESS,
     "Channel 0x1 info:\n"
     "  Channel Medium Type   : 802.3 LAN\n"
     "  Channel Protocol Type : IPMB-1.0\n"
     "  Session Support       : session-based\n"
     "  Active Session Count  : 3\n"
     "  Protocol Vendor ID    : 7154\n"
     "  Volatile(active) Settings\n"
     "    Alerting            : disabled\n"
     "    Per-message Auth    : disabled\n"
     "    User Level Auth     : disabled\n"
     "    Access Mode         : pre-boot only\n"
     "  Non-Volatile Settings\n"
     "    Alerting            : enabled\n"
     "    Per-message Auth    : enabled\n"
     "    User Level Auth     : enabled\n"
     "    Access Mode         : shared\n",
     "", {}},
    {"channel info 2", {{0x06, 0x42, {0x02}, {0xcb}}}, EFI_DEVICE_ERROR, "",
     "ipmi: channel info: Get Channel Info: completion code cbh (Requested Sensor, data, or record "
     "not present): EFI_DEVICE_ERROR\n",
     {}},
    {"channel info 12", {}, EFI_INVALID_PARAMETER, "",
     Usage("a channel is 0 to 11, 14 or 15, not '12'", kChannelUsage), {}},
    {"channel frob", {}, EFI_INVALID_PARAMETER, "",
     std::string("ipmi: unknown command 'channel frob'\n") + kChannelUsage, {}},

    // user summary: user 1's counts, as ipmi_sim answers and ipmitool shows them.
    {"user summary", {{0x06, 0x44, {0x0e, 0x01}, kSimAccess}}, EFI_SUCCESS, kSimSummary, "", {}},
    {"user summary 1", {{0x06, 0x44, {0x01, 0x01}, kSimAccess}}, EFI_SUCCESS, kSimSummary, "", {}},
    {"user summary 0xf", {{0x06, 0x44, {0x0f, 0x01}, {0x00, 0xc5, 0x47, 0x42, 0x14}}}, EFI_SUCCESS,
     "Maximum IDs\t    : 5\n"
     "Enabled User Count  : 7\n"
     "Fixed Name Count    : 2\n",
     "", {}},
    {"user summary", {}, EFI_DEVICE_ERROR, "",
     "ipmi: user summary: Get User Access: completion code c1h (Invalid Command): "
     "EFI_DEVICE_ERROR\n", {}},
    {"user summary", {{0x06, 0x44, {}, {0x00, 0x3f, 0x05, 0x00}}}, EFI_PROTOCOL_ERROR, "",
     "ipmi: user summary: Get User Access: 3 response data bytes, 4 expected: "
     "EFI_PROTOCOL_ERROR\n", {}},
    {"user summary 16", {}, EFI_INVALID_PARAMETER, "",
     Usage("a channel is 0 to 11, 14 or 15, not '16'", kUserUsage), {}},
    {"user summary 1 2", {}, EFI_INVALID_PARAMETER, "", Usage("unexpected argument '2'", kUserUsage),
     {}},

    // user test: Set User Password's test operation, the size as given.
    {"user test 3 16 op3rator", {{0x06, 0x47, {}, {0x00}}}, EFI_SUCCESS, "Success\n", "",
     {App(0x47, Cat({0x03, 0x03, 'o', 'p', '3', 'r', 'a', 't', 'o', 'r'}, Bytes(8, 0)))}},
    {"user test 3 20 op3rator", {{0x06, 0x47, {}, {0x00}}}, EFI_SUCCESS, "Success\n", "",
     {App(0x47, Cat({0x83, 0x03, 'o', 'p', '3', 'r', 'a', 't', 'o', 'r'}, Bytes(12, 0)))}},
    {"user test 0x3f 0x10 0123456789abcdef", {{0x06, 0x47, {}, {0x00}}}, EFI_SUCCESS, "Success\n",
     "",
     {App(0x47, {0x3f, 0x03, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd',
                 'e', 'f'})}},
    // What ipmitool calls "Failure: password incorrect" and "wrong password size".
    {"user test 3 16 wrong", {{0x06, 0x47, {}, {0x80}}}, EFI_DEVICE_ERROR, "",
     "ipmi: user test: Set User Password: completion code 80h (password incorrect): "
     "EFI_DEVICE_ERROR\n",
     {App(0x47, Cat({0x03, 0x03, 'w', 'r', 'o', 'n', 'g'}, Bytes(11, 0)))}},
    {"user test 3 20 wrong", {{0x06, 0x47, {}, {0x81}}}, EFI_DEVICE_ERROR, "",
     "ipmi: user test: Set User Password: completion code 81h (wrong password size): "
     "EFI_DEVICE_ERROR\n",
     {App(0x47, Cat({0x83, 0x03, 'w', 'r', 'o', 'n', 'g'}, Bytes(15, 0)))}},
    {"user set password 3 s3cret", {{0x06, 0x47, {}, {0x81}}}, EFI_DEVICE_ERROR, "",
     "ipmi: user set password: Set User Password: completion code 81h (wrong password size): "
     "EFI_DEVICE_ERROR\n",
     {App(0x47, Cat({0x03, 0x02, 's', '3', 'c', 'r', 'e', 't'}, Bytes(10, 0)))}},
    // Asked once, without echo.
    {"user test 3 16", {{0x06, 0x47, {}, {0x00}}}, EFI_SUCCESS, "Success\n",
     "Password for user 3: \n", {App(0x47, Cat({0x03, 0x03, 'p', 'w', '1'}, Bytes(13, 0)))},
     u"pwx\b1\r"},
    {"user test 3 16", {}, EFI_ABORTED, "",
     "Password for user 3: \n"
     "ipmi: user test: given up at the prompt: EFI_ABORTED\n",
     {}, u"pw\x1b"},
    {"user test 3 16", {}, EFI_NOT_READY, "",
     "Password for user 3: \n"
     "ipmi: user test: the console: EFI_NOT_READY\n",
     {}, u"pw"},
    {"user test 3 16", {}, EFI_INVALID_PARAMETER, "",
     "Password for user 3: \n"
     "ipmi: user test: a password has at most 16 characters here: EFI_INVALID_PARAMETER\n" +
         kUserUsage,
     {}, u"0123456789abcdefg\r"},
    // No bad argument costs an exchange; a password longer than its size is
    // refused, not cut.
    {"user test 3 16 0123456789abcdefg", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: user test: a password has at most 16 characters here: EFI_INVALID_PARAMETER\n" +
         kUserUsage,
     {}},
    {"user test 3 15 x", {}, EFI_INVALID_PARAMETER, "",
     Usage("a password size is 16 or 20, not '15'", kUserUsage), {}},
    {"user test 0 16 x", {}, EFI_INVALID_PARAMETER, "",
     Usage("a user id is 1 to 63, not '0'", kUserUsage), {}},
    {"user test 3", {}, EFI_INVALID_PARAMETER, "", Usage("too few arguments", kUserUsage), {}},

    // channel getaccess: as ipmitool shows ipmi_sim's answers.
    {"channel getaccess 1 2", With({{0x06, 0x44, {0x01, 0x02}, kSimAccess}}, Users(0x01)),
     EFI_SUCCESS, kGetAccess2, "", {}},
    {"channel getaccess 0x1 02", With({{0x06, 0x44, {0x01, 0x02}, kSimAccess}}, Users(0x01)),
     EFI_SUCCESS, kGetAccess2, "", {}},
    // Every flag and state, each value as ipmitool shows it.
    {"channel getaccess 1 3", With({{0x06, 0x44, {0x01, 0x03}, {0x00, 0x3f, 0x45, 0x00, 0xf4}}}, Users(0x01)),
     EFI_SUCCESS,
     GetAccessHeader(63, 5) +
         UserAccess(3, "operator", "No", "callback", "enabled", "enabled", "ADMINISTRATOR",
                    "enabled"),
     "", {}},
    {"channel getaccess 1 3", With({{0x06, 0x44, {0x01, 0x03}, {0x00, 0x3f, 0x85, 0xc3, 0x73}}}, Users(0x01)),
     EFI_SUCCESS,
     GetAccessHeader(63, 5) +
         UserAccess(3, "operator", "Yes", "callback", "enabled", "enabled", "OPERATOR", "disabled"),
     "", {}},
    {"channel getaccess 1 3", With({{0x06, 0x44, {0x01, 0x03}, {0x00, 0x3f, 0xc5, 0x01, 0x02}}}, Users(0x01)),
     EFI_SUCCESS,
     GetAccessHeader(63, 5) + UserAccess(3, "operator", "No", "call-in / callback", "disabled",
                                         "disabled", "USER", "reserved"),
     "", {}},
    {"channel getaccess 1 3", With({{0x06, 0x44, {0x01, 0x03}, {0x00, 0x3f, 0x05, 0x03, 0x00}}}, Users(0x01)),
     EFI_SUCCESS,
     GetAccessHeader(63, 5) + UserAccess(3, "operator", "Yes", "call-in / callback", "disabled",
                                         "disabled", "Unknown (0x00)", "unknown"),
     "", {}},
    // Without an id, every one the BMC has; the names as user list reads them.
    {"channel getaccess 1", Users(0x01), EFI_SUCCESS,
     GetAccessHeader(5, 3) +
         UserAccess(1, "", "Yes", "call-in / callback", "disabled", "enabled", "USER", "enabled") +
         UserAccess(2, "admin", "No", "call-in / callback", "disabled", "enabled",
                    "ADMINISTRATOR", "enabled") +
         UserAccess(3, "operator", "No", "call-in / callback", "enabled", "enabled", "OPERATOR",
                    "enabled") +
         UserAccess(4, "provisioning-bot", "No", "callback", "disabled", "disabled", "NO ACCESS",
                    "enabled") +
         UserAccess(5, "", "No", "call-in / callback", "disabled", "disabled", "Unknown (0x00)",
                    "enabled"),
     "", {}},
    {"channel getaccess 2 2", {}, EFI_DEVICE_ERROR, "",
     "ipmi: channel getaccess: Get User Access: completion code c1h (Invalid Command): "
     "EFI_DEVICE_ERROR\n", {}},
    // ipmitool: "Unexpected data length received".
    {"channel getaccess 1 2", {{0x06, 0x44, {}, {0x00, 0x3f, 0x05}}}, EFI_PROTOCOL_ERROR, "",
     "ipmi: channel getaccess: Get User Access: 2 response data bytes, 4 expected: "
     "EFI_PROTOCOL_ERROR\n", {}},
    {"channel getaccess 1 0", {}, EFI_INVALID_PARAMETER, "",
     Usage("a user id is 1 to 63, not '0'", kChannelUsage), {}},
    {"channel getaccess 1 64", {}, EFI_INVALID_PARAMETER, "",
     Usage("a user id is 1 to 63, not '64'", kChannelUsage), {}},
    {"channel getaccess 13", {}, EFI_INVALID_PARAMETER, "",
     Usage("a channel is 0 to 11, 14 or 15, not '13'", kChannelUsage), {}},
    {"channel getaccess", {}, EFI_INVALID_PARAMETER, "", Usage("too few arguments", kChannelUsage),
     {}},
    {"channel getaccess 1 2 3", {}, EFI_INVALID_PARAMETER, "",
     Usage("unexpected argument '3'", kChannelUsage), {}},

    // channel setaccess: the user's present access, the options applied.
    {"channel setaccess 1 8 privilege=4", {{0x06, 0x44, {0x01, 0x08}, {0x00, 0x3f, 0x06, 0x00, 0x33}},
                                           {0x06, 0x43, {}, {0x00}}},
     EFI_SUCCESS, "Set User Access (channel 1 id 8) successful.\n", "",
     {App(0x43, {0xb1, 0x08, 0x04, 0x00})}},
    {"channel setaccess 1 9 callin=on", {{0x06, 0x44, {0x01, 0x09}, {0x00, 0x3f, 0x06, 0x00, 0x42}},
                                         {0x06, 0x43, {}, {0x00}}},
     EFI_SUCCESS, "Set User Access (channel 1 id 9) successful.\n", "",
     {App(0x43, {0x81, 0x09, 0x02, 0x00})}},
    {"channel setaccess 1 9 privilege=15", {{0x06, 0x44, {0x01, 0x09}, {0x00, 0x3f, 0x06, 0x00, 0x00}},
                                            {0x06, 0x43, {}, {0x00}}},
     EFI_SUCCESS, "Set User Access (channel 1 id 9) successful.\n", "",
     {App(0x43, {0x81, 0x09, 0x0f, 0x00})}},
    // off clears the flag (callin=off: callback only), which ipmitool 1.8.19
    // does not do.
    {"channel setaccess 1 8 callin=off ipmi=on link=on privilege=3",
     {{0x06, 0x44, {0x01, 0x08}, {0x00, 0x3f, 0x05, 0x00, 0x00}}, {0x06, 0x43, {}, {0x00}}},
     EFI_SUCCESS, "Set User Access (channel 1 id 8) successful.\n", "",
     {App(0x43, {0xf1, 0x08, 0x03, 0x00})}},
    {"channel setaccess 1 8 ipmi=off", {{0x06, 0x44, {0x01, 0x08}, {0x00, 0x3f, 0x06, 0x00, 0x34}},
                                        {0x06, 0x43, {}, {0x00}}},
     EFI_SUCCESS, "Set User Access (channel 1 id 8) successful.\n", "",
     {App(0x43, {0xa1, 0x08, 0x04, 0x00})}},
    {"channel setaccess 1 9 LINK=Off", {{0x06, 0x44, {0x01, 0x09}, {0x00, 0x3f, 0x06, 0x00, 0x62}},
                                        {0x06, 0x43, {}, {0x00}}},
     EFI_SUCCESS, "Set User Access (channel 1 id 9) successful.\n", "",
     {App(0x43, {0xc1, 0x09, 0x02, 0x00})}},
    // The last of an option counts.
    {"channel setaccess 14 2 ipmi=off ipmi=on", {{0x06, 0x44, {0x0e, 0x02}, kSimAccess},
                                                 {0x06, 0x43, {}, {0x00}}},
     EFI_SUCCESS, "Set User Access (channel 14 id 2) successful.\n", "",
     {App(0x43, {0x9e, 0x02, 0x04, 0x00})}},
    // ipmi_sim refuses privilege 0, which an unused id holds.
    {"channel setaccess 1 9 ipmi=on", {{0x06, 0x44, {0x01, 0x09}, {0x00, 0x3f, 0x06, 0x00, 0x00}},
                                       {0x06, 0x43, {}, {0xcc}}},
     EFI_DEVICE_ERROR, "",
     "ipmi: channel setaccess: Set User Access: completion code cch (Invalid data field in "
     "Request): EFI_DEVICE_ERROR\n",
     {App(0x43, {0x91, 0x09, 0x00, 0x00})}},
    {"channel setaccess 1 9 ipmi=on", {{0x06, 0x43, {}, {0x00}}}, EFI_DEVICE_ERROR, "",
     "ipmi: channel setaccess: Get User Access: completion code c1h (Invalid Command): "
     "EFI_DEVICE_ERROR\n",
     {}},
    {"channel setaccess 1 9", {}, EFI_INVALID_PARAMETER, "",
     Usage("too few arguments", kChannelUsage), {}},
    {"channel setaccess 1 9 privilege=0", {}, EFI_INVALID_PARAMETER, "",
     Usage("a privilege level is 1 to 5 or 15, not '0'", kChannelUsage), {}},
    {"channel setaccess 1 9 privilege=7", {}, EFI_INVALID_PARAMETER, "",
     Usage("a privilege level is 1 to 5 or 15, not '7'", kChannelUsage), {}},
    {"channel setaccess 1 9 privilege=admin", {}, EFI_INVALID_PARAMETER, "",
     Usage("a privilege level is 1 to 5 or 15, not 'admin'", kChannelUsage), {}},
    {"channel setaccess 1 9 callin=maybe", {}, EFI_INVALID_PARAMETER, "",
     Usage("callin, ipmi and link take on or off, not 'callin=maybe'", kChannelUsage), {}},
    {"channel setaccess 1 9 ipmi", {}, EFI_INVALID_PARAMETER, "",
     Usage("unknown setaccess option 'ipmi'", kChannelUsage), {}},
    {"channel setaccess 1 9 foo=bar", {}, EFI_INVALID_PARAMETER, "",
     Usage("unknown setaccess option 'foo=bar'", kChannelUsage), {}},
    {"channel setaccess 1 64 ipmi=on", {}, EFI_INVALID_PARAMETER, "",
     Usage("a user id is 1 to 63, not '64'", kChannelUsage), {}},
};

// As with the fixture above, there is nothing to share: the rig, its BMC and its console are made
// anew in the test body.
class LanUserLine : public ::testing::TestWithParam<LineCase> {};

// Runs one command line and checks four things: the status, both output streams and the requests
// that change the BMC. None of the checks stops the test, so a failing case reports all its
// differences at once.
TEST_P(LanUserLine, PrintsAsIpmitoolAndWritesWhatItSays) {
  const LineCase &c = GetParam();
  ToolRig rig;
  // Needs the BMC that remembers, since lan set reads a parameter again after writing it and
  // reports a difference. With fixed answers, a change from the base value would look like a write
  // that was lost.
  rig.bmc().SetHandler(KeepingLanParams(c.bmc, c.forgets));
  // The keys have to be queued before Run, which returns when the command has finished. For cases
  // without a prompt the string is empty.
  rig.Type(c.keys);
  Result r = rig.Run(c.line);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  // Collected from all requests the BMC received, in the order of their arrival.
  std::vector<Bytes> writes;
  for (const Bytes &frame : rig.bmc().Requests()) {
    // Leaving out the reads lets a case state what it changes without fixing how the tool finds
    // the channel or the old value.
    if (IsWrite(frame)) writes.push_back(frame);
  }
  // Frames are compared byte for byte and in order, so a missing commit, a second write or a
  // swapped pair fails. An empty list demands that nothing was written, which is what counts for
  // the argument errors and for a prompt that was given up.
  EXPECT_EQ(writes, c.writes);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. It makes a failing case report its command line instead of the raw bytes of the
// struct. Several entries share a line, such as "user set password 5", so that text may fit more
// than one of them.
void PrintTo(const LineCase &c, std::ostream *os) { *os << "ipmi " << c.line; }

// GoogleTest requires unique names, and the table repeats command lines with different answers
// ("lan set 1 access on", for example), so the name of a case cannot rest on its line alone.
INSTANTIATE_TEST_SUITE_P(Lines, LanUserLine, ::testing::ValuesIn(kLines), CaseName<LineCase>);

// A password given at the prompt or on the line shows nowhere.
TEST(UserSetPassword, NeverShowsThePassword) {
  // Covers both ways to give the password, at the prompt and as an argument, for setting and for
  // testing it, and with both sizes for the test.
  for (const char *line : {"user set password 5", "user set password 5 Zq9secret",
                           "user test 5 16", "user test 5 20 Zq9secret"}) {
    // A new rig for each line keeps unused keys and earlier output out of the next run.
    ToolRig rig;
    // Accepts Set User Password whatever its data, so all four lines run through to their success
    // message.
    rig.bmc().SetHandler(Serve({{0x06, 0x47, {}, {0x00}}}));
    // Typed twice because setting a password asks for it again. The test asks once and leaves the
    // second entry unread, and the lines with the password as an argument do not prompt.
    rig.Type(u"Zq9secret\rZq9secret\r");
    Result r = rig.Run(line);
    // Success is checked first because a command that stopped early would show no password either,
    // and the search below would then prove nothing.
    EXPECT_EQ(r.status, EFI_SUCCESS) << line;
    // Looks through both streams for the first three characters alone, so an echo that broke off
    // or changed further on is found as well. The password must begin with something that does not
    // occur in the tool's own texts.
    EXPECT_EQ((r.out + r.err).find("Zq9"), std::string::npos) << line;
  }
}

// A key pressed during a listing ends it with EFI_ABORTED.
TEST(LanUserAbort, AKeyEndsTheListings) {
  // One listing from each command group, run without -b. With -b a key has another effect, as the
  // paging tests show.
  for (const char *line : {"lan print 1", "user list 1", "channel getaccess 1"}) {
    ToolRig rig;
    // The three commands need different answers: lan print the channel and its parameters, the
    // other two the users. If some were missing, a listing could end with a BMC error instead of
    // the key press.
    Answers bmc = With(Users(0x01), kSimLan);
    rig.bmc().SetHandler(Serve(bmc));
    // No delay, so the key is there as soon as the listing looks for one, and the test does not
    // depend on how long the listing takes.
    rig.PressKeyAfterMs(0);
    Result r = rig.Run(line);
    EXPECT_EQ(r.status, EFI_ABORTED) << line;
    // Just the end of the message is compared, because its beginning names the command and differs
    // from line to line. How much was printed before the key was noticed is left open.
    EXPECT_NE(r.err.find("stopped by a key press: EFI_ABORTED"), std::string::npos) << line;
  }
}

// -b: the listing stops after a screen; Q there ends it and asks the BMC
// nothing more, another key typed ahead during it only turns the page.
TEST(LanUserPaging, QEndsTheListingAtThePageBreak) {
  // The listing has six lines, a header and five users, so a screen of four rows breaks it once,
  // in the middle.
  ToolRig rig;
  rig.bmc().SetHandler(Serve(Users(0x01)));
  // Of the four rows three take lines of the listing and the last one the pager's prompt.
  rig.Screen(80, 4);
  // Long after the first screen: the pager waits for it.
  rig.PressKeyAfterMs(60000, u'q');
  Result r = rig.Run("-b user list 1");
  EXPECT_EQ(r.status, EFI_ABORTED);
  // Copied into a std::string to use find and substr on it.
  std::string list = kUserList;
  // Becomes the offset just behind the third newline, that is, behind the header and users 1 and
  // 2.
  size_t third = 0;
  for (int line = 0; line < 3; line++) third = list.find('\n', third) + 1;
  // Nothing may follow the first screen: after Q the rest of the listing is dropped, not printed
  // in one go.
  EXPECT_EQ(r.out, list.substr(0, third));
  // The prompt goes to the error stream, so redirected output would hold the listing alone. The q
  // behind the prompt is the key pressed, and the message after it is the one a key press gives
  // without -b.
  EXPECT_EQ(r.err,
            "Press ENTER to continue or 'Q' break:q\n"
            "ipmi: user list: stopped by a key press: EFI_ABORTED\n");
  // Looks at what the BMC was asked, since the output alone could not show a tool that went on
  // reading users without printing them.
  for (const Bytes &request : rig.bmc().Requests()) {
    // A Get User Access request is the NetFn, 44h, the channel and the id, so the id is at index 3
    // and the size is checked before it is read. User 3 is allowed: its row is the first that no
    // longer fits, and its data may have been read before the page break. From user 4 on there
    // must be no request.
    EXPECT_FALSE(request.size() > 3 && request[1] == 0x44 && request[3] >= 4) << "asked for user "
                                                                               << int(request[3]);
  }
}

// The counterpart to the abort test: the same early key that ends a plain listing must not end it
// under -b. It is not Q, so it is used up at the page break and the listing goes on.
TEST(LanUserPaging, AKeyDuringTheListingTurnsThePage) {
  ToolRig rig;
  rig.bmc().SetHandler(Serve(Users(0x01)));
  // The same small screen as above, so that there is a break for the key to answer.
  rig.Screen(80, 4);
  // The key is waiting before the first screen is full, unlike the late q of the test before.
  rig.PressKeyAfterMs(0);
  Result r = rig.Run("-b user list 1");
  // Prints the error stream on failure, where an abort by the key would give its reason.
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  // The whole listing, with no line lost or repeated at the page break.
  EXPECT_EQ(r.out, kUserList);
  // Since the key was already there, the pager does not even show its prompt.
  EXPECT_EQ(r.err, "");
}

}  // namespace
