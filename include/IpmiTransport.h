/*
 * IPMI_TRANSPORT_PROTOCOL: request/response transport to the platform's BMC
 * over the IPMI KCS, SMIC or BT system interface.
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

extern EFI_GUID gIpmiTransportProtocolGuid;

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

/* Callers and TPL. The operations may be called at any TPL up to TPL_NOTIFY
 * (the highest at which firmware lets them create their timer events).
 * One exchange at a time, finished whole: an exchange belongs to its caller
 * from a successful SendCommand until that caller's ReceiveResponse returns
 * (whatever its result). A caller is known by its TPL: code at a higher TPL
 * is an interrupting timer or event callback. While an operation runs, and
 * while an exchange is open, a call from a higher TPL than the owner's
 * returns IPMI_ERROR_BUSY at once, touching no port: the exchange in
 * progress goes on as if alone. So does WaitForSignal for OBF (that OBF
 * would be the exchange's own). A call at the same or a lower TPL than the
 * owner's is the owner's: its SendCommand starts a new exchange (at a lower
 * TPL the owner has returned without reading). WaitForSignal for SMS_ATN
 * only reads the status register and always runs, and may itself be
 * interrupted by a whole exchange. No caller holds the interface for good:
 * an exchange whose response is not read stops counting once a contender
 * has been refused for 5 s (the KCS response wait).
 * A callback refused with IPMI_ERROR_BUSY should try again later, e.g. at
 * its next timer tick: waiting inside the callback cannot help, since the
 * caller it interrupted cannot go on until the callback returns. */

/* Sends one request: NetFn (0..3Fh), Lun (0..3), Cmd and DataSize bytes of
 * Data (Data may be NULL only when DataSize is 0). Whatever an earlier call
 * left in the interface (a response not read, an abort) is cleared first.
 * Returns
 *   EFI_SUCCESS            the request was handed to the BMC;
 *   EFI_INVALID_PARAMETER  NetFn above 3Fh, Lun above 3, Data NULL with
 *                          DataSize above 0, or DataSize + 2 beyond 32 bits;
 *                          nothing sent;
 *   EFI_OUT_OF_RESOURCES   no pool for the request frame; nothing sent;
 *   IPMI_ERROR_BUSY        another caller's call or exchange is in progress
 *                          (see above), nothing touched; or KCS: the
 *                          interface stayed busy for 5 s, nothing written;
 *   IPMI_ERROR_TIMEOUT     KCS: a 5 s wait ran out during the transfer (it was
 *                          aborted);
 *   IPMI_ERROR_STATE       KCS: the BMC left the write state (the error
 *                          recovery has run) or could not be brought back to
 *                          idle before the request; SMIC: any failure. */
typedef EFI_STATUS (EFIAPI *IPMI_SEND_COMMAND)(
    IN IPMI_TRANSPORT_PROTOCOL *This,
    IN UINT8 NetFn,
    IN UINT8 Lun,
    IN UINT8 Cmd,
    IN UINT8 *Data,
    IN UINT32 DataSize);

/* Reads one response. *DataSize: capacity of Data on input; data bytes
 * stored (completion code not counted) after EFI_SUCCESS; unchanged after any
 * other result, and no output is written then (but see IPMI_ERROR_STATE).
 * Data may be NULL only when *DataSize is 0. Returns
 *   EFI_SUCCESS            all outputs written;
 *   EFI_INVALID_PARAMETER  an output pointer NULL, Data NULL with *DataSize
 *                          above 0, or *DataSize + 3 beyond 32 bits; nothing
 *                          read;
 *   EFI_OUT_OF_RESOURCES   no pool for the response buffer; nothing read;
 *   IPMI_ERROR_BUSY        another caller's call or exchange is in progress
 *                          (see above); nothing read or written;
 *   EFI_BUFFER_TOO_SMALL   the response has more data bytes than *DataSize;
 *                          it is dropped (KCS: the interface is left idle);
 *   IPMI_ERROR_TIMEOUT     KCS: a 5 s wait ran out (nothing outstanding, or a
 *                          BMC that stopped answering); the read was aborted;
 *   IPMI_ERROR_STATE       KCS: an unexpected state (the error recovery has
 *                          run); SMIC: any failure; either: a frame shorter
 *                          than 3 bytes, after which *Cmd and *CompletionCode
 *                          hold its bytes 1 and 2 (0 where it had none). */
typedef EFI_STATUS (EFIAPI *IPMI_RECEIVE_RESPONSE)(
    IN IPMI_TRANSPORT_PROTOCOL *This,
    OUT UINT8 *NetFn,
    OUT UINT8 *Lun,
    OUT UINT8 *Cmd,
    OUT UINT8 *CompletionCode,
    OUT UINT8 *Data,
    IN OUT UINT32 *DataSize);

/* Polls the KCS status port (on SMIC systems too) for OBF (Selector 0x20)
 * or SMS_ATN (any other selector). The register is read at least once, also
 * for a Timeout of 0; a port reading 0xFF (no BMC) shows no signal. Timeout
 * in milliseconds, never cut short, timed with the time stamp counter at the
 * rate measured against Stall: on OVMF under QEMU a wait ends within 20 ms
 * after its time (1 ms lasts about 1.2 ms), at any TPL up to TPL_NOTIFY,
 * inside timer callbacks too. The same holds for the driver's own waits:
 * KCS IBF/OBF 5 s, SMIC 100 ms. Returns
 *   EFI_SUCCESS            the signal was seen;
 *   EFI_TIMEOUT            the time ran out without it;
 *   IPMI_ERROR_BUSY        OBF only: another caller's call or exchange is in
 *                          progress (see above); no port read. */
typedef EFI_STATUS (EFIAPI *IPMI_WAIT_FOR_SIGNAL)(
    IN IPMI_TRANSPORT_PROTOCOL *This,
    IN UINT8 Selector,
    IN UINT32 Timeout);

struct _IPMI_TRANSPORT_PROTOCOL {
  UINT64 Revision;
  IPMI_SEND_COMMAND SendCommand;
  IPMI_RECEIVE_RESPONSE ReceiveResponse;
  IPMI_WAIT_FOR_SIGNAL WaitForSignal;
  /* KCS data port; status/command port is KcsBaseAddress + 1. Read at the
   * start of every transfer (the write of each SendCommand, the read of each
   * ReceiveResponse), so a consumer may move it between calls; a value
   * stored while a transfer runs takes effect at the next one.
   * BT: where the first SMBIOS type 38 structure names a BT interface at an
   * I/O port, the driver speaks BT and this holds the BT base: control
   * register at KcsBaseAddress, buffer at + 1, interrupt mask at + 2. The
   * operations keep their meaning; their KCS statuses read for BT as:
   * IPMI_ERROR_BUSY, the BMC busy or not taking the previous request for
   * 5 s (nothing written); IPMI_ERROR_TIMEOUT, no response with the
   * request's sequence number within 5 s (responses to earlier requests are
   * dropped); IPMI_ERROR_STATE, a response shorter than its header or a
   * request of more than 252 data bytes. WaitForSignal polls the control
   * register: B2H_ATN for OBF, SMS_ATN otherwise. */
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
