// Host stand-in for UEFI firmware: System Table, Boot Services, Runtime
// Services, console and configuration table, on a virtual clock. One
// process-wide instance at stable addresses (gnu-efi's InitializeLib keeps the
// first tables it sees); Reset() gives a fresh platform between tests.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <efi.h>
#include <efilib.h>
}

namespace model {

// Every firmware service call the model serves, in the order made.
enum class Call : uint8_t {
  LocateHandle, HandleProtocol, InstallProtocolInterface, UninstallProtocolInterface,
  AllocatePool, FreePool, CreateEvent, SetTimer, CheckEvent, CloseEvent,
  SetWatchdogTimer, Exit, OpenProtocol, CloseProtocol, LocateProtocol, Other,
  GetTime, GetVariable, OutputString, RegisterProtocolNotify,
  PciIoRead, PciIoWrite, CpuIoRead, CpuIoWrite, RaiseTPL, RestoreTPL,
  Stall, PciConfigRead, SetVariable, PciConfigWrite, GetMemoryMap,
};
// The four port I/O services.
bool IsPortAccess(Call c);
const char *CallName(Call c);

struct CallRecord {
  Call call;
  uint64_t arg;       // port for I/O, size for AllocatePool, trigger for SetTimer,
                      // root bridge address for PciConfigRead/Write,
                      // microseconds for Stall, else 0
  EFI_STATUS status;  // what the model returned
};

bool operator==(const EFI_GUID &a, const EFI_GUID &b);

// Points every function slot in [first, end) of a service table at fn.
template <typename First, typename End>
void FillSlots(First *first, End *end, void *fn) {
  for (void **slot = reinterpret_cast<void **>(first); slot < reinterpret_cast<void **>(end); ++slot)
    *slot = fn;
}

// What a port access and the call to Stall cost beyond the time asked, as
// measured on OVMF under QEMU (the firmware test's "timebase" mode).
constexpr uint64_t kOvmfIoCostNs = 500;
constexpr uint64_t kModelIoCostNs = 100000;
constexpr uint64_t kOvmfStallOverrunNs = 600;

class Firmware {
 public:
  static Firmware &Get();

  // Fresh platform: empty handle database, no live pool blocks or events,
  // clock at 2026-01-15 12:00:00.000, UEFI revision 2.70, no faults.
  void Reset();

  EFI_SYSTEM_TABLE *SystemTable() { return &st_; }
  EFI_BOOT_SERVICES *BootServices() { return &bs_; }
  EFI_RUNTIME_SERVICES *RuntimeServices() { return &rt_; }

  // ---- handle database ----
  EFI_HANDLE NewHandle();  // an empty handle object (not yet in the database)
  EFI_STATUS Install(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface);
  EFI_STATUS Uninstall(EFI_HANDLE handle, const EFI_GUID &guid, void *iface);
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID &guid) const;
  void *Interface(EFI_HANDLE handle, const EFI_GUID &guid) const;

  // ---- pool ----
  size_t LivePoolBlocks() const { return pool_.size(); }
  size_t LivePoolBytes() const;
  size_t BadFrees() const { return bad_frees_; }
  // The bytes of the block freed last, as they were when FreePool took it.
  const std::vector<uint8_t> &LastFreed() const { return last_freed_; }
  // Memory types of live blocks, by address.
  EFI_MEMORY_TYPE PoolType(void *p) const;

  // ---- faults, by call kind: after `after` calls pass, the next `times`
  // calls (-1: all) return `status` without doing anything. With a GUID, only
  // calls about that protocol count (handle and protocol services) ----
  void InjectFailure(Call call, EFI_STATUS status, int after = 0, int times = 1,
                     const EFI_GUID *guid = nullptr);
  void ClearFailures() { faults_.clear(); }

  // ---- virtual clock ----
  // Each CheckEvent and GetTime call advances the clock by this much (ns).
  void SetPollCost(uint64_t ns) { poll_cost_ns_ = ns; }
  // Each port access advances it by this much (ns): 100 us unless set, so
  // that a 5 s wait is 50,000 polls (OVMF under QEMU: 0.5 us).
  void SetIoCost(uint64_t ns) { io_cost_ns_ = ns; }
  uint64_t IoCost() const { return io_cost_ns_; }
  // Stall(us) advances it by us plus this much (ns): Stall waits at least
  // the time asked, and its own call costs more (OVMF under QEMU: 0.6 us).
  void SetStallOverrun(uint64_t ns) { stall_overrun_ns_ = ns; }
  // What GetMemoryMap describes: RAM below 640 KiB and from 1 MiB to 2 GiB
  // (conventional memory) unless set; addresses it leaves out are no RAM.
  void SetMemoryMap(std::vector<EFI_MEMORY_DESCRIPTOR> map) { memory_map_ = std::move(map); }
  const std::vector<EFI_MEMORY_DESCRIPTOR> &MemoryMap() const { return memory_map_; }
  // Microseconds asked of Stall since the last ClearCalls or Reset.
  uint64_t StalledUs() const;
  // The time stamp counter the driver reads: the virtual clock at this
  // rate; reading it costs no time (0.2 us on OVMF).
  static constexpr uint64_t kCounterTicksPerUs = 2445;
  uint64_t ReadCounter() const { return now_ns_ * kCounterTicksPerUs / 1000; }
  uint64_t NowNs() const { return now_ns_; }
  void Advance(uint64_t ns) { now_ns_ += ns; }
  // Wall-clock date that the RTC shows now.
  void SetDate(uint16_t year, uint8_t month, uint8_t day, uint8_t hour = 0, uint8_t minute = 0,
               uint8_t second = 0, uint32_t nanosecond = 0);
  EFI_TIME Date() const;
  // Someone sets the RTC by delta_s seconds once the virtual clock reaches at_ns.
  void StepRtcAt(uint64_t at_ns, int64_t delta_s) { step_at_ns_ = at_ns, step_s_ = delta_s; }
  // An RTC that reports whole seconds only (Nanosecond always 0).
  void SetRtcWholeSeconds(bool on) { rtc_whole_seconds_ = on; }
  size_t LiveEvents() const { return events_.size(); }

  // ---- task priority level ----
  // The current TPL (TPL_APPLICATION after Reset); RaiseTPL and RestoreTPL
  // move it as firmware does. A raise to a lower level, or a restore to a
  // higher one, is a caller's fault: counted, and the level is left alone.
  EFI_TPL Tpl() const { return tpl_; }
  size_t BadTplChanges() const { return bad_tpl_; }
  // Runs fn as firmware runs an event notification: at `tpl`, once the
  // `nth` call (1-based, counted from now) that `which` selects has been
  // served, or later, at the RestoreTPL that brings the level below `tpl`.
  // Calls made inside fn are not counted. One-shot.
  void InterruptAfter(std::function<bool(Call)> which, size_t nth, EFI_TPL tpl,
                      std::function<void()> fn);
  // Runs fn at `tpl` now, as a notification would (the level raised, then
  // restored, pending ones run after).
  void RunAt(EFI_TPL tpl, const std::function<void()> &fn);
  size_t PendingInterrupts() const { return interrupts_.size(); }

  // ---- console ----
  std::string ConsoleText() const;  // everything printed, as UTF-8
  void ClearConsole() { console_.clear(); }

  // ---- configuration table ----
  void AddConfigurationTable(const EFI_GUID &guid, void *table);

  // ---- call log ----
  const std::vector<CallRecord> &Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  size_t CountCalls(Call c) const;
  void Record(Call c, uint64_t arg, EFI_STATUS status);
  // Returns the injected status for this call, or EFI_SUCCESS.
  EFI_STATUS Fault(Call c, const EFI_GUID *guid = nullptr);

  // ---- image start/exit (used by DriverImage) ----
  // sigsetjmp/siglongjmp: libefi.a brings its own setjmp/longjmp, which would
  // take the place of the C library's in the test executable.
  sigjmp_buf *exit_target = nullptr;
  EFI_STATUS exit_status = EFI_SUCCESS;

  struct Event {
    uint32_t type;
    uint64_t deadline_ns;
    bool armed;
    EFI_EVENT_NOTIFY notify = nullptr;  // EVT_NOTIFY_SIGNAL events
    void *context = nullptr;
  };

 private:
  Firmware();
  friend struct Services;

  EFI_SYSTEM_TABLE st_{};
  EFI_BOOT_SERVICES bs_{};
  EFI_RUNTIME_SERVICES rt_{};
  SIMPLE_TEXT_OUTPUT_INTERFACE conout_{};
  SIMPLE_TEXT_OUTPUT_MODE conout_mode_{};
  std::vector<EFI_CONFIGURATION_TABLE> config_;

  struct HandleObject {
    std::vector<std::pair<EFI_GUID, void *>> protocols;
  };
  std::vector<std::unique_ptr<HandleObject>> handles_;  // in creation order
  std::set<HandleObject *> live_handles_;

  struct Block {
    size_t size;
    EFI_MEMORY_TYPE type;
  };
  std::map<void *, Block> pool_;
  size_t bad_frees_ = 0;
  std::vector<uint8_t> last_freed_;

  std::map<Event *, std::unique_ptr<Event>> events_;
  // RegisterProtocolNotify: an installation of the GUID signals the event,
  // whose notify function runs before the installation returns, as it does
  // in firmware when the installation restores the task priority level.
  std::vector<std::pair<EFI_GUID, Event *>> protocol_notifies_;

  struct FaultRule {
    Call call;
    EFI_STATUS status;
    int after;
    int times;
    bool has_guid;
    EFI_GUID guid;
  };
  std::vector<FaultRule> faults_;

  uint64_t now_ns_ = 0;
  uint64_t poll_cost_ns_ = 1000000;
  uint64_t io_cost_ns_ = kModelIoCostNs;
  uint64_t stall_overrun_ns_ = kOvmfStallOverrunNs;
  std::vector<EFI_MEMORY_DESCRIPTOR> memory_map_;
  int64_t date_base_s_ = 0;  // seconds since 1970 at now_ns_ == 0
  uint32_t date_base_ns_ = 0;
  bool rtc_whole_seconds_ = false;
  uint64_t step_at_ns_ = UINT64_MAX;
  int64_t step_s_ = 0;

  std::u16string console_;
  // UEFI variables set since the last Reset, by name and vendor GUID: the
  // boot's volatile store.
  std::map<std::pair<std::u16string, std::string>, std::vector<uint8_t>> variables_;
  std::vector<CallRecord> calls_;

  struct Interrupt {
    std::function<bool(Call)> which;
    size_t remaining;  // matching calls still to pass
    EFI_TPL tpl;
    std::function<void()> fn;
  };
  std::vector<Interrupt> interrupts_;
  EFI_TPL tpl_ = TPL_APPLICATION;
  size_t bad_tpl_ = 0;
  int in_interrupt_ = 0;
  void SetTpl(EFI_TPL tpl);
  void RunDue();
};

}  // namespace model
