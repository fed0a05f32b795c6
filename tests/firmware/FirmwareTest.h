// Shared by the firmware test application's sources: the check and exchange
// helpers, the mode table's types and the TSC clock.
#pragma once

extern "C" {
#include <efi.h>
#include <efilib.h>
}

#include "IpmiTransport.h"

#define W(s) ((CHAR16 *)u"" s)

namespace fwtest {

constexpr UINT8 NetFnApp = 0x06;
constexpr UINT8 NetFnStorage = 0x0A;
constexpr UINT8 CmdGetDeviceId = 0x01;
constexpr UINT8 CmdGetMessage = 0x33;
constexpr UINT8 CmdSendMessage = 0x34;
constexpr UINT8 CmdGetSelEntry = 0x43;
constexpr UINT8 CmdAddSelEntry = 0x44;

// What a BMC answers that the checks compare against.
struct BMC_PROFILE {
  UINT8 DeviceId[15];
  UINT32 DeviceIdSize;  // 0: not known in advance
  // The host reaches the same BMC over LAN: the application prints what the
  // harness compares ("  host-check ..." lines).
  BOOLEAN HostCompares;
};

struct TEST_MODE;
typedef VOID (*MODE_RUN)(const TEST_MODE &Mode);

struct TEST_MODE {
  const char *Name;         // as written in the config file and given to the harness
  UINT16 KcsBase;           // KcsBaseAddress the driver must publish
  const BMC_PROFILE *Bmc;   // nullptr: no IPMI device, both KCS ports read 0xFF
  // The machine's SMBIOS has a type 38 structure; without one, every start of
  // the driver prints the fixed-port warning.
  BOOLEAN KcsFromSmbios;
  MODE_RUN Run;
};

extern EFI_HANDLE SelfHandle;
extern EFI_LOADED_IMAGE *Self;

VOID PrintBytes(const UINT8 *Bytes, UINT32 Size);

extern UINTN Passed;
extern UINTN Failed;

// One named check: any number of conditions, each failed one printed as its
// own FAIL line; the check counts once, as passed only if all held.
class Check {
 public:
  explicit Check(const CHAR16 *Name) : Name_(Name) {}
  Check(const Check &) = delete;
  Check &operator=(const Check &) = delete;
  ~Check() {
    if (Ok_) {
      Passed++;
      Print(W("PASS %s\n"), Name_);
    } else {
      Failed++;
    }
  }

  BOOLEAN Ok() const { return Ok_; }

  BOOLEAN Status(const CHAR16 *What, EFI_STATUS Got, EFI_STATUS Want) {
    if (Got == Want) return TRUE;
    Begin(What);
    Print(W("%r (0x%lx), want %r (0x%lx)\n"), Got, Got, Want, Want);
    return FALSE;
  }

  BOOLEAN Equal(const CHAR16 *What, UINT64 Got, UINT64 Want) {
    if (Got == Want) return TRUE;
    Begin(What);
    Print(W("0x%lx, want 0x%lx\n"), Got, Want);
    return FALSE;
  }

  BOOLEAN Bytes(const CHAR16 *What, const UINT8 *Got, UINT32 GotSize, const UINT8 *Want,
                UINT32 WantSize) {
    BOOLEAN Same = GotSize == WantSize;
    for (UINT32 Index = 0; Same && Index < GotSize; Index++) {
      Same = Got[Index] == Want[Index];
    }
    if (Same) return TRUE;
    Begin(What);
    PrintBytes(Got, GotSize);
    Print(W(", want"));
    PrintBytes(Want, WantSize);
    Print(W("\n"));
    return FALSE;
  }

  BOOLEAN That(const CHAR16 *What, BOOLEAN Holds) {
    if (Holds) return TRUE;
    Begin(What);
    Print(W("does not hold\n"));
    return FALSE;
  }

  BOOLEAN Within(const CHAR16 *What, UINT64 Got, UINT64 Lo, UINT64 Hi) {
    if (Lo <= Got && Got <= Hi) return TRUE;
    Begin(What);
    Print(W("%ld, want %ld to %ld\n"), Got, Lo, Hi);
    return FALSE;
  }

 private:
  VOID Begin(const CHAR16 *What) {
    Ok_ = FALSE;
    Print(W("FAIL %s: %s = "), Name_, What);
  }

  const CHAR16 *Name_;
  BOOLEAN Ok_ = TRUE;
};

// A one-shot timer: tells afterwards whether a call overran its bound.
class Bound {
 public:
  explicit Bound(UINT32 Milliseconds) {
    if (EFI_ERROR(BS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &Timer_)) ||
        EFI_ERROR(BS->SetTimer(Timer_, TimerRelative, (UINT64)Milliseconds * 10000))) {
      Timer_ = nullptr;
    }
  }
  Bound(const Bound &) = delete;
  Bound &operator=(const Bound &) = delete;
  ~Bound() {
    if (Timer_ != nullptr) BS->CloseEvent(Timer_);
  }
  // No timer means no measurement: count it as overrun rather than hide it.
  BOOLEAN Overran() { return Timer_ == nullptr || BS->CheckEvent(Timer_) == EFI_SUCCESS; }

 private:
  EFI_EVENT Timer_ = nullptr;
};

// Outputs are prefilled with these so that untouched ones can be told apart.
constexpr UINT8 HeaderFill = 0xA5;
constexpr UINT8 DataFill = 0x5A;

struct EXCHANGE {
  EFI_STATUS SendStatus;
  EFI_STATUS ReceiveStatus;
  BOOLEAN Overran;
  UINT8 NetFn, Lun, Cmd, CompletionCode;
  UINT32 Capacity;  // *DataSize passed in
  UINT32 DataSize;  // *DataSize after the call
  UINT8 Data[64];
};

// As a consumer would, ReceiveResponse only follows a SendCommand that
// succeeded, unless the check is about both failing.
enum RECEIVE_WHEN { ReceiveAfterSent, ReceiveAlways };

VOID Exchange(IPMI_TRANSPORT_PROTOCOL *Ipmi, UINT8 NetFn, UINT8 Cmd, const UINT8 *Request,
              UINT32 RequestSize, EXCHANGE *Out, UINT32 Capacity = sizeof(EXCHANGE::Data),
              RECEIVE_WHEN When = ReceiveAfterSent);

// A successful exchange: response header for the request, completion code 0.
BOOLEAN ExpectAnswered(Check &C, const EXCHANGE &X, UINT8 NetFn, UINT8 Cmd);

// Loads and starts the driver, checks what it installed; nullptr on failure.
IPMI_TRANSPORT_PROTOCOL *LoadAndCheckProtocol(const TEST_MODE &Mode, const CHAR16 *LoadName,
                                              const CHAR16 *ProtocolName, EFI_HANDLE *Image);
VOID CheckUnload(EFI_HANDLE Image);
// LoadImage of a file on the application's own volume, e.g. W("\\EFI\\BOOT\\X.efi").
EFI_STATUS LoadBootFile(const CHAR16 *Path, EFI_HANDLE *Image);

// ---- time stamp counter ----

inline UINT64 ReadTsc() {
  UINT32 Lo, Hi;
  // lfence: the reading is not taken before the work it follows has finished.
  __asm__ __volatile__("lfence; rdtsc" : "=a"(Lo), "=d"(Hi)::"memory");
  return ((UINT64)Hi << 32) | Lo;
}

// TSC ticks per millisecond, measured once over two seconds of the
// real-time clock (nonzero).
UINT64 TscTicksPerMs();
inline UINT64 TscToMs(UINT64 Ticks) { return Ticks / TscTicksPerMs(); }
inline UINT64 TscToUs(UINT64 Ticks) { return Ticks * 1000 / TscTicksPerMs(); }
// Returns once the real-time clock (whole seconds on OVMF) has just stepped.
VOID SyncToClockStep();

// Waits end within this after their time, never before it.
constexpr UINT64 WaitLateMs = 20;

// A wait timed in a guest under TCG also holds whatever time the host kept
// the virtual CPU from running, which on a loaded machine can put it past
// WaitLateMs: a late wait is timed again, up to TimedAttempts times in all,
// and the best attempt counts. An early one fails at once, since nothing the
// host does can make a wait short. Measure times one wait, in microseconds.
constexpr UINT32 TimedAttempts = 4;
template <typename MEASURE>
BOOLEAN WithinAfterRetries(Check &C, const CHAR16 *What, MEASURE Measure, UINT64 LoUs,
                           UINT64 HiUs) {
  UINT64 Best = ~0ULL;
  for (UINT32 Attempt = 0; Attempt < TimedAttempts; Attempt++) {
    UINT64 Us = Measure();
    if (Us < LoUs) return C.Within(What, Us, LoUs, HiUs);
    if (Us <= HiUs) return TRUE;
    if (Us < Best) Best = Us;
    Print(W("  %s: %ld us is late, timed again\n"), What, Us);
  }
  return C.Within(What, Best, LoUs, HiUs);
}

// Mode entry points of the other sources.
VOID RunBench(const TEST_MODE &Mode);
VOID RunSsifBench(const TEST_MODE &Mode);
VOID RunTimebase(const TEST_MODE &Mode);
VOID RunSmbios(const TEST_MODE &Mode);
VOID RunSafety(const TEST_MODE &Mode);
// The KCS status port of a machine without a BMC reads 0xFF: no signal.
VOID CheckNoSignalWithoutBmc(IPMI_TRANSPORT_PROTOCOL *Ipmi);
VOID RunBmcAway(const TEST_MODE &Mode);
VOID RunCallers(const TEST_MODE &Mode);
VOID RunSmbios3Only(const TEST_MODE &Mode);

}  // namespace fwtest
