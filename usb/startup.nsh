@echo -off
# Run by the UEFI Shell from this stick. %0 is this script's own path, so the
# files are found on whichever fsN: the stick is mapped as.
set path "%0\..;%path%"
load %0\..\IpmiTransport.efi
ipmi status
ipmi mc info
# A machine's BMC settings from \provision\<serial>.conf, else
# \provision\default.conf; a report of each run in \reports\<serial>\.
# ipmi config machine sets ipmiserial and ipmiconf ("none": no file).
ipmi config machine -d %0\..\provision
if "%ipmiconf%" == "none" then
  echo "No \provision\ file for this machine: its BMC is left as it is."
else
  if not exist %0\..\reports then
    mkdir %0\..\reports
  endif
  if not exist %0\..\reports\%ipmiserial% then
    mkdir %0\..\reports\%ipmiserial%
  endif
  ipmi config commit -f %ipmiconf% >a %0\..\reports\%ipmiserial%\applied.txt
  ipmi config diff -f %ipmiconf% >a %0\..\reports\%ipmiserial%\differs.txt
  ipmi mc info >a %0\..\reports\%ipmiserial%\mc-info.txt
  ipmi lan print >a %0\..\reports\%ipmiserial%\lan-print.txt
  # The SDR repository read once, for fru print and sel elist alike, and
  # kept with the report (ipmitool -S sdr.bin reads it too). Without it
  # (a BMC without a repository) each asks the BMC.
  ipmi sdr dump %0\..\reports\%ipmiserial%\sdr.bin
  if exist %0\..\reports\%ipmiserial%\sdr.bin then
    ipmi -S %0\..\reports\%ipmiserial%\sdr.bin fru print >a %0\..\reports\%ipmiserial%\fru-print.txt
    ipmi -S %0\..\reports\%ipmiserial%\sdr.bin sel elist >a %0\..\reports\%ipmiserial%\sel-elist.txt
  else
    ipmi fru print >a %0\..\reports\%ipmiserial%\fru-print.txt
    ipmi sel elist >a %0\..\reports\%ipmiserial%\sel-elist.txt
  endif
  ipmi smbios --dump-bin %0\..\reports\%ipmiserial%\smbios.bin
  echo "%ipmiconf% committed; the report is in \reports\%ipmiserial%\ on this stick."
endif
echo "ipmi help lists the other commands, README.TXT on this stick says more."
