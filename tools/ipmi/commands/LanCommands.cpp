// lan print and lan set: the LAN configuration parameters (IPMI v2.0
// section 23.1, table 23-4), with ipmitool's field names, order and formats.
// IpmiLanParameters (tables/IpmiCommands.h) gives each parameter's number,
// size, kind and line; Ways below say how each kind is shown and written,
// and Settings which words of lan set write which parameter.
#include "tools/ipmi/commands/Channel.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

constexpr UINTN Width = 24;
// ipmitool shows 15 cipher suite privilege slots whatever the count; the
// parameter holds 16, two a byte, after a reserved byte.
constexpr UINTN CipherSlots = 15;

const char *const SetStates[4] = {"Set Complete", "Set In Progress", "Commit Write", "Reserved"};
const char *const IpSources[4] = {"Unspecified", "Static Address", "DHCP Address",
                                  "BIOS Assigned Address"};
// ipsrc's words, by the value they stand for.
const char *const IpSourceWords[4] = {"none", "static", "dhcp", "bios"};

// Authentication type bits (IPMI v2.0 table 22-15).
struct AUTH_TYPE {
  UINT8 Bit;
  const char *Name;
};
const AUTH_TYPE AuthTypes[] = {
    {0x01, "NONE"}, {0x02, "MD2"}, {0x04, "MD5"}, {0x10, "PASSWORD"}, {0x20, "OEM"}};
// Parameter 2's bytes, by level; lan set auth takes all but OEM.
struct AUTH_LEVEL {
  const char *Word;  // for lan set auth, or nullptr
  const char *Shown;
};
const AUTH_LEVEL AuthLevels[5] = {{"callback", "Callback"},
                                  {"user", "User    "},
                                  {"operator", "Operator"},
                                  {"admin", "Admin   "},
                                  {nullptr, "OEM     "}};

// Cipher suite privilege nibbles, 0 (unused) to 5 (OEM); ipmitool shows
// the reserved values as unused too.
const char PrivilegeLetters[] = "XcuoaO";
const char *const PrivilegeLegend[] = {"X=Cipher Suite Unused", "c=CALLBACK", "u=USER",
                                       "o=OPERATOR",            "a=ADMIN",    "O=OEM"};

constexpr UINT16 VlanIdMax = 4094;
constexpr UINT8 VlanPriorityMax = 7;
// ipmitool takes whole seconds and writes 2n-1 half seconds, so 127 at most.
constexpr UINT8 ArpIntervalMax = 127;

// Set Channel Access's (IPMI v2.0 section 22.22).
const IPMI_NAME ChannelAccessCodes[] = {
    {0x82, "set not supported on selected channel"},
    {0x83, "access mode not supported"},
};

// What lan set writes: the parameter's data, and what the command says.
struct LAN_WRITE {
  UINT8 Data[IpmiCommunitySize + 1];  // a community string stays terminated
  UINT8 Size;                         // the parameter's
  BOOLEAN On;                         // an ARP flag
  BOOLEAN ShowOnly;                   // arp interval 0: shown, not written
  UINT8 AuthLevel;                    // auth: the byte of parameter 2
};

// A lan set form: the words after the channel and the parameter they write.
struct LAN_SETTING {
  const char *Words[2];  // the second is nullptr for one
  UINT8 Values;          // words after those
  UINT8 Param;
  // "Setting LAN <Name> to <value>" for addresses and the community; what
  // "Enabling <Name>" names for the ARP flags; nullptr: nothing is said.
  const char *Name;
  UINT8 Bit;  // an ARP flag: its bit in ARP control
};

const LAN_SETTING Settings[] = {
    {{"ipaddr", nullptr}, 1, IpmiLanIpAddress, "IP Address", 0},
    {{"netmask", nullptr}, 1, IpmiLanSubnetMask, "Subnet Mask", 0},
    {{"macaddr", nullptr}, 1, IpmiLanMacAddress, "MAC Address", 0},
    {{"defgw", "ipaddr"}, 1, IpmiLanGatewayIp, "Default Gateway IP", 0},
    {{"defgw", "macaddr"}, 1, IpmiLanGatewayMac, "Default Gateway MAC", 0},
    {{"bakgw", "ipaddr"}, 1, IpmiLanBackupGatewayIp, "Backup Gateway IP", 0},
    {{"bakgw", "macaddr"}, 1, IpmiLanBackupGatewayMac, "Backup Gateway MAC", 0},
    {{"ipsrc", nullptr}, 1, IpmiLanIpSource, nullptr, 0},
    {{"snmp", nullptr}, 1, IpmiLanCommunity, "SNMP Community String", 0},
    {{"vlan", "id"}, 1, IpmiLanVlanId, nullptr, 0},
    {{"vlan", "priority"}, 1, IpmiLanVlanPriority, nullptr, 0},
    {{"cipher_privs", nullptr}, 1, IpmiLanCipherPrivileges, nullptr, 0},
    {{"arp", "respond"}, 1, IpmiLanArpControl, "BMC-generated ARP responses", IpmiArpResponses},
    {{"arp", "generate"}, 1, IpmiLanArpControl, "BMC-generated Gratuitous ARPs",
     IpmiArpGratuitous},
    {{"arp", "interval"}, 1, IpmiLanArpInterval, nullptr, 0},
    {{"auth", nullptr}, 2, IpmiLanAuthEnables, nullptr, 0},
};

struct LAN_PARAM {
  BOOLEAN Present;  // FALSE: the BMC refused it with a completion code
  UINT32 Size;      // parameter data bytes, revision excluded
  const UINT8 *Data;
  IPMI_RESPONSE Response;
};

// Get LAN Configuration Parameters. A completion code is an answer (the
// parameter is not there); only a failed exchange or a short answer is an
// error.
EFI_STATUS GetParam(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Channel, UINT8 Param,
                    LAN_PARAM *Out) {
  const UINT8 Request[] = {Channel, Param, 0, 0};
  EFI_STATUS Status = ToolExchange(Tool, What, IpmiNetFnTransport, IpmiCmdGetLanConfig, Request,
                                   sizeof(Request), &Out->Response);
  if (EFI_ERROR(Status)) return Status;
  Out->Present = Out->Response.CompletionCode == 0;
  Out->Size = Out->Present && Out->Response.DataSize >= 1 ? Out->Response.DataSize - 1 : 0;
  Out->Data = Out->Response.Data + 1;
  return EFI_SUCCESS;
}

VOID PrintIp(IPMI_TOOL *Tool, const UINT8 *Data) {
  ToolPrint(Tool, EFI_TEXT("%d.%d.%d.%d"), Data[0], Data[1], Data[2], Data[3]);
}

VOID PrintMac(IPMI_TOOL *Tool, const UINT8 *Data) {
  for (UINTN Index = 0; Index < 6; Index++) {
    ToolPrint(Tool, EFI_TEXT("%a%s"), Index == 0 ? "" : ":", ToolHex(Data[Index], 2).Text);
  }
}

VOID PrintAuthTypes(IPMI_TOOL *Tool, UINT8 Bits) {
  for (const AUTH_TYPE &Type : AuthTypes) {
    if (Bits & Type.Bit) ToolPrint(Tool, EFI_TEXT("%a "), Type.Name);
  }
}

// Byte 0 of the cipher suite entries is reserved; the count, where the BMC
// gives one, says how many of the sixteen entries are in use.
UINT32 CipherSuiteCount(const LAN_PARAM &Param, const LAN_PARAM &CipherCount) {
  if (CipherCount.Present && CipherCount.Size >= 1) return CipherCount.Data[0] & 0x1F;
  return Param.Size - 1;
}

// ---- lan print: a line's value, its data checked for the bytes it needs ----

typedef VOID (*LAN_PRINT)(IPMI_TOOL *Tool, const LAN_PARAM &Param, const LAN_PARAM &CipherCount);

VOID PrintSetState(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  ToolPrint(Tool, EFI_TEXT("%a"), SetStates[P.Data[0] & IpmiSetStateMask]);
}

VOID PrintAuthSupport(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  PrintAuthTypes(Tool, P.Data[0]);
}

VOID PrintAuthEnables(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  for (UINTN Level = 0; Level < IpmiAuthLevels; Level++) {
    if (Level > 0) {
      ToolField(Tool, "", Width);
      ToolPrint(Tool, EFI_TEXT(" "));
    }
    ToolPrint(Tool, EFI_TEXT("%a : "), AuthLevels[Level].Shown);
    PrintAuthTypes(Tool, P.Data[Level]);
    if (Level + 1 < IpmiAuthLevels) ToolPrint(Tool, EFI_TEXT("\n"));
  }
}

VOID PrintIpSource(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  // 4 (another protocol) and the reserved values alike.
  UINT8 Source = P.Data[0] & IpmiIpSourceMask;
  ToolPrint(Tool, EFI_TEXT("%a"), Source < 4 ? IpSources[Source] : "Other");
}

VOID PrintIpValue(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) { PrintIp(Tool, P.Data); }

VOID PrintMacValue(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  PrintMac(Tool, P.Data);
}

VOID PrintText(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  for (UINT32 Index = 0; Index < P.Size && P.Data[Index] != 0; Index++) {
    ToolPrint(Tool, EFI_TEXT("%c"), (CHAR16)P.Data[Index]);
  }
}

VOID PrintIpHeader(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  const UINT8 *D = P.Data;
  ToolPrint(Tool, EFI_TEXT("TTL=0x%s Flags=0x%s Precedence=0x%s TOS=0x%s"), ToolHex(D[0], 2).Text,
            ToolHex(D[1] & 0xE0, 2).Text, ToolHex(D[2] & 0xE0, 2).Text,
            ToolHex(D[2] & 0x1E, 2).Text);
}

VOID PrintArpControl(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  ToolPrint(Tool, EFI_TEXT("ARP Responses %a, Gratuitous ARP %a"),
            (P.Data[0] & IpmiArpResponses) ? "Enabled" : "Disabled",
            (P.Data[0] & IpmiArpGratuitous) ? "Enabled" : "Disabled");
}

VOID PrintArpInterval(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  // Half seconds, shown as ipmitool shows them: rounded up to whole ones.
  ToolPrint(Tool, EFI_TEXT("%d.0 seconds"), (P.Data[0] + 1) / 2);
}

VOID PrintVlanId(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  if (P.Data[1] & IpmiVlanEnable) {
    ToolPrint(Tool, EFI_TEXT("%d"), (P.Data[1] & IpmiVlanIdHighMask) << 8 | P.Data[0]);
  } else {
    ToolPrint(Tool, EFI_TEXT("Disabled"));
  }
}

VOID PrintVlanPriority(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  ToolPrint(Tool, EFI_TEXT("%d"), P.Data[0] & IpmiVlanPriorityMask);
}

VOID PrintCipherSuites(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &CipherCount) {
  UINT32 Count = CipherSuiteCount(P, CipherCount);
  for (UINT32 Index = 0; Index < Count; Index++) {
    ToolPrint(Tool, EFI_TEXT("%a%d"), Index == 0 ? "" : ",", P.Data[1 + Index]);
  }
}

VOID PrintCipherPrivileges(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  // Two slots a byte after the reserved one, the lower nibble first.
  for (UINTN Slot = 0; Slot < CipherSlots; Slot++) {
    UINT8 Level = (UINT8)((P.Data[1 + Slot / 2] >> (4 * (Slot % 2))) & 0x0F);
    ToolPrint(Tool, EFI_TEXT("%c"), (CHAR16)(Level < 6 ? PrivilegeLetters[Level] : 'X'));
  }
  for (const char *Legend : PrivilegeLegend) {
    ToolPrint(Tool, EFI_TEXT("\n"));
    ToolField(Tool, "", Width);
    ToolPrint(Tool, EFI_TEXT("     %a"), Legend);
  }
}

VOID PrintBadPassword(IPMI_TOOL *Tool, const LAN_PARAM &P, const LAN_PARAM &) {
  // The intervals count tens of seconds.
  const UINT8 *D = P.Data;
  ToolPrint(Tool, EFI_TEXT("%d\n"), D[1]);
  ToolField(Tool, "Invalid password disable", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), (D[0] & 0x01) ? "yes" : "no");
  ToolField(Tool, "Attempt Count Reset Int.", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), ToolWord(D + 2) * 10);
  ToolField(Tool, "User Lockout Interval", Width);
  ToolPrint(Tool, EFI_TEXT(" %d"), ToolWord(D + 4) * 10);
}

// The community string's line shows what there is of it.
UINT32 NeedsOne(const LAN_PARAM &, const LAN_PARAM &) { return 1; }

// The cipher suites' line needs as many entries as the count names.
UINT32 NeedsCount(const LAN_PARAM &P, const LAN_PARAM &CipherCount) {
  return P.Present && P.Size >= 1 ? 1 + CipherSuiteCount(P, CipherCount) : 1;
}

// ---- lan set: the words after the setting into the data to write ----

BOOLEAN ParseByteDigits(const CHAR16 **Text, UINT32 Base, UINTN MaxDigits, UINT8 *Value) {
  UINT32 Result = 0;
  UINTN Digits = 0;
  for (const CHAR16 *P = *Text; Digits < MaxDigits; P++, Digits++) {
    UINT32 Digit;
    if (*P >= '0' && *P <= '9') {
      Digit = *P - '0';
    } else if (Base == 16 && (*P | 0x20) >= 'a' && (*P | 0x20) <= 'f') {
      Digit = (*P | 0x20) - 'a' + 10;
    } else {
      break;
    }
    Result = Result * Base + Digit;
  }
  if (Digits == 0 || Result > 0xFF) return FALSE;
  *Text += Digits;
  *Value = (UINT8)Result;
  return TRUE;
}

// Count fields of up to MaxDigits digits in Base, between Separator
// characters: "10.1.2.3" (decimal, so 010 is 10) or "52:54:0:a:b:c".
BOOLEAN ParseAddress(const CHAR16 *Text, UINTN Count, CHAR16 Separator, UINT32 Base,
                     UINTN MaxDigits, UINT8 *Bytes) {
  for (UINTN Index = 0; Index < Count; Index++) {
    if (Index > 0 && *Text++ != Separator) return FALSE;
    if (!ParseByteDigits(&Text, Base, MaxDigits, &Bytes[Index])) return FALSE;
  }
  return *Text == 0;
}

// A lan set argument that cannot be used: the reason and the group's usage.
EFI_STATUS BadValue(IPMI_TOOL *Tool, const char *Why, const CHAR16 *Value) {
  CHAR16 Text[96];
  UnicodeSPrint(Text, sizeof(Text), EFI_TEXT("%a"), Why);
  return ToolUsageError(Tool, Text, Value);
}

BOOLEAN ParseOnOff(const CHAR16 *Text, BOOLEAN *On) {
  *On = ToolSame(Text, "on");
  return *On || ToolSame(Text, "off");
}

// "MD5,PASSWORD": the types' bits, each named once or more, any case.
BOOLEAN ParseAuthTypes(const CHAR16 *Text, UINT8 *Bits) {
  *Bits = 0;
  while (*Text != 0) {
    CHAR16 Word[16];
    UINTN Length = 0;
    for (; *Text != 0 && *Text != ','; Text++) {
      if (Length + 1 >= sizeof(Word) / sizeof(Word[0])) return FALSE;
      Word[Length++] = *Text;
    }
    Word[Length] = 0;
    const AUTH_TYPE *Type = nullptr;
    for (const AUTH_TYPE &Candidate : AuthTypes) {
      if (ToolSame(Word, Candidate.Name)) Type = &Candidate;
    }
    if (Type == nullptr) return FALSE;
    *Bits |= Type->Bit;
    // A comma must be followed by another type.
    if (*Text == ',' && *++Text == 0) return FALSE;
  }
  return TRUE;
}

EFI_STATUS ParseIp(IPMI_TOOL *Tool, const LAN_SETTING &, CHAR16 **Values, LAN_WRITE *Write) {
  if (!ParseAddress(Values[0], 4, '.', 10, 3, Write->Data)) {
    return BadValue(Tool, "not an IP address (a.b.c.d, 0 to 255 each)", Values[0]);
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseMac(IPMI_TOOL *Tool, const LAN_SETTING &, CHAR16 **Values, LAN_WRITE *Write) {
  if (!ParseAddress(Values[0], 6, ':', 16, 2, Write->Data)) {
    return BadValue(Tool, "not a MAC address (six hex bytes, x:x:x:x:x:x)", Values[0]);
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseIpSource(IPMI_TOOL *Tool, const LAN_SETTING &, CHAR16 **Values, LAN_WRITE *Write) {
  for (UINT8 Source = 0; Source < 4; Source++) {
    if (ToolSame(Values[0], IpSourceWords[Source])) {
      Write->Data[0] = Source;
      return EFI_SUCCESS;
    }
  }
  return BadValue(Tool, "unknown ipsrc", Values[0]);
}

EFI_STATUS ParseCommunity(IPMI_TOOL *Tool, const LAN_SETTING &, CHAR16 **Values,
                          LAN_WRITE *Write) {
  // Padded with zeros; printable ASCII only, and never cut short.
  const CHAR16 *Value = Values[0];
  UINTN Length = StrLen(Value);
  if (Length > IpmiCommunitySize) {
    return BadValue(Tool, "an SNMP community string has at most 18 characters, not", Value);
  }
  for (UINTN Index = 0; Index < Length; Index++) {
    if (Value[Index] < 0x20 || Value[Index] > 0x7E) {
      return BadValue(Tool, "an SNMP community string is ASCII, not", Value);
    }
    Write->Data[Index] = (UINT8)Value[Index];
  }
  return EFI_SUCCESS;
}

// A number from Least to Max, or Why and the group's usage.
EFI_STATUS ParseRange(IPMI_TOOL *Tool, const CHAR16 *Value, UINT64 Least, UINT64 Max,
                      const char *Why, UINT64 *Number) {
  if (!ToolParseNumber(Value, Max, Number) || *Number < Least) return BadValue(Tool, Why, Value);
  return EFI_SUCCESS;
}

EFI_STATUS ParseVlanId(IPMI_TOOL *Tool, const LAN_SETTING &, CHAR16 **Values, LAN_WRITE *Write) {
  // off: the present ID, without the enable bit.
  if (ToolSame(Values[0], "off")) return EFI_SUCCESS;
  UINT64 Number = 0;
  EFI_STATUS Status =
      ParseRange(Tool, Values[0], 1, VlanIdMax, "a VLAN ID is off or 1 to 4094, not", &Number);
  if (EFI_ERROR(Status)) return Status;
  Write->Data[0] = (UINT8)Number;
  Write->Data[1] = (UINT8)(IpmiVlanEnable | Number >> 8);
  return EFI_SUCCESS;
}

EFI_STATUS ParseVlanPriority(IPMI_TOOL *Tool, const LAN_SETTING &, CHAR16 **Values,
                             LAN_WRITE *Write) {
  UINT64 Number = 0;
  EFI_STATUS Status =
      ParseRange(Tool, Values[0], 0, VlanPriorityMax, "a VLAN priority is 0 to 7, not", &Number);
  Write->Data[0] = (UINT8)Number;
  return Status;
}

EFI_STATUS ParseCipherPrivileges(IPMI_TOOL *Tool, const LAN_SETTING &, CHAR16 **Values,
                                 LAN_WRITE *Write) {
  // The letters lan print shows, one a cipher suite slot, in its order.
  const CHAR16 *Value = Values[0];
  if (StrLen(Value) != CipherSlots) {
    return BadValue(Tool, "cipher_privs takes 15 of the letters X c u o a O, not", Value);
  }
  for (UINTN Slot = 0; Slot < CipherSlots; Slot++) {
    UINT8 Level = 0;
    while (Level < sizeof(PrivilegeLetters) - 1 && Value[Slot] != PrivilegeLetters[Level]) {
      Level++;
    }
    if (Level == sizeof(PrivilegeLetters) - 1) {
      return BadValue(Tool, "cipher_privs takes 15 of the letters X c u o a O, not", Value);
    }
    Write->Data[1 + Slot / 2] |= (UINT8)(Level << (4 * (Slot % 2)));
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseArpFlag(IPMI_TOOL *Tool, const LAN_SETTING &, CHAR16 **Values, LAN_WRITE *Write) {
  if (!ParseOnOff(Values[0], &Write->On)) {
    return BadValue(Tool, "arp respond and arp generate take on or off, not", Values[0]);
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseArpInterval(IPMI_TOOL *Tool, const LAN_SETTING &, CHAR16 **Values,
                            LAN_WRITE *Write) {
  UINT64 Number = 0;
  EFI_STATUS Status = ParseRange(Tool, Values[0], 0, ArpIntervalMax,
                                 "an ARP interval is 0 to 127 seconds, not", &Number);
  if (EFI_ERROR(Status)) return Status;
  // 0 writes nothing: the present interval is shown.
  Write->ShowOnly = Number == 0;
  Write->Data[0] = Number == 0 ? 0 : (UINT8)(Number * 2 - 1);
  return EFI_SUCCESS;
}

EFI_STATUS ParseAuth(IPMI_TOOL *Tool, const LAN_SETTING &, CHAR16 **Values, LAN_WRITE *Write) {
  for (Write->AuthLevel = 0; AuthLevels[Write->AuthLevel].Word != nullptr; Write->AuthLevel++) {
    if (ToolSame(Values[0], AuthLevels[Write->AuthLevel].Word)) break;
  }
  if (AuthLevels[Write->AuthLevel].Word == nullptr) {
    return BadValue(Tool, "an authentication level is callback, user, operator or admin, not",
                    Values[0]);
  }
  if (!ParseAuthTypes(Values[1], &Write->Data[Write->AuthLevel])) {
    return BadValue(Tool,
                    "authentication types are none, md2, md5, password or oem, "
                    "comma-separated, not",
                    Values[1]);
  }
  return EFI_SUCCESS;
}

// ---- lan set: settings that change part of a parameter read it first ----

BOOLEAN Always(const LAN_WRITE &) { return TRUE; }
BOOLEAN VlanOff(const LAN_WRITE &Write) { return (Write.Data[1] & IpmiVlanEnable) == 0; }

VOID KeepVlanId(const LAN_SETTING &, const UINT8 *Present, LAN_WRITE *Write) {
  Write->Data[0] = Present[0];
  Write->Data[1] = (UINT8)(Present[1] & IpmiVlanIdHighMask);
}

VOID KeepOtherFlag(const LAN_SETTING &Setting, const UINT8 *Present, LAN_WRITE *Write) {
  Write->Data[0] = (UINT8)(Write->On ? (Present[0] | Setting.Bit) : (Present[0] & ~Setting.Bit));
}

VOID KeepOtherLevels(const LAN_SETTING &, const UINT8 *Present, LAN_WRITE *Write) {
  UINT8 Bits = Write->Data[Write->AuthLevel];
  CopyMem(Write->Data, Present, Write->Size);
  Write->Data[Write->AuthLevel] = Bits;
}

BOOLEAN ShowsOnly(const LAN_WRITE &Write) { return Write.ShowOnly; }
VOID KeepInterval(const LAN_SETTING &, const UINT8 *Present, LAN_WRITE *Write) {
  Write->Data[0] = Present[0];
}

// ---- lan set: what ipmitool says before it writes ----

VOID SayAddress(IPMI_TOOL *Tool, const LAN_SETTING &Setting, const LAN_WRITE &Write) {
  ToolPrint(Tool, EFI_TEXT("Setting LAN %a to "), Setting.Name);
  if (Write.Size == 4) {
    PrintIp(Tool, Write.Data);
  } else {
    PrintMac(Tool, Write.Data);
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
}

VOID SayText(IPMI_TOOL *Tool, const LAN_SETTING &Setting, const LAN_WRITE &Write) {
  ToolPrint(Tool, EFI_TEXT("Setting LAN %a to %a\n"), Setting.Name, (const char *)Write.Data);
}

VOID SayFlag(IPMI_TOOL *Tool, const LAN_SETTING &Setting, const LAN_WRITE &Write) {
  ToolPrint(Tool, EFI_TEXT("%a %a\n"), Write.On ? "Enabling" : "Disabling", Setting.Name);
}

VOID SayInterval(IPMI_TOOL *Tool, const LAN_SETTING &, const LAN_WRITE &Write) {
  // In ipmitool's whole seconds.
  ToolPrint(Tool, EFI_TEXT("BMC-generated Gratuitous ARP interval:  %d.0 seconds\n"),
            (Write.Data[0] + 1) / 2);
}

// ---- the ways, one a kind ----

struct LAN_WAY {
  IPMI_LAN_KIND Kind;
  LAN_PRINT Print;  // nullptr: no line of its own
  // The data bytes the line needs; nullptr: the parameter's size.
  UINT32 (*Needs)(const LAN_PARAM &Param, const LAN_PARAM &CipherCount);
  // Shown when the BMC refuses the parameter; nullptr: the line is left out,
  // as ipmitool leaves it out.
  const char *Refused;
  // nullptr: lan set does not write this kind. Nothing is asked of the BMC.
  EFI_STATUS (*Parse)(IPMI_TOOL *Tool, const LAN_SETTING &Setting, CHAR16 **Values,
                      LAN_WRITE *Write);
  // TRUE: the present value is read first and Keep keeps its other bits.
  BOOLEAN (*NeedsPresent)(const LAN_WRITE &Write);
  VOID (*Keep)(const LAN_SETTING &Setting, const UINT8 *Present, LAN_WRITE *Write);
  VOID (*Say)(IPMI_TOOL *Tool, const LAN_SETTING &Setting, const LAN_WRITE &Write);
};

// By IPMI_LAN_KIND.
constexpr LAN_WAY Ways[] = {
    {IpmiLanKindSetInProgress, PrintSetState, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {IpmiLanKindAuthSupport, PrintAuthSupport, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {IpmiLanKindAuthEnables, PrintAuthEnables, nullptr, nullptr, ParseAuth, Always, KeepOtherLevels, nullptr},
    {IpmiLanKindIpSource, PrintIpSource, nullptr, nullptr, ParseIpSource, nullptr, nullptr, nullptr},
    {IpmiLanKindIp, PrintIpValue, nullptr, nullptr, ParseIp, nullptr, nullptr, SayAddress},
    {IpmiLanKindMac, PrintMacValue, nullptr, nullptr, ParseMac, nullptr, nullptr, SayAddress},
    {IpmiLanKindText, PrintText, NeedsOne, nullptr, ParseCommunity, nullptr, nullptr, SayText},
    {IpmiLanKindIpHeader, PrintIpHeader, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {IpmiLanKindArpControl, PrintArpControl, nullptr, nullptr, ParseArpFlag, Always, KeepOtherFlag, SayFlag},
    {IpmiLanKindArpInterval, PrintArpInterval, nullptr, nullptr, ParseArpInterval, ShowsOnly, KeepInterval, SayInterval},
    {IpmiLanKindVlanId, PrintVlanId, nullptr, nullptr, ParseVlanId, VlanOff, KeepVlanId, nullptr},
    {IpmiLanKindVlanPriority, PrintVlanPriority, nullptr, nullptr, ParseVlanPriority, nullptr, nullptr, nullptr},
    {IpmiLanKindCipherCount, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {IpmiLanKindCipherSuites, PrintCipherSuites, NeedsCount, nullptr, nullptr, nullptr, nullptr, nullptr},
    {IpmiLanKindCipherPrivileges, PrintCipherPrivileges, nullptr, nullptr, ParseCipherPrivileges, nullptr, nullptr, nullptr},
    {IpmiLanKindBadPassword, PrintBadPassword, nullptr, "Not Available", nullptr, nullptr, nullptr, nullptr},
};
constexpr BOOLEAN WaysByKind() {
  for (UINTN Index = 0; Index < sizeof(Ways) / sizeof(Ways[0]); Index++) {
    if (Ways[Index].Kind != Index) return FALSE;
  }
  return sizeof(Ways) / sizeof(Ways[0]) == IpmiLanKindBadPassword + 1;
}
static_assert(WaysByKind(), "a way for every kind, in the kinds' order");

// ---- the commands ----

EFI_STATUS LanPrint(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const CHAR16 *What = EFI_TEXT("lan print");
  UINT8 Channel = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  // Channel 14 is the one the request arrives on, which is never LAN from
  // the system interface: without a number lan print takes the first LAN
  // channel.
  if (Argc == 0) {
    Status = ToolFindLanChannel(Tool, What, &Channel);
  } else {
    Status = ToolParseChannel(Tool, Argv[0], &Channel);
    if (!EFI_ERROR(Status)) Status = ToolCheckLanChannel(Tool, What, Channel);
  }
  if (EFI_ERROR(Status)) return Status;
  LAN_PARAM CipherCount;
  Status = GetParam(Tool, What, Channel, IpmiLanCipherCount, &CipherCount);
  if (EFI_ERROR(Status)) return Status;
  // A parameter answered without the bytes its line needs is named, the
  // other lines still shown; the first such is the result.
  EFI_STATUS Result = EFI_SUCCESS;
  for (UINTN Index = 0; Index < IpmiLanParameterCount; Index++) {
    const IPMI_LAN_PARAMETER &Parameter = IpmiLanParameters[Index];
    const LAN_WAY &Way = Ways[Parameter.Kind];
    if (Parameter.Label == nullptr || Way.Print == nullptr) continue;
    if (ToolAborted(Tool)) return ToolStopped(Tool, What);
    LAN_PARAM Param;
    Status = GetParam(Tool, What, Channel, Parameter.Number, &Param);
    if (EFI_ERROR(Status)) return Status;
    UINT32 Needed = Way.Needs != nullptr ? Way.Needs(Param, CipherCount) : Parameter.Size;
    if (Param.Present && Param.Size >= Needed) {
      ToolField(Tool, Parameter.Label, Width);
      ToolPrint(Tool, EFI_TEXT(" "));
      Way.Print(Tool, Param, CipherCount);
      ToolPrint(Tool, EFI_TEXT("\n"));
    } else if (Param.Present) {
      CHAR16 Short[64];
      UnicodeSPrint(Short, sizeof(Short), EFI_TEXT("%s: %a (parameter %d)"), What,
                    Parameter.Label, (UINT32)Parameter.Number);
      Status = ToolCheckResponse(Tool, Short, &Param.Response, 1 + Needed);
      if (!EFI_ERROR(Result)) Result = Status;
    } else if (Way.Refused != nullptr) {
      ToolField(Tool, Parameter.Label, Width);
      ToolPrint(Tool, EFI_TEXT(" %a\n"), Way.Refused);
    }
  }
  return Result;
}

// A BMC may take a write and keep the old value (ipmi_sim's community
// string): the parameter is read back, as ipmitool reads it, a few times for
// a BMC that is slow to apply it. One that cannot be read is not compared.
EFI_STATUS VerifyParam(IPMI_TOOL *Tool, const TOOL_LAN_WRITE *Write) {
  constexpr UINTN Reads = 10;
  for (UINTN Read = 0; Read < Reads; Read++) {
    LAN_PARAM Back;
    EFI_STATUS Status = GetParam(Tool, EFI_TEXT("lan set: Get LAN Configuration Parameters"),
                                 Write->Channel, Write->Param, &Back);
    if (EFI_ERROR(Status)) return Status;
    if (!Back.Present) return EFI_SUCCESS;
    if (Back.Size >= Write->Size && CompareMem(Back.Data, Write->Data, Write->Size) == 0) {
      return EFI_SUCCESS;
    }
  }
  ToolError(Tool,
            EFI_TEXT("ipmi: lan set: the BMC took parameter %d but reads back other data: "
                     "EFI_DEVICE_ERROR\n"),
            Write->Param);
  return EFI_DEVICE_ERROR;
}

// access on|off: the access mode of the volatile and then the non-volatile
// settings, each keeping its other bits and privilege limit.
EFI_STATUS SetAccess(IPMI_TOOL *Tool, UINT8 Channel, BOOLEAN On) {
  // The same two bits select the settings in Get and in Set.
  const UINT8 Kinds[2] = {IpmiAccessVolatile, IpmiAccessNonVolatile};
  const CHAR16 *Names[2] = {EFI_TEXT("lan set access: Set Channel Access (volatile)"),
                            EFI_TEXT("lan set access: Set Channel Access (non-volatile)")};
  for (UINTN Kind = 0; Kind < 2; Kind++) {
    const UINT8 Get[] = {Channel, Kinds[Kind]};
    IPMI_RESPONSE Response;
    EFI_STATUS Status =
        ToolRequest(Tool, EFI_TEXT("lan set access: Get Channel Access"), IpmiNetFnApp,
                    IpmiCmdGetChannelAccess, Get, sizeof(Get), &Response, 2);
    if (EFI_ERROR(Status)) return Status;
    const UINT8 Set[] = {
        Channel,
        (UINT8)(Kinds[Kind] | (Response.Data[0] & IpmiAccessFlagsMask) |
                (On ? IpmiAccessAlwaysAvailable : IpmiAccessDisabled)),
        (UINT8)(Kinds[Kind] | (Response.Data[1] & IpmiPrivilegeMask))};
    Status = ToolExchange(Tool, Names[Kind], IpmiNetFnApp, IpmiCmdSetChannelAccess, Set,
                          sizeof(Set), &Response);
    if (EFI_ERROR(Status)) return Status;
    Status = ToolCheckResponseCodes(Tool, Names[Kind], &Response, 0, IPMI_NAMES(ChannelAccessCodes));
    if (EFI_ERROR(Status)) return Status;
  }
  ToolPrint(Tool, EFI_TEXT("Set Channel Access for channel %d was successful.\n"), Channel);
  return EFI_SUCCESS;
}

const LAN_SETTING *FindSetting(UINTN Argc, CHAR16 **Argv, UINTN *Words) {
  for (const LAN_SETTING &Candidate : Settings) {
    *Words = Candidate.Words[1] == nullptr ? 1 : 2;
    if (ToolSame(Argv[1], Candidate.Words[0]) &&
        (*Words == 1 || (Argc > 2 && ToolSame(Argv[2], Candidate.Words[1])))) {
      return &Candidate;
    }
  }
  return nullptr;
}

EFI_STATUS LanSet(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  // The arguments first, so that a typing error costs no BMC exchange.
  UINT8 Channel = 0;
  EFI_STATUS Status = ToolParseChannel(Tool, Argv[0], &Channel);
  if (EFI_ERROR(Status)) return Status;

  if (ToolSame(Argv[1], "access")) {
    BOOLEAN On = FALSE;
    if (Argc != 3 || !ParseOnOff(Argv[2], &On)) {
      return ToolUsageError(Tool, EFI_TEXT("lan set access takes on or off"), nullptr);
    }
    Status = ToolCheckLanChannel(Tool, EFI_TEXT("lan set"), Channel);
    if (EFI_ERROR(Status)) return Status;
    return SetAccess(Tool, Channel, On);
  }

  UINTN Words = 0;
  const LAN_SETTING *Setting = FindSetting(Argc, Argv, &Words);
  if (Setting == nullptr) {
    return ToolUsageError(Tool, EFI_TEXT("unknown lan setting"), Argv[1]);
  }
  if (Argc != 1 + Words + Setting->Values) {
    return ToolUsageError(Tool,
                          Setting->Values == 1
                              ? EFI_TEXT("lan set takes one value after the setting")
                              : EFI_TEXT("lan set auth takes a level and the types"),
                          nullptr);
  }
  const IPMI_LAN_PARAMETER *Parameter = IpmiLanParameter(Setting->Param);
  const LAN_WAY &Way = Ways[Parameter->Kind];
  LAN_WRITE Write = {};
  Write.Size = Parameter->Size;
  Status = Way.Parse(Tool, *Setting, Argv + 1 + Words, &Write);
  if (EFI_ERROR(Status)) return Status;

  Status = ToolCheckLanChannel(Tool, EFI_TEXT("lan set"), Channel);
  if (EFI_ERROR(Status)) return Status;
  if (Way.NeedsPresent != nullptr && Way.NeedsPresent(Write)) {
    LAN_PARAM Present;
    const CHAR16 *What = EFI_TEXT("lan set: Get LAN Configuration Parameters");
    Status = GetParam(Tool, What, Channel, Setting->Param, &Present);
    if (EFI_ERROR(Status)) return Status;
    Status = ToolCheckResponseCodes(Tool, What, &Present.Response, 1u + Write.Size,
                                    IPMI_NAMES(IpmiLanParamCodes));
    if (EFI_ERROR(Status)) return Status;
    Way.Keep(*Setting, Present.Data, &Write);
  }
  if (Way.Say != nullptr) Way.Say(Tool, *Setting, Write);
  if (Write.ShowOnly) return EFI_SUCCESS;
  const TOOL_LAN_WRITE Lan = {Channel, Setting->Param, Write.Data, Write.Size, VerifyParam};
  UINT8 Code = 0;
  return ToolWriteLanParam(Tool, EFI_TEXT("lan set"), &Lan, TRUE, &Code);
}

const TOOL_COMMAND LanRows[] = {
    {{"lan", "print"},
     0,
     1,
     TRUE,
     LanPrint,
     EFI_TEXT("lan print [<channel>]"),
     EFI_TEXT("LAN configuration, as ipmitool prints it")},
    {{"lan", "set"},
     2,
     4,
     TRUE,
     LanSet,
     EFI_TEXT("lan set <channel> <setting>\n"
              "  ipaddr <x.x.x.x>             the channel's IP address\n"
              "  netmask <x.x.x.x>            its subnet mask\n"
              "  macaddr <x:x:x:x:x:x>        its MAC address\n"
              "  defgw ipaddr <x.x.x.x>       the default gateway's IP address\n"
              "  defgw macaddr <x:x:x:x:x:x>  its MAC address\n"
              "  bakgw ipaddr <x.x.x.x>       the backup gateway's IP address\n"
              "  bakgw macaddr <x:x:x:x:x:x>  its MAC address\n"
              "  ipsrc none|static|dhcp|bios  where the address comes from\n"
              "  snmp <community>             the SNMP community string\n"
              "  vlan id off|<1-4094>         802.1q VLAN off, or on with this ID\n"
              "  vlan priority <0-7>          802.1q VLAN priority\n"
              "  arp respond on|off           the BMC answers ARP requests\n"
              "  arp generate on|off          the BMC sends gratuitous ARPs\n"
              "  arp interval <seconds>       between those, 1 to 127; 0 shows it\n"
              "  auth <level> <type,...>      the types a level may log in with\n"
              "  cipher_privs <15 letters>    each cipher suite's privilege limit\n"
              "  access on|off                always available, or disabled"),
     EFI_TEXT("a LAN setting, one of these:")},
};

}  // namespace

EFI_STATUS ToolReadLanAddress(IPMI_TOOL *Tool, const CHAR16 *What, TOOL_LAN_ADDRESS *Address) {
  EFI_STATUS Status = ToolFindLanChannel(Tool, What, &Address->Channel);
  const struct {
    UINT8 Param;
    UINT8 *Into;
    UINT32 Size;
  } Wanted[] = {{IpmiLanIpSource, &Address->Source, 1},
                {IpmiLanIpAddress, Address->Ip, 4},
                {IpmiLanMacAddress, Address->Mac, 6}};
  for (const auto &W : Wanted) {
    if (EFI_ERROR(Status)) return Status;
    LAN_PARAM Param;
    Status = GetParam(Tool, What, Address->Channel, W.Param, &Param);
    if (!EFI_ERROR(Status) && (!Param.Present || Param.Size < W.Size)) {
      CHAR16 Asked[64];
      UnicodeSPrint(Asked, sizeof(Asked), EFI_TEXT("%s: LAN parameter %d"), What, W.Param);
      Status = ToolCheckResponse(Tool, Asked, &Param.Response, W.Size + 1);
    }
    if (!EFI_ERROR(Status)) CopyMem(W.Into, Param.Data, W.Size);
  }
  if (!EFI_ERROR(Status)) Address->Source &= IpmiIpSourceMask;
  return Status;
}

const TOOL_COMMAND_GROUP ToolGroupLan = {
    "lan",
    EFI_TEXT("  level: callback, user, operator, admin; type: none, md2, md5, password, oem\n"
             "  community: up to 18 characters; cipher_privs: one letter a suite, in lan\n"
             "  print's order: X unused, c callback, u user, o operator, a admin, O OEM\n"
             "  channel: 1 to 11, a LAN channel; lan print takes the first one without it\n"),
    TOOL_ROWS(LanRows)};
