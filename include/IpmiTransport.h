/** @file
  IPMI_TRANSPORT_PROTOCOL: request/response transport to the platform's BMC
  over an IPMI system interface (KCS, SMIC, BT or SSIF; IPMI v2.0, sections 9
  to 12).

  IPMI_TRANSPORT_INTERFACE_PROTOCOL, installed beside it, says which
  interface that is and where the driver found it.

  C-compatible public header. Include after <efi.h>.

  Callers and TPL. The operations may be called at any TPL up to TPL_NOTIFY:
  each takes a pool block for its frame, and UEFI allows AllocatePool and
  FreePool no higher. One exchange at a time, finished whole: an exchange
  belongs to its caller from a successful SendCommand until that caller's
  ReceiveResponse returns (whatever its result). A caller is known by its
  TPL: code at a higher TPL is an interrupting timer or event callback.
  While an operation runs, and while an exchange is open, a call from a
  higher TPL than the owner's returns IPMI_ERROR_BUSY at once, touching no
  register: the exchange in progress goes on as if alone. So does
  WaitForSignal for OBF (that OBF would be the exchange's own). A call at the
  same or a lower TPL than the owner's is the owner's: its SendCommand starts
  a new exchange (at a lower TPL the owner has returned without reading).
  WaitForSignal for SMS_ATN only reads a status register: it runs beside an
  exchange, and may itself be interrupted by a whole one. No caller holds the
  interface for good: an exchange whose response is not read stops counting
  once a contender has been refused for 5 s (the response wait). While the
  driver unloads every call is refused with IPMI_ERROR_BUSY. A callback
  refused with IPMI_ERROR_BUSY should try again later, e.g. at its next timer
  tick: waiting inside the callback cannot help, since the caller it
  interrupted cannot go on until the callback returns.

  Waits. Every wait of the driver is timed with the time stamp counter at the
  rate measured against Stall, never ends early, and on OVMF under QEMU ends
  within 20 ms after its time, at any TPL up to TPL_NOTIFY and inside timer
  callbacks: KCS and BT 5 s for each step (the BMC's response time), SMIC
  100 ms, SSIF 200 ms of retries for a part the BMC does not acknowledge and
  5 s for the response, WaitForSignal the caller's milliseconds. A register that reads 0xFF
  at every poll for 100 ms is taken for no BMC (nothing decodes it), and the
  transfer waiting on it fails then: a request to a machine without a BMC
  fails within 0.5 s on every interface. A BMC that answers, busy or not,
  gets its whole 5 s.
**/
#ifndef IPMI_TRANSPORT_H
#define IPMI_TRANSPORT_H

#ifdef __cplusplus
extern "C" {
#endif

#define IPMI_TRANSPORT_PROTOCOL_GUID \
  { 0x767F1800, 0x91C2, 0x11D3, { 0x93, 0x98, 0x00, 0x80, 0xC7, 0x2A, 0x36, 0xC6 } }

/* Defined by the driver; a consumer built apart defines its own from
 * IPMI_TRANSPORT_PROTOCOL_GUID. */
extern EFI_GUID gIpmiTransportProtocolGuid;

#define IPMI_TRANSPORT_PROTOCOL_REVISION 0x00010002ULL

/* The protocol's own statuses: error bit set, module 02h in bits 16..23. */
#define IPMI_ERROR_STATE   0xC000000000020001ULL
#define IPMI_ERROR_TIMEOUT 0xC000000000020002ULL
#define IPMI_ERROR_BUSY    0xC000000000020003ULL

/* WaitForSignal selectors: 0x20 waits for OBF, any other value for SMS_ATN. */
#define IPMI_SIGNAL_OBF     0x20
#define IPMI_SIGNAL_SMS_ATN 0x04

typedef struct _IPMI_TRANSPORT_PROTOCOL IPMI_TRANSPORT_PROTOCOL;

/**
  Sends one request to the BMC. Whatever an earlier call left in the
  interface (a response not read, an abort, an error state) is cleared
  first, so a request stands on its own.

  @param[in] This      The protocol instance.
  @param[in] NetFn     Network function, 00h to 3Fh.
  @param[in] Lun       Logical unit, 0 to 3.
  @param[in] Cmd       Command.
  @param[in] Data      DataSize request data bytes; may be NULL when DataSize
                       is 0.
  @param[in] DataSize  Number of request data bytes.

  @retval EFI_SUCCESS            The request was handed to the BMC.
  @retval EFI_INVALID_PARAMETER  NetFn above 3Fh, Lun above 3, Data NULL with
                                 DataSize above 0, or DataSize + 2 beyond 32
                                 bits. Nothing was sent.
  @retval EFI_OUT_OF_RESOURCES   No pool for the request frame. Nothing was
                                 sent.
  @retval EFI_NOT_READY          SSIF: no SMBus host controller protocol is
                                 installed yet. Nothing was sent.
  @retval IPMI_ERROR_BUSY        Another caller's call or exchange is in
                                 progress, or the driver unloads; nothing was
                                 touched.
                                 KCS: IBF stayed set for 5 s (0.1 s for a
                                 status register reading 0xFF); nothing was
                                 written.
                                 BT: the BMC stayed busy (B_BUSY) or did not
                                 take the previous request (H2B_ATN) for 5 s
                                 (0.1 s for 0xFF); nothing was written.
  @retval IPMI_ERROR_TIMEOUT     KCS: a 5 s wait ran out during the transfer;
                                 it was aborted (GET_STATUS/ABORT).
                                 SSIF: the BMC did not acknowledge a part
                                 within 200 ms of retries.
  @retval IPMI_ERROR_STATE       KCS: the BMC left the write state (the error
                                 recovery has run) or could not be brought
                                 back to idle before the request.
                                 SMIC: any failure (a 100 ms wait that ran
                                 out, a status other than the step's).
                                 BT: more than 252 data bytes, which the
                                 length byte cannot carry; nothing was sent.
                                 SSIF: more than the BMC takes (nothing was
                                 sent), or the controller refused the
                                 transaction.
                                 Any interface: an interface type the driver
                                 has no transport for.
**/
typedef EFI_STATUS (EFIAPI *IPMI_SEND_COMMAND)(
    IN IPMI_TRANSPORT_PROTOCOL *This,
    IN UINT8 NetFn,
    IN UINT8 Lun,
    IN UINT8 Cmd,
    IN UINT8 *Data,
    IN UINT32 DataSize);

/**
  Reads the response to the request sent last.

  @param[in]     This            The protocol instance.
  @param[out]    NetFn           The response's network function.
  @param[out]    Lun             Its logical unit.
  @param[out]    Cmd             Its command.
  @param[out]    CompletionCode  Its completion code.
  @param[out]    Data            The response data bytes, completion code not
                                 included; may be NULL when *DataSize is 0.
  @param[in,out] DataSize        In: the capacity of Data. Out, after
                                 EFI_SUCCESS only: the data bytes stored.

  No output is written unless EFI_SUCCESS is returned (but see
  IPMI_ERROR_STATE).

  @retval EFI_SUCCESS            All outputs written.
  @retval EFI_INVALID_PARAMETER  An output pointer NULL, Data NULL with
                                 *DataSize above 0, or *DataSize + 3 beyond 32
                                 bits. Nothing was read.
  @retval EFI_OUT_OF_RESOURCES   No pool for the response buffer. Nothing was
                                 read.
  @retval IPMI_ERROR_BUSY        Another caller's call or exchange is in
                                 progress, or the driver unloads; nothing was
                                 read or written.
  @retval EFI_BUFFER_TOO_SMALL   The response has more data bytes than
                                 *DataSize; none of it is written. KCS: the
                                 error recovery drops it, leaving the
                                 interface idle. BT, SSIF and SMIC: it is
                                 read out to its end (SMIC: to RD_END and
                                 READY).
  @retval IPMI_ERROR_TIMEOUT     KCS: a 5 s wait ran out (nothing outstanding,
                                 or a BMC that stopped answering; 0.1 s for a
                                 status register reading 0xFF); the read was
                                 aborted.
                                 BT: no response with the request's sequence
                                 number within 5 s (responses to earlier
                                 requests are dropped; 0.1 s for a control
                                 register reading 0xFF).
                                 SSIF: no response within 5 s.
  @retval IPMI_ERROR_STATE       KCS: an unexpected state (the error recovery
                                 has run). SMIC: any failure. BT: a response
                                 shorter than its header. SSIF: no request
                                 outstanding, or a multi-part response that
                                 broke off, came out of order or had a part
                                 of the wrong size. Any interface: a
                                 frame shorter than 3 bytes, after which *Cmd
                                 and *CompletionCode hold its bytes 1 and 2 (0
                                 where it had none).
**/
typedef EFI_STATUS (EFIAPI *IPMI_RECEIVE_RESPONSE)(
    IN IPMI_TRANSPORT_PROTOCOL *This,
    OUT UINT8 *NetFn,
    OUT UINT8 *Lun,
    OUT UINT8 *Cmd,
    OUT UINT8 *CompletionCode,
    OUT UINT8 *Data,
    IN OUT UINT32 *DataSize);

/**
  Polls for the BMC's output (OBF) or its SMS_ATN signal. The register is
  read at least once, also for a Timeout of 0, and is polled until the
  signal shows or the whole Timeout has passed; a register reading 0xFF (no
  BMC) shows no signal.

  KCS, SMIC and an interface not yet chosen: the KCS status register at
  KcsBaseAddress + 1. BT: the control register (B2H_ATN for OBF, SMS_ATN
  otherwise). SSIF has no register to watch: OBF counts as there once a
  request has been taken, and SMS_ATN is never seen (the wait lasts its
  time).

  @param[in] This      The protocol instance.
  @param[in] Selector  IPMI_SIGNAL_OBF (0x20) for OBF, any other value for
                       SMS_ATN.
  @param[in] Timeout   Milliseconds to wait.

  @retval EFI_SUCCESS      The signal was seen.
  @retval EFI_TIMEOUT      The time ran out without it.
  @retval IPMI_ERROR_BUSY  OBF: another caller's call or exchange is in
                           progress. Either signal: the driver unloads. No
                           register was read.
**/
typedef EFI_STATUS (EFIAPI *IPMI_WAIT_FOR_SIGNAL)(
    IN IPMI_TRANSPORT_PROTOCOL *This,
    IN UINT8 Selector,
    IN UINT32 Timeout);

struct _IPMI_TRANSPORT_PROTOCOL {
  UINT64 Revision;
  IPMI_SEND_COMMAND SendCommand;
  IPMI_RECEIVE_RESPONSE ReceiveResponse;
  IPMI_WAIT_FOR_SIGNAL WaitForSignal;
  /* The base of an interface in I/O space, read at the start of every
   * transfer (the write of each SendCommand, the read of each
   * ReceiveResponse): a consumer may move it between calls, and a value
   * stored while a transfer runs takes effect at the next one.
   *   KCS: the data register; status/command follows at the interface's
   *        register spacing (1 for successive bytes, 4 or 16 bytes as the
   *        platform describes it), at KcsBaseAddress + 1 by default.
   *   BT:  the control register; buffer and interrupt mask follow at the
   *        spacing (KcsBaseAddress + 1 and + 2 for successive bytes).
   *   SMIC: the KCS base probed at the first request (0xCA2), whose status
   *        register WaitForSignal polls; SMIC itself is at 0xCA9 to 0xCAB.
   *   An interface in memory space, and SSIF: 0, and a value stored is not
   *        used.
   * IPMI_TRANSPORT_INTERFACE_PROTOCOL on the same handle says which
   * interface it is and where it was found (SMBIOS type 38, ACPI SPMI, PCI).
   */
  UINT16 KcsBaseAddress;
};

/*
 * IPMI_TRANSPORT_INTERFACE_PROTOCOL: which system interface the transport
 * on the same handle speaks, and where the driver found it. Installed on
 * the driver's image handle before IPMI_TRANSPORT_PROTOCOL (so a consumer
 * told of the transport finds it) and removed after it. The driver keeps it
 * current: read it, never write it. The fixed default is KCS at 0xCA2 unless
 * both KCS registers read 0xFF at the first request, when SMIC at 0xCA9 is
 * chosen: until then InterfaceType is IPMI_INTERFACE_TYPE_UNKNOWN. For a KCS
 * or BT interface in I/O space the transport's KcsBaseAddress is the base in
 * use (a consumer may move it); Address stays what discovery found.
 */
#define IPMI_TRANSPORT_INTERFACE_PROTOCOL_GUID \
  { 0x14DAE836, 0x4AB8, 0x436A, { 0xB2, 0x72, 0xC5, 0xBF, 0x36, 0x54, 0x78, 0xFD } }

extern EFI_GUID gIpmiTransportInterfaceProtocolGuid;

#define IPMI_TRANSPORT_INTERFACE_REVISION 0x00010000ULL

/* InterfaceType: IPMI's numbers, as SMBIOS type 38 and ACPI SPMI use them. */
#define IPMI_INTERFACE_TYPE_UNKNOWN 0
#define IPMI_INTERFACE_TYPE_KCS     1
#define IPMI_INTERFACE_TYPE_SMIC    2
#define IPMI_INTERFACE_TYPE_BT      3
#define IPMI_INTERFACE_TYPE_SSIF    4

/* AddressSpace: as ACPI's Generic Address Structure numbers them. */
#define IPMI_INTERFACE_SPACE_MEMORY 0
#define IPMI_INTERFACE_SPACE_IO     1
#define IPMI_INTERFACE_SPACE_SMBUS  4

typedef struct {
  UINT64 Revision;        /* IPMI_TRANSPORT_INTERFACE_REVISION */
  UINT8 InterfaceType;    /* IPMI_INTERFACE_TYPE_* */
  UINT8 AddressSpace;     /* IPMI_INTERFACE_SPACE_* */
  UINT8 RegisterSpacing;  /* bytes from one register to the next: 1, 4 or 16; 0 on SMBus */
  UINT8 Reserved[5];
  /* The first register (I/O port or physical memory address), or on SMBus
   * the BMC's 7-bit slave address. */
  UINT64 Address;
  /* Where it was found, NUL-terminated ASCII: "from SMBIOS type 38",
   * "from ACPI SPMI", "from PCI BB:DD.F" (hexadecimal bus, device,
   * function), "fixed default". */
  CHAR8 Origin[24];
} IPMI_TRANSPORT_INTERFACE_PROTOCOL;

#ifdef __cplusplus
}
static_assert(__builtin_offsetof(IPMI_TRANSPORT_INTERFACE_PROTOCOL, InterfaceType) == 8, "layout");
static_assert(__builtin_offsetof(IPMI_TRANSPORT_INTERFACE_PROTOCOL, Address) == 16, "layout");
static_assert(__builtin_offsetof(IPMI_TRANSPORT_INTERFACE_PROTOCOL, Origin) == 24, "layout");
static_assert(sizeof(IPMI_TRANSPORT_INTERFACE_PROTOCOL) == 48, "layout");
static_assert(__builtin_offsetof(IPMI_TRANSPORT_PROTOCOL, Revision) == 0, "layout");
static_assert(__builtin_offsetof(IPMI_TRANSPORT_PROTOCOL, SendCommand) == 8, "layout");
static_assert(__builtin_offsetof(IPMI_TRANSPORT_PROTOCOL, ReceiveResponse) == 16, "layout");
static_assert(__builtin_offsetof(IPMI_TRANSPORT_PROTOCOL, WaitForSignal) == 24, "layout");
static_assert(__builtin_offsetof(IPMI_TRANSPORT_PROTOCOL, KcsBaseAddress) == 32, "layout");
static_assert(sizeof(IPMI_TRANSPORT_PROTOCOL) == 40, "layout");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(IPMI_TRANSPORT_INTERFACE_PROTOCOL) == 48, "layout");
_Static_assert(__builtin_offsetof(IPMI_TRANSPORT_PROTOCOL, KcsBaseAddress) == 32, "layout");
_Static_assert(sizeof(IPMI_TRANSPORT_PROTOCOL) == 40, "layout");
#endif

#endif /* IPMI_TRANSPORT_H */
