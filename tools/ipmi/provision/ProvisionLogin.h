// The BMC login a run hands the fleet manager in node.json: the random
// password of a `RandomPassword UserN` setting, written into the file the
// commit reads, or else the administrator the file itself sets.
#pragma once

#include "tools/ipmi/provision/NodeRecord.h"
#include "tools/ipmi/provision/Provision.h"

struct PROVISION_LOGIN {
  UINT8 User;  // 0: the file sets no administrator with a password
  char Password[NodePasswordSize];  // a secret: ProvisionLoginRelease scrubs it
  BOOLEAN Random;      // drawn for RandomPassword
  BOOLEAN Overridden;  // the file had a Password of its own for that user
  // The file as the commit is to read it: with a random password, a pool
  // copy holding it; else nullptr (the file as it is).
  char *Text;
  UINTN Size;
  UINTN Room;  // the copy's pool block
};

// The login from the file's text (Data, Size bytes). With RandomUser N (2 to
// 63; 0: none): a new random password (ProvisionRandomPassword) replaces
// the value of every Password line of the file's UserN sections, or goes
// into its first one as a line of its own, or into a section of its own
// at the end; Login->Text is that copy. Without: the first user section
// that sets Lan_Privilege_Limit Administrator and a Password, not
// disabled. A file that does not parse is left to the commit, which names
// its fault. Fails only when no random password could be drawn (reported
// on Err) or the pool runs out.
EFI_STATUS ProvisionLoginFromFile(IPMI_TOOL *Tool, const char *Data, UINTN Size, UINT8 RandomUser,
                                  PROVISION_LOGIN *Login);

// Scrubs the password and the copy, and gives the copy back to the pool.
VOID ProvisionLoginRelease(PROVISION_LOGIN *Login);

// node.json for an OK run: the machine's SMBIOS facts and NICs, the BMC's
// address as it reports it (a DHCP lease awaited for up to WaitSeconds),
// and the login with the user's name as the BMC has it (none where the run
// knows no login: the operator adds it). In *Json, a pool
// buffer of *Length bytes that the caller scrubs and frees (it holds the
// password). EFI errors with Why (ASCII) saying what was missing.
EFI_STATUS ProvisionNodeJson(IPMI_TOOL *Tool, const CHAR16 *Name, const PROVISION_LOGIN *Login,
                             UINTN WaitSeconds, char **Json, UINTN *Length, char *Why,
                             UINTN WhySize);
