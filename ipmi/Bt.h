// IPMI BT (Block Transfer) system interface, host side (IPMI v2.0, section
// 11): a whole message per transfer through a buffer, framed by a length byte
// and a sequence number, handed over with the control register's attention
// bits.
#pragma once

#include "base/EfiBase.h"
#include "ipmi/Transport.h"

namespace bt {
// Registers of the block: control, buffer (HOST2BMC out, BMC2HOST in),
// interrupt mask.
constexpr UINT32 ControlRegister = 0;
constexpr UINT32 BufferRegister = 1;

// Control bits. Writing 1 acts; writing 0 leaves a bit alone. H_BUSY
// toggles; B_BUSY is the BMC's and cannot be written.
constexpr UINT8 ClrWrPtr = 0x01;
constexpr UINT8 ClrRdPtr = 0x02;
constexpr UINT8 H2bAtn = 0x04;  // the host's request is in the buffer
constexpr UINT8 B2hAtn = 0x08;  // the BMC's response is in the buffer
constexpr UINT8 SmsAtn = 0x10;
constexpr UINT8 HBusy = 0x40;
constexpr UINT8 BBusy = 0x80;

// The length byte counts the bytes after it: NetFn/LUN, Seq, Cmd and data
// for a request, and the completion code besides for a response.
constexpr UINT32 MaxLength = 0xFF;
constexpr UINT32 RequestOverhead = 1;   // Seq, beside the frame's NetFn/LUN and Cmd
constexpr UINT32 MinResponseLength = 4;  // NetFn/LUN, Seq, Cmd, completion code

// The bound of every wait: the BMC answers a request within 5 s (IPMI v2.0,
// the BT interface's response time), as with KCS.
constexpr UINT32 WaitTimeoutMs = 5000;
}  // namespace bt

// Sends Frame[0 .. Length - 1] (NetFn/LUN, Cmd, data) as one BT message with
// the next sequence number. What an earlier exchange left (a response not
// read, H_BUSY of a read cut short) is cleared first. Returns EFI_SUCCESS;
// IPMI_ERROR_BUSY when the BMC stayed busy (B_BUSY) or did not take the
// previous request (H2B_ATN) for 5 s, nothing written; IPMI_ERROR_STATE for a
// frame of fewer than 2 or more than 254 bytes, which BT cannot carry.
EFI_STATUS BtWriteTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Frame, UINT32 Length);
// Reads the response to the last request into Buffer (capacity Length) as
// NetFn/LUN, Cmd, completion code, data. A response with another sequence
// number (one left over from an earlier request) is dropped and the wait goes
// on. Returns EFI_SUCCESS with *ReceivedLength bytes; EFI_BUFFER_TOO_SMALL
// when the response is longer than Length (it is read out whole and
// dropped); IPMI_ERROR_TIMEOUT when no answer came within 5 s;
// IPMI_ERROR_STATE for a response shorter than its header.
EFI_STATUS BtReadTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Buffer, UINT32 Length,
                          UINT32 *ReceivedLength);
// Polls the control register for B2H_ATN (Selector 0x20) or SMS_ATN (any
// other), reading it at least once; 0xFF is no BMC and no signal. Returns
// TRUE when the signal was seen, FALSE when Timeout ms ran out.
BOOLEAN BtWaitForSignal(const IPMI_TRANSFER_TARGET *Target, UINT8 Selector, UINT32 Timeout);

extern const IPMI_TRANSPORT BtTransport;
