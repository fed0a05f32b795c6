// EFI_TIMER_ARCH_PROTOCOL, as the UEFI Platform Initialization specification
// (Vol. 2, DXE architectural protocols) defines it; gnu-efi does not carry it.
// Its period is the firmware's tick: the step in which timer events fire.
#pragma once

#include "base/EfiBase.h"

#define EFI_TIMER_ARCH_PROTOCOL_GUID \
  { 0x26BACCB3, 0x6F42, 0x11D4, { 0xBC, 0xE7, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81 } }

typedef struct _EFI_TIMER_ARCH_PROTOCOL EFI_TIMER_ARCH_PROTOCOL;

typedef VOID(EFIAPI *EFI_TIMER_NOTIFY)(UINT64 Time);

struct _EFI_TIMER_ARCH_PROTOCOL {
  EFI_STATUS(EFIAPI *RegisterHandler)(EFI_TIMER_ARCH_PROTOCOL *This, EFI_TIMER_NOTIFY NotifyFunction);
  // Periods in 100 ns units; 0 means the timer interrupt is off.
  EFI_STATUS(EFIAPI *SetTimerPeriod)(EFI_TIMER_ARCH_PROTOCOL *This, UINT64 TimerPeriod);
  EFI_STATUS(EFIAPI *GetTimerPeriod)(EFI_TIMER_ARCH_PROTOCOL *This, UINT64 *TimerPeriod);
  EFI_STATUS(EFIAPI *GenerateSoftInterrupt)(EFI_TIMER_ARCH_PROTOCOL *This);
};
