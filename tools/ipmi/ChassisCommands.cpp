// chassis: power, boot device, identify and status, in ipmitool's words.
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/IpmiTables.h"

namespace {

constexpr UINT8 CmdGetChassisStatus = 0x01;

// IPMI v2.0 table 28-3, Get Chassis Status.
const TOOL_BYTE_FIELD ChassisStatusFields[] = {
    {"System Power", 0, 0x01, ToolFieldFlag, {"on", "off"}},
    {"Power Overload", 0, 0x02, ToolFieldFlag, {"true", "false"}},
    {"Power Interlock", 0, 0x04, ToolFieldFlag, {"active", "inactive"}},
    {"Main Power Fault", 0, 0x08, ToolFieldFlag, {"true", "false"}},
    {"Power Control Fault", 0, 0x10, ToolFieldFlag, {"true", "false"}},
    {"Power Restore Policy",
     0,
     0x60,
     ToolFieldChoice,
     {"always-off", "previous", "always-on", "unknown"}},
    {"Last Power Event",
     1,
     0x1F,
     ToolFieldBitList,
     {"ac-failed", "overload", "interlock", "fault", "command"}},
    {"Chassis Intrusion", 2, 0x01, ToolFieldFlag, {"active", "inactive"}},
    {"Front-Panel Lockout", 2, 0x02, ToolFieldFlag, {"active", "inactive"}},
    {"Drive Fault", 2, 0x04, ToolFieldFlag, {"true", "false"}},
    {"Cooling/Fan Fault", 2, 0x08, ToolFieldFlag, {"true", "false"}},
    // The fourth byte (front panel buttons) is optional.
    {"Sleep Button Disable", 3, 0x80, ToolFieldFlag, {"allowed", "not allowed"}},
    {"Diag Button Disable", 3, 0x40, ToolFieldFlag, {"allowed", "not allowed"}},
    {"Reset Button Disable", 3, 0x20, ToolFieldFlag, {"allowed", "not allowed"}},
    {"Power Button Disable", 3, 0x10, ToolFieldFlag, {"allowed", "not allowed"}},
    {"Sleep Button Disabled", 3, 0x08, ToolFieldFlag, {"true", "false"}},
    {"Diag Button Disabled", 3, 0x04, ToolFieldFlag, {"true", "false"}},
    {"Reset Button Disabled", 3, 0x02, ToolFieldFlag, {"true", "false"}},
    {"Power Button Disabled", 3, 0x01, ToolFieldFlag, {"true", "false"}},
};

EFI_STATUS ChassisStatus(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("Get Chassis Status"), IpmiNetFnChassis,
                                  CmdGetChassisStatus, nullptr, 0, &R, 3);
  if (EFI_ERROR(Status)) return Status;
  ToolPrintByteFields(Tool, ChassisStatusFields,
                  sizeof(ChassisStatusFields) / sizeof(ChassisStatusFields[0]), R.Data, R.DataSize,
                  21);
  return EFI_SUCCESS;
}

const TOOL_COMMAND ChassisRows[] = {
    {{"chassis", "status"},
     0,
     0,
     TRUE,
     ChassisStatus,
     EFI_TEXT("chassis status"),
     EFI_TEXT("Get Chassis Status, decoded")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupChassis = {"chassis", EFI_TEXT("usage: ipmi chassis status\n"),
                                             TOOL_ROWS(ChassisRows)};
