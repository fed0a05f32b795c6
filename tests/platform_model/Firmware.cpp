/*
 * Answers UEFI boot, runtime and console calls in a host process, on a virtual clock kept in
 * now_ns_ rather than the host's time. Reset wires the Services functions into tables owned by the
 * single Firmware instance, and those functions reach its state through F(). A service that can be
 * made to fail asks Fault first, then does its work, then logs the outcome through Done and
 * Record. Record also counts down the scheduled interrupts, and RunDue runs those that are due
 * once the task priority level allows it, so a logged call can run test code before it returns.
 */
#include "Firmware.h"

#include "hw/Clock.h"

#include <cstdlib>
#include <cstring>

namespace model {

// A bytewise compare is enough because the fields of EFI_GUID fill its 16 bytes without padding.
bool operator==(const EFI_GUID &a, const EFI_GUID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool IsPortAccess(Call c) {
  return c == Call::PciIoRead || c == Call::PciIoWrite || c == Call::CpuIoRead || c == Call::CpuIoWrite;
}

const char *CallName(Call c) {
  // Indexed by the enum value, with no range check: the strings must stay in the order of Call in
  // Firmware.h, and a new enumerator needs its string at the same position.
  static const char *const names[] = {
      "LocateHandle", "HandleProtocol", "InstallProtocolInterface", "UninstallProtocolInterface",
      "AllocatePool", "FreePool", "CreateEvent", "SetTimer", "CheckEvent", "CloseEvent",
      "SetWatchdogTimer", "Exit", "OpenProtocol", "CloseProtocol", "LocateProtocol", "Other",
      "GetTime", "GetVariable", "OutputString", "RegisterProtocolNotify",
      "PciIoRead", "PciIoWrite", "CpuIoRead", "CpuIoWrite", "RaiseTPL", "RestoreTPL",
      "Stall", "PciConfigRead", "SetVariable", "PciConfigWrite", "GetMemoryMap"};
  return names[static_cast<size_t>(c)];
}

namespace {
// Days since 1970-01-01 for a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day is the last day of its year; January and
  // February belong to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0 and February month 11. For 1970-01-01 the year is 1969, era 4, yoe 369
  // and doy (153 * 10 + 2) / 5 + 1 - 1 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years. For 1970-01-01, doe is 135080 and 4 * 146097 +
  // 135080 - 719468 = 0, the epoch.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days seen so far before dividing by 365; the last term keeps the final day
  // of the era in year 399. Day 0 gives doe 135080, so (135080 - 92 + 3 - 0) / 365 = 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // Undoes the March-based year: for day 0, mp is 10, so m is 1 and the year is 369 + 1600 + 1 =
  // 1970.
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}
}  // namespace

// The EFIAPI entry points the tables hold. Each records itself.
struct Services {
  static Firmware &F() { return Firmware::Get(); }
  using HO = Firmware::HandleObject;

  // Searches by pointer value before anything is dereferenced, so a stale or made-up handle yields
  // null instead of a bad read.
  static HO *Lookup(EFI_HANDLE h) {
    auto *ho = static_cast<HO *>(h);
    return F().live_handles_.count(ho) ? ho : nullptr;
  }

  // Called once the work is done, because Record may run a due interrupt, and that function should
  // see the state the call left behind.
  static EFI_STATUS Done(Call c, uint64_t arg, EFI_STATUS s) {
    F().Record(c, arg, s);
    return s;
  }

  static EFI_STATUS EFIAPI LocateHandle(EFI_LOCATE_SEARCH_TYPE type, EFI_GUID *guid, VOID *,
                                        UINTN *size, EFI_HANDLE *buffer) {
    // EFI_SUCCESS is zero, so the branch is taken only for an injected failure, before any output
    // or state is touched.
    if (EFI_STATUS s = F().Fault(Call::LocateHandle, guid)) return Done(Call::LocateHandle, 0, s);
    std::vector<EFI_HANDLE> found;
    if (type == AllHandles) {
      // Walks handles_ and not live_handles_, since the set is ordered by address and would make
      // the result order vary from run to run.
      for (auto &h : F().handles_)
        if (F().live_handles_.count(h.get())) found.push_back(h.get());
    } else if (type == ByProtocol && guid != nullptr) {
      found = F().HandlesWith(*guid);
    } else {
      return Done(Call::LocateHandle, 0, EFI_INVALID_PARAMETER);
    }
    if (found.empty()) return Done(Call::LocateHandle, 0, EFI_NOT_FOUND);
    UINTN need = found.size() * sizeof(EFI_HANDLE);
    // The usual two-call pattern: a caller passes a size of 0, learns the bytes needed, allocates
    // and calls again. On this path buffer is not touched, so it may be null.
    if (*size < need) {
      *size = need;
      return Done(Call::LocateHandle, 0, EFI_BUFFER_TOO_SMALL);
    }
    *size = need;
    std::memcpy(buffer, found.data(), need);
    return Done(Call::LocateHandle, 0, EFI_SUCCESS);
  }

  static EFI_STATUS EFIAPI HandleProtocol(EFI_HANDLE h, EFI_GUID *guid, VOID **iface) {
    if (EFI_STATUS s = F().Fault(Call::HandleProtocol, guid)) return Done(Call::HandleProtocol, 0, s);
    HO *ho = Lookup(h);
    if (ho == nullptr || guid == nullptr || iface == nullptr)
      return Done(Call::HandleProtocol, 0, EFI_INVALID_PARAMETER);
    for (auto &p : ho->protocols) {
      if (p.first == *guid) {
        *iface = p.second;
        return Done(Call::HandleProtocol, 0, EFI_SUCCESS);
      }
    }
    return Done(Call::HandleProtocol, 0, EFI_UNSUPPORTED);
  }

  static EFI_STATUS EFIAPI OpenProtocol(EFI_HANDLE h, EFI_GUID *guid, VOID **iface, EFI_HANDLE,
                                        EFI_HANDLE, UINT32) {
    HO *ho = Lookup(h);
    if (ho != nullptr && guid != nullptr) {
      for (auto &p : ho->protocols) {
        if (p.first == *guid) {
          // A caller that only wants to know whether the protocol is present may pass a null
          // iface.
          if (iface) *iface = p.second;
          return Done(Call::OpenProtocol, 0, EFI_SUCCESS);
        }
      }
    }
    return Done(Call::OpenProtocol, 0, EFI_UNSUPPORTED);
  }

  // OpenProtocol keeps no list of openers, so there is nothing to undo here.
  static EFI_STATUS EFIAPI CloseProtocol(EFI_HANDLE, EFI_GUID *, EFI_HANDLE, EFI_HANDLE) {
    return Done(Call::CloseProtocol, 0, EFI_SUCCESS);
  }

  static EFI_STATUS EFIAPI LocateProtocol(EFI_GUID *guid, VOID *, VOID **iface) {
    // HandlesWith answers in creation order, so the oldest live handle carrying the GUID supplies
    // the interface.
    auto found = F().HandlesWith(*guid);
    if (found.empty()) return Done(Call::LocateProtocol, 0, EFI_NOT_FOUND);
    *iface = F().Interface(found.front(), *guid);
    return Done(Call::LocateProtocol, 0, EFI_SUCCESS);
  }

  static EFI_STATUS EFIAPI InstallProtocolInterface(EFI_HANDLE *h, EFI_GUID *guid,
                                                    EFI_INTERFACE_TYPE type, VOID *iface) {
    if (EFI_STATUS s = F().Fault(Call::InstallProtocolInterface, guid))
      return Done(Call::InstallProtocolInterface, 0, s);
    if (h == nullptr || guid == nullptr || type != EFI_NATIVE_INTERFACE)
      return Done(Call::InstallProtocolInterface, 0, EFI_INVALID_PARAMETER);
    EFI_STATUS status = F().Install(h, *guid, iface);
    // Logged before the notify functions run, so that the installation precedes in the log
    // whatever calls they make.
    Done(Call::InstallProtocolInterface, 0, status);
    if (status == EFI_SUCCESS) {
      // A copy: a notify function may register or close events itself.
      auto notifies = F().protocol_notifies_;
      // The copy may hold an event that an earlier notify function in this loop has closed.
      // EventOf finds it gone from events_ and the loop skips it without reading the freed object.
      for (auto &[watched, ev] : notifies)
        if (watched == *guid && EventOf(ev) != nullptr && ev->notify != nullptr)
          ev->notify(ev, ev->context);
    }
    return status;
  }

  static EFI_STATUS EFIAPI RegisterProtocolNotify(EFI_GUID *guid, EFI_EVENT e, VOID **registration) {
    Firmware::Event *ev = EventOf(e);
    if (guid == nullptr || ev == nullptr || registration == nullptr)
      return Done(Call::RegisterProtocolNotify, 0, EFI_INVALID_PARAMETER);
    // Keeps a raw pointer to an event that events_ owns; CloseEvent has to remove the entry again.
    // The registration value handed out is the event pointer itself.
    F().protocol_notifies_.push_back({*guid, ev});
    *registration = ev;
    return Done(Call::RegisterProtocolNotify, 0, EFI_SUCCESS);
  }

  static EFI_STATUS EFIAPI UninstallProtocolInterface(EFI_HANDLE h, EFI_GUID *guid, VOID *iface) {
    if (EFI_STATUS s = F().Fault(Call::UninstallProtocolInterface, guid))
      return Done(Call::UninstallProtocolInterface, 0, s);
    return Done(Call::UninstallProtocolInterface, 0, F().Uninstall(h, *guid, iface));
  }

  static EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE type, UINTN size, VOID **buffer) {
    if (EFI_STATUS s = F().Fault(Call::AllocatePool)) return Done(Call::AllocatePool, size, s);
    if (buffer == nullptr) return Done(Call::AllocatePool, size, EFI_INVALID_PARAMETER);
    // Fill with a pattern so that code relying on zeroed pool is caught.
    void *p = std::malloc(size ? size : 1);
    if (p == nullptr) return Done(Call::AllocatePool, size, EFI_OUT_OF_RESOURCES);
    // Uses the requested size, so a zero-size request, which still gets its own address from a
    // one-byte malloc, writes nothing.
    std::memset(p, 0xAF, size);
    // This entry is what makes the address acceptable to FreePool and lets Reset release a block
    // the driver left behind.
    F().pool_[p] = {size, type};
    *buffer = p;
    return Done(Call::AllocatePool, size, EFI_SUCCESS);
  }

  static EFI_STATUS EFIAPI FreePool(VOID *p) {
    // Only the exact start address of a live block is found. A second free, a null or a pointer
    // into the middle of a block is counted in bad_frees_ and never reaches std::free.
    auto it = F().pool_.find(p);
    if (it == F().pool_.end()) {
      F().bad_frees_++;
      return Done(Call::FreePool, 0, EFI_INVALID_PARAMETER);
    }
    auto *bytes = static_cast<uint8_t *>(p);
    // The contents must be copied before std::free. Tests can then check, for example, that a
    // block was wiped before it was released.
    F().last_freed_.assign(bytes, bytes + it->second.size);
    std::free(p);
    F().pool_.erase(it);
    return Done(Call::FreePool, 0, EFI_SUCCESS);
  }

  // The pointer serves only as a map key here, so a closed event or a null gives null without
  // being dereferenced.
  static Firmware::Event *EventOf(EFI_EVENT e) {
    auto it = F().events_.find(static_cast<Firmware::Event *>(e));
    return it == F().events_.end() ? nullptr : it->second.get();
  }

  static EFI_STATUS EFIAPI CreateEvent(UINT32 type, EFI_TPL, EFI_EVENT_NOTIFY notify,
                                       VOID *context, EFI_EVENT *event) {
    if (EFI_STATUS s = F().Fault(Call::CreateEvent)) return Done(Call::CreateEvent, type, s);
    // Polled events, and signal events whose notify function a protocol
    // installation runs (RegisterProtocolNotify).
    bool signal = type == EVT_NOTIFY_SIGNAL;
    // A notify function and the type EVT_NOTIFY_SIGNAL must come together. A signal event without
    // a function is refused, and so is an EVT_TIMER event with one.
    if (event == nullptr || (notify != nullptr) != signal)
      return Done(Call::CreateEvent, type, EFI_INVALID_PARAMETER);
    auto ev = std::make_unique<Firmware::Event>(Firmware::Event{type, 0, false, notify, context});
    *event = ev.get();
    // std::move only casts, so ev.get() still yields the address for the key; ownership passes in
    // the assignment that follows.
    F().events_[ev.get()] = std::move(ev);
    return Done(Call::CreateEvent, type, EFI_SUCCESS);
  }

  static EFI_STATUS EFIAPI SetTimer(EFI_EVENT e, EFI_TIMER_DELAY type, UINT64 trigger) {
    if (EFI_STATUS s = F().Fault(Call::SetTimer)) return Done(Call::SetTimer, trigger, s);
    Firmware::Event *ev = EventOf(e);
    if (ev == nullptr || !(ev->type & EVT_TIMER)) return Done(Call::SetTimer, trigger, EFI_INVALID_PARAMETER);
    if (type == TimerCancel) {
      // Also drops an expiry that no CheckEvent has reported yet, since the armed flag is all that
      // remembers it.
      ev->armed = false;
    } else if (type == TimerRelative) {
      ev->armed = true;
      // The trigger is in units of 100 ns: 50000 sets the deadline 5,000,000 ns (5 ms) from now. A
      // trigger of 0 is due at the next CheckEvent.
      ev->deadline_ns = F().now_ns_ + trigger * 100;
    } else {
      return Done(Call::SetTimer, trigger, EFI_UNSUPPORTED);
    }
    return Done(Call::SetTimer, trigger, EFI_SUCCESS);
  }

  static EFI_STATUS EFIAPI CheckEvent(EFI_EVENT e) {
    // Time moves before the deadline is checked, so a loop that does nothing but poll still comes
    // to its end. At the default 1 ms per poll, a 5 ms timer reports success on the fifth poll.
    F().now_ns_ += F().poll_cost_ns_;
    if (EFI_STATUS s = F().Fault(Call::CheckEvent)) return Done(Call::CheckEvent, 0, s);
    Firmware::Event *ev = EventOf(e);
    if (ev == nullptr) return Done(Call::CheckEvent, 0, EFI_INVALID_PARAMETER);
    // Expiry is worked out only when polled; nothing happens at the deadline itself. After one
    // success the event stays not ready until SetTimer arms it again.
    if (ev->armed && F().now_ns_ >= ev->deadline_ns) {
      ev->armed = false;  // signalled, and CheckEvent clears the signal
      return Done(Call::CheckEvent, 0, EFI_SUCCESS);
    }
    return Done(Call::CheckEvent, 0, EFI_NOT_READY);
  }

  static EFI_STATUS EFIAPI CloseEvent(EFI_EVENT e) {
    auto it = F().events_.find(static_cast<Firmware::Event *>(e));
    if (it == F().events_.end()) return Done(Call::CloseEvent, 0, EFI_INVALID_PARAMETER);
    // Must come before the erase below, which destroys the event and the iterator whose key is
    // compared here. Without it, protocol_notifies_ would keep a dangling pointer.
    std::erase_if(F().protocol_notifies_, [&](auto &n) { return n.second == it->first; });
    F().events_.erase(it);
    return Done(Call::CloseEvent, 0, EFI_SUCCESS);
  }

  // Starts no timer and always succeeds; tests judge the call by its logged arg. A timeout alone
  // logs 1, a data pointer alone logs 8.
  static EFI_STATUS EFIAPI SetWatchdogTimer(UINTN timeout, UINT64 code, UINTN size, CHAR16 *data) {
    // arg packs what the driver passed: all zero means "watchdog off, no data".
    uint64_t arg = (timeout != 0) | (code != 0) << 1 | (size != 0) << 2 | (data != nullptr) << 3;
    return Done(Call::SetWatchdogTimer, arg, EFI_SUCCESS);
  }

  static EFI_STATUS EFIAPI Exit(EFI_HANDLE, EFI_STATUS status, UINTN, CHAR16 *) {
    // The log entry and exit_status must be written before the jump below, which does not return.
    F().Record(Call::Exit, status, EFI_SUCCESS);
    F().exit_status = status;
    if (F().exit_target != nullptr) siglongjmp(*F().exit_target, 1);
    return EFI_INVALID_PARAMETER;  // not a started image
  }

  static EFI_STATUS EFIAPI GetTime(EFI_TIME *time, EFI_TIME_CAPABILITIES *caps) {
    // Reading the time costs time, so a loop that waits for the date to change makes progress.
    F().now_ns_ += F().poll_cost_ns_;
    if (EFI_STATUS s = F().Fault(Call::GetTime)) return Done(Call::GetTime, 0, s);
    if (time == nullptr) return Done(Call::GetTime, 0, EFI_INVALID_PARAMETER);
    *time = F().Date();
    if (caps != nullptr) {
      caps->Resolution = 1;
      // The field counts in millionths of a part per million, so this claims 50 ppm.
      caps->Accuracy = 50000000;
      caps->SetsToZero = FALSE;
    }
    return Done(Call::GetTime, 0, EFI_SUCCESS);
  }

  static EFI_STATUS EFIAPI GetMemoryMap(UINTN *size, EFI_MEMORY_DESCRIPTOR *map, UINTN *key,
                                        UINTN *descriptor_size, UINT32 *version) {
    if (EFI_STATUS s = F().Fault(Call::GetMemoryMap)) return Done(Call::GetMemoryMap, 0, s);
    const auto &m = F().MemoryMap();
    UINTN need = m.size() * sizeof(EFI_MEMORY_DESCRIPTOR);
    *descriptor_size = sizeof(EFI_MEMORY_DESCRIPTOR);
    *version = EFI_MEMORY_DESCRIPTOR_VERSION;
    // Descriptor size and version are already filled in at this point, so a caller that only asks
    // for the size learns them too.
    if (*size < need || map == nullptr) {
      *size = need;
      return Done(Call::GetMemoryMap, 0, EFI_BUFFER_TOO_SMALL);
    }
    std::memcpy(map, m.data(), need);
    *size = need;
    *key = 1;
    return Done(Call::GetMemoryMap, need, EFI_SUCCESS);
  }

  static EFI_STATUS EFIAPI Stall(UINTN us) {
    // With the default overrun, Stall(10) moves the clock by 10 * 1000 + 600 = 10600 ns, while the
    // log keeps the 10 that was asked for.
    F().now_ns_ += static_cast<uint64_t>(us) * 1000 + F().stall_overrun_ns_;
    return Done(Call::Stall, us, EFI_SUCCESS);
  }

  // The GUID becomes a string of its raw bytes because std::map needs an ordering, which EFI_GUID
  // lacks. The length is passed explicitly so that zero bytes do not cut it short. The name must
  // be non-null and zero-terminated.
  static std::pair<std::u16string, std::string> VariableKey(const CHAR16 *name,
                                                            const EFI_GUID *guid) {
    return {reinterpret_cast<const char16_t *>(name),
            std::string(reinterpret_cast<const char *>(guid), sizeof(*guid))};
  }

  static EFI_STATUS EFIAPI GetVariable(CHAR16 *name, EFI_GUID *guid, UINT32 *attributes,
                                       UINTN *size, VOID *data) {
    if (name == nullptr || guid == nullptr) return Done(Call::GetVariable, 0, EFI_NOT_FOUND);
    auto v = F().variables_.find(VariableKey(name, guid));
    if (v == F().variables_.end()) return Done(Call::GetVariable, 0, EFI_NOT_FOUND);
    if (size == nullptr) return Done(Call::GetVariable, 0, EFI_INVALID_PARAMETER);
    if (attributes != nullptr) *attributes = EFI_VARIABLE_BOOTSERVICE_ACCESS;
    // A null data pointer is taken as a size query even if the size given would do.
    if (*size < v->second.size() || data == nullptr) {
      *size = v->second.size();
      return Done(Call::GetVariable, 0, EFI_BUFFER_TOO_SMALL);
    }
    *size = v->second.size();
    std::memcpy(data, v->second.data(), v->second.size());
    return Done(Call::GetVariable, 0, EFI_SUCCESS);
  }

  // Volatile variables only: the model keeps nothing across a Reset.
  static EFI_STATUS EFIAPI SetVariable(CHAR16 *name, EFI_GUID *guid, UINT32 attributes, UINTN size,
                                       VOID *data) {
    if (name == nullptr || guid == nullptr || (size != 0 && data == nullptr) ||
        (attributes & EFI_VARIABLE_NON_VOLATILE) != 0) {
      return Done(Call::SetVariable, 0, EFI_INVALID_PARAMETER);
    }
    auto key = VariableKey(name, guid);
    // A size of 0 deletes the variable, and data may then be null. Deleting a name that is not
    // there also succeeds.
    if (size == 0) {
      F().variables_.erase(key);
    } else {
      auto *bytes = static_cast<const uint8_t *>(data);
      F().variables_[key] = std::vector<uint8_t>(bytes, bytes + size);
    }
    return Done(Call::SetVariable, 0, EFI_SUCCESS);
  }

  static EFI_TPL EFIAPI RaiseTPL(EFI_TPL tpl) {
    EFI_TPL old = F().tpl_;
    if (tpl < old) {
      F().bad_tpl_++;
    } else {
      // Set directly and not through SetTpl, because a raise cannot unmask a waiting interrupt. It
      // precedes Record, so an interrupt that this very call makes due already sees the new level
      // and waits if that masks it.
      F().tpl_ = tpl;
    }
    F().Record(Call::RaiseTPL, tpl, EFI_SUCCESS);
    return old;
  }

  static VOID EFIAPI RestoreTPL(EFI_TPL tpl) {
    if (tpl > F().tpl_) {
      F().bad_tpl_++;
      F().Record(Call::RestoreTPL, tpl, EFI_INVALID_PARAMETER);
      return;
    }
    // Waiting interrupts run inside SetTpl, so calls they make appear in the log ahead of this
    // RestoreTPL. An interrupt that counts this call itself fires from Record below.
    F().SetTpl(tpl);
    F().Record(Call::RestoreTPL, tpl, EFI_SUCCESS);
  }

  // Fills slots of many different signatures, so it declares no parameters and reads none of the
  // arguments passed.
  static EFI_STATUS EFIAPI Unsupported() { return Done(Call::Other, 0, EFI_UNSUPPORTED); }

  static EFI_STATUS EFIAPI OutputString(SIMPLE_TEXT_OUTPUT_INTERFACE *, CHAR16 *s) {
    while (*s) F().console_.push_back(static_cast<char16_t>(*s++));
    return Done(Call::OutputString, 0, EFI_SUCCESS);
  }
  // Serves the remaining console functions and, unlike OutputString, leaves no log entry.
  static EFI_STATUS EFIAPI TextOk() { return EFI_SUCCESS; }
};

namespace {
// The major version sits in the upper 16 bits and the minor in the lower, as table revisions are
// encoded: 2.70 is 0x00020046.
constexpr UINT32 kUefi270 = (2 << 16) | 70;
CHAR16 kVendor[] = {'M', 'o', 'd', 'e', 'l', 0};
}  // namespace

Firmware &Firmware::Get() {
  static Firmware instance;
  return instance;
}

Firmware::Firmware() { Reset(); }

// Rebuilds the tables in place, so pointers to them taken earlier keep their addresses. Handles,
// events and pool blocks from before become invalid.
void Firmware::Reset() {
  // pool_ holds plain malloc pointers, so clearing the map alone would leak the blocks.
  for (auto &b : pool_) std::free(b.first);
  pool_.clear();
  bad_frees_ = 0;
  events_.clear();
  protocol_notifies_.clear();
  handles_.clear();
  live_handles_.clear();
  faults_.clear();
  calls_.clear();
  console_.clear();
  variables_.clear();
  config_.clear();
  interrupts_.clear();
  tpl_ = TPL_APPLICATION;
  bad_tpl_ = 0;
  in_interrupt_ = 0;
  exit_target = nullptr;
  exit_status = EFI_SUCCESS;
  now_ns_ = 0;
  poll_cost_ns_ = 1000000;
  io_cost_ns_ = kModelIoCostNs;
  stall_overrun_ns_ = kOvmfStallOverrunNs;
  rtc_whole_seconds_ = false;
  // Puts the clock step out of reach until StepRtcAt sets a time.
  step_at_ns_ = UINT64_MAX;
  step_s_ = 0;
  // Has to follow the reset of now_ns_, which SetDate subtracts when it works out the date at
  // clock zero.
  SetDate(2026, 1, 15, 12, 0, 0, 0);
  // The first Reset runs inside the constructor, while the static in Get is still being
  // initialised, so Get must not be called from here directly. The lambda puts that call off until
  // the counter is read.
  HostCounter = [] { return static_cast<UINT64>(Get().ReadCounter()); };

  auto unsupported = reinterpret_cast<void *>(&Services::Unsupported);
  std::memset(&bs_, 0, sizeof bs_);
  // Any service the model does not serve answers EFI_UNSUPPORTED and is logged as Other.
  FillSlots(&bs_.RaiseTPL, &bs_ + 1, unsupported);
  bs_.Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
  bs_.Hdr.Revision = kUefi270;
  bs_.Hdr.HeaderSize = sizeof bs_;
  // The real services go in after the fill above, which would otherwise overwrite them.
  bs_.LocateHandle = Services::LocateHandle;
  bs_.HandleProtocol = Services::HandleProtocol;
  bs_.OpenProtocol = Services::OpenProtocol;
  bs_.CloseProtocol = Services::CloseProtocol;
  bs_.LocateProtocol = Services::LocateProtocol;
  bs_.InstallProtocolInterface = Services::InstallProtocolInterface;
  bs_.RegisterProtocolNotify = Services::RegisterProtocolNotify;
  bs_.UninstallProtocolInterface = Services::UninstallProtocolInterface;
  bs_.AllocatePool = Services::AllocatePool;
  bs_.FreePool = Services::FreePool;
  bs_.CreateEvent = Services::CreateEvent;
  bs_.SetTimer = Services::SetTimer;
  bs_.CheckEvent = Services::CheckEvent;
  bs_.CloseEvent = Services::CloseEvent;
  bs_.SetWatchdogTimer = Services::SetWatchdogTimer;
  bs_.Exit = Services::Exit;
  bs_.RaiseTPL = Services::RaiseTPL;
  bs_.RestoreTPL = Services::RestoreTPL;
  bs_.Stall = Services::Stall;
  bs_.GetMemoryMap = Services::GetMemoryMap;
  // Counted in 4 KiB pages: 0xA0 pages from 0 end at 640 KiB, and 0x7FF00 pages from 1 MiB end at
  // 0x80000000, 2 GiB.
  memory_map_ = {{EfiConventionalMemory, 0, 0, 0, 0xA0, 0}, {EfiConventionalMemory, 0, 0x100000, 0, 0x7FF00, 0}};

  std::memset(&rt_, 0, sizeof rt_);
  FillSlots(&rt_.GetTime, &rt_ + 1, unsupported);
  rt_.Hdr.Signature = EFI_RUNTIME_SERVICES_SIGNATURE;
  rt_.Hdr.Revision = kUefi270;
  rt_.GetTime = Services::GetTime;
  rt_.GetVariable = Services::GetVariable;
  rt_.SetVariable = Services::SetVariable;

  std::memset(&conout_, 0, sizeof conout_);
  // Stops short of Mode, which points to data and is set separately below.
  FillSlots(&conout_.Reset, &conout_.Mode, reinterpret_cast<void *>(&Services::TextOk));
  conout_.OutputString = Services::OutputString;
  conout_mode_ = {};
  conout_mode_.MaxMode = 1;
  conout_mode_.Attribute = EFI_LIGHTGRAY;
  conout_.Mode = &conout_mode_;

  std::memset(&st_, 0, sizeof st_);
  st_.Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
  st_.Hdr.Revision = kUefi270;
  st_.Hdr.HeaderSize = sizeof st_;
  st_.FirmwareVendor = kVendor;
  st_.ConOut = &conout_;
  // Shares the interface with ConOut, so error text lands in the same buffer, in the order
  // printed.
  st_.StdErr = &conout_;
  st_.BootServices = &bs_;
  st_.RuntimeServices = &rt_;
  st_.NumberOfTableEntries = 0;
  st_.ConfigurationTable = nullptr;
}

// The object stays in handles_ until Reset, and unique_ptr keeps its address fixed as the vector
// grows. Until Install adds it to live_handles_, Lookup rejects it.
EFI_HANDLE Firmware::NewHandle() {
  handles_.push_back(std::make_unique<HandleObject>());
  return handles_.back().get();
}

EFI_STATUS Firmware::Install(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface) {
  HandleObject *ho = static_cast<HandleObject *>(*handle);
  if (ho == nullptr) {
    ho = static_cast<HandleObject *>(NewHandle());
    *handle = ho;
  } else {
    bool known = false;
    // Searches all handles and not just the live ones, so that a handle fresh from NewHandle, or
    // one emptied by Uninstall, can receive a protocol and become live again.
    for (auto &h : handles_) known |= h.get() == ho;
    if (!known) return EFI_INVALID_PARAMETER;
  }
  // One GUID per handle at most; HandlesWith relies on this to list a handle once.
  for (auto &p : ho->protocols)
    if (p.first == guid) return EFI_INVALID_PARAMETER;
  ho->protocols.push_back({guid, iface});
  live_handles_.insert(ho);
  return EFI_SUCCESS;
}

EFI_STATUS Firmware::Uninstall(EFI_HANDLE handle, const EFI_GUID &guid, void *iface) {
  HandleObject *ho = static_cast<HandleObject *>(handle);
  if (!live_handles_.count(ho)) return EFI_INVALID_PARAMETER;
  for (auto it = ho->protocols.begin(); it != ho->protocols.end(); ++it) {
    // The interface pointer must match as well as the GUID, otherwise the caller gets
    // EFI_NOT_FOUND and nothing changes.
    if (it->first == guid && it->second == iface) {
      ho->protocols.erase(it);
      // A handle without protocols leaves the database, but its object stays in handles_, so the
      // pointer can still be compared and installed on again.
      if (ho->protocols.empty()) live_handles_.erase(ho);
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

std::vector<EFI_HANDLE> Firmware::HandlesWith(const EFI_GUID &guid) const {
  std::vector<EFI_HANDLE> out;
  for (auto &h : handles_) {
    if (!live_handles_.count(h.get())) continue;
    for (auto &p : h->protocols)
      if (p.first == guid) out.push_back(h.get());
  }
  return out;
}

void *Firmware::Interface(EFI_HANDLE handle, const EFI_GUID &guid) const {
  auto *ho = static_cast<HandleObject *>(handle);
  if (!live_handles_.count(ho)) return nullptr;
  for (auto &p : ho->protocols)
    if (p.first == guid) return p.second;
  return nullptr;
}

// Adds up the sizes asked for, so a zero-size block counts in LivePoolBlocks but adds nothing
// here.
size_t Firmware::LivePoolBytes() const {
  size_t n = 0;
  for (auto &b : pool_) n += b.second.size;
  return n;
}

EFI_MEMORY_TYPE Firmware::PoolType(void *p) const {
  auto it = pool_.find(p);
  // EfiMaxMemoryType is no real pool type and marks an address that is not the start of a live
  // block.
  return it == pool_.end() ? EfiMaxMemoryType : it->second.type;
}

void Firmware::InjectFailure(Call call, EFI_STATUS status, int after, int times,
                             const EFI_GUID *guid) {
  // The GUID is copied into the rule, so the caller's need not outlive this call.
  faults_.push_back({call, status, after, times, guid != nullptr, guid ? *guid : EFI_GUID{}});
}

// The first rule ready to fire decides, and later rules then do not count the call. With after = 2
// and times = 1, two matching calls pass, the third fails and the fourth passes again.
EFI_STATUS Firmware::Fault(Call c, const EFI_GUID *guid) {
  for (auto &rule : faults_) {
    if (rule.call != c) continue;
    if (rule.has_guid && (guid == nullptr || !(rule.guid == *guid))) continue;
    if (rule.after > 0) {
      rule.after--;
      continue;
    }
    if (rule.times == 0) continue;
    // A negative count is never decremented, which makes the rule permanent; one that reaches 0
    // stays in the list but no longer fires.
    if (rule.times > 0) rule.times--;
    return rule.status;
  }
  return EFI_SUCCESS;
}

void Firmware::Record(Call c, uint64_t arg, EFI_STATUS status) {
  calls_.push_back({c, arg, status});
  // Calls made inside an interrupt are logged but neither advance the counters nor start another
  // interrupt.
  if (in_interrupt_ != 0) return;
  bool due = false;
  for (auto &i : interrupts_) {
    if (i.remaining > 0 && i.which(c)) i.remaining--;
    // Also true for an interrupt that ran out earlier but was masked, so it is offered to RunDue
    // again at each logged call.
    due |= i.remaining == 0;
  }
  if (due) RunDue();
}

void Firmware::InterruptAfter(std::function<bool(Call)> which, size_t nth, EFI_TPL tpl,
                              std::function<void()> fn) {
  interrupts_.push_back({std::move(which), nth, tpl, std::move(fn)});
}

// An interrupt whose count has run out fires as soon as the level is below its own.
void Firmware::RunDue() {
  for (size_t k = 0; k < interrupts_.size(); ++k) {
    Interrupt &i = interrupts_[k];
    if (i.remaining != 0 || i.tpl <= tpl_) continue;
    // Moved out and erased before it runs: this makes it one-shot, and fn may call InterruptAfter,
    // which can reallocate the vector and leave the reference i dangling.
    Interrupt taken = std::move(i);
    interrupts_.erase(interrupts_.begin() + static_cast<long>(k));
    // Keeps Record from counting calls made by fn, and keeps the SetTpl at the end of RunAt from
    // entering RunDue again.
    in_interrupt_++;
    RunAt(taken.tpl, taken.fn);
    in_interrupt_--;
    // The loop's ++k wraps this to 0.
    k = static_cast<size_t>(-1);  // the list may have changed: look again from the start
  }
}

void Firmware::RunAt(EFI_TPL tpl, const std::function<void()> &fn) {
  EFI_TPL old = tpl_;
  tpl_ = tpl;
  fn();
  // Goes through SetTpl so that interrupts held back by the raised level get their turn on the way
  // down.
  SetTpl(old);
}

void Firmware::SetTpl(EFI_TPL tpl) {
  tpl_ = tpl;
  if (in_interrupt_ == 0) RunDue();
}

uint64_t Firmware::StalledUs() const {
  uint64_t us = 0;
  for (auto &r : calls_)
    if (r.call == Call::Stall) us += r.arg;
  return us;
}

size_t Firmware::CountCalls(Call c) const {
  size_t n = 0;
  for (auto &r : calls_) n += r.call == c;
  return n;
}

void Firmware::SetDate(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                       uint8_t second, uint32_t nanosecond) {
  // The default date, 2026-01-15 12:00, is day 20468, so s is 20468 * 86400 + 43200 = 1768478400.
  int64_t s = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  // Map the current virtual instant to that date.
  uint64_t total_ns = static_cast<uint64_t>(s) * 1000000000ULL + nanosecond;
  // Stores the date as of clock zero, since Date adds now_ns_ back. With the clock at 2 s, setting
  // 12:00:00 stores 11:59:58.
  int64_t base_ns = static_cast<int64_t>(total_ns) - static_cast<int64_t>(now_ns_);
  date_base_s_ = base_ns / 1000000000LL;
  date_base_ns_ = static_cast<uint32_t>(base_ns % 1000000000LL);
}

EFI_TIME Firmware::Date() const {
  // Once the clock reaches step_at_ns_, the shift applies to every later reading, while now_ns_
  // and the timers are unaffected.
  int64_t base_s = date_base_s_ + (now_ns_ >= step_at_ns_ ? step_s_ : 0);
  // Summed in nanoseconds so that fractions carry into the seconds: a base of 0.9 s plus 0.2 s on
  // the clock gives one second and 0.1 s.
  uint64_t ns = static_cast<uint64_t>(base_s) * 1000000000ULL + date_base_ns_ + now_ns_;
  int64_t secs = static_cast<int64_t>(ns / 1000000000ULL);
  EFI_TIME t{};
  int64_t y;
  unsigned m, d;
  CivilFromDays(secs / 86400, y, m, d);
  int64_t tod = secs % 86400;
  t.Year = static_cast<UINT16>(y);
  t.Month = static_cast<UINT8>(m);
  t.Day = static_cast<UINT8>(d);
  t.Hour = static_cast<UINT8>(tod / 3600);
  t.Minute = static_cast<UINT8>(tod / 60 % 60);
  t.Second = static_cast<UINT8>(tod % 60);
  // The fraction is cut off, not rounded, so the second shown never runs ahead of the clock.
  t.Nanosecond = rtc_whole_seconds_ ? 0 : static_cast<UINT32>(ns % 1000000000ULL);
  t.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  return t;
}

std::string Firmware::ConsoleText() const {
  std::string out;
  // Each UTF-16 unit from 0x80 up becomes one question mark, so a surrogate pair gives two.
  for (char16_t c : console_) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

void Firmware::AddConfigurationTable(const EFI_GUID &guid, void *table) {
  config_.push_back({guid, table});
  st_.NumberOfTableEntries = config_.size();
  // Set again on each call because push_back may have moved the array; a ConfigurationTable
  // pointer read earlier may no longer be valid.
  st_.ConfigurationTable = config_.data();
}

}  // namespace model
