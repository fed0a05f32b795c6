#include "driver/SystemInterface.h"

#include "driver/IpmiProtocol.h"
#include "ipmi/Bt.h"
#include "ipmi/Kcs.h"
#include "ipmi/Smic.h"

UINT32 SystemInterfaceType IMAGE_STATE = SystemInterfaceUnknown;
static IPMI_INTERFACE_DISCOVERY InUse IMAGE_STATE = {};

namespace {
struct SYSTEM_INTERFACE {
  const IPMI_TRANSPORT *Transport;
  // The base is the instance's KcsBaseAddress when the registers are in I/O
  // space (a consumer may move it between calls).
  BOOLEAN BaseInInstance;
  // The signal wait polls the KCS status register instead of the interface's own.
  BOOLEAN SignalsOnKcs;
};
// By SystemInterfaceType. Unknown is the fixed default before its probe.
const SYSTEM_INTERFACE SystemInterfaces[] = {
    {nullptr, TRUE, TRUE},
    {&KcsTransport, TRUE, FALSE},
    {&SmicTransport, FALSE, TRUE},
    {&BtTransport, TRUE, FALSE},
};
static_assert(sizeof(SystemInterfaces) / sizeof(SystemInterfaces[0]) == SystemInterfaceBt + 1,
              "one row per interface type served");
}  // namespace

static VOID SetOrigin(IPMI_INTERFACE_DISCOVERY *Found, const char *Text) {
  UINTN Index = 0;
  for (; Text[Index] != '\0' && Index + 1 < sizeof(Found->Origin); Index++) {
    Found->Origin[Index] = (CHAR8)Text[Index];
  }
  Found->Origin[Index] = '\0';
}

IPMI_INTERFACE_DISCOVERY SystemInterfaceFixedDefault() {
  IPMI_INTERFACE_DISCOVERY Found = {};
  Found.InterfaceType = SystemInterfaceUnknown;
  Found.Registers = {kcs::DefaultBase, RegisterSpaceIo, 1};
  SetOrigin(&Found, "fixed default");
  return Found;
}

VOID SystemInterfaceUse(const IPMI_INTERFACE_DISCOVERY *Found) {
  InUse = *Found;
  SystemInterfaceType = Found->InterfaceType;
  if (Found->Registers.Space == RegisterSpaceIo) {
    IpmiTransportInstance.KcsBaseAddress = (UINT16)Found->Registers.Base;
  } else {
    IpmiTransportInstance.KcsBaseAddress = 0;  // no I/O port to name
  }
}

const IPMI_INTERFACE_DISCOVERY *SystemInterfaceInUse() { return &InUse; }

// The transfer's registers: the base of an I/O interface as the instance
// holds it now.
static VOID TargetOf(const SYSTEM_INTERFACE &Row, const REGISTER_BLOCK &Registers,
                     IPMI_TRANSFER_TARGET *Target) {
  Target->Registers = Registers;
  if (Row.BaseInInstance && Registers.Space == RegisterSpaceIo) {
    Target->Registers.Base = IpmiTransportInstance.KcsBaseAddress;
  }
  Target->Bus = nullptr;
  Target->BusAddress = 0;
}

// A register that nothing decodes floats at 0xFF: KCS is at the fixed
// default when either of its registers reads otherwise, else SMIC is tried
// at its own. Chosen once, for the image's life.
static VOID ProbeFixedDefault() {
  IPMI_TRANSFER_TARGET Kcs;
  TargetOf(SystemInterfaces[SystemInterfaceUnknown], InUse.Registers, &Kcs);
  if (KcsDecoded(&Kcs)) {
    InUse.InterfaceType = SystemInterfaceKcs;
  } else {
    InUse.InterfaceType = SystemInterfaceSmic;
    InUse.Registers = {smic::DefaultBase, RegisterSpaceIo, 1};
  }
  SystemInterfaceType = InUse.InterfaceType;
}

const IPMI_TRANSPORT *SystemInterfaceForTransfer(IPMI_TRANSFER_TARGET *Target) {
  if (SystemInterfaceType == SystemInterfaceUnknown) ProbeFixedDefault();
  if (SystemInterfaceType > SystemInterfaceBt) return nullptr;
  const SYSTEM_INTERFACE &Row = SystemInterfaces[SystemInterfaceType];
  TargetOf(Row, InUse.Registers, Target);
  return Row.Transport;
}

BOOLEAN (*SystemInterfaceForSignal(IPMI_TRANSFER_TARGET *Target))(const IPMI_TRANSFER_TARGET *,
                                                                  UINT8, UINT32) {
  UINT32 Type = SystemInterfaceType <= SystemInterfaceBt ? SystemInterfaceType : 0;
  const SYSTEM_INTERFACE &Row = SystemInterfaces[Type];
  if (Row.SignalsOnKcs) {
    REGISTER_BLOCK Kcs = {kcs::DefaultBase, RegisterSpaceIo, 1};
    TargetOf(SystemInterfaces[SystemInterfaceUnknown], Kcs, Target);
    return KcsWaitForSignal;
  }
  TargetOf(Row, InUse.Registers, Target);
  return Row.Transport->WaitForSignal;
}
