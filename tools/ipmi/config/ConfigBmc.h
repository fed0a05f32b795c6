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

// A command the BMC answered C1h (Invalid Command): not asked again.
struct CONFIG_ABSENT {
  UINT8 NetFn, Cmd;
};
constexpr UINT8 ConfigAbsentMax = 16;

// How long a BMC that answers D2h (initialization in progress) or does not
// answer yet is waited for, by default: some answer only 30 s or more after
// power-on.
constexpr UINT32 ConfigBmcWaitDefault = 60;

// Everything is read on first need and once: a commit asks only what its
// file's keys need.
struct CONFIG_BMC {
  IPMI_TOOL *Tool;
  const CHAR16 *What;  // the command, for the failures reported
  // Until the BMC first answers, how long to wait for it (seconds; Open
  // sets ConfigBmcWaitDefault).
  UINT32 WaitSeconds;
  BOOLEAN Answered;
  CHAR16 Failure[200];  // the step whose exchange failed last, for a report
  UINT8 Channel;       // the LAN channel; 0 until first needed
  UINT8 Users;         // user ids the BMC has, once UsersRead
  BOOLEAN UsersRead;   // a Get User Access answered
  BOOLEAN CiphersRead;
  UINT8 Ciphers;       // cipher suite ids in CipherIds, in parameter 23's order
  UINT8 CipherIds[16];
  CONFIG_ABSENT Absent[ConfigAbsentMax];
  UINT8 AbsentCount;
  CONFIG_BLOCK *Blocks;
  UINTN Count;
};

// Ready to read, nothing asked yet. Returns EFI_SUCCESS, or
// EFI_OUT_OF_RESOURCES, reported under What.
EFI_STATUS ConfigBmcOpen(CONFIG_BMC *Bmc, IPMI_TOOL *Tool, const CHAR16 *What);
// The LAN channel (the first of 1 to 11 whose medium is a LAN), looked up
// once. Returns EFI_SUCCESS, or the failure, reported.
EFI_STATUS ConfigBmcChannel(CONFIG_BMC *Bmc);
// The number of user ids into Bmc->Users, from the Get User Access of user
// Hint (which the caller is about to need) or else user 1. Returns
// EFI_SUCCESS, or the failure, reported.
EFI_STATUS ConfigBmcUsers(CONFIG_BMC *Bmc, UINT8 Hint);
// The cipher suite ids (LAN parameters 22 and 23) into Bmc->Ciphers and
// CipherIds, read once; a BMC without them has none. Returns EFI_SUCCESS, or
// the failure, reported.
EFI_STATUS ConfigBmcCiphers(CONFIG_BMC *Bmc);
// Releases the blocks (clearing them: they may hold a password).
VOID ConfigBmcClose(CONFIG_BMC *Bmc);

// The block of Kind and Index, read from the BMC on first use (a user's
// access and enable blocks come from one Get User Access; a command the BMC
// answered C1h is not asked again, its blocks get that code). Returns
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
// BMC does not list (ConfigBmcCiphers first, for a numbered key).
BOOLEAN ConfigBmcPlace(const CONFIG_BMC *Bmc, const CONFIG_KEY *Key, UINT8 KeyNumber, UINT8 *Byte,
                       UINT16 *Mask);
