// The tables: names, hints and value words as ipmi-config writes them
// (FreeIPMI 1.6), bits as IPMI v2.0 places them.
#include "tools/ipmi/config/ConfigKeys.h"

#include "tools/ipmi/TextBuffer.h"

namespace {

// Defines the rows and a CONFIG_WORDS that points to them with their count, so a new word needs no
// number changed elsewhere. Each value is the field's content after shifting down to bit 0, as
// ConfigExtract delivers it and ConfigInsert takes it.
#define WORDS(Name, ...)                            \
  const CONFIG_WORD Name##Rows[] = {__VA_ARGS__};   \
  const CONFIG_WORDS Name = {Name##Rows, sizeof(Name##Rows) / sizeof(Name##Rows[0])}

// Spelling matters for output, since ConfigFormatValue writes the word as it stands here; input
// matches in any case.
WORDS(IpSources, {"Unspecified", 0}, {"Static", 1}, {"Use_DHCP", 2}, {"Use_BIOS", 3},
      {"Use_Others", 4});
WORDS(AccessModes, {"Disabled", IpmiAccessDisabled}, {"Pre_Boot_Only", IpmiAccessPreBootOnly},
      {"Always_Available", IpmiAccessAlwaysAvailable}, {"Shared", IpmiAccessShared});
// Channel and SOL limits have no No_Access.
WORDS(Privileges, {"Callback", 1}, {"User", 2}, {"Operator", 3}, {"Administrator", 4},
      {"OEM_Proprietary", 5});
// Kept apart from Privileges so that No_Access is accepted for a user's limit, while the same word
// on a channel or SOL key fails to parse.
WORDS(UserPrivileges, {"Callback", 1}, {"User", 2}, {"Operator", 3}, {"Administrator", 4},
      {"OEM_Proprietary", 5}, {"No_Access", 15});
// Callback is not in ipmi-config's list, but a BMC may hold it.
WORDS(CipherPrivileges, {"Unused", 0}, {"Callback", 1}, {"User", 2}, {"Operator", 3},
      {"Administrator", 4}, {"OEM_Proprietary", 5});
// The values 1 to 5 have no row. A BMC that holds one of them gives an empty text in
// ConfigFormatValue, and no word in a file can select it.
WORDS(BitRates, {"Serial", 0}, {"9600", 6}, {"19200", 7}, {"38400", 8}, {"57600", 9},
      {"115200", 10});
WORDS(RestorePolicies, {"Off_State_AC_Apply", 0}, {"Restore_State_AC_Apply", 1},
      {"On_State_AC_Apply", 2});
WORDS(BootTypes, {"PC-COMPATIBLE", 0}, {"EFI", 1});
// IPMI v2.0 table 28-14, boot flags data 2 bits 5:2.
WORDS(BootDevices, {"NO-OVERRIDE", IpmiBootNoOverride}, {"PXE", IpmiBootPxe},
      {"HARD-DRIVE", IpmiBootDisk}, {"HARD-DRIVE-SAFE-MODE", IpmiBootDiskSafe},
      {"DIAGNOSTIC_PARTITION", IpmiBootDiagnostic}, {"CD-DVD", IpmiBootCdDvd},
      {"BIOS-SETUP", IpmiBootSetup}, {"REMOTE-FLOPPY", IpmiBootRemoteFloppy},
      {"REMOTE-CD-DVD", IpmiBootRemoteCdDvd}, {"PRIMARY-REMOTE-MEDIA", IpmiBootRemoteMedia},
      {"REMOTE-HARD-DRIVE", IpmiBootRemoteDisk}, {"FLOPPY", IpmiBootFloppy});
WORDS(Verbosities, {"DEFAULT", 0}, {"QUIET", 1}, {"VERBOSE", 2});
WORDS(Redirections, {"BIOS-SETTING", 0}, {"SUPPRESS", 1}, {"ENABLE", 2});

const char YesNo[] = "Possible values: Yes/No";
const char IpHint[] = "Give valid IP address";
const char MacHint[] = "Give valid MAC address";
const char NextBoot[] = "Possible values: Yes/No (Only applies to Next Boot)";
// For a word key the hint is also the reason ConfigParseValue gives when it refuses a value, so
// the list has to agree with the words in the table.
const char PrivilegeHint[] = "Possible values: Callback/User/Operator/Administrator/OEM_Proprietary";

// Bit is a mask within the field, not a bit number. It may lie above 0xFF, and the field then
// spans two bytes, as for Vlan_Id_Enable.
#define FLAG(Name, Block, Param, Byte, Bit, Flags) \
  {Name, YesNo, Block, Param, Byte, Bit, TypeYesNo, nullptr, 0, Flags}
// Takes no flags: a word key that needs one is written out in full, as the cipher suite row is.
#define CHOICE(Name, Hint, Block, Param, Byte, Mask, Words) \
  {Name, Hint, Block, Param, Byte, Mask, TypeWord, &Words, 0, 0}
// Max limits what the parser accepts and Mask what is stored. Max has to fit the mask, because
// ConfigInsert drops higher bits without a word: Vlan_id pairs 4095 with 0x0FFF, SOL_Retry_Count
// pairs 7 with 0x07.
#define NUMBER(Name, Hint, Block, Param, Byte, Mask, Max) \
  {Name, Hint, Block, Param, Byte, Mask, TypeNumber, nullptr, Max, 0}
// The name stays known, so ConfigFindKey returns the row instead of nullptr, but BlockNone and the
// null hint mark a key with no setting behind it. A caller has to look at Block before using the
// row.
#define LEFT_OUT(Name) {Name, nullptr, BlockNone, 0, 0, 0, TypeNumber, nullptr, 0, 0}

// One table serves every user; the number comes from the section name, not from here. Several rows
// share byte 0 of BlockUserAccess, each with its own mask, so changing one must start from the
// block's current content to keep the others.
const CONFIG_KEY UserKeys[] = {
    {"Username", "Give Username", BlockUserName, 0, 0, 0, TypeName, nullptr, 0, KeyBlankIsValue},
    {"Password", "Give password or blank to clear. MAX 16 chars (20 chars if IPMI 2.0 supported).",
     BlockUserPassword, 0, 0, 0, TypePassword, nullptr, 0, KeyShowUnread | KeyBlankIsValue},
    {"Enable_User", "Possible values: Yes/No or blank to not set", BlockUserEnable, 0, 0, 0x01,
     TypeYesNo, nullptr, 0, KeyShowUnread},
    FLAG("Lan_Enable_IPMI_Msgs", BlockUserAccess, 0, 0, IpmiUserIpmiMessaging, 0),
    FLAG("Lan_Enable_Link_Auth", BlockUserAccess, 0, 0, IpmiUserLinkAuth, 0),
    FLAG("Lan_Enable_Restricted_to_Callback", BlockUserAccess, 0, 0, IpmiUserCallbackOnly, 0),
    CHOICE("Lan_Privilege_Limit",
           "Possible values: Callback/User/Operator/Administrator/OEM_Proprietary/No_Access",
           BlockUserAccess, 0, 0, IpmiUserPrivilegeMask, UserPrivileges),
    {"Lan_Session_Limit", "Possible values: 0-17, 0 is unlimited; May be reset to 0 if not specified",
     BlockUserSessionLimit, 0, 0, 0xFF, TypeNumber, nullptr, 17, KeyShowUnread},
    FLAG("SOL_Payload_Access", BlockUserPayload, 0, 0, IpmiPayloadSol, 0),
    LEFT_OUT("Serial_Enable_IPMI_Msgs"),
    LEFT_OUT("Serial_Enable_Link_Auth"),
    LEFT_OUT("Serial_Enable_Restricted_to_Callback"),
    LEFT_OUT("Serial_Privilege_Limit"),
    LEFT_OUT("Serial_Session_Limit"),
};

// Channel Access byte 1 bits 5:3 disable what they name (IPMI v2.0 table 22-28).
#define CHANNEL_KEYS(Prefix, Block)                                                        \
  CHOICE(Prefix "Access_Mode", "Possible values: Disabled/Pre_Boot_Only/Always_Available/Shared", \
         Block, 0, 0, IpmiAccessModeMask, AccessModes),                                    \
      FLAG(Prefix "Enable_User_Level_Auth", Block, 0, 0, IpmiAccessUserAuthOff, KeyInverted), \
      FLAG(Prefix "Enable_Per_Message_Auth", Block, 0, 0, IpmiAccessPerMessageAuthOff,       \
           KeyInverted),                                                                   \
      FLAG(Prefix "Enable_Pef_Alerting", Block, 0, 0, IpmiAccessAlertingOff, KeyInverted),   \
      CHOICE(Prefix "Channel_Privilege_Limit", PrivilegeHint, Block, 0, 1, IpmiPrivilegeMask, \
             Privileges)

// The macro is expanded once for each prefix, giving the same five settings twice. The two sets
// differ in name and block alone, so Volatile_Access_Mode and Non_Volatile_Access_Mode are read
// and written apart. A key added to the macro appears in both.
const CONFIG_KEY LanChannelKeys[] = {
    CHANNEL_KEYS("Volatile_", BlockChannelVolatile),
    CHANNEL_KEYS("Non_Volatile_", BlockChannelNonVolatile),
};

// LAN parameters (IPMI v2.0 table 23-4).
const CONFIG_KEY LanConfKeys[] = {
    CHOICE("IP_Address_Source", "Possible values: Unspecified/Static/Use_DHCP/Use_BIOS/Use_Others",
           BlockLan, IpmiLanIpSource, 0, 0x0F, IpSources),
    {"IP_Address", IpHint, BlockLan, IpmiLanIpAddress, 0, 0, TypeIp, nullptr, 0, 0},
    {"MAC_Address", MacHint, BlockLan, IpmiLanMacAddress, 0, 0, TypeMac, nullptr, 0, 0},
    {"Subnet_Mask", "Give valid Subnet Mask", BlockLan, IpmiLanSubnetMask, 0, 0, TypeIp, nullptr, 0,
     KeyNetmask},
    {"Default_Gateway_IP_Address", IpHint, BlockLan, IpmiLanGatewayIp, 0, 0, TypeIp, nullptr, 0, 0},
    {"Default_Gateway_MAC_Address", MacHint, BlockLan, IpmiLanGatewayMac, 0, 0, TypeMac, nullptr, 0, 0},
    {"Backup_Gateway_IP_Address", IpHint, BlockLan, IpmiLanBackupGatewayIp, 0, 0, TypeIp, nullptr, 0, 0},
    {"Backup_Gateway_MAC_Address", MacHint, BlockLan, IpmiLanBackupGatewayMac, 0, 0, TypeMac, nullptr, 0, 0},
    NUMBER("Vlan_id", "Give valid unsigned number", BlockLan, IpmiLanVlanId, 0, 0x0FFF, 4095),
    FLAG("Vlan_Id_Enable", BlockLan, IpmiLanVlanId, 0, IpmiVlanEnable << 8, 0),
    NUMBER("Vlan_Priority", "Give valid unsigned number", BlockLan, IpmiLanVlanPriority, 0,
           IpmiVlanPriorityMask, 7),
    LEFT_OUT("IPv4_Header_Time_To_Live"),
    LEFT_OUT("IPv4_Header_Flags"),
    LEFT_OUT("IPv4_Header_Type_Of_Service"),
    LEFT_OUT("IPv4_Header_Precedence"),
    LEFT_OUT("Primary_RMCP_Port"),
    LEFT_OUT("Secondary_RMCP_Port"),
};

// Parameter 2: a byte per level, a bit per authentication type. ipmi-config
// checks out no OEM_Proprietary type where the BMC supports none.
#define AUTH_KEYS(Level, Byte)                                                      \
  FLAG(Level "_Enable_Auth_Type_None", BlockLan, IpmiLanAuthEnables, Byte, 0x01, 0),           \
      FLAG(Level "_Enable_Auth_Type_MD2", BlockLan, IpmiLanAuthEnables, Byte, 0x02, 0),        \
      FLAG(Level "_Enable_Auth_Type_MD5", BlockLan, IpmiLanAuthEnables, Byte, 0x04, 0),        \
      FLAG(Level "_Enable_Auth_Type_Straight_Password", BlockLan, IpmiLanAuthEnables, Byte,    \
           0x10, 0),                                                                          \
      FLAG(Level "_Enable_Auth_Type_OEM_Proprietary", BlockLan, IpmiLanAuthEnables, Byte, 0x20, \
           KeyHidden)

// The second argument is the level's byte in the parameter, so the pairs must stay as they are
// whatever the order of rows. User_Enable_Auth_Type_MD5, for instance, is mask 0x04 in byte 1.
const CONFIG_KEY LanAuthKeys[] = {
    AUTH_KEYS("Callback", 0), AUTH_KEYS("User", 1), AUTH_KEYS("Operator", 2),
    AUTH_KEYS("Admin", 3),    AUTH_KEYS("OEM", 4),
};

// The first two keys are bits of one parameter and share its byte; the interval is a parameter of
// its own.
const CONFIG_KEY LanMiscKeys[] = {
    FLAG("Enable_Gratuitous_ARPs", BlockLan, IpmiLanArpControl, 0, IpmiArpGratuitous, 0),
    FLAG("Enable_ARP_Response", BlockLan, IpmiLanArpControl, 0, IpmiArpResponses, 0),
    NUMBER("Gratuitous_ARP_Interval", "Give valid number. Intervals are 500 ms.", BlockLan,
           IpmiLanArpInterval, 0,
           0xFF, 255),
};

// Parameter 24: a nibble per entry of parameter 23's list; ConfigBmc.cpp
// places each cipher suite id's.
const CONFIG_KEY CipherKeys[] = {
    {"Maximum_Privilege_Cipher_Suite_Id_",
     "Possible values: Unused/User/Operator/Administrator/OEM_Proprietary", BlockLan,
     IpmiLanCipherPrivileges, 0, 0,
     TypeWord, &CipherPrivileges, 0, KeyNumbered},
};

// SOL parameters (IPMI v2.0 table 26-5).
const CONFIG_KEY SolKeys[] = {
    FLAG("Enable_SOL", BlockSol, IpmiSolEnable, 0, 0x01, 0),
    CHOICE("SOL_Privilege_Level", PrivilegeHint, BlockSol, IpmiSolAuthentication, 0, 0x0F,
           Privileges),
    FLAG("Force_SOL_Payload_Authentication", BlockSol, IpmiSolAuthentication, 0, 0x40, 0),
    FLAG("Force_SOL_Payload_Encryption", BlockSol, IpmiSolAuthentication, 0, 0x80, 0),
    NUMBER("Character_Accumulate_Interval", "Give a valid integer. Each unit is 5ms", BlockSol,
           IpmiSolInterval, 0, 0xFF, 255),
    NUMBER("Character_Send_Threshold", "Give a valid number", BlockSol, IpmiSolInterval, 1, 0xFF,
           255),
    NUMBER("SOL_Retry_Count", "Give a valid integer", BlockSol, IpmiSolRetry, 0, 0x07, 7),
    NUMBER("SOL_Retry_Interval", "Give a valid integer. Interval unit is 10ms", BlockSol,
           IpmiSolRetry, 1, 0xFF, 255),
    CHOICE("Non_Volatile_Bit_Rate", "Possible values: Serial/9600/19200/38400/57600/115200",
           BlockSol, IpmiSolNonVolatileRate, 0, 0x0F, BitRates),
    CHOICE("Volatile_Bit_Rate", "Possible values: Serial/9600/19200/38400/57600/115200", BlockSol,
           IpmiSolVolatileRate, 0, 0x0F, BitRates),
    NUMBER("SOL_Payload_Port_Number", "Give a valid number", BlockSol, IpmiSolPayloadPort, 0,
           0xFFFF, 65535),
};

// Both keys sit at byte 0 but in different blocks, so neither shares a byte with the other.
const CONFIG_KEY PowerKeys[] = {
    CHOICE("Power_Restore_Policy",
           "Possible values: Off_State_AC_Apply/Restore_State_AC_Apply/On_State_AC_Apply",
           BlockPowerPolicy, 0, 0, IpmiRestorePolicyMask, RestorePolicies),
    {"Power_Cycle_Interval", "Give value in seconds", BlockPowerCycle, 0, 0, 0xFF, TypeNumber,
     nullptr, 255, KeyShowUnread},
};

// Boot flags (IPMI v2.0 table 28-14), data 1 to 5 as bytes 0 to 4.
const CONFIG_KEY BootKeys[] = {
    {"Boot_Flags_Persistent", "Possible values: Yes/No (Yes = All Future Boots; No = Next Boot Only)",
     BlockBootFlags, 0, 0, IpmiBootPersistent, TypeYesNo, nullptr, 0, 0},
    CHOICE("BIOS_Boot_Type", "Possible values: PC-COMPATIBLE/EFI", BlockBootFlags, 0, 0,
           IpmiBootEfi, BootTypes),
    {"CMOS_Clear", NextBoot, BlockBootFlags, 0, 1, IpmiBootCmosClear, TypeYesNo, nullptr, 0, 0},
    {"Lock_Keyboard", NextBoot, BlockBootFlags, 0, 1, IpmiBootLockKeyboard, TypeYesNo, nullptr, 0, 0},
    {"Screen_Blank", NextBoot, BlockBootFlags, 0, 1, IpmiBootScreenBlank, TypeYesNo, nullptr, 0, 0},
    CHOICE("Boot_Device",
           "Possible values: NO-OVERRIDE/PXE/HARD-DRIVE/HARD-DRIVE-SAFE-MODE/\n"
           "                 DIAGNOSTIC_PARTITION/CD-DVD/BIOS-SETUP/REMOTE-FLOPPY\n"
           "                 PRIMARY-REMOTE-MEDIA/REMOTE-CD-DVD/REMOTE-HARD-DRIVE/FLOPPY",
           BlockBootFlags, 0, 1, IpmiBootDeviceMask, BootDevices),
    {"Device_Instance_Selector",
     "Possible values: None/Internal-{1-15}/External-{1-15} (e.g. Internal-5)", BlockBootFlags, 0,
     4, IpmiBootInstanceMask, TypeInstance, nullptr, 0, 0},
    FLAG("Lock_Out_Reset_Button", BlockBootFlags, 0, 1, IpmiBootLockReset, 0),
    FLAG("Lock_Out_Power_Button", BlockBootFlags, 0, 2, IpmiBootLockPower, 0),
    FLAG("Lock_Out_Sleep_Button", BlockBootFlags, 0, 2, IpmiBootLockSleep, 0),
    CHOICE("Firmware_Bios_Verbosity", "Possible values: DEFAULT/QUIET/VERBOSE", BlockBootFlags, 0,
           2, IpmiBootVerbosityMask, Verbosities),
    FLAG("Force_Progress_Event_Traps", BlockBootFlags, 0, 2, IpmiBootProgressTraps, 0),
    FLAG("User_Password_Bypass", BlockBootFlags, 0, 2, IpmiBootPasswordBypass, 0),
    CHOICE("Console_Redirection", "Possible values: BIOS-SETTING/SUPPRESS/ENABLE", BlockBootFlags,
           0, 2, IpmiBootConsoleMask, Redirections),
};

// TOOL_ROWS supplies both the key table and its count, so Keys must name the array itself and not
// a pointer to it.
#define SECTION(Name, Numbered, Keys) {Name, Numbered, FALSE, TOOL_ROWS(Keys)}
// With no keys and a count of 0, ConfigFindKey returns nullptr for any name in such a section. The
// third field, TRUE here, lets a caller tell a section left out from one with an unknown key.
#define LEFT_OUT_SECTION(Name) {Name, FALSE, TRUE, nullptr, 0}

// The mask decides the width: one above 0xFF takes two bytes from Block, as for Vlan_id (0x0FFF).
// The block must therefore reach one byte past Byte for such a key.
UINT16 Field(const UINT8 *Block, UINT8 Byte, UINT16 Mask) {
  return Mask > 0xFF ? ToolWord(Block + Byte) : Block[Byte];
}

// Counts the zero bits below the mask's lowest set bit: 0x3C gives 2, 0x80 gives 7. A mask of 0
// gives 0, and without that test the loop would not end.
UINT8 Shift(UINT16 Mask) {
  UINT8 Shift = 0;
  while (Mask != 0 && (Mask & 1) == 0) {
    Mask >>= 1;
    Shift++;
  }
  return Shift;
}

BOOLEAN IsDigit(char C) { return C >= '0' && C <= '9'; }

// Decimal digits only, at most Max.
BOOLEAN Decimal(const char *Text, UINT32 Max, UINT32 *Value) {
  // An empty text would otherwise pass as 0.
  if (*Text == 0) return FALSE;
  UINT32 Result = 0;
  for (; *Text != 0; Text++) {
    if (!IsDigit(*Text)) return FALSE;
    Result = Result * 10 + (UINT32)(*Text - '0');
    // Testing after each digit refuses a long number before Result can overflow: with a Max of
    // 65535, Result is at most 655359 when tested. Leading zeros are accepted here; Numbered
    // refuses them itself.
    if (Result > Max) return FALSE;
  }
  *Value = Result;
  return TRUE;
}

// Count parts of at most Max each, between Separator, each read by Part.
template <typename PARSE>
BOOLEAN Parts(const char *Text, char Separator, UINTN Count, UINT8 *Bytes, PARSE Part) {
  for (UINTN Index = 0; Index < Count; Index++) {
    // Room for three characters and the NUL, which suits both a decimal byte and a hex pair.
    char Piece[4];
    UINTN Length = 0;
    while (*Text != 0 && *Text != Separator) {
      // A fourth character is refused before it could be stored past the end of Piece.
      if (Length == 3) return FALSE;
      Piece[Length++] = *Text++;
    }
    Piece[Length] = 0;
    // Piece may be empty, as between the dots of "10..0.1", so Part has to refuse an empty text.
    // Both readers below do.
    if (!Part(Piece, &Bytes[Index])) return FALSE;
    if (Index + 1 < Count) {
      if (*Text != Separator) return FALSE;
      Text++;
    }
  }
  // After the last part the text must end. "1.2.3.4.5" stops at the fourth dot and fails here.
  return *Text == 0;
}

// Leaves *Value alone when C is not a hex digit, so a caller must test the result before using it.
BOOLEAN HexDigit(char C, UINT8 *Value) {
  if (IsDigit(C)) *Value = (UINT8)(C - '0');
  else if (C >= 'a' && C <= 'f') *Value = (UINT8)(C - 'a' + 10);
  else if (C >= 'A' && C <= 'F') *Value = (UINT8)(C - 'A' + 10);
  else return FALSE;
  return TRUE;
}

}  // namespace

// The lookup goes through this list in order and the first match wins. Sections left out are
// listed so that their names are recognized rather than taken for typing errors. User is the one
// numbered section, so a file has to say "User3"; plain "User" is not found.
const CONFIG_SECTION ConfigSections[] = {
    SECTION("User", TRUE, UserKeys),
    SECTION("Lan_Channel", FALSE, LanChannelKeys),
    SECTION("Lan_Conf", FALSE, LanConfKeys),
    LEFT_OUT_SECTION("Lan6_Conf"),
    SECTION("Lan_Conf_Auth", FALSE, LanAuthKeys),
    LEFT_OUT_SECTION("Lan_Conf_Security_Keys"),
    LEFT_OUT_SECTION("Lan_Conf_User_Security"),
    SECTION("Lan_Conf_Misc", FALSE, LanMiscKeys),
    SECTION("Rmcpplus_Conf_Privilege", FALSE, CipherKeys),
    LEFT_OUT_SECTION("Serial_Channel"),
    LEFT_OUT_SECTION("Serial_Conf"),
    SECTION("SOL_Conf", FALSE, SolKeys),
    LEFT_OUT_SECTION("Chassis_Front_Panel_Buttons"),
    SECTION("Chassis_Power_Conf", FALSE, PowerKeys),
    SECTION("Chassis_Boot_Flags", FALSE, BootKeys),
};
const UINTN ConfigSectionCount = sizeof(ConfigSections) / sizeof(ConfigSections[0]);

namespace {
// The number after Prefix in Name: decimal, no leading zero, 0 to Max.
BOOLEAN Numbered(const char *Name, const char *Prefix, UINT32 Max, UINT32 *Number) {
  // The prefix matches in any case, so "user3" and "User3" are the same section.
  if (!ConfigSamePrefix(Name, Prefix)) return FALSE;
  const char *Digits = Name + TextLength(Prefix);
  // With leading zeros allowed, "User03" and "User3" would be two spellings of one user. A lone
  // "0" passes, because cipher suite ids start at 0; callers that need 1 or more test for it.
  if (Digits[0] == '0' && Digits[1] != 0) return FALSE;
  return Decimal(Digits, Max, Number);
}
}  // namespace

// Returns nullptr for an unknown name. *Number is the user's number, or 0 for a section without
// one.
const CONFIG_SECTION *ConfigFindSection(const char *Name, UINT8 *Number) {
  *Number = 0;
  for (UINTN Index = 0; Index < ConfigSectionCount; Index++) {
    const CONFIG_SECTION *Section = &ConfigSections[Index];
    UINT32 Found = 0;
    // User ids start at 1, so "User0" is treated as an unknown name.
    if (Section->Numbered ? Numbered(Name, Section->Name, ConfigMaxUsers, &Found) && Found > 0
                          : ConfigSame(Name, Section->Name)) {
      *Number = (UINT8)Found;
      return Section;
    }
  }
  return nullptr;
}

// For a numbered key the name in the table is just the prefix:
// "Maximum_Privilege_Cipher_Suite_Id_3" finds that row with *Number 3. The limit of 255 makes the
// number fit the UINT8.
const CONFIG_KEY *ConfigFindKey(const CONFIG_SECTION *Section, const char *Name, UINT8 *Number) {
  *Number = 0;
  for (UINTN Index = 0; Index < Section->Count; Index++) {
    const CONFIG_KEY *Key = &Section->Keys[Index];
    UINT32 Found = 0;
    if ((Key->Flags & KeyNumbered) ? Numbered(Name, Key->Name, 255, &Found)
                                   : ConfigSame(Name, Key->Name)) {
      *Number = (UINT8)Found;
      return Key;
    }
  }
  return nullptr;
}

// Turns the file's text into the form the other value functions share: Number for flags, words,
// numbers and instances, Bytes with Length for addresses, names and passwords. *Why is set before
// the checks, so it is also filled on success and means something only when FALSE comes back.
BOOLEAN ConfigParseValue(const CONFIG_KEY *Key, const char *Text, CONFIG_VALUE *Value,
                         const char **Why) {
  *Value = {};
  UINTN Length = TextLength(Text);
  switch (Key->Type) {
    case TypeYesNo:
      *Why = "Yes or No";
      // Value was cleared above, so "No" needs no assignment.
      if (ConfigSame(Text, "Yes")) Value->Number = 1;
      else if (!ConfigSame(Text, "No")) return FALSE;
      return TRUE;
    case TypeWord:
      *Why = Key->Hint;
      for (UINT8 Index = 0; Index < Key->Words->Count; Index++) {
        if (ConfigSame(Text, Key->Words->Words[Index].Word)) {
          Value->Number = Key->Words->Words[Index].Value;
          return TRUE;
        }
      }
      return FALSE;
    case TypeNumber:
      *Why = "a decimal number in range";
      // Key->Max is the limit, so a number too large for its field is refused here rather than cut
      // when it is inserted.
      return Decimal(Text, Key->Max, &Value->Number);
    case TypeIp: {
      *Why = "an IPv4 address (a.b.c.d)";
      // Length is set before the parts are read, so a refused address leaves a partly filled Value
      // that must not be used.
      Value->Length = 4;
      if (!Parts(Text, '.', 4, Value->Bytes, [](const char *Part, UINT8 *Byte) {
            UINT32 Number;
            if (!Decimal(Part, 255, &Number)) return FALSE;
            *Byte = (UINT8)Number;
            return TRUE;
          })) {
        return FALSE;
      }
      if ((Key->Flags & KeyNetmask) == 0) return TRUE;
      // A mask a BMC would take and route nothing by: 255.0.255.0.
      *Why = "a subnet mask (ones, then zeros: 255.255.255.0)";
      // The casts come before the shifts because a first byte of 128 or more, shifted by 24 as an
      // int, would reach the sign bit.
      UINT32 Mask = (UINT32)Value->Bytes[0] << 24 | (UINT32)Value->Bytes[1] << 16 |
                    (UINT32)Value->Bytes[2] << 8 | Value->Bytes[3];
      return (~Mask & (~Mask + 1)) == 0;
    }
    case TypeMac:
      *Why = "a MAC address (xx:xx:xx:xx:xx:xx)";
      Value->Length = 6;
      return Parts(Text, ':', 6, Value->Bytes, [](const char *Part, UINT8 *Byte) {
        UINT8 High, Low;
        if (Part[0] == 0) return FALSE;
        // One digit is a whole part, so "0:1a:2:3:4:5" is accepted. The tests go from left to
        // right so that no character after the NUL is read.
        if (Part[1] == 0) return HexDigit(Part[0], Byte);
        if (Part[2] != 0 || !HexDigit(Part[0], &High) || !HexDigit(Part[1], &Low)) return FALSE;
        *Byte = (UINT8)(High << 4 | Low);
        return TRUE;
      });
    case TypeName:
    case TypePassword: {
      // These limits must not exceed the sizes ConfigInsert writes for the same types, 16 and 20.
      UINTN Max = Key->Type == TypeName ? 16 : 20;
      *Why = Key->Type == TypeName ? "at most 16 characters" : "at most 20 characters";
      if (Length > Max) return FALSE;
      // Case and inner blanks are kept, and no NUL is added: Length marks the end. An empty text
      // gives Length 0, a valid value here.
      for (UINTN Index = 0; Index < Length; Index++) Value->Bytes[Index] = (UINT8)Text[Index];
      Value->Length = (UINT8)Length;
      return TRUE;
    }
    case TypeInstance: {
      *Why = "None, Internal-1 to Internal-15 or External-1 to External-15";
      // None is the number 0, which Value already holds.
      if (ConfigSame(Text, "None")) return TRUE;
      UINT32 Number;
      BOOLEAN Internal = ConfigSamePrefix(Text, "Internal-");
      if (!Internal && !ConfigSamePrefix(Text, "External-")) return FALSE;
      // A number of 0 is refused because a zero instance stands for None.
      if (!Numbered(Text, Internal ? "Internal-" : "External-", 15, &Number) || Number == 0) {
        return FALSE;
      }
      // Bit 4 tells internal from external and the low four bits hold the instance: "Internal-5"
      // becomes 0x15, "External-5" becomes 0x05.
      Value->Number = (Internal ? 0x10 : 0) | Number;
      return TRUE;
    }
  }
  return FALSE;
}

// Appends to Text without clearing it, so a caller can put the key's name in front. The words and
// notations match what ConfigParseValue reads, apart from passwords, unnamed word values and
// unprintable names.
VOID ConfigFormatValue(const CONFIG_KEY *Key, const CONFIG_VALUE *Value, CONFIG_TEXT *Text) {
  switch (Key->Type) {
    case TypeYesNo:
      ConfigTextAdd(Text, Value->Number != 0 ? "Yes" : "No");
      return;
    case TypeWord:
      for (UINT8 Index = 0; Index < Key->Words->Count; Index++) {
        if (Key->Words->Words[Index].Value == Value->Number) {
          ConfigTextAdd(Text, Key->Words->Words[Index].Word);
          return;
        }
      }
      return;  // a value without a name: blank, as ipmi-config leaves it
    case TypeNumber:
      ConfigTextDecimal(Text, Value->Number);
      return;
    case TypeIp:
      for (UINTN Index = 0; Index < 4; Index++) {
        if (Index > 0) ConfigTextChar(Text, '.');
        ConfigTextDecimal(Text, Value->Bytes[Index]);
      }
      return;
    case TypeMac:
      for (UINTN Index = 0; Index < 6; Index++) {
        if (Index > 0) ConfigTextChar(Text, ':');
        // Both digits are written, in upper case, even for a byte below 0x10: 0x0A gives "0A".
        ConfigTextChar(Text, "0123456789ABCDEF"[Value->Bytes[Index] >> 4]);
        ConfigTextChar(Text, "0123456789ABCDEF"[Value->Bytes[Index] & 15]);
      }
      return;
    case TypeName:
      for (UINTN Index = 0; Index < Value->Length; Index++) {
        UINT8 C = Value->Bytes[Index];
        // ConfigParse refuses bytes outside printable ASCII, so a raw one would make the written
        // file unreadable to the tool. The question mark stands in for it in the text alone; Value
        // keeps the byte.
        ConfigTextChar(Text, C >= ' ' && C <= '~' ? (char)C : '?');
      }
      return;
    case TypePassword:
      return;  // never shown
    case TypeInstance:
      // The low four bits decide, so 0x10, internal with no instance, is shown as None too.
      if ((Value->Number & 0x0F) == 0) {
        ConfigTextAdd(Text, "None");
        return;
      }
      ConfigTextAdd(Text, (Value->Number & 0x10) ? "Internal-" : "External-");
      ConfigTextDecimal(Text, Value->Number & 0x0F);
      return;
  }
}

// Names and passwords are compared byte by byte, with case, unlike words, which have become
// numbers by now. ConfigExtract gives an empty value for a password, so comparing a file's
// password with an extracted one shows equality only when the file's is empty.
BOOLEAN ConfigSameValue(const CONFIG_KEY *Key, const CONFIG_VALUE *A, const CONFIG_VALUE *B) {
  switch (Key->Type) {
    case TypeIp:
    case TypeMac:
    case TypeName:
    case TypePassword:
      if (A->Length != B->Length) return FALSE;
      for (UINTN Index = 0; Index < A->Length; Index++) {
        if (A->Bytes[Index] != B->Bytes[Index]) return FALSE;
      }
      return TRUE;
    default:
      // Word values without a name still compare correctly, since the number is used and not the
      // text.
      return A->Number == B->Number;
  }
}

// Byte and Mask are arguments rather than taken from Key because a numbered key has no fixed
// place: its row holds zeros and the caller works out where its entry lies. For other keys the
// row's own values fit.
VOID ConfigExtract(const CONFIG_KEY *Key, UINT8 Byte, UINT16 Mask, const UINT8 *Block,
                   CONFIG_VALUE *Value) {
  *Value = {};
  switch (Key->Type) {
    case TypeIp:
    case TypeMac:
      Value->Length = Key->Type == TypeIp ? 4 : 6;
      for (UINTN Index = 0; Index < Value->Length; Index++) Value->Bytes[Index] = Block[Byte + Index];
      return;
    case TypeName:
      // A name of 16 characters has no NUL after it, so the length test has to come first. The
      // name is read from the start of the block, which agrees with Username standing at byte 0.
      while (Value->Length < 16 && Block[Value->Length] != 0) {
        Value->Bytes[Value->Length] = Block[Value->Length];
        Value->Length++;
      }
      return;
    case TypePassword:
      return;
    case TypeYesNo: {
      BOOLEAN Set = (Field(Block, Byte, Mask) & Mask) != 0;
      // For an inverted key the bit switches the feature off. With Enable_Per_Message_Auth, a set
      // bit gives TRUE != TRUE, so Number is 0 and the text is "No"; a clear bit gives "Yes".
      Value->Number = Set != ((Key->Flags & KeyInverted) != 0);
      return;
    }
    default:
      // With mask 0x3C, a byte of 0x94 keeps 0x14 and shifts down to 5.
      Value->Number = (UINT32)((Field(Block, Byte, Mask) & Mask) >> Shift(Mask));
      return;
  }
}

// Reverses ConfigExtract, and also stores a password. For masked fields the block has to hold the
// current settings beforehand, because the bits outside the mask are written back as found.
VOID ConfigInsert(const CONFIG_KEY *Key, UINT8 Byte, UINT16 Mask, UINT8 *Block,
                  const CONFIG_VALUE *Value) {
  switch (Key->Type) {
    case TypeIp:
    case TypeMac:
    case TypeName:
    case TypePassword: {
      // The whole field is written, whatever the value's length: a name of 5 characters is
      // followed by 11 zeros, so nothing of a longer old name remains. Block needs that many bytes
      // from Byte on.
      UINTN Size = Key->Type == TypeIp ? 4 : Key->Type == TypeMac ? 6 : Key->Type == TypeName ? 16 : 20;
      for (UINTN Index = 0; Index < Size; Index++) {
        Block[Byte + Index] = Index < Value->Length ? Value->Bytes[Index] : 0;
      }
      return;
    }
    default: {
      UINT32 Bits;
      if (Key->Type == TypeYesNo) {
        // Yes on an inverted key clears the bit, and No sets it, mirroring the test in
        // ConfigExtract.
        Bits = ((Value->Number != 0) != ((Key->Flags & KeyInverted) != 0)) ? Mask : 0;
      } else {
        // The final mask keeps a number too large for its field from spilling into neighbouring
        // settings.
        Bits = (Value->Number << Shift(Mask)) & Mask;
      }
      // Setting Vlan_id to 5 in a word of 0x8064 keeps 0x8000, the bit above the id, and gives
      // 0x8005, stored as 0x05 then 0x80.
      UINT16 Word = (UINT16)((Field(Block, Byte, Mask) & ~Mask) | Bits);
      Block[Byte] = (UINT8)Word;
      // For a mask within one byte the next byte belongs to another setting. Word has nothing of
      // it, so writing here without the test would clear it.
      if (Mask > 0xFF) Block[Byte + 1] = (UINT8)(Word >> 8);
      return;
    }
  }
}
