// IPMI SMIC system interface, host side (the SMIC chapter of IPMI v1.5/v2.0):
// one byte per transaction, a control code and a data byte from the host
// answered by a status code and a data byte from the BMC.
#pragma once

#include "base/EfiBase.h"
#include "ipmi/Transport.h"

namespace smic {
// Registers of the block: data, control (out) and status (in), flags.
constexpr UINT32 DataRegister = 0;
constexpr UINT32 ControlStatusRegister = 1;
constexpr UINT32 FlagsRegister = 2;
static_assert(FlagsRegister < RegisterWindowSize, "in the transfer's window");
// The I/O base the driver serves SMIC at (IPMI v2.0, appendix C1).
constexpr UINT16 DefaultBase = 0xCA9;

constexpr UINT8 RxDataReady = 0x80;
constexpr UINT8 TxDataReady = 0x40;
constexpr UINT8 Busy = 0x01;

// A control code and the status a BMC answers it with when the step went well.
struct SMIC_STEP {
  UINT8 Control;
  UINT8 Status;
};
constexpr SMIC_STEP WrStart = {0x41, 0xC1};
constexpr SMIC_STEP WrNext = {0x42, 0xC2};
constexpr SMIC_STEP WrEnd = {0x43, 0xC3};
constexpr SMIC_STEP RdStart = {0x44, 0xC4};
constexpr SMIC_STEP RdNext = {0x45, 0xC5};  // with the last byte the BMC answers RdEndStatus
constexpr SMIC_STEP RdEnd = {0x46, 0xC0};   // READY: the interface is idle again
constexpr UINT8 RdEndStatus = 0xC6;

constexpr UINT32 WaitTimeoutMs = 100;
// The RD_START byte and at most 66 RD_NEXT bytes.
constexpr UINT32 MaxResponseLength = 67;
constexpr UINT32 MinFrameLength = 2;

// SmicTransaction's result: the data byte read back, then the status code.
constexpr UINT32 ResultData = 0;
constexpr UINT32 ResultStatus = 1;
}  // namespace smic

// Sends Frame[0 .. Length - 1] (at least 2 bytes). Returns EFI_SUCCESS, or
// IPMI_ERROR_STATE for any failure: a frame too short, a wait of 100 ms that
// ran out, a status other than the step's.
EFI_STATUS SmicWriteTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Frame, UINT32 Length);
/**
  Reads one response frame (at most 67 bytes) to its end: every byte with
  RD_START and RD_NEXT, then RD_END, after which the interface is at READY.

  @param Target          The SMIC registers.
  @param Buffer          Where the frame goes.
  @param Length          Buffer's capacity.
  @param ReceivedLength  The frame's bytes, written on EFI_SUCCESS only.

  @retval EFI_SUCCESS           The frame is in Buffer.
  @retval EFI_BUFFER_TOO_SMALL  It is longer than Length: read to its end as
                                any frame, Buffer holding its first Length
                                bytes and the rest dropped.
  @retval IPMI_ERROR_STATE      Any other failure: a 100 ms wait that ran out,
                                a status other than the step's, a frame longer
                                than 67 bytes, or a READY with a data byte
                                other than 0.
**/
EFI_STATUS SmicReadTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Buffer, UINT32 Length,
                            UINT32 *ReceivedLength);

extern const IPMI_TRANSPORT SmicTransport;
