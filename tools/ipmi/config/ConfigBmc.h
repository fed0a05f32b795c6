// The BMC's side of the keys: the blocks of bytes behind them, read once
// each and written back whole.
#pragma once

#include "tools/ipmi/config/ConfigKeys.h"

constexpr UINT8 ConfigBlockMax = 20;
// CONFIG_BLOCK.Code of a block no command reads (a password), or whose
// answer does not say the value (an enable status "unspecified").
constexpr UINT8 ConfigUnreadable = 0xFF;

struct CONFIG_BLOCK {
  CONFIG_BLOCK_KIND Kind;
  UINT8 Index;  // the parameter (LAN, SOL) or the user id; 0 otherwise
  UINT8 Size;
  UINT8 Code;   // 00h read; else the completion code that refused the read, or ConfigUnreadable
  BOOLEAN Given;     // Data holds values to write
  BOOLEAN Written;
  UINT8 Data[ConfigBlockMax];
  UINT8 Original[ConfigBlockMax];
};

struct CONFIG_BMC {
  IPMI_TOOL *Tool;
  UINT8 Channel;  // the LAN channel
  UINT8 Users;    // user ids the BMC has
  UINT8 Ciphers;  // cipher suite ids in CipherIds, in parameter 23's order
  UINT8 CipherIds[16];
  CONFIG_BLOCK *Blocks;
  UINTN Count;
};

// Finds the LAN channel (the first of 1 to 11 whose medium is a LAN), the
// number of user ids and the cipher suite ids. Returns EFI_SUCCESS, or the
// failure, reported under What.
EFI_STATUS ConfigBmcOpen(CONFIG_BMC *Bmc, IPMI_TOOL *Tool, const CHAR16 *What);
// Releases the blocks (clearing them: they may hold a password).
VOID ConfigBmcClose(CONFIG_BMC *Bmc);

// The block of Kind and Index, read from the BMC on first use. Returns
// EFI_SUCCESS (the block's Code says whether the BMC gave its value), or
// the exchange's failure, reported (an answer too short for the block
// among them).
EFI_STATUS ConfigBmcBlock(CONFIG_BMC *Bmc, CONFIG_BLOCK_KIND Kind, UINT8 Index,
                          CONFIG_BLOCK **Block);
// The block's index for a key of a section numbered SectionNumber.
UINT8 ConfigBlockIndex(const CONFIG_KEY *Key, UINT8 SectionNumber);

// Block->Data to the BMC. Returns EFI_SUCCESS; EFI_DEVICE_ERROR with *Code
// the completion code that refused it; or the exchange's failure. Nothing
// is printed: the commit reports the outcome of each key.
EFI_STATUS ConfigBmcWrite(CONFIG_BMC *Bmc, CONFIG_BLOCK *Block, UINT8 *Code);

// Where a key's field lies in its block: FALSE for a cipher suite id the
// BMC does not list.
BOOLEAN ConfigBmcPlace(const CONFIG_BMC *Bmc, const CONFIG_KEY *Key, UINT8 KeyNumber, UINT8 *Byte,
                       UINT16 *Mask);
