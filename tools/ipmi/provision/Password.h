// Per-machine BMC passwords from the firmware's EFI_RNG_PROTOCOL.
#pragma once

#include "tools/ipmi/IpmiTool.h"

// 16 characters: within IPMI 1.5's 16-byte passwords as well as IPMI 2.0's
// 20-byte ones, so the BMC takes it whichever size it is set with.
constexpr UINTN ProvisionPasswordLength = 16;

// The characters drawn from: letters and digits, as fleet managers generate
// them, without the look-alikes 0 O o 1 l I, so that a password read off a
// screen is typed right. No punctuation: every layer the password passes
// (ipmi-config files, where blanks and '#' end a value, shells, ipmitool's
// command line, JSON) takes these as they are. 56 characters, 16 of them
// drawn independently: 92.9 bits.
extern const char ProvisionPasswordAlphabet[];
constexpr UINTN ProvisionPasswordAlphabetSize = 56;

// A new password in Password (NUL-terminated). Each character comes from
// one byte of the firmware's EFI_RNG_PROTOCOL (its default algorithm),
// taken only below the largest multiple of the alphabet's size (224) and
// drawn again otherwise, so every character is equally likely. Without the
// protocol, or when it fails, the run must not go on with a weaker source:
// the failure is reported on Err ("ipmi: random password: ...") and
// returned, and Password is left empty. The random bytes are scrubbed.
EFI_STATUS ProvisionRandomPassword(IPMI_TOOL *Tool, char Password[ProvisionPasswordLength + 1]);
