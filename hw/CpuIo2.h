// EFI_CPU_IO2_PROTOCOL, as the UEFI Platform Initialization specification
// (Vol. 2, DXE) defines it; gnu-efi does not carry it.
#pragma once

#include "base/EfiBase.h"

// Gives the driver a typed table of the firmware's CPU I/O calls. A caller picks Mem or Io for the
// address space, then Read or Write, and passes the instance itself as This.
#define EFI_CPU_IO2_PROTOCOL_GUID \
  { 0xAD61F191, 0xAE5F, 0x4C0E, { 0xB9, 0xFA, 0xE8, 0x69, 0xD2, 0x88, 0xC6, 0x4F } }

typedef struct _EFI_CPU_IO2_PROTOCOL EFI_CPU_IO2_PROTOCOL;

// The firmware receives these as numbers, so their order is fixed: one inserted in the middle
// would shift those after it.
typedef enum {
  EfiCpuIoWidthUint8,
  EfiCpuIoWidthUint16,
  EfiCpuIoWidthUint32,
  EfiCpuIoWidthUint64,
  EfiCpuIoWidthFifoUint8,
  EfiCpuIoWidthFifoUint16,
  EfiCpuIoWidthFifoUint32,
  EfiCpuIoWidthFifoUint64,
  EfiCpuIoWidthFillUint8,
  EfiCpuIoWidthFillUint16,
  EfiCpuIoWidthFillUint32,
  EfiCpuIoWidthFillUint64,
  EfiCpuIoWidthMaximum
} EFI_CPU_IO_PROTOCOL_WIDTH;

typedef EFI_STATUS(EFIAPI *EFI_CPU_IO_PROTOCOL_IO_MEM)(EFI_CPU_IO2_PROTOCOL *This,
                                                       EFI_CPU_IO_PROTOCOL_WIDTH Width,
                                                       UINT64 Address, UINTN Count, VOID *Buffer);

typedef struct {
  EFI_CPU_IO_PROTOCOL_IO_MEM Read;
  EFI_CPU_IO_PROTOCOL_IO_MEM Write;
} EFI_CPU_IO_PROTOCOL_ACCESS;

struct _EFI_CPU_IO2_PROTOCOL {
  EFI_CPU_IO_PROTOCOL_ACCESS Mem;
  EFI_CPU_IO_PROTOCOL_ACCESS Io;
};

// Mem holds two 8-byte pointers, so Io starts at 2 * 8 = 16.
static_assert(__builtin_offsetof(EFI_CPU_IO2_PROTOCOL, Io) == 16, "PI layout");
