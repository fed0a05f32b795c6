@echo -off
# Run by the UEFI Shell from this stick. %0 is this script's own path, so the
# files are found on whichever fsN: the stick is mapped as.
set path "%0\..;%path%"
load %0\..\IpmiTransport.efi
ipmi status
ipmi mc info
echo "ipmi help lists the other commands, README.TXT on this stick says more."
