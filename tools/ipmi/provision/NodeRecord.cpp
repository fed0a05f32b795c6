#include "tools/ipmi/provision/NodeRecord.h"

#include "smbios/Smbios.h"
#include "tools/ipmi/TextBuffer.h"
#include "tools/ipmi/commands/Channel.h"

namespace {

// ---- SMBIOS ----

// Raw offsets of the fields read (SMBIOS 3.x, each type's structure table).
constexpr UINT8 SystemManufacturerAt = 0x04, SystemProductAt = 0x05, SystemUuidAt = 0x08;
constexpr UINT8 ProcessorStatusAt = 0x18, ProcessorCoresAt = 0x23, ProcessorThreadsAt = 0x25,
                ProcessorThreads2At = 0x2E;
constexpr UINT8 ProcessorPopulated = 0x40;
constexpr UINT8 ArrayUseAt = 0x05, ArrayUseSystemMemory = 0x03;
constexpr UINT8 DeviceArrayAt = 0x04, DeviceSizeAt = 0x0C, DeviceExtendedSizeAt = 0x1C;
constexpr UINT8 RangeStartAt = 0x04, RangeEndAt = 0x08, RangeExtendedStartAt = 0x0F,
                RangeExtendedEndAt = 0x17;

struct RAW {
  const UINT8 *Bytes;
  UINT16 Size;  // the whole structure, strings included
  UINT8 Length() const { return Bytes[1]; }
  BOOLEAN Has(UINT8 At, UINT8 Width) const { return (UINTN)At + Width <= Length(); }
  UINT8 Byte(UINT8 At) const { return Has(At, 1) ? Bytes[At] : 0; }
  UINT16 Word(UINT8 At) const { return Has(At, 2) ? ToolWord(Bytes + At) : 0; }
  UINT32 Dword(UINT8 At) const { return Has(At, 4) ? ToolDword(Bytes + At) : 0; }
  UINT64 Qword(UINT8 At) const {
    return Has(At, 8) ? ToolDword(Bytes + At) | (UINT64)ToolDword(Bytes + At + 4) << 32 : 0;
  }
};

// Every structure of Type, in table order, to Visit. The cursor only moves
// forward; the bound guards against a table that leads it in circles.
template <typename Visit>
VOID EachStructure(UINT8 Type, Visit &&Do) {
  UINT16 Cursor = SmbiosCursorStart;
  for (UINTN Step = 0; Step < 0xFFFF; Step++) {
    VOID *Copy = nullptr;
    UINT16 Size = 0;
    EFI_STATUS Status = SmbiosGetRawStructure(Type, SmbiosAnyHandle, &Copy, &Size, &Cursor);
    if (EFI_ERROR(Status) || Copy == nullptr || Size < 4) {
      if (Copy != nullptr) SmbiosFreeRecord(Copy);
      return;
    }
    Do(RAW{(const UINT8 *)Copy, Size});
    SmbiosFreeRecord(Copy);
    if (Cursor == SmbiosCursorStart) return;
  }
}

// The string whose number is at At, blanks at either end dropped.
VOID Text(const RAW &Raw, UINT8 At, char Out[NodeTextSize]) {
  CHAR8 Field[SmbiosTextFieldSize + 1];
  Field[SmbiosTextFieldSize] = 0;
  Out[0] = 0;
  if (!Raw.Has(At, 1) || SmbiosGetString(Raw.Bytes, Raw.Bytes[At], Field) == SMBIOS_ERROR_NOT_FOUND) {
    return;
  }
  const char *From = (const char *)Field;
  while (*From == ' ') From++;
  UINTN Length = TextLength(From);
  while (Length > 0 && From[Length - 1] == ' ') Length--;
  for (UINTN I = 0; I < Length && I + 1 < NodeTextSize; I++) Out[I] = From[I];
  Out[Length < NodeTextSize ? Length : NodeTextSize - 1] = 0;
}

// From SMBIOS 2.6 on the first three fields are little-endian, as dmidecode
// reads them; before, the bytes stand in network order. All zeros (not
// present) and all FFh (not set) are no UUID.
VOID Uuid(const RAW &Raw, char Out[37]) {
  Out[0] = 0;
  if (!Raw.Has(SystemUuidAt, 16)) return;
  const UINT8 *U = Raw.Bytes + SystemUuidAt;
  BOOLEAN Zeros = TRUE, Ones = TRUE;
  for (UINTN I = 0; I < 16; I++) Zeros = Zeros && U[I] == 0, Ones = Ones && U[I] == 0xFF;
  if (Zeros || Ones) return;
  BOOLEAN Swapped = Smbios3EntryPoint != nullptr ||
                    (SmbiosEntryPoint != nullptr &&
                     (SmbiosEntryPoint->MajorVersion > 2 ||
                      (SmbiosEntryPoint->MajorVersion == 2 && SmbiosEntryPoint->MinorVersion >= 6)));
  static const UINT8 Network[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  static const UINT8 Little[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  const UINT8 *Order = Swapped ? Little : Network;
  TEXT_BUFFER T = TextStart(Out, 37);
  for (UINTN I = 0; I < 16; I++) {
    if (I == 4 || I == 6 || I == 8 || I == 10) TextChar(&T, '-');
    TextNumber(&T, U[Order[I]], 16, 2, '0');
  }
}

UINT32 Threads(const RAW &Raw) {
  if (!(Raw.Byte(ProcessorStatusAt) & ProcessorPopulated)) return 0;
  UINT32 Count = Raw.Byte(ProcessorThreadsAt);
  if (Count == 0xFF && Raw.Has(ProcessorThreads2At, 2)) Count = Raw.Word(ProcessorThreads2At);
  if (Count == 0) Count = Raw.Byte(ProcessorCoresAt);
  return Count != 0 ? Count : 1;
}

// A memory device's size in KiB: bit 15 of Size says KiB units, 7FFFh sends
// to Extended Size (MiB); 0 is an empty slot and FFFFh an unknown size.
UINT64 DeviceKib(const RAW &Raw) {
  UINT16 Size = Raw.Word(DeviceSizeAt);
  if (Size == 0 || Size == 0xFFFF) return 0;
  if (Size == 0x7FFF) return (UINT64)(Raw.Dword(DeviceExtendedSizeAt) & 0x7FFFFFFF) * 1024;
  return Size & 0x8000 ? (UINT64)(Size & 0x7FFF) : (UINT64)Size * 1024;
}

// A mapped range in KiB: FFFFFFFFh in the start sends to the extended
// (byte) addresses.
UINT64 RangeKib(const RAW &Raw) {
  UINT32 Start = Raw.Dword(RangeStartAt), End = Raw.Dword(RangeEndAt);
  if (Start == 0xFFFFFFFF) {
    UINT64 From = Raw.Qword(RangeExtendedStartAt), To = Raw.Qword(RangeExtendedEndAt);
    return To >= From ? (To - From + 1) / 1024 : 0;
  }
  return End >= Start ? (UINT64)End - Start + 1 : 0;
}

// ---- NICs ----

EFI_GUID SnpGuid = EFI_SIMPLE_NETWORK_PROTOCOL_GUID;
EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
EFI_GUID DevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
constexpr UINT8 IfTypeEthernet = 1;  // RFC 1700's ARP hardware type

VOID AddPort(NODE_RECORD *Record, const UINT8 *Mac, BOOLEAN Pxe) {
  for (UINTN I = 0; I < Record->PortCount; I++) {
    if (CompareMem(Record->Ports[I].Mac, Mac, 6) == 0) return;
  }
  if (Record->PortCount == NodeMaxPorts) return;
  NODE_PORT *Port = &Record->Ports[Record->PortCount++];
  CopyMem(Port->Mac, Mac, 6);
  Port->PxeEnabled = Pxe;
}

// The MAC address node of the device path of the handle the image was
// loaded from: a network boot's (the PXE or HTTP child of the NIC). A file
// path on a disk has none.
BOOLEAN BootMac(EFI_HANDLE ImageHandle, UINT8 Mac[6]) {
  EFI_LOADED_IMAGE *Loaded = nullptr;
  EFI_DEVICE_PATH *Path = nullptr;
  if (ImageHandle == nullptr ||
      EFI_ERROR(BS->HandleProtocol(ImageHandle, &LoadedImageGuid, (VOID **)&Loaded)) ||
      Loaded == nullptr || Loaded->DeviceHandle == nullptr ||
      EFI_ERROR(BS->HandleProtocol(Loaded->DeviceHandle, &DevicePathGuid, (VOID **)&Path)) ||
      Path == nullptr) {
    return FALSE;
  }
  // A path is a few nodes; the bound keeps a malformed one from running on.
  for (UINTN Nodes = 0; Nodes < 64; Nodes++) {
    UINT16 Length = (UINT16)(Path->Length[0] | Path->Length[1] << 8);
    if (Path->Type == END_DEVICE_PATH_TYPE || Length < sizeof(EFI_DEVICE_PATH)) return FALSE;
    if (Path->Type == MESSAGING_DEVICE_PATH && Path->SubType == MSG_MAC_ADDR_DP &&
        Length >= sizeof(MAC_ADDR_DEVICE_PATH)) {
      const auto *Node = (const MAC_ADDR_DEVICE_PATH *)Path;
      if (Node->IfType != IfTypeEthernet && Node->IfType != 0) return FALSE;
      CopyMem(Mac, Node->MacAddress.Addr, 6);
      return TRUE;
    }
    Path = (EFI_DEVICE_PATH *)((UINT8 *)Path + Length);
  }
  return FALSE;
}

// ---- JSON ----

// A string's bytes as JSON, ASCII only: valid UTF-8 becomes \u escapes
// (surrogate pairs past U+FFFF), control characters too, and every byte
// that is not part of valid UTF-8 becomes U+FFFD.
VOID JsonString(TEXT_BUFFER *T, const char *Text) {
  TextChar(T, '"');
  const auto *S = (const UINT8 *)Text;
  while (*S != 0) {
    UINT32 C = *S, Need = 0, Min = 0;
    if (C >= 0xF0 && C <= 0xF4) Need = 3, C &= 0x07, Min = 0x10000;
    else if (C >= 0xE0 && C <= 0xEF) Need = 2, C &= 0x0F, Min = 0x800;
    else if (C >= 0xC2 && C <= 0xDF) Need = 1, C &= 0x1F, Min = 0x80;
    else if (C >= 0x80) C = 0xFFFD;
    UINT32 Taken = 1;
    for (; Taken <= Need && (S[Taken] & 0xC0) == 0x80; Taken++) C = C << 6 | (S[Taken] & 0x3F);
    if (Taken <= Need || C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) {
      C = 0xFFFD, Taken = 1;
    }
    S += Taken;
    if (C == '"' || C == '\\') {
      TextChar(T, '\\'), TextChar(T, (char)C);
    } else if (C >= 0x20 && C < 0x7F) {
      TextChar(T, (char)C);
    } else {
      if (C >= 0x10000) {
        C -= 0x10000;
        TextAdd(T, "\\u"), TextNumber(T, 0xD800 + (C >> 10), 16, 4, '0');
        C = 0xDC00 + (C & 0x3FF);
      }
      TextAdd(T, "\\u"), TextNumber(T, C, 16, 4, '0');
    }
  }
  TextChar(T, '"');
}

BOOLEAN Hex(char C) { return (C >= '0' && C <= '9') || ((C | 0x20) >= 'a' && (C | 0x20) <= 'f'); }

// 8-4-4-4-12 hex digits: a machine without a serial is named by its UUID.
BOOLEAN UuidShaped(const char *Text) {
  UINTN I = 0;
  for (; Text[I] != 0; I++) {
    if (I > 35 || ((I == 8 || I == 13 || I == 18 || I == 23) ? Text[I] != '-' : !Hex(Text[I]))) {
      return FALSE;
    }
  }
  return I == 36;
}

// Ironic takes node names of RFC 3986's unreserved characters, the report
// folder's name may hold others a FAT name allows; and it refuses a name
// that looks like a UUID (its own node ids): such a name gets "uuid-".
VOID NodeName(const char *Folder, char Out[NodeTextSize + 5]) {
  TEXT_BUFFER T = TextStart(Out, NodeTextSize + 5);
  if (UuidShaped(Folder)) TextAdd(&T, "uuid-");
  for (UINTN I = 0; Folder[I] != 0; I++) {
    char C = Folder[I];
    BOOLEAN Keep = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') ||
                   C == '-' || C == '.' || C == '_' || C == '~';
    TextChar(&T, Keep ? C : '_');
  }
}

// One "key": value line of an object, indented by Depth levels; Last
// leaves the comma off.
VOID Key(TEXT_BUFFER *T, UINTN Depth, const char *Name) {
  for (UINTN I = 0; I < Depth; I++) TextAdd(T, "  ");
  JsonString(T, Name);
  TextAdd(T, ": ");
}

VOID End(TEXT_BUFFER *T, BOOLEAN Last) { TextAdd(T, Last ? "\n" : ",\n"); }

VOID StringMember(TEXT_BUFFER *T, UINTN Depth, const char *Name, const char *Value, BOOLEAN Last) {
  Key(T, Depth, Name);
  JsonString(T, Value);
  End(T, Last);
}

VOID NumberMember(TEXT_BUFFER *T, UINTN Depth, const char *Name, UINT64 Value, BOOLEAN Last) {
  Key(T, Depth, Name);
  char Digits[21];
  UINTN Count = 0;
  do Digits[Count++] = (char)('0' + Value % 10), Value /= 10;
  while (Value != 0);
  while (Count > 0) TextChar(T, Digits[--Count]);
  End(T, Last);
}

}  // namespace

VOID NodeReadSmbios(IPMI_TOOL *Tool, NODE_RECORD *Record) {
  Record->Uuid[0] = Record->Manufacturer[0] = Record->Product[0] = 0;
  Record->Cpus = 0;
  Record->MemoryMb = 0;
  if (EFI_ERROR(SmbiosInitialize(Tool->ImageHandle, Tool->SystemTable))) return;
  BOOLEAN SystemSeen = FALSE;
  EachStructure(1, [&](const RAW &Raw) {
    if (SystemSeen) return;
    SystemSeen = TRUE;
    Text(Raw, SystemManufacturerAt, Record->Manufacturer);
    Text(Raw, SystemProductAt, Record->Product);
    Uuid(Raw, Record->Uuid);
  });
  EachStructure(4, [&](const RAW &Raw) { Record->Cpus += Threads(Raw); });
  // Arrays for other uses (video, flash, cache memory) are no RAM.
  UINT16 Other[32];
  UINTN OtherCount = 0;
  EachStructure(16, [&](const RAW &Raw) {
    if (Raw.Byte(ArrayUseAt) != ArrayUseSystemMemory && OtherCount < 32) {
      Other[OtherCount++] = Raw.Word(2);
    }
  });
  UINT64 Kib = 0;
  EachStructure(17, [&](const RAW &Raw) {
    for (UINTN I = 0; I < OtherCount; I++) {
      if (Other[I] == Raw.Word(DeviceArrayAt)) return;
    }
    Kib += DeviceKib(Raw);
  });
  if (Kib == 0) EachStructure(19, [&](const RAW &Raw) { Kib += RangeKib(Raw); });
  Record->MemoryMb = Kib / 1024;
}

VOID NodeReadPorts(EFI_HANDLE ImageHandle, NODE_RECORD *Record) {
  Record->PortCount = 0;
  UINT8 Mac[6];
  if (BootMac(ImageHandle, Mac)) {
    AddPort(Record, Mac, TRUE);
    return;
  }
  EFI_HANDLE *Handles = nullptr;
  UINTN Count = 0;
  if (EFI_ERROR(LibLocateHandle(ByProtocol, &SnpGuid, nullptr, &Count, &Handles))) return;
  for (UINTN I = 0; I < Count; I++) {
    EFI_SIMPLE_NETWORK *Snp = nullptr;
    if (EFI_ERROR(BS->HandleProtocol(Handles[I], &SnpGuid, (VOID **)&Snp)) || Snp == nullptr ||
        Snp->Mode == nullptr || Snp->Mode->IfType != IfTypeEthernet ||
        Snp->Mode->HwAddressSize != 6) {
      continue;
    }
    // The current address is the one the NIC's DHCP requests come from,
    // which is what Ironic matches a port by.
    AddPort(Record, Snp->Mode->CurrentAddress.Addr, FALSE);
  }
  if (Handles != nullptr) BS->FreePool(Handles);
}

EFI_STATUS NodeReadBmcAddress(IPMI_TOOL *Tool, UINTN WaitSeconds, NODE_RECORD *Record) {
  const CHAR16 *What = EFI_TEXT("node record: the BMC's address");
  TOOL_LAN_ADDRESS Address;
  for (UINTN Waited = 0;; Waited++) {
    EFI_STATUS Status = ToolReadLanAddress(Tool, What, &Address);
    if (EFI_ERROR(Status)) return Status;
    if ((Address.Ip[0] | Address.Ip[1] | Address.Ip[2] | Address.Ip[3]) != 0) break;
    if (Address.Source == ToolIpSourceStatic || Waited >= WaitSeconds) {
      ToolError(Tool, EFI_TEXT("ipmi: %s: 0.0.0.0 (%a) after %d s: EFI_NOT_READY\n"), What,
                Address.Source == ToolIpSourceStatic ? "static" : "no lease", Waited);
      return EFI_NOT_READY;
    }
    BS->Stall(1000000);
  }
  CopyMem(Record->BmcAddress, Address.Ip, 4);
  return EFI_SUCCESS;
}

UINTN NodeRecordJson(const NODE_RECORD *Record, char *Buffer, UINTN Size) {
  TEXT_BUFFER T = TextStart(Buffer, Size);
  char Name[NodeTextSize + 5];
  NodeName(Record->Name, Name);
  char Address[16];
  TEXT_BUFFER A = TextStart(Address, sizeof(Address));
  for (UINTN I = 0; I < 4; I++) {
    if (I != 0) TextChar(&A, '.');
    TextNumber(&A, Record->BmcAddress[I], 10, 1, '0');
  }
  TextAdd(&T, "{\n");
  StringMember(&T, 1, "name", Name, FALSE);
  StringMember(&T, 1, "driver", "ipmi", FALSE);
  Key(&T, 1, "driver_info");
  TextAdd(&T, "{\n");
  StringMember(&T, 2, "ipmi_address", Address, FALSE);
  // A login the run does not know is left for the operator to add.
  if (Record->Username[0] != 0) StringMember(&T, 2, "ipmi_username", Record->Username, FALSE);
  if (Record->Password[0] != 0) StringMember(&T, 2, "ipmi_password", Record->Password, FALSE);
  NumberMember(&T, 2, "ipmi_port", 623, TRUE);
  TextAdd(&T, "  },\n");
  Key(&T, 1, "properties");
  TextAdd(&T, "{\n");
  BOOLEAN Memory = Record->MemoryMb != 0;
  // Ironic names the architecture as the OS does.
#if defined(__x86_64__)
  StringMember(&T, 2, "cpu_arch", "x86_64", Record->Cpus == 0 && !Memory);
#elif defined(__aarch64__)
  StringMember(&T, 2, "cpu_arch", "aarch64", Record->Cpus == 0 && !Memory);
#else
#error "the architecture's name for Ironic"
#endif
  if (Record->Cpus != 0) NumberMember(&T, 2, "cpus", Record->Cpus, !Memory);
  if (Memory) NumberMember(&T, 2, "memory_mb", Record->MemoryMb, TRUE);
  TextAdd(&T, "  },\n");
  // The extra facts, those the table has, in order.
  const struct {
    const char *Name;
    const char *Value;
  } Extra[] = {{"system_uuid", Record->Uuid},
               {"manufacturer", Record->Manufacturer},
               {"product", Record->Product}};
  Key(&T, 1, "extra");
  UINTN Left = 0;
  for (const auto &E : Extra) Left += E.Value[0] != 0;
  BOOLEAN Any = Left != 0;
  TextAdd(&T, Any ? "{\n" : "{");
  for (const auto &E : Extra) {
    if (E.Value[0] != 0) StringMember(&T, 2, E.Name, E.Value, --Left == 0);
  }
  TextAdd(&T, Any ? "  },\n" : "},\n");
  Key(&T, 1, "ports");
  TextChar(&T, '[');
  for (UINTN P = 0; P < Record->PortCount; P++) {
    TextAdd(&T, "\n    {\"address\": \"");
    for (UINTN I = 0; I < 6; I++) {
      if (I != 0) TextChar(&T, ':');
      TextNumber(&T, Record->Ports[P].Mac[I], 16, 2, '0');
    }
    TextAdd(&T, "\", \"pxe_enabled\": ");
    TextAdd(&T, Record->Ports[P].PxeEnabled ? "true}" : "false}");
    if (P + 1 < Record->PortCount) TextChar(&T, ',');
  }
  TextAdd(&T, Record->PortCount != 0 ? "\n  ]\n}\n" : "]\n}\n");
  // A full buffer may have cut the text anywhere.
  if (T.Length + 1 >= Size) {
    ToolScrub(Buffer, Size);
    return 0;
  }
  return T.Length;
}

VOID NodeRecordScrub(NODE_RECORD *Record) { ToolScrub(Record, sizeof(*Record)); }
