// node.json: the machine as one OpenStack Ironic node (the `nodes` entries
// that `openstack baremetal create` reads), written beside a run's report
// when the run ends OK.
//
// The record is filled in three parts, each by what knows it: the firmware's
// facts (SMBIOS, the NICs), the BMC's address after the commit, and the
// login the run gave the administrator. NodeRecordJson then writes it.
#pragma once

#include "tools/ipmi/IpmiTool.h"

constexpr UINTN NodeTextSize = 65;  // an SMBIOS string as the library hands it out, and a NUL
constexpr UINTN NodeMaxPorts = 16;
constexpr UINTN NodeUsernameSize = 17;  // IPMI user names: 16 bytes
constexpr UINTN NodePasswordSize = 21;  // IPMI 2.0 passwords: 20 bytes

struct NODE_PORT {
  UINT8 Mac[6];
  BOOLEAN PxeEnabled;
};

struct NODE_RECORD {
  // The node's name: the machine's report folder name (its serial, made safe
  // for a file name); NodeRecordJson keeps what Ironic takes in a name.
  char Name[NodeTextSize];
  // SMBIOS type 1; empty where the table has none.
  char Uuid[37];  // 8-4-4-4-12 lower-case hex
  char Manufacturer[NodeTextSize];
  char Product[NodeTextSize];
  UINT32 Cpus;      // threads of the populated processors; 0: not known
  UINT64 MemoryMb;  // 0: not known
  UINT8 BmcAddress[4];
  char Username[NodeUsernameSize];
  char Password[NodePasswordSize];  // a secret: scrubbed by NodeRecordScrub
  NODE_PORT Ports[NodeMaxPorts];
  UINTN PortCount;
};

// The SMBIOS facts: the system UUID, manufacturer and product name (type 1,
// blanks around them dropped), the threads of every populated processor
// (type 4: Thread Count, else Core Count, else one), and the memory:
// the sizes of the installed devices of system memory arrays (type 17),
// else the sum of the mapped address ranges (type 19). A fact the table
// lacks stays empty or 0.
VOID NodeReadSmbios(IPMI_TOOL *Tool, NODE_RECORD *Record);

// The ports: when the image was started from a NIC (PXE or HTTP boot, whose
// device path ends in the NIC's MAC address), that NIC alone, PXE-enabled;
// otherwise every NIC the firmware has a Simple Network Protocol for, none
// PXE-enabled. ImageHandle is the running image's.
VOID NodeReadPorts(EFI_HANDLE ImageHandle, NODE_RECORD *Record);

// The BMC's LAN address after the commit, as the BMC reports it. One that
// comes from DHCP (or the BMC's BIOS or other means) may come a while after
// the commit: 0.0.0.0 is asked again each second, for at most WaitSeconds.
// A static 0.0.0.0, or none within the time, is no address a fleet manager
// can reach: reported on Err and EFI_NOT_READY.
EFI_STATUS NodeReadBmcAddress(IPMI_TOOL *Tool, UINTN WaitSeconds, NODE_RECORD *Record);

// The record as JSON text, ASCII only, every string escaped (SMBIOS strings
// are outside input): in Buffer, NUL-terminated. Returns the text's length,
// or 0 when Buffer is too small (a text that fills it to the last byte
// counts as cut), Buffer then scrubbed.
// Facts not known, and an empty user name or password, are left out rather
// than written as 0 or "".
UINTN NodeRecordJson(const NODE_RECORD *Record, char *Buffer, UINTN Size);

// Overwrites the whole record, password included.
VOID NodeRecordScrub(NODE_RECORD *Record);
