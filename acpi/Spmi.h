// The ACPI Service Processor Management Interface table (IPMI v2.0,
// appendix C3): which system interface the BMC has and where its registers
// are.
#pragma once

#include "acpi/Acpi.h"
#include "hw/InterfaceLocation.h"

#pragma pack(push, 1)
typedef struct {
  ACPI_TABLE_HEADER Header;  // "SPMI", revision 5 for IPMI 2.0
  UINT8 InterfaceType;       // 1 KCS, 2 SMIC, 3 BT, 4 SSIF
  UINT8 Reserved1;           // 01h
  UINT8 SpecificationRevision[2];  // BCD, most significant digits first
  UINT8 InterruptType;
  UINT8 Gpe;
  UINT8 Reserved2;
  UINT8 PciDeviceFlag;  // bit 0: the Uid bytes are segment, bus, device, function
  UINT32 GlobalSystemInterrupt;
  ACPI_GAS BaseAddress;
  UINT8 Uid[4];
  UINT8 Reserved3;
} ACPI_SPMI;
#pragma pack(pop)

static_assert(__builtin_offsetof(ACPI_SPMI, InterfaceType) == 36, "SPMI layout");
static_assert(__builtin_offsetof(ACPI_SPMI, SpecificationRevision) == 38, "SPMI layout");
static_assert(__builtin_offsetof(ACPI_SPMI, PciDeviceFlag) == 43, "SPMI layout");
static_assert(__builtin_offsetof(ACPI_SPMI, BaseAddress) == 48, "SPMI layout");
static_assert(__builtin_offsetof(ACPI_SPMI, Uid) == 60, "SPMI layout");
static_assert(sizeof(ACPI_SPMI) == 65, "SPMI is 41h bytes");

enum SPMI_VERDICT : UINT8 {
  SpmiTaken,            // a usable interface
  SpmiNotFound,         // no SPMI table whose length and checksum hold
  SpmiBadInterface,     // interface type reserved (0, or above 4)
  SpmiBadAddressSpace,  // not memory or I/O (SMBus for SSIF), or SSIF elsewhere
  SpmiBadSpacing,       // register bit width not 8, 32 or 128
  SpmiBadAddress,       // address 0, beyond the I/O space, or above 0FFh on SMBus
};

// What one SPMI table describes. The table has been checked by
// AcpiFindTable (at least sizeof(ACPI_SPMI) bytes, checksum valid).
// @param Spmi      the table.
// @param Location  out: the interface, filled whatever the verdict (what
//                  the table says, for a message); meaningful for the
//                  driver only when SpmiTaken.
// @retval SpmiTaken  the table names an interface the driver can reach;
//                    otherwise the first rule the table breaks.
SPMI_VERDICT SpmiDecode(const ACPI_SPMI *Spmi, IPMI_INTERFACE_LOCATION *Location);

// The interface of the SPMI tables the XSDT lists (those whose length and
// checksum hold). Firmware may publish one table per interface: the first
// usable one is taken, in XSDT order; when none is, the first table's
// verdict and fields are returned.
// @param SystemTable  as for AcpiFindTable.
// @param Location     out: as for SpmiDecode; zero when SpmiNotFound.
// @retval SpmiTaken     *Location is a usable interface.
// @retval SpmiNotFound  no SPMI table; else the first table's SpmiDecode verdict.
SPMI_VERDICT SpmiFind(EFI_SYSTEM_TABLE *SystemTable, IPMI_INTERFACE_LOCATION *Location);

// What each verdict says, for the driver's and the tool's messages.
extern const char *const SpmiVerdictText[];
