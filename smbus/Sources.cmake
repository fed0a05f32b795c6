# SmbusHc.efi's sources (the entry point apart: the host tests have their own).
set(SMBUS_HC_SOURCES
  smbus/IchSmbus.cpp
  smbus/SmbusHcDriver.cpp
  hw/Clock.cpp
)
