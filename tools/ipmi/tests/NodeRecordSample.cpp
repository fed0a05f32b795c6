// node-record-json: the node.json that a run on a machine would write, from a
// real machine's SMBIOS table and the NICs named, for the tests that feed
// node records to Ironic without booting firmware. The password comes from
// the environment (NODE_PASSWORD), not the command line.
//
//   node-record-json DUMP NAME BMC_IP USER pxe MAC      booted from that NIC
//   node-record-json DUMP NAME BMC_IP USER disk MAC...  from a disk, these NICs
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DriverImage.h"
#include "Nics.h"
#include "SmbiosDumps.h"
#include "tools/ipmi/provision/NodeRecord.h"

namespace {

bool ParseMac(const char *text, model::Mac *mac) {
  unsigned b[6];
  if (std::sscanf(text, "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) {
    return false;
  }
  for (int i = 0; i < 6; i++) (*mac)[i] = static_cast<uint8_t>(b[i]);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  const char *password = std::getenv("NODE_PASSWORD");
  unsigned ip[4];
  bool pxe = argc >= 7 && std::strcmp(argv[5], "pxe") == 0;
  if (argc < 6 || password == nullptr || (!pxe && std::strcmp(argv[5], "disk") != 0) ||
      (pxe && argc != 7) ||
      std::sscanf(argv[3], "%u.%u.%u.%u", &ip[0], &ip[1], &ip[2], &ip[3]) != 4 ||
      std::strlen(argv[2]) >= NodeTextSize || std::strlen(argv[4]) >= NodeUsernameSize ||
      std::strlen(password) >= NodePasswordSize) {
    std::fprintf(stderr, "usage: NODE_PASSWORD=PW %s DUMP NAME BMC_IP USER pxe MAC|disk MAC...\n",
                 argv[0]);
    return 2;
  }
  model::Platform platform(false);
  auto table = smbios_dumps::Publish(smbios_dumps::FromDumpFile(argv[1]));
  model::Nics nics;
  model::Mac mac;
  EFI_HANDLE device = nullptr;
  for (int i = 6; i < argc; i++) {
    if (!ParseMac(argv[i], &mac)) {
      std::fprintf(stderr, "%s: not a MAC address: %s\n", argv[0], argv[i]);
      return 2;
    }
    nics.Add(mac);
    if (pxe) device = nics.BootChild(mac);
  }
  IPMI_TOOL tool{};
  tool.SystemTable = platform.fw.SystemTable();
  tool.ImageHandle = nics.Image(device != nullptr ? device : nics.Disk());
  NODE_RECORD record{};
  std::strcpy(record.Name, argv[2]);
  std::strcpy(record.Username, argv[4]);
  std::strcpy(record.Password, password);
  for (int i = 0; i < 4; i++) record.BmcAddress[i] = static_cast<UINT8>(ip[i]);
  NodeReadSmbios(&tool, &record);
  NodeReadPorts(tool.ImageHandle, &record);
  char text[4096];
  UINTN length = NodeRecordJson(&record, text, sizeof text);
  NodeRecordScrub(&record);
  if (length == 0) return 1;
  std::fwrite(text, 1, length, stdout);
  return 0;
}
