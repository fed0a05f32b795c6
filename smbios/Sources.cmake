# Sources of the SMBIOS library, relative to the repository root.
set(SMBIOS_SOURCES
  smbios/SmbiosLookup.cpp
  smbios/SmbiosDecoder.cpp
  smbios/SmbiosServices.cpp
)
