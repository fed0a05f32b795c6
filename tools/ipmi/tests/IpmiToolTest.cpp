// ipmi.efi's command logic on the host model: command lines against canned
// BMC answers through the loaded driver, and the smbios command against a
// published table. The texts expected of mc info and chassis status for
// ipmi_sim's answers are ipmitool's output for the same bytes, less its
// trailing blanks.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SmbiosTables.h"
#include "ToolRig.h"
#include "smbios/Smbios.h"

namespace {

using model::Bytes;
using namespace tool_test;

// The usage texts come from the tool's own help, so the cases below check which usage is printed
// after an error, not its wording. They must stay above kCases: objects in one source file are
// initialized in order of definition, and the table copies these strings.
const std::string kUsage = HelpText();
const std::string kMcUsage = HelpText("mc");
const std::string kRawUsage = HelpText("raw");
const std::string kSmbiosUsage = HelpText("smbios");

// ipmi_sim's answers (mc_add 0x20 0 no-device-sdrs 0x23 9 8 0x9f 0x1291 0xf02).
const Bytes kSimDeviceId = {0x00, 0x00, 0x03, 0x09, 0x08, 0x02, 0x9f, 0x91,
                            0x12, 0x00, 0x02, 0x0f, 0x00, 0x00, 0x00, 0x00};
// The leading 00h is the completion code; the sixteen GUID bytes follow. mc guid prints them from
// last to first, so the text begins with efcdab89 and ends with a1. The version is then the high
// digit of the third group, 2 in "23a1".
const Bytes kSimSystemGuid = {0x00, 0xa1, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                              0xa1, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
// After the completion code: version 51h, low digit first, is 1.5; 0005h entries; 3E30h = 15920
// bytes free; last addition 066Ah = 1642 seconds, shown as 00:27:22 since the clock was never set;
// no deletion; and 0Ah, the bits for Delete and Reserve. Five records of 16 bytes are 80 of 16000,
// half a percent, which is printed as 0%.
const Bytes kSimSelInfo = {0x00, 0x51, 0x05, 0x00, 0x30, 0x3e, 0x6a, 0x06,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0a};

// Four records: a system event at 2026-01-15 12:00:00, a timestamped OEM
// record from before the BMC's clock was set, a non-timestamped OEM record,
// and a deassertion of an OEM sensor type.
const Answers kSel = {
    {0x0A,
     0x40,
     {},
     {0x00, 0x51, 0x04, 0x00, 0x00, 0x08, 0xc0, 0xd6, 0x68, 0x69, 0xff, 0xff, 0xff, 0xff, 0x02}},
    {0x0A,
     0x43,
     {0x00, 0x00, 0x00, 0x00},
     {0x00, 0x02, 0x00, 0x01, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x41, 0x00, 0x04, 0x12, 0x6b,
      0x6f, 0xa1, 0xb2, 0xc3}},
    {0x0A,
     0x43,
     {0x00, 0x00, 0x02, 0x00},
     {0x00, 0x03, 0x00, 0x02, 0x00, 0xc1, 0x42, 0x06, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
      0x06, 0x07, 0x08, 0x09}},
    {0x0A,
     0x43,
     {0x00, 0x00, 0x03, 0x00},
     {0x00, 0x10, 0x00, 0x03, 0x00, 0xe1, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
      0x0a, 0x0b, 0x0c, 0x0d}},
    {0x0A,
     0x43,
     {0x00, 0x00, 0x10, 0x00},
     {0x00, 0xff, 0xff, 0x10, 0x00, 0x02, 0x7e, 0x1a, 0xe1, 0x65, 0x20, 0x00, 0x04, 0xc0, 0x07,
      0x81, 0x52, 0x00, 0xff}},
};

// Like ToolCase, but without BMC answers, since these commands read the SMBIOS table. The expected
// output is what Outline leaves of the real one.
struct SmbiosCase {
  const char *line;
  EFI_STATUS status;
  std::string out;
  const char *err;
};

struct ToolCase {
  const char *line;
  // Canned answers by NetFn and command, with the request data they apply to; each response starts
  // with its completion code. Left empty, the model's own answers stay in place.
  Answers bmc;
  EFI_STATUS status;
  std::string out;
  std::string err;
  // Breaks or adjusts the BMC model just before the command runs. Most cases leave it null.
  std::function<void(model::KcsBmc &)> fault = nullptr;
};

// As a response, the first zero is the completion code for success. The 300-byte answer therefore
// has to fail for its size and not for an error reported by the BMC.
Bytes Repeat(size_t n) { return Bytes(n, 0x00); }

// Successful commands print to standard output and failures to standard error, and both are
// compared in full. In the second mc info case 81h means SDRs provided and revision 1, while 85h
// 12h means not available and firmware 5.12. In the fuller chassis status 5Fh carries restore
// policy 2, always-on, and the optional byte A5h adds the button lines, which the four-byte answer
// must not show. sel list follows the next-record IDs from 0000h through 0002h, 0003h and 0010h
// until FFFFh; IDs print in hex, so the last row is 10.
const ToolCase kCases[] = {
    // raw: the model answers Get Device ID as QEMU's BMC does.
    {"raw 0x06 0x01", {}, EFI_SUCCESS, " 20 00 00 00 02 07 00 00 00 00 00\n", ""},
    {"raw 6 1", {}, EFI_SUCCESS, " 20 00 00 00 02 07 00 00 00 00 00\n", ""},
    {"raw 0x0a 0x43 0 0 0 0 0 0xff", kSel, EFI_SUCCESS,
     " 02 00 01 00 02 c0 d6 68 69 41 00 04 12 6b 6f a1\n b2 c3\n", ""},
    {"raw 0x0a 0x49 0 0 0 0x60", {{0x0A, 0x49, {}, {0x00}}}, EFI_SUCCESS, "\n", ""},
    {"raw 6 2",
     {},
     EFI_DEVICE_ERROR,
     "",
     "ipmi: raw NetFn 06h Cmd 02h: completion code c1h (Invalid Command): EFI_DEVICE_ERROR\n"},
    {"raw 6 0x2e 0x0f",
     {{0x06, 0x2E, {}, {0xD4}}},
     EFI_DEVICE_ERROR,
     "",
     "ipmi: raw NetFn 06h Cmd 2eh: completion code d4h (Cannot execute command due to "
     "insufficient privilege level): EFI_DEVICE_ERROR\n"},
    // ipmitool's reading: decimal 10 is Storage, 64 Get SEL Info.
    {"raw 10 64", {{0x0A, 0x40, {}, kSimSelInfo}}, EFI_SUCCESS,
     " 51 05 00 30 3e 6a 06 00 00 00 00 00 00 0a\n", ""},
    {"raw 6 1",
     {{0x06, 0x01, {}, Repeat(300)}},
     EFI_BUFFER_TOO_SMALL,
     "",
     "ipmi: raw NetFn 06h Cmd 01h: ReceiveResponse: EFI_BUFFER_TOO_SMALL\n"},

    {"mc info",
     {{0x06, 0x01, {}, kSimDeviceId}},
     EFI_SUCCESS,
     "Device ID                 : 0\n"
     "Device Revision           : 3\n"
     "Firmware Revision         : 9.08\n"
     "IPMI Version              : 2.0\n"
     "Manufacturer ID           : 4753\n"
     "Manufacturer Name         : MontaVista Software, Inc.\n"
     "Product ID                : 3842 (0x0f02)\n"
     "Product Name              : Unknown (0xF02)\n"
     "Device Available          : yes\n"
     "Provides Device SDRs      : no\n"
     "Additional Device Support :\n"
     "    Sensor Device\n"
     "    SDR Repository Device\n"
     "    SEL Device\n"
     "    FRU Inventory Device\n"
     "    IPMB Event Receiver\n"
     "    Chassis Device\n"
     "Aux Firmware Rev Info     :\n"
     "    0x00\n"
     "    0x00\n"
     "    0x00\n"
     "    0x00\n",
     ""},
    // No aux bytes, the two flags the other way, no additional support.
    {"mc info",
     {{0x06, 0x01, {}, {0x00, 0x20, 0x81, 0x85, 0x12, 0x51, 0x00, 0x57, 0x01, 0x00, 0x34, 0x12}}},
     EFI_SUCCESS,
     "Device ID                 : 32\n"
     "Device Revision           : 1\n"
     "Firmware Revision         : 5.12\n"
     "IPMI Version              : 1.5\n"
     "Manufacturer ID           : 343\n"
     "Manufacturer Name         : Intel Corporation\n"
     "Product ID                : 4660 (0x1234)\n"
     "Product Name              : Unknown (0x1234)\n"
     "Device Available          : no\n"
     "Provides Device SDRs      : yes\n"
     "Additional Device Support :\n",
     ""},
    {"mc info",
     {{0x06, 0x01, {}, {0x00, 0x20, 0x00, 0x00, 0x00, 0x02}}},
     EFI_PROTOCOL_ERROR,
     "",
     "ipmi: Get Device ID: 5 response data bytes, 11 expected: EFI_PROTOCOL_ERROR\n"},

    {"mc guid",
     {{0x06, 0x37, {}, kSimSystemGuid}},
     EFI_SUCCESS,
     "System GUID   : efcdab89-6745-23a1-efcd-ab89674523a1\n"
     "GUID Version  : DCE Security with POSIX UIDs\n",
     ""},
    // No Get System GUID: the device's.
    {"mc guid",
     {{0x06, 0x08, {}, {0x00, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0x49, 10, 11, 12, 13, 14, 15}}},
     EFI_SUCCESS,
     "Device GUID   : 0f0e0d0c-0b0a-4908-0706-050403020100\n"
     "GUID Version  : Random\n",
     ""},
    {"mc guid",
     {},
     EFI_DEVICE_ERROR,
     "",
     "ipmi: Get Device GUID: completion code c1h (Invalid Command): EFI_DEVICE_ERROR\n"},

    {"chassis status",
     {{0x00, 0x01, {}, {0x00, 0x00, 0x00, 0x00}}},
     EFI_SUCCESS,
     "System Power         : off\n"
     "Power Overload       : false\n"
     "Power Interlock      : inactive\n"
     "Main Power Fault     : false\n"
     "Power Control Fault  : false\n"
     "Power Restore Policy : always-off\n"
     "Last Power Event     :\n"
     "Chassis Intrusion    : inactive\n"
     "Front-Panel Lockout  : inactive\n"
     "Drive Fault          : false\n"
     "Cooling/Fan Fault    : false\n",
     ""},
    {"chassis status",
     {{0x00, 0x01, {}, {0x00, 0x5f, 0x11, 0x0e, 0xa5}}},
     EFI_SUCCESS,
     "System Power         : on\n"
     "Power Overload       : true\n"
     "Power Interlock      : active\n"
     "Main Power Fault     : true\n"
     "Power Control Fault  : true\n"
     "Power Restore Policy : always-on\n"
     "Last Power Event     : ac-failed command\n"
     "Chassis Intrusion    : inactive\n"
     "Front-Panel Lockout  : active\n"
     "Drive Fault          : true\n"
     "Cooling/Fan Fault    : true\n"
     "Sleep Button Disable : allowed\n"
     "Diag Button Disable  : not allowed\n"
     "Reset Button Disable : allowed\n"
     "Power Button Disable : not allowed\n"
     "Sleep Button Disabled: false\n"
     "Diag Button Disabled : true\n"
     "Reset Button Disabled: false\n"
     "Power Button Disabled: true\n",
     ""},

    {"sel info",
     {{0x0A, 0x40, {}, kSimSelInfo}},
     EFI_SUCCESS,
     "SEL Information\n"
     "Version          : 1.5 (v1.5, v2 compliant)\n"
     "Entries          : 5\n"
     "Free Space       : 15920 bytes\n"
     "Percent Used     : 0%\n"
     "Last Add Time    : S+ 00:27:22\n"
     "Last Del Time    : Not Available\n"
     "Overflow         : false\n"
     "Supported Cmds   : 'Delete' 'Reserve'\n",
     ""},
    {"sel list", kSel, EFI_SUCCESS,
     "   1 | 01/15/26 | 12:00:00 UTC | System Event #0x6b | OEM System boot event | Asserted\n"
     "   2 |  Pre-Init  |0000001602| OEM record c1 | 030201 | 040506070809\n"
     "   3 | OEM record e1 | 0102030405060708090a0b0c0d\n"
     "  10 | 02/29/24 | 23:59:58 UTC | Unknown #0x07 | Lower Critical going low  | Deasserted\n",
     ""},
    {"sel list",
     {{0x0A,
       0x40,
       {},
       {0x00, 0x51, 0, 0, 0, 8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02}}},
     EFI_SUCCESS,
     "",
     "SEL has no entries\n"},

    {"status",
     {},
     EFI_SUCCESS,
     "Revision      : 0x00010002\n"
     "Interface     : KCS, or SMIC at 0x0ca9 if nothing answers at 0x0ca2 (fixed default)\n"
     "KcsBaseAddress: 0x0ca2 (status/command port 0x0ca3)\n",
     ""},
    {"wait obf 10", {}, EFI_TIMEOUT, "", "ipmi: WaitForSignal(OBF, 10 ms): EFI_TIMEOUT\n"},
    {"wait atn 10",
     {},
     EFI_SUCCESS,
     "SMS_ATN set\n",
     "",
     [](model::KcsBmc &b) { b.SetSmsAtn(true); }},

    // The driver's failures, by name.
    {"mc info",
     {},
     IPMI_ERROR_BUSY,
     "",
     "ipmi: Get Device ID: SendCommand: IPMI_ERROR_BUSY\n",
     [](model::KcsBmc &b) { b.SetIbfStuck(true); }},
    {"raw 6 1",
     {},
     IPMI_ERROR_TIMEOUT,
     "",
     "ipmi: raw NetFn 06h Cmd 01h: ReceiveResponse: IPMI_ERROR_TIMEOUT\n",
     [](model::KcsBmc &b) { b.SetObfNeverSet(true); }},
    {"raw 6 1",
     {{0x07, 0x02, {}, {}}},
     EFI_PROTOCOL_ERROR,
     "",
     "ipmi: raw NetFn 06h Cmd 01h: response NetFn 07h Cmd 02h does not answer NetFn 06h Cmd "
     "01h: EFI_PROTOCOL_ERROR\n",
     [](model::KcsBmc &b) { b.SetHandler([](const Bytes &) {
                              // 1Ch is NetFn 07h shifted left by two, the right response NetFn for
                              // a request with NetFn 06h. The command byte 02h is what does not
                              // match the 01h sent, so a driver or tool that checked the NetFn
                              // alone would accept this answer.
                              return Bytes{0x1C, 0x02, 0x00};
                            }); }},

    // Arguments.
    {"help", {}, EFI_SUCCESS, kUsage, ""},
    {"-h", {}, EFI_SUCCESS, kUsage, ""},
    {"raw -h", {}, EFI_SUCCESS, kRawUsage, ""},
    // An unknown or missing command: what was wrong, then the whole usage.
    {"", {}, EFI_INVALID_PARAMETER, "", std::string("ipmi: no command given\n") + kUsage},
    {"bogus", {}, EFI_INVALID_PARAMETER, "",
     std::string("ipmi: unknown command 'bogus'\n") + kUsage},
    {"mc",
     {},
     EFI_INVALID_PARAMETER,
     "",
     std::string("ipmi: 'mc' needs a subcommand\n") + kMcUsage},
    {"sel bogus",
     {},
     EFI_INVALID_PARAMETER,
     "",
     "ipmi: unknown command 'sel bogus'\n" + HelpText("sel")},
    {"raw 6",
     {},
     EFI_INVALID_PARAMETER,
     "",
     std::string("ipmi: too few arguments\n") + kRawUsage},
    {"raw 0x40 1",
     {},
     EFI_INVALID_PARAMETER,
     "",
     std::string("ipmi: netfn must be a number up to 63 (0x3f), not '0x40'\n") + kRawUsage},
    {"raw 6 1 0x100",
     {},
     EFI_INVALID_PARAMETER,
     "",
     std::string("ipmi: a data byte must be a number up to 255 (0xff), not '0x100'\n") + kRawUsage},
    {"raw 6 0x",
     {},
     EFI_INVALID_PARAMETER,
     "",
     std::string("ipmi: cmd must be a number up to 255 (0xff), not '0x'\n") + kRawUsage},
    {"raw 06 5f",
     {},
     EFI_INVALID_PARAMETER,
     "",
     std::string("ipmi: cmd must be a number up to 255 (0xff), not '5f'\n") + kRawUsage},
    {"mc info now",
     {},
     EFI_INVALID_PARAMETER,
     "",
     std::string("ipmi: unexpected argument 'now'\n") + kMcUsage},
    {"wait soon 5",
     {},
     EFI_INVALID_PARAMETER,
     "",
     "ipmi: wait for obf or atn, not 'soon'\n" + HelpText("wait")},
    {"wait obf 1.5",
     {},
     EFI_INVALID_PARAMETER,
     "",
     "ipmi: the timeout in ms must be a number up to 4294967295 (0xffffffff), not '1.5'\n" +
         HelpText("wait")},
    {"smbios -x",
     {},
     EFI_INVALID_PARAMETER,
     "",
     std::string("ipmi: unknown option '-x'\n") + kSmbiosUsage},
    {"smbios -t",
     {},
     EFI_INVALID_PARAMETER,
     "",
     std::string("ipmi: missing value after '-t'\n") + kSmbiosUsage},
    {"smbios -t 0x100",
     {},
     EFI_INVALID_PARAMETER,
     "",
     std::string("ipmi: no type number up to 255 or type keyword: '0x100'\n") + kSmbiosUsage},
};

// mc info's names as ipmitool 1.8.19 printed them for ipmi_sim with these
// manufacturer and product IDs (mc_add): IANA's name, none for 0, IPMI's
// "unspecified" 0FFFFFh, and the hex of an unregistered ID.
TEST(McInfoNames, AreIpmitools) {
  // The product ID is printed with at least two hex digits and no further padding: 0001h gives
  // 0x01, 0100h gives 0x100. F1D6h and F1D7h stand on either side of the end of the known names,
  // so the pair catches a lookup that is off by one.
  const struct {
    uint32_t manufacturer;
    uint16_t product;
    const char *name, *product_name;
  } cases[] = {
      {0x001291, 0x0f02, "MontaVista Software, Inc.", "Unknown (0xF02)"},
      {0x000157, 0x0001, "Intel Corporation", "Unknown (0x01)"},
      {0x000157, 0x000b, "Intel Corporation", "Unknown (0x0B)"},
      {0x0002a2, 0x0100, "Dell Inc.", "Unknown (0x100)"},
      {0x00b980, 0x0004, "Nedam ENG. Co., ltd.", "Unknown (0x04)"},
      {0x000000, 0x0000, "Unknown", "Unknown (0x00)"},
      {0x00f1d6, 0x0001, "Essence quantum technology", "Unknown (0x01)"},
      {0x00f1d7, 0x0001, "Unknown (0xF1D7)", "Unknown (0x01)"},
      {0x00ffff, 0x0002, "Unknown (0xFFFF)", "Unknown (0x02)"},
      {0x07fffe, 0x0001, "Unknown (0x7FFFE)", "Unknown (0x01)"},
      {0x0fffff, 0x0001, "Unspecified", "Unknown (0x01)"},
      // UTF-8 in the registry reaches the console as UCS-2 (the sink keeps
      // each character's low byte).
      {247, 0x0001, "ND SatCom - Gesellschaft f\xfcr SatellitenkommunikationssystemembH",
       "Unknown (0x01)"},
      {1552, 0x0001, "Oc\xe9 Technologies BV", "Unknown (0x01)"},
  };
  for (const auto &c : cases) {
    // Index 0 holds the completion code, so response data byte n sits at index n. The manufacturer
    // occupies bytes 7 to 9 and the product 10 and 11, low byte first: 001291h is stored as 91h
    // 12h 00h.
    Bytes id = kSimDeviceId;
    id[7] = c.manufacturer & 0xFF;
    id[8] = (c.manufacturer >> 8) & 0xFF;
    // The manufacturer ID has 20 bits, so the upper half of this byte is left zero. The largest ID
    // in the table, 0FFFFFh, just fits.
    id[9] = (c.manufacturer >> 16) & 0x0F;
    id[10] = c.product & 0xFF;
    id[11] = c.product >> 8;
    ToolRig rig;
    rig.bmc().SetHandler(Serve({{0x06, 0x01, {}, id}}));
    Result r = rig.Run("mc info");
    EXPECT_EQ(r.status, EFI_SUCCESS);
    // Searching from the line break before the label to the start of the next line pins the whole
    // value: a name with anything added after it would not match.
    EXPECT_NE(r.out.find(std::string("\nManufacturer Name         : ") + c.name + "\nProduct ID "),
              std::string::npos)
        << r.out;
    // The closing bracket belongs to the Product ID line above, for example "(0x0f02)", so this
    // also checks that the two lines are adjacent.
    EXPECT_NE(r.out.find(std::string(")\nProduct Name              : ") + c.product_name +
                         "\nDevice Available "),
              std::string::npos)
        << r.out;
  }
}

class ToolCommand : public ::testing::TestWithParam<ToolCase> {};

// Runs one command line in a fresh rig, so no fault, handler or pending state carries over from
// another case.
TEST_P(ToolCommand, PrintsWhatIpmitoolWouldAndNamesFailures) {
  const ToolCase &c = GetParam();
  ToolRig rig;
  // Without canned answers the handler is not replaced. That is what lets "raw 6 1" show the
  // model's own Device ID, and "mc guid" fail with c1h after both GUID commands have been refused.
  if (!c.bmc.empty()) rig.bmc().SetHandler(Serve(c.bmc));
  // Must come after the handler is set, because a fault may install a handler of its own, as the
  // mismatched response does; in the other order the canned answers would overwrite it.
  if (c.fault) c.fault(rig.bmc());
  Result r = rig.Run(c.line);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

// GoogleTest finds PrintTo through the namespace of its argument, so these overloads have to stay
// beside the case types. A failing case is then shown as its command line instead of a dump of its
// bytes.
void PrintTo(const ToolCase &c, std::ostream *os) { *os << "ipmi " << c.line; }
void PrintTo(const SmbiosCase &c, std::ostream *os) { *os << "ipmi " << c.line; }

INSTANTIATE_TEST_SUITE_P(Lines, ToolCommand, ::testing::ValuesIn(kCases), CaseName<ToolCase>);

// One text, the largest value allowed, and the outcome. Where ok is false the value column is not
// used; the test expects the output variable to be untouched.
struct NumberCase {
  const char16_t *text;
  uint64_t max;
  bool ok;
  uint64_t value;
};

// ipmitool's reading of numbers, at the edges of each base and of Max.
const NumberCase kNumbers[] = {
    {u"0", 0xFF, true, 0},
    {u"10", 0xFF, true, 10},
    {u"255", 0xFF, true, 255},
    {u"256", 0xFF, false, 0},
    {u"0x0a", 0xFF, true, 10},
    {u"0XfF", 0xFF, true, 255},
    {u"0x100", 0xFF, false, 0},
    {u"0x", 0xFF, false, 0},
    {u"010", 0xFF, true, 8},
    {u"0377", 0xFF, true, 255},
    {u"0400", 0xFF, false, 0},
    {u"08", 0xFF, false, 0},
    {u"0x3f", 0x3F, true, 0x3F},
    {u"64", 0x3F, false, 0},
    {u"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
    {u"18446744073709551616", UINT64_MAX, false, 0},
    {u"0xffffffffffffffff", UINT64_MAX, true, UINT64_MAX},
    {u"0x10000000000000000", UINT64_MAX, false, 0},
    {u"", 0xFF, false, 0},
    {u"5f", 0xFF, false, 0},
    {u"-1", 0xFF, false, 0},
    {u"+1", 0xFF, false, 0},
    {u" 1", 0xFF, false, 0},
    {u"1 ", 0xFF, false, 0},
    {u"1.5", 0xFF, false, 0},
};

// A leading 0 selects octal, so "0377" is 3 * 64 + 7 * 8 + 7 = 255, "0400" is 256 and too large,
// and "08" fails on its digit. At the 64-bit edge 18446744073709551616 is one more than fits and
// has to be refused, not wrapped to 0. Signs, blanks and trailing characters are refused as well.
TEST(ToolParseNumber, ReadsNumbersAsIpmitoolDoes) {
  for (const NumberCase &c : kNumbers) {
    std::u16string text(c.text);
    // A marker that no row expects as a result. If it is still there after a refusal, the parser
    // did not store a partial value.
    UINT64 value = 12345;
    BOOLEAN ok = ToolParseNumber(reinterpret_cast<const CHAR16 *>(text.c_str()), c.max, &value);
    // Narrowed for the failure messages; the texts in the table are plain ASCII, so nothing is
    // lost.
    std::string shown(text.begin(), text.end());
    EXPECT_EQ(ok != FALSE, c.ok) << "'" << shown << "'";
    EXPECT_EQ(value, c.ok ? c.value : 12345u) << "'" << shown << "'";
  }
}

// The key comes at 1500 ms of a ten-minute wait and the command must be back before 2000 ms. The
// wait therefore has to look for keys at least about every half second instead of blocking for its
// whole timeout.
TEST(ToolAbort, AKeyEndsALongWaitSoonWithAborted) {
  ToolRig rig;
  rig.PressKeyAfterMs(1500);
  uint64_t start = rig.NowMs();
  Result r = rig.Run("wait atn 600000");
  EXPECT_EQ(r.status, EFI_ABORTED);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ipmi: WaitForSignal(SMS_ATN, 600000 ms): stopped by a key press: EFI_ABORTED\n");
  EXPECT_LT(rig.NowMs() - start, 2000u);
}

// The counterpart of the test above: with no key pressed the wait may not end before its 1234 ms,
// and it may overrun by less than 66 ms.
TEST(ToolAbort, WithoutAKeyTheWaitRunsItsWholeTime) {
  ToolRig rig;
  uint64_t start = rig.NowMs();
  Result r = rig.Run("wait obf 1234");
  EXPECT_EQ(r.status, EFI_TIMEOUT);
  EXPECT_GE(rig.NowMs() - start, 1234u);
  EXPECT_LT(rig.NowMs() - start, 1300u);
}

TEST(ToolWithoutDriver, SaysSoInOneLineAndFailsWithTheLocateStatus) {
  ToolRig rig;
  // Puts the tool in the state of a failed protocol lookup: no interface pointer, and the status
  // that the lookup gave. Commands that need the driver must return that status, so the pointer
  // has to be checked before it is used.
  rig.tool().Ipmi = nullptr;
  rig.tool().LocateStatus = EFI_NOT_FOUND;
  // One command of each kind: the driver's own fields, a raw exchange, a decoded exchange and a
  // wait on a signal. One rig serves them all, so the message has to be the same on repeated runs.
  for (const char *line : {"status", "raw 6 1", "mc info", "wait atn 1"}) {
    Result r = rig.Run(line);
    EXPECT_EQ(r.status, EFI_NOT_FOUND) << line;
    EXPECT_EQ(r.out, "") << line;
    EXPECT_EQ(r.err,
              "ipmi: IPMI_TRANSPORT_PROTOCOL not found (EFI_NOT_FOUND): load IpmiTransport.efi "
              "first\n")
        << line;
  }
  // SMBIOS needs no driver.
  EXPECT_EQ(rig.Run("smbios").status, SMBIOS_ERROR_NO_TABLE);
}

// ---- smbios ----

using smbios_test::Structure;
using smbios_test::TableBuilder;

// A BMC at 0xCA8 as SMBIOS tells it (Base Address 0xCA9: I/O space), a second
// IPMI structure of the older 16-byte form, a system with strings, an OEM
// structure that has no decoding, and the end of the table.
std::unique_ptr<TableBuilder> PlatformTable() {
  // Structure takes the type, the handle, the formatted bytes after the four-byte header, and the
  // strings. 21 bytes here make the 25 that the header line shows. The fourth byte is the string
  // number of the serial; 0 means no string, which is why system-serial-number gives "Not
  // Specified".
  auto t = std::make_unique<TableBuilder>();
  t->Add(Structure(1, 0x0100, {1,    2,    3,    0,    0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77,
                               0x66, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x06},
                   {"Acme", "Rack 9", "1.0"}));
  // Bit 0 of the base address marks I/O space and is not part of the port: 0CA9h means port 0CA8h.
  // The last two bytes are the address modifier and the interrupt number, which make this the
  // 18-byte form.
  t->Add(Structure(38, 0x0026, {0x01, 0x20, 0x20, 0xFF, 0xA9, 0x0C, 0, 0, 0, 0, 0, 0, 0x00, 0x00}));
  // Interface type 2 is SMIC, which the driver does not take, and the record ends before the
  // modifier and interrupt bytes. It must stay second, since the driver goes by the first type 38
  // structure.
  t->Add(Structure(38, 0x0027, {0x02, 0x15, 0x20, 0xFF, 0xA9, 0x0C, 0, 0, 0, 0, 0, 0}));
  t->Add(Structure(200, 0xC800, {0xAB, 0xCD}, {"oem"}));
  t->Add(Structure(127, 0xFEFF, {}));
  return t;
}

// Which structures a selection shows: the view's lines outside the blocks'
// fields (these are compared with dmidecode in SmbiosViewTest.cpp).
std::string Outline(const std::string &text) {
  // Field lines begin with a tab and are dropped. Empty lines are kept, so the expected texts also
  // fix the spacing between blocks, with two line breaks after each title.
  std::string kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '\t') kept += line + "\n";
  }
  return kept;
}

const char kPreamble[] = "SMBIOS 2.8 present.\n";
// Formatted parts of 25, 18, 16, 6 and 4 bytes make 69. The strings with their terminators add 17
// and 5, and the three structures without strings add two zero bytes each: 97 in all. Any change
// to PlatformTable changes this line. It is expected when -H is given alone and left out once -t
// is used.
const char kCount[] = "5 structures occupying 97 bytes.\n";
const std::string kHandle0027 =
    "Handle 0x0027, DMI type 38, 16 bytes\n"
    "IPMI Device Information\n\n";

// With both -t and -H a structure has to match both, so type 1 with handle 26h selects nothing.
// "-H 1234" is decimal, handle 04D2h, which the table lacks. -q drops the preamble and the handle
// line, and -s prints the value alone.
const SmbiosCase kSmbiosCases[] = {
    {"smbios -t 38", EFI_SUCCESS,
     std::string(kPreamble) + "\n"
     "Handle 0x0026, DMI type 38, 18 bytes\n"
     "IPMI Device Information\n\n" + kHandle0027,
     ""},
    {"smbios -H 0x100", EFI_SUCCESS,
     std::string(kPreamble) + kCount + "\n"
     "Handle 0x0100, DMI type 1, 25 bytes\n"
     "System Information\n\n",
     ""},
    {"smbios -t 200", EFI_SUCCESS,
     std::string(kPreamble) + "\n"
     "Handle 0xC800, DMI type 200, 6 bytes\n"
     "OEM-specific Type\n\n",
     ""},
    {"smbios -t 38 -H 0x27", EFI_SUCCESS, kPreamble + ("\n" + kHandle0027), ""},
    // Nothing selected: the preamble alone, and success, as with dmidecode.
    {"smbios -t 5", EFI_SUCCESS, std::string(kPreamble) + "\n", ""},
    {"smbios -t 99", EFI_SUCCESS, std::string(kPreamble) + "\n", ""},
    {"smbios -H 1234", EFI_SUCCESS, std::string(kPreamble) + kCount + "\n", ""},
    {"smbios -t 1 -H 0x26", EFI_SUCCESS, std::string(kPreamble) + "\n", ""},
    {"smbios -q -t 38 -H 0x27", EFI_SUCCESS, "IPMI Device Information\n\n", ""},
    {"smbios -s system-serial-number", EFI_SUCCESS, "Not Specified\n", ""},
};

class SmbiosCommand : public ::testing::TestWithParam<SmbiosCase> {};

// The rig gets the port that the first type 38 record names, so driver and table agree while the
// selection is tested.
TEST_P(SmbiosCommand, ShowsTheStructuresSelected) {
  const SmbiosCase &c = GetParam();
  ToolRig rig(0xCA8, PlatformTable());
  Result r = rig.Run(c.line);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(Outline(r.out), c.out);
  EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Lines, SmbiosCommand, ::testing::ValuesIn(kSmbiosCases),
                         CaseName<SmbiosCase>);

// Unlike the selections above, this walks the whole table: the headers must appear in the order
// the structures were added, down to the end-of-table structure, which is shown too.
TEST(SmbiosWalk, ShowsEveryStructureInTableOrderAndAgreesWithTheDriver) {
  ToolRig rig(0xCA8, PlatformTable());
  Result r = rig.Run("smbios");
  ASSERT_EQ(r.status, EFI_SUCCESS) << r.err;
  std::vector<std::string> headers;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    // Only lines that start with "Handle " at the first column count; the indented field lines
    // cannot match.
    if (line.rfind("Handle ", 0) == 0) headers.push_back(line);
  }
  EXPECT_EQ(headers, (std::vector<std::string>{
                         "Handle 0x0100, DMI type 1, 25 bytes",
                         "Handle 0x0026, DMI type 38, 18 bytes",
                         "Handle 0x0027, DMI type 38, 16 bytes",
                         "Handle 0xC800, DMI type 200, 6 bytes",
                         "Handle 0xFEFF, DMI type 127, 4 bytes",
                     }));
  // The driver took its base from the same structure the tool shows.
  EXPECT_EQ(rig.Run("status").out,
            "Revision      : 0x00010002\n"
            "Interface     : KCS (from SMBIOS type 38)\n"
            "KcsBaseAddress: 0x0ca8 (status/command port 0x0ca9)\n");
  // Shows that the port is used and not just reported: the BMC model answers a real exchange
  // through it.
  EXPECT_EQ(rig.Run("raw 6 1").out, " 20 00 00 00 02 07 00 00 00 00 00\n");
}

// The view's own type 38 lines say what the driver makes of the record: the
// port it took, or its default and why. The driver, loaded on the same table,
// must have done just that.
struct DriverRecordCase {
  const char *name;
  Bytes ipmi;  // type 38 formatted area
  // The base address the driver must end up with: the record's port, 0 where the record is
  // accepted but names no I/O port, or the default 0CA2h where it is refused.
  uint16_t port;
  std::string lines;
};

// Keeps the lines that state the driver's view of a record and drops the other fields. The
// prefixes include the leading tab, so a line of this kind with a new label would go unnoticed
// until its prefix is added here.
std::string DriverLines(const std::string &text) {
  std::string kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("\tKCS Base ", 0) == 0 || line.rfind("\tBT Base ", 0) == 0 ||
        line.rfind("\tSSIF SMBus Address: ", 0) == 0 || line.rfind("\tDriver ", 0) == 0) {
      kept += line + "\n";
    }
  }
  return kept;
}

// Bit 0 of the address is the I/O flag again: E5h is port E4h, while FED40000h has it clear and is
// memory. SSIF keeps an SMBus address shifted left by one, so 84h is 42h, and 0184h does not fit a
// byte and is refused. Modifier 80h has 2 in its top two bits, registers 16 bytes apart. 10001h
// without its flag is 10000h, one past the last I/O port FFFFh.
const DriverRecordCase kDriverRecordCases[] = {
    {"KcsAtAnIoPort", {1, 0x20, 0x20, 0xFF, 0xA9, 0x0C, 0, 0, 0, 0, 0, 0, 0x00, 0x00}, 0xCA8,
     "\tKCS Base Port: 0x0CA8\n"},
    {"KcsWithoutModifier", {1, 0x20, 0x20, 0xFF, 0xA9, 0x0C, 0, 0, 0, 0, 0, 0}, 0xCA8,
     "\tKCS Base Port: 0x0CA8\n"},
    {"BlockTransfer", {3, 0x10, 0x20, 0xFF, 0xE5, 0, 0, 0, 0, 0, 0, 0, 0x08, 10}, 0xE4,
     "\tBT Base Port: 0x00E4\n"},
    // SSIF at SMBus address 42h, as QEMU's record gives it: no I/O port to name.
    {"Ssif", {4, 0x20, 0x20, 0xFF, 0x84, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, "\tSSIF SMBus Address: 0x42\n"},
    {"SsifBeyondAByte", {4, 0x20, 0x20, 0xFF, 0x84, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}, 0xCA2,
     "\tKCS Base Port: 0x0CA2 (driver default)\n"
     "\tDriver Refuses Record: interface type SSIF, not KCS or BT\n"},
    // Memory space names no port: KcsBaseAddress 0.
    {"MemoryMapped", {1, 0x20, 0x20, 0xFF, 0x00, 0x00, 0xD4, 0xFE, 0, 0, 0, 0, 0, 0}, 0,
     "\tKCS Base Address: 0xFED40000 (memory)\n"},
    {"SixteenByteSpacing", {1, 0x20, 0x20, 0xFF, 0xA9, 0x0C, 0, 0, 0, 0, 0, 0, 0x80, 0}, 0xCA8,
     "\tKCS Base Port: 0x0CA8 (registers 16 bytes apart)\n"},
    {"BeyondIoSpace", {1, 0x20, 0x20, 0xFF, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0}, 0xCA2,
     "\tKCS Base Port: 0x0CA2 (driver default)\n"
     "\tDriver Refuses Record: address 0x10000 is not an I/O port\n"},
};

class SmbiosDriverRecord : public ::testing::TestWithParam<DriverRecordCase> {};

// Builds a table of the record under test and the end structure, loads the driver on it, then
// compares two independent results: the text the smbios command prints and the base address in the
// driver's protocol. A rule changed on one side alone fails here.
TEST_P(SmbiosDriverRecord, SaysWhatTheDriverMadeOfIt) {
  const DriverRecordCase &c = GetParam();
  auto t = std::make_unique<TableBuilder>();
  t->Add(Structure(38, 0x0026, c.ipmi));
  t->Add(Structure(127, 0xFEFF, {}));
  ToolRig rig(c.port, std::move(t));
  Result r = rig.Run("smbios -t 38");
  // Asserted, so that a failed command stops the case with its error text instead of a confusing
  // difference in the lines.
  ASSERT_EQ(r.status, EFI_SUCCESS) << r.err;
  EXPECT_EQ(DriverLines(r.out), c.lines);
  EXPECT_EQ(rig.tool().Ipmi->KcsBaseAddress, c.port);
}

// The names in the table are already valid GoogleTest names, letters only and all different; new
// rows have to keep to that.
INSTANTIATE_TEST_SUITE_P(Records, SmbiosDriverRecord, ::testing::ValuesIn(kDriverRecordCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The second record gets three lines: the default port, the refusal for its SMIC type, and the
// note that it is ignored with the handle of the record that counts. The default shown there is
// what the record would lead to by itself; the driver in this rig runs at 0CA8h.
TEST(SmbiosDriverRecord, OnlyTheFirstTypeThirtyEightCounts) {
  ToolRig rig(0xCA8, PlatformTable());
  EXPECT_EQ(DriverLines(rig.Run("smbios -t 38").out),
            "\tKCS Base Port: 0x0CA8\n"
            "\tKCS Base Port: 0x0CA2 (driver default)\n"
            "\tDriver Refuses Record: interface type SMIC, not KCS or BT\n"
            "\tDriver Ignores Record: the driver reads the first type 38 structure only, 0x0026\n");
}

}  // namespace
