// Whole files on a Shell volume, for the commands that save or read records
// (sel save, sdr dump, fru read, smbios --dump-bin, config files).
#pragma once

#include "tools/ipmi/IpmiTool.h"

// Where the files live: the UEFI Shell's file functions in ipmi.efi
// (ShellFiles.cpp), memory in the host tests.
struct TOOL_FILES {
  // Creates or replaces Path with Size bytes of Data.
  EFI_STATUS (*Write)(TOOL_FILES *This, const CHAR16 *Path, const VOID *Data, UINTN Size);
  // Reads the whole file into Buffer when *Size holds it, setting *Size to
  // the file's size; EFI_BUFFER_TOO_SMALL (Buffer untouched) when it does not.
  EFI_STATUS (*Read)(TOOL_FILES *This, const CHAR16 *Path, VOID *Buffer, UINTN *Size);
};

// Firmware tests that read on the host what the guest wrote need a FAT disk
// image (mtools): QEMU's fat:rw: folders lose a replaced file's new size and
// files in folders made in the guest (seen with QEMU 7.2), while OVMF's FAT
// driver on an image keeps both.

// Paths as the Shell names them: fs0:\dir\name.ext, or relative to the
// Shell's current directory. Nothing is printed; callers report a failure
// with ToolFail(Tool, Path, Status).

// Creates or replaces the file. Returns EFI_SUCCESS; EFI_UNSUPPORTED without
// file access (Tool->Files nullptr); else the Shell's or file system's status
// (EFI_WRITE_PROTECTED, EFI_VOLUME_FULL, EFI_NOT_FOUND for a missing folder...).
EFI_STATUS ToolWriteFile(IPMI_TOOL *Tool, const CHAR16 *Path, const VOID *Data, UINTN Size);

// The whole file in a pool buffer that the caller releases with FreePool
// (*Data nullptr when the file is empty). Returns EFI_SUCCESS; EFI_UNSUPPORTED
// without file access; EFI_OUT_OF_RESOURCES; else the Shell's or file
// system's status (EFI_NOT_FOUND...). *Data and *Size are set only on success.
EFI_STATUS ToolReadFile(IPMI_TOOL *Tool, const CHAR16 *Path, VOID **Data, UINTN *Size);
