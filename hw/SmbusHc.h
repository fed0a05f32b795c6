// EFI_SMBUS_HC_PROTOCOL, as the UEFI Platform Initialization specification
// (Vol. 5, SMBus Host Controller Protocol) defines it; gnu-efi does not carry
// it. The IPMI driver calls it for SSIF; SmbusHc.efi provides it.
#pragma once

#include "base/EfiBase.h"

#define EFI_SMBUS_HC_PROTOCOL_GUID \
  { 0xE49D33ED, 0x513D, 0x4634, { 0xB6, 0x98, 0x6F, 0x55, 0xAA, 0x75, 0x1C, 0x1B } }

typedef struct _EFI_SMBUS_HC_PROTOCOL EFI_SMBUS_HC_PROTOCOL;

// The 7-bit slave address, in the low bits of a UINTN (PI's bit field).
typedef struct {
  UINTN SmbusDeviceAddress : 7;
} EFI_SMBUS_DEVICE_ADDRESS;

typedef UINTN EFI_SMBUS_DEVICE_COMMAND;

typedef enum _EFI_SMBUS_OPERATION {
  EfiSmbusQuickRead,
  EfiSmbusQuickWrite,
  EfiSmbusReceiveByte,
  EfiSmbusSendByte,
  EfiSmbusReadByte,
  EfiSmbusWriteByte,
  EfiSmbusReadWord,
  EfiSmbusWriteWord,
  EfiSmbusReadBlock,
  EfiSmbusWriteBlock,
  EfiSmbusProcessCall,
  EfiSmbusBWBRProcessCall
} EFI_SMBUS_OPERATION;

typedef struct {
  UINT32 VendorSpecificId;
  UINT16 SubsystemDeviceId;
  UINT16 SubsystemVendorId;
  UINT16 Interface;
  UINT16 DeviceId;
  UINT16 VendorId;
  UINT8 VendorRevision;
  UINT8 DeviceCapabilities;
} EFI_SMBUS_UDID;

typedef struct {
  EFI_SMBUS_DEVICE_ADDRESS SmbusDeviceAddress;
  EFI_SMBUS_UDID SmbusDeviceUdid;
} EFI_SMBUS_DEVICE_MAP;

typedef EFI_STATUS(EFIAPI *EFI_SMBUS_NOTIFY_FUNCTION)(EFI_SMBUS_DEVICE_ADDRESS SlaveAddress,
                                                      UINTN Data);

/**
  Executes an SMBus operation on a slave device.

  @param This          The protocol instance.
  @param SlaveAddress  The device's 7-bit address.
  @param Command       The command byte sent to the device (ignored by the quick,
                       receive-byte and send-byte operations).
  @param Operation     The transaction to run.
  @param PecCheck      TRUE to append and check a Packet Error Code.
  @param Length        In: bytes to write (or the capacity to read into); out:
                       bytes written or read.
  @param Buffer        The bytes to write, or where the bytes read go.

  @retval EFI_SUCCESS            The operation completed.
  @retval EFI_DEVICE_ERROR       The host status reported an error: the device did
                                 not acknowledge (NAK), a bus collision, or a
                                 transaction the controller failed.
  @retval EFI_TIMEOUT            The transaction did not complete in the
                                 controller's bound.
  @retval EFI_CRC_ERROR          The Packet Error Code did not match.
  @retval EFI_INVALID_PARAMETER  Operation not defined, or Length or Buffer NULL
                                 where the operation needs them, or Length beyond
                                 the operation's bytes.
  @retval EFI_BUFFER_TOO_SMALL   Length is less than the operation needs.
  @retval EFI_UNSUPPORTED        The operation (or PEC) is not supported.
**/
typedef EFI_STATUS(EFIAPI *EFI_SMBUS_HC_EXECUTE_OPERATION)(
    const EFI_SMBUS_HC_PROTOCOL *This, EFI_SMBUS_DEVICE_ADDRESS SlaveAddress,
    EFI_SMBUS_DEVICE_COMMAND Command, EFI_SMBUS_OPERATION Operation, BOOLEAN PecCheck,
    UINTN *Length, VOID *Buffer);

typedef EFI_STATUS(EFIAPI *EFI_SMBUS_HC_PROTOCOL_ARP_DEVICE)(
    const EFI_SMBUS_HC_PROTOCOL *This, BOOLEAN ArpAll, EFI_SMBUS_UDID *SmbusUdid,
    EFI_SMBUS_DEVICE_ADDRESS *SlaveAddress);

typedef EFI_STATUS(EFIAPI *EFI_SMBUS_HC_PROTOCOL_GET_ARP_MAP)(const EFI_SMBUS_HC_PROTOCOL *This,
                                                              UINTN *Length,
                                                              EFI_SMBUS_DEVICE_MAP **SmbusDeviceMap);

typedef EFI_STATUS(EFIAPI *EFI_SMBUS_HC_PROTOCOL_NOTIFY)(const EFI_SMBUS_HC_PROTOCOL *This,
                                                         EFI_SMBUS_DEVICE_ADDRESS SlaveAddress,
                                                         UINTN Data,
                                                         EFI_SMBUS_NOTIFY_FUNCTION NotifyFunction);

struct _EFI_SMBUS_HC_PROTOCOL {
  EFI_SMBUS_HC_EXECUTE_OPERATION Execute;
  EFI_SMBUS_HC_PROTOCOL_ARP_DEVICE ArpDevice;
  EFI_SMBUS_HC_PROTOCOL_GET_ARP_MAP GetArpMap;
  EFI_SMBUS_HC_PROTOCOL_NOTIFY Notify;
};

// An SMBus block carries at most 32 bytes (SMBus 2.0).
constexpr UINTN SmbusBlockMax = 32;

static_assert(sizeof(EFI_SMBUS_DEVICE_ADDRESS) == sizeof(UINTN), "PI passes it as a UINTN");
static_assert(sizeof(EFI_SMBUS_HC_PROTOCOL) == 4 * sizeof(VOID *), "PI layout");
