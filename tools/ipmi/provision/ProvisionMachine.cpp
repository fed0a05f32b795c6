// The machine's name for its files: the SMBIOS serial number, else the
// system UUID.
#include "tools/ipmi/provision/Provision.h"

#include "smbios/Smbios.h"

namespace {

// What board makers leave in the serial field of a machine without one.
const char *const Placeholders[] = {
    "To Be Filled By O.E.M.", "Not Specified", "Not Applicable", "Not Available",
    "System Serial Number",   "Serial Number", "Default string", "None",
    "N/A",                    "Unknown",       "0123456789",     "Chassis Serial Number",
};

char Lower(char C) { return C >= 'A' && C <= 'Z' ? (char)(C + 32) : C; }

BOOLEAN Usable(const char *Text, UINTN Length) {
  while (Length > 0 && Text[0] == ' ') Text++, Length--;
  while (Length > 0 && Text[Length - 1] == ' ') Length--;
  for (const char *Placeholder : Placeholders) {
    UINTN I = 0;
    while (I < Length && Placeholder[I] != 0 && Lower(Text[I]) == Lower(Placeholder[I])) I++;
    if (I == Length && Placeholder[I] == 0) return FALSE;
  }
  // "000000", "----", "...": nothing that tells one machine from another.
  for (UINTN I = 0; I < Length; I++) {
    char C = Lower(Text[I]);
    if ((C >= '1' && C <= '9') || (C >= 'a' && C <= 'z')) return TRUE;
  }
  return FALSE;
}

BOOLEAN SafeChar(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' ||
         C == '_' || C == '.';
}

// SMBIOS 2.6 and later: the first three fields little-endian, as dmidecode shows it.
VOID UuidName(const UINT8 *Uuid, CHAR16 Name[ProvisionNameMax + 1]) {
  static const UINT8 Order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  static const char Hex[] = "0123456789ABCDEF";
  UINTN At = 0;
  for (UINTN I = 0; I < 16; I++) {
    if (I == 4 || I == 6 || I == 8 || I == 10) Name[At++] = '-';
    UINT8 B = Uuid[Order[I]];
    Name[At++] = (CHAR16)Hex[B >> 4];
    Name[At++] = (CHAR16)Hex[B & 15];
  }
  Name[At] = 0;
}

}  // namespace

VOID ProvisionSafeName(const char *Text, UINTN Length, CHAR16 Name[ProvisionNameMax + 1]) {
  if (Length > ProvisionNameMax) Length = ProvisionNameMax;
  for (UINTN I = 0; I < Length; I++) {
    // A leading dot would make "." or ".." of a name: a folder's climb.
    BOOLEAN Dot = Text[I] == '.' && I == 0;
    Name[I] = (CHAR16)(SafeChar(Text[I]) && !Dot ? Text[I] : '_');
  }
  Name[Length] = 0;
}

VOID ProvisionMachineName(IPMI_TOOL *Tool, CHAR16 Name[ProvisionNameMax + 1],
                          CHAR16 Raw[ProvisionNameMax + 1]) {
  StrCpy(Name, EFI_TEXT("unknown"));
  Raw[0] = 0;
  if (EFI_ERROR(SmbiosInitialize(Tool->ImageHandle, Tool->SystemTable))) return;
  VOID *Record = nullptr;
  UINT16 Size = 0, Cursor = SmbiosCursorStart;
  if (EFI_ERROR(SmbiosGetRawStructure(1, SmbiosAnyHandle, &Record, &Size, &Cursor)) ||
      Record == nullptr) {
    return;
  }
  const UINT8 *Bytes = (const UINT8 *)Record;
  UINT8 Formatted = Size > 1 ? Bytes[1] : 0;
  UINT8 Number = Size > 7 && Formatted > 7 ? Bytes[7] : 0;
  // A serial too long for the field is taken as far as it holds.
  CHAR8 Field[SmbiosTextFieldSize] = {0};
  EFI_STATUS Status = Number != 0 ? SmbiosGetString(Record, Number, Field) : EFI_NOT_FOUND;
  UINTN Length = 0;
  for (; (Status == EFI_SUCCESS || Status == SMBIOS_ERROR_STRING_TOO_LONG) &&
         Length < SmbiosTextFieldSize && Field[Length] != 0 && Length < ProvisionNameMax;
       Length++) {
    char C = (char)Field[Length];
    Raw[Length] = (CHAR16)(C >= ' ' && C <= '~' ? C : '?');
  }
  Raw[Length] = 0;
  if (Length > 0 && Usable((const char *)Field, Length)) {
    ProvisionSafeName((const char *)Field, Length, Name);
  } else if (Formatted >= 25 && Size >= 25) {
    // All zeros: not present; all FFh: present but not set.
    BOOLEAN Zero = TRUE, Ones = TRUE;
    for (UINTN I = 8; I < 24; I++) {
      Zero &= Bytes[I] == 0x00;
      Ones &= Bytes[I] == 0xFF;
    }
    if (!Zero && !Ones) UuidName(Bytes + 8, Name);
  }
  SmbiosFreeRecord(Record);
}
