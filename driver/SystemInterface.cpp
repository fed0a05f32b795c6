#include "driver/SystemInterface.h"

#include "driver/IpmiProtocol.h"
#include "hw/MemoryMap.h"
#include "ipmi/Bt.h"
#include "ipmi/Kcs.h"
#include "ipmi/Smic.h"
#include "ipmi/Ssif.h"
#include "driver/SsifSmbus.h"

UINT32 SystemInterfaceType IMAGE_STATE = IpmiInterfaceUnknown;
static IPMI_INTERFACE_DISCOVERY InUse IMAGE_STATE = {};
// The base of the interface in use is the instance's KcsBaseAddress: TRUE for
// an interface in I/O space, FALSE for memory space and for the SMIC the
// probe chose (KcsBaseAddress then keeps the KCS base the signal waits poll).
static BOOLEAN BaseInInstance IMAGE_STATE = FALSE;
EFI_GUID gIpmiTransportInterfaceProtocolGuid = IPMI_TRANSPORT_INTERFACE_PROTOCOL_GUID;
IPMI_TRANSPORT_INTERFACE_PROTOCOL IpmiInterfaceInstance IMAGE_STATE = {
    IPMI_TRANSPORT_INTERFACE_REVISION, 0, 0, 0, {}, 0, {}};
static_assert(IpmiSpaceMemory == IPMI_INTERFACE_SPACE_MEMORY &&
                  IpmiSpaceIo == IPMI_INTERFACE_SPACE_IO &&
                  IpmiSpaceSmbus == IPMI_INTERFACE_SPACE_SMBUS &&
                  IpmiInterfaceSsif == IPMI_INTERFACE_TYPE_SSIF,
              "published by the numbers the driver keeps");

namespace {
struct SYSTEM_INTERFACE {
  const IPMI_TRANSPORT *Transport;
  // The signal wait polls the KCS status register instead of the interface's own.
  BOOLEAN SignalsOnKcs;
};
// By interface type. Unknown is the fixed default before its probe.
const SYSTEM_INTERFACE SystemInterfaces[] = {
    {nullptr, TRUE},
    {&KcsTransport, FALSE},
    {&SmicTransport, TRUE},
    {&BtTransport, FALSE},
    {&SsifTransport, FALSE},
};
static_assert(sizeof(SystemInterfaces) / sizeof(SystemInterfaces[0]) == IpmiInterfaceSsif + 1,
              "one row per interface type served");

constexpr IPMI_INTERFACE_LOCATION KcsDefault = {IpmiInterfaceKcs, IpmiSpaceIo, 1, kcs::DefaultBase};
constexpr IPMI_INTERFACE_LOCATION SmicDefault = {IpmiInterfaceSmic, IpmiSpaceIo, 1,
                                                 smic::DefaultBase};
}  // namespace

VOID SystemInterfaceSetOrigin(IPMI_INTERFACE_DISCOVERY *Found, const char *Origin) {
  UINTN Index = 0;
  for (; Origin[Index] != '\0' && Index + 1 < sizeof(Found->Origin); Index++) {
    Found->Origin[Index] = (CHAR8)Origin[Index];
  }
  Found->Origin[Index] = '\0';
}

BOOLEAN SystemInterfaceRegistersSafe(const IPMI_INTERFACE_LOCATION *Location) {
  if (Location->AddressSpace != IpmiSpaceMemory) return TRUE;
  UINT64 Span = (UINT64)(IpmiInterfaceRegisters(Location->InterfaceType) - 1) * Location->Spacing + 1;
  return MemoryRangeIsNotRam(Location->Address, Span);
}

IPMI_INTERFACE_DISCOVERY SystemInterfaceFixedDefault() {
  IPMI_INTERFACE_DISCOVERY Found = {};
  Found.Location = KcsDefault;
  Found.Location.InterfaceType = IpmiInterfaceUnknown;
  SystemInterfaceSetOrigin(&Found, "fixed default");
  return Found;
}

BOOLEAN SystemInterfaceServes(UINT8 InterfaceType) {
  return InterfaceType != IpmiInterfaceUnknown &&
         InterfaceType < sizeof(SystemInterfaces) / sizeof(SystemInterfaces[0]) &&
         SystemInterfaces[InterfaceType].Transport != nullptr;
}

// What IPMI_TRANSPORT_INTERFACE_PROTOCOL shows follows InUse.
static VOID Publish() {
  IPMI_TRANSPORT_INTERFACE_PROTOCOL &Shown = IpmiInterfaceInstance;
  Shown.InterfaceType = InUse.Location.InterfaceType;
  Shown.AddressSpace = InUse.Location.AddressSpace;
  Shown.RegisterSpacing = InUse.Location.Spacing;
  Shown.Address = InUse.Location.Address;
  static_assert(sizeof(Shown.Origin) == sizeof(InUse.Origin), "the same text");
  for (UINTN Index = 0; Index < sizeof(Shown.Origin); Index++) {
    Shown.Origin[Index] = InUse.Origin[Index];
  }
}

VOID SystemInterfaceUse(const IPMI_INTERFACE_DISCOVERY *Found) {
  InUse = *Found;
  SystemInterfaceType = Found->Location.InterfaceType;
  // KcsBaseAddress names an I/O base only; elsewhere there is no port to name.
  BaseInInstance = Found->Location.AddressSpace == IpmiSpaceIo;
  IpmiTransportInstance.KcsBaseAddress = BaseInInstance ? (UINT16)Found->Location.Address : 0;
  Publish();
}

const IPMI_INTERFACE_DISCOVERY *SystemInterfaceInUse() { return &InUse; }

// A transfer's registers: Location, at the base the instance holds now when
// InInstance (a consumer may move it between calls).
static VOID TargetOf(const IPMI_INTERFACE_LOCATION &Location, BOOLEAN InInstance,
                     IPMI_TRANSFER_TARGET *Target) {
  Target->Location = Location;
  if (InInstance) Target->Location.Address = IpmiTransportInstance.KcsBaseAddress;
  // SSIF's bus: NULL until the SMBus protocol is there.
  Target->Bus = Location.InterfaceType == IpmiInterfaceSsif ? SsifSmbus : nullptr;
}

// A register that nothing decodes floats at 0xFF: KCS is at the fixed
// default when either of its registers reads otherwise, else SMIC is served
// at its own ports. Chosen once, for the image's life.
static VOID ProbeFixedDefault() {
  IPMI_TRANSFER_TARGET Kcs;
  TargetOf(KcsDefault, TRUE, &Kcs);
  if (KcsDecoded(&Kcs)) {
    InUse.Location.InterfaceType = IpmiInterfaceKcs;
  } else {
    InUse.Location = SmicDefault;
    BaseInInstance = FALSE;
  }
  SystemInterfaceType = InUse.Location.InterfaceType;
  Publish();
}

const IPMI_TRANSPORT *SystemInterfaceForTransfer(IPMI_TRANSFER_TARGET *Target) {
  if (SystemInterfaceType == IpmiInterfaceUnknown) ProbeFixedDefault();
  if (SystemInterfaceType > IpmiInterfaceSsif) return nullptr;
  TargetOf(InUse.Location, BaseInInstance, Target);
  return SystemInterfaces[SystemInterfaceType].Transport;
}

SYSTEM_INTERFACE_SIGNAL_WAIT SystemInterfaceForSignal(IPMI_TRANSFER_TARGET *Target) {
  UINT32 Type = SystemInterfaceType <= IpmiInterfaceSsif ? SystemInterfaceType : 0;
  const SYSTEM_INTERFACE &Row = SystemInterfaces[Type];
  if (Row.SignalsOnKcs) {
    TargetOf(KcsDefault, TRUE, Target);
    return KcsWaitForSignal;
  }
  TargetOf(InUse.Location, BaseInInstance, Target);
  return Row.Transport->WaitForSignal;
}
