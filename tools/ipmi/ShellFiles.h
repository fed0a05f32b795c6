// The Shell's file access for ipmi.efi.
#pragma once

#include "tools/ipmi/ToolFile.h"

// Returns the Shell's file functions, or nullptr where no EFI_SHELL_PROTOCOL
// is installed (the file commands then fail with EFI_UNSUPPORTED).
TOOL_FILES *ShellFiles();

// EFI_SHELL_PROTOCOL.SetEnv, volatile; EFI_UNSUPPORTED without the protocol.
EFI_STATUS ShellSetVariable(const CHAR16 *Name, const CHAR16 *Value);
