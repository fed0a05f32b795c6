@echo -off
# Run by the UEFI Shell from this stick (the firmware boots the stick's
# \EFI\BOOT\BOOTX64.EFI instead where it can). %0 is this script's own path,
# so the files are found on whichever fsN: the stick is mapped as.
set path "%0\..;%path%"
load %0\..\IpmiTransport.efi
ipmi status
ipmi mc info
# A machine's BMC settings from \provision\<serial>.conf, else
# \provision\default.conf; a report of each run in \reports\<serial>\<run>\,
# its outcome first in result.txt.
if exist %0\..\provision then
  ipmi provision -d %0\..
endif
echo "ipmi help lists the other commands, README.TXT on this stick says more."
