/*
 * IPMI_TRANSPORT_PROTOCOL: request/response transport to the platform's BMC
 * over the IPMI KCS or SMIC system interface.
 *
 * C-compatible public header. Include after <efi.h>.
 */
#ifndef IPMI_TRANSPORT_H
#define IPMI_TRANSPORT_H

#ifdef __cplusplus
extern "C" {
#endif

#define IPMI_TRANSPORT_PROTOCOL_GUID \
  { 0x767F1800, 0x91C2, 0x11D3, { 0x93, 0x98, 0x00, 0x80, 0xC7, 0x2A, 0x36, 0xC6 } }

#define IPMI_TRANSPORT_PROTOCOL_REVISION 0x00010002ULL

/* Driver status codes: top two bits set, module in bits 16..23. */
#define IPMI_ERROR_STATE             0xC000000000020001ULL
#define IPMI_ERROR_TIMEOUT           0xC000000000020002ULL
#define IPMI_ERROR_BUSY              0xC000000000020003ULL
#define SMBIOS_ERROR_STRING_TOO_LONG 0xC000000000030001ULL
#define SMBIOS_ERROR_NOT_FOUND       0xC000000000030002ULL
#define SMBIOS_ERROR_NOT_DECODED     0xC000000000030003ULL
#define SMBIOS_ERROR_NO_TABLE        0xC000000000030004ULL

/* WaitForSignal selectors: 0x20 waits for OBF, any other value for SMS_ATN. */
#define IPMI_SIGNAL_OBF     0x20
#define IPMI_SIGNAL_SMS_ATN 0x04

typedef struct _IPMI_TRANSPORT_PROTOCOL IPMI_TRANSPORT_PROTOCOL;

typedef EFI_STATUS (EFIAPI *IPMI_SEND_COMMAND)(
    IN IPMI_TRANSPORT_PROTOCOL *This,
    IN UINT8 NetFn,
    IN UINT8 Lun,
    IN UINT8 Cmd,
    IN UINT8 *Data,
    IN UINT32 DataSize);

/* *DataSize: capacity of Data on input; data bytes stored (completion code
 * not counted) after EFI_SUCCESS; unchanged after any other result. */
typedef EFI_STATUS (EFIAPI *IPMI_RECEIVE_RESPONSE)(
    IN IPMI_TRANSPORT_PROTOCOL *This,
    OUT UINT8 *NetFn,
    OUT UINT8 *Lun,
    OUT UINT8 *Cmd,
    OUT UINT8 *CompletionCode,
    OUT UINT8 *Data,
    IN OUT UINT32 *DataSize);

/* Timeout in milliseconds; EFI_SUCCESS or EFI_TIMEOUT. */
typedef EFI_STATUS (EFIAPI *IPMI_WAIT_FOR_SIGNAL)(
    IN IPMI_TRANSPORT_PROTOCOL *This,
    IN UINT8 Selector,
    IN UINT32 Timeout);

struct _IPMI_TRANSPORT_PROTOCOL {
  UINT64 Revision;
  IPMI_SEND_COMMAND SendCommand;
  IPMI_RECEIVE_RESPONSE ReceiveResponse;
  IPMI_WAIT_FOR_SIGNAL WaitForSignal;
  /* KCS data port; status/command port is KcsBaseAddress + 1. Read at every
   * register access, so a consumer may move it. */
  UINT16 KcsBaseAddress;
};

#ifdef __cplusplus
}
static_assert(__builtin_offsetof(IPMI_TRANSPORT_PROTOCOL, Revision) == 0, "layout");
static_assert(__builtin_offsetof(IPMI_TRANSPORT_PROTOCOL, SendCommand) == 8, "layout");
static_assert(__builtin_offsetof(IPMI_TRANSPORT_PROTOCOL, ReceiveResponse) == 16, "layout");
static_assert(__builtin_offsetof(IPMI_TRANSPORT_PROTOCOL, WaitForSignal) == 24, "layout");
static_assert(__builtin_offsetof(IPMI_TRANSPORT_PROTOCOL, KcsBaseAddress) == 32, "layout");
static_assert(sizeof(IPMI_TRANSPORT_PROTOCOL) == 40, "layout");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(__builtin_offsetof(IPMI_TRANSPORT_PROTOCOL, KcsBaseAddress) == 32, "layout");
_Static_assert(sizeof(IPMI_TRANSPORT_PROTOCOL) == 40, "layout");
#endif

#endif /* IPMI_TRANSPORT_H */
