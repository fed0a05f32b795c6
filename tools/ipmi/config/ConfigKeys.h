// The sections and keys of ipmi-config's core and chassis categories that the
// tool reads and writes, each key with the IPMI data it stands for: one table
// per section drives parsing, checkout, commit and diff.
#pragma once

#include "tools/ipmi/config/ConfigFormat.h"

// Where a key's bits live: a block of bytes one Get command reads and one Set
// command writes back whole (ConfigBmc.cpp).
enum CONFIG_BLOCK_KIND : UINT8 {
  BlockNone,                // a key of ipmi-config's that the tool leaves out
  BlockLan,                 // Get/Set LAN Configuration Parameters, Param
  BlockSol,                 // Get/Set SOL Configuration Parameters, Param
  BlockChannelVolatile,     // Get/Set Channel Access, the two bytes
  BlockChannelNonVolatile,
  // The kinds of a user's blocks, BlockUserAccess to BlockUserSessionLimit,
  // stand together.
  BlockUserAccess,          // Get/Set User Access: privilege and flags byte
  BlockUserEnable,          // Get User Access's enable status; Set User Password enable/disable
  BlockUserName,            // Get/Set User Name, 16 bytes
  BlockUserPassword,        // Set User Password: never read
  BlockUserPayload,         // Get/Set User Payload Access, standard payloads byte
  BlockUserSessionLimit,    // never read; checked, not sent
  BlockPowerPolicy,         // Get Chassis Status bits 6:5; Set Power Restore Policy
  BlockPowerCycle,          // Set Power Cycle Interval: never read
  BlockBootFlags,           // Get/Set System Boot Options, boot flags (parameter 5)
};

enum CONFIG_TYPE : UINT8 {
  TypeYesNo,     // a bit
  TypeWord,      // a field named by Words
  TypeNumber,    // a field, 0 to Max
  TypeIp,        // 4 bytes, dotted decimal
  TypeMac,       // 6 bytes, colon-separated hex
  TypeName,      // up to 16 bytes, NUL-padded
  TypePassword,  // up to 20 characters
  TypeInstance,  // boot device instance: None, Internal-N, External-N
};

// Key flags.
constexpr UINT8 KeyInverted = 0x01;      // Yes where the bit is clear (a "disable" bit)
constexpr UINT8 KeyShowUnread = 0x02;    // unreadable: checked out commented, blank
constexpr UINT8 KeyHidden = 0x04;        // taken by commit and diff, not checked out
constexpr UINT8 KeyNumbered = 0x08;      // Name is a prefix; the number is a cipher suite id
constexpr UINT8 KeyBlankIsValue = 0x10;  // blank is a value (clears), not "leave as it is"
constexpr UINT8 KeyNetmask = 0x20;       // TypeIp: ones, then zeros

struct CONFIG_WORD {
  const char *Word;
  UINT8 Value;
};

struct CONFIG_WORDS {
  const CONFIG_WORD *Words;
  UINT8 Count;
};

struct CONFIG_KEY {
  const char *Name;
  const char *Hint;  // the "## ..." line before it; '\n' starts another
  CONFIG_BLOCK_KIND Block;
  UINT8 Param;   // BlockLan, BlockSol: the parameter
  UINT8 Byte;    // where the field starts in the block
  UINT16 Mask;   // the field's bits in the little-endian word at Byte (TypeYesNo..TypeNumber)
  CONFIG_TYPE Type;
  const CONFIG_WORDS *Words;
  UINT16 Max;  // TypeNumber: largest value
  UINT8 Flags;
};

struct CONFIG_SECTION {
  const char *Name;  // UserN: "User" with Numbered
  BOOLEAN Numbered;
  BOOLEAN LeftOut;  // one of ipmi-config's that the tool leaves out
  const CONFIG_KEY *Keys;
  UINTN Count;
};

// In checkout order.
extern const CONFIG_SECTION ConfigSections[];
extern const UINTN ConfigSectionCount;

// A value as the tool holds it.
struct CONFIG_VALUE {
  UINT32 Number;       // YesNo, Word, Number, Instance
  UINT8 Bytes[20];     // Ip, Mac, Name, Password
  UINT8 Length;        // of Bytes used (Name, Password: the text's length)
};

constexpr UINT8 ConfigMaxUsers = IpmiMaxUserId;

// The section Name names ("User12" with *Number 12), or nullptr. Numbers are
// 1 to 63 and written without leading zeros.
const CONFIG_SECTION *ConfigFindSection(const char *Name, UINT8 *Number);
// The key of Section that Name names (for a numbered key, *Number its
// number, 0 to 255), or nullptr.
const CONFIG_KEY *ConfigFindKey(const CONFIG_SECTION *Section, const char *Name, UINT8 *Number);

// Text as Key's value: TRUE with *Value set, or FALSE with *Why saying what
// Key takes.
BOOLEAN ConfigParseValue(const CONFIG_KEY *Key, const char *Text, CONFIG_VALUE *Value,
                         const char **Why);
// The value as checkout writes it (a word without a name as "", as
// ipmi-config writes one).
VOID ConfigFormatValue(const CONFIG_KEY *Key, const CONFIG_VALUE *Value, CONFIG_TEXT *Text);
BOOLEAN ConfigSameValue(const CONFIG_KEY *Key, const CONFIG_VALUE *A, const CONFIG_VALUE *B);

// The field of Key (at Byte and Mask, or the bytes for Ip/Mac/Name) out of a
// block and into one.
VOID ConfigExtract(const CONFIG_KEY *Key, UINT8 Byte, UINT16 Mask, const UINT8 *Block,
                   CONFIG_VALUE *Value);
VOID ConfigInsert(const CONFIG_KEY *Key, UINT8 Byte, UINT16 Mask, UINT8 *Block,
                  const CONFIG_VALUE *Value);
