// fru print [id]: the chassis, board and product areas of a FRU device,
// read through NetFn Storage, in ipmitool's layout. Without an ID: the
// BMC's own FRU device 0, then each logical FRU device its SDRs locate.
#include "tools/ipmi/decode/FruDecode.h"
#include "tools/ipmi/tables/IpmiTables.h"
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/ToolFile.h"
#include "tools/ipmi/decode/SdrRepository.h"

namespace {

constexpr UINT8 BmcAddress = 0x20;

// The first Read FRU Data piece: ipmi_sim takes up to 34 bytes and a SMIC
// response holds at most 64 data bytes; a larger first piece would cost
// every BMC that takes less a refused exchange. It halves down to 8 where
// a BMC refuses it, for the rest of the command.
constexpr UINT8 FruFirstPiece = 32;
constexpr UINT8 FruLeastPiece = 8;

// A FRU device and the bytes of it read so far: one run [From, To) that
// each read continues in whole pieces, so that the common header and the
// areas come in as few Read FRU Data as the pieces allow, across the areas'
// boundaries.
struct FRU_DEVICE {
  UINT8 Id;
  UINT32 Size;
  BOOLEAN Words;  // accessed by words: offsets and counts in words
  UINT8 *Data;    // Size bytes from the pool; nullptr for an empty device
  UINT32 From, To;
};

VOID CloseFru(FRU_DEVICE *Fru) {
  if (Fru->Data != nullptr) BS->FreePool(Fru->Data);
  Fru->Data = nullptr;
}

EFI_STATUS OpenFru(IPMI_TOOL *Tool, UINT8 Id, FRU_DEVICE *Fru) {
  ZeroMem(Fru, sizeof(*Fru));
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("Get FRU Inventory Area Info"), IpmiNetFnStorage,
                                  IpmiCmdGetFruInventoryAreaInfo, &Id, 1, &R, 3);
  if (EFI_ERROR(Status)) return Status;
  Fru->Id = Id;
  Fru->Size = ToolWord(R.Data);
  Fru->Words = (R.Data[2] & 0x01) != 0;
  if (Fru->Size != 0 &&
      (EFI_ERROR(BS->AllocatePool(EfiLoaderData, Fru->Size, (VOID **)&Fru->Data)) ||
       Fru->Data == nullptr)) {
    Fru->Data = nullptr;
    return ToolFail(Tool, EFI_TEXT("fru"), EFI_OUT_OF_RESOURCES);
  }
  if (Tool->FruPiece.Bytes == 0) {
    ToolReadSizeStart(Tool, &Tool->FruPiece, EFI_TEXT("IpmiToolFruPiece"), FruFirstPiece,
                      FruLeastPiece);
  }
  return EFI_SUCCESS;
}

// Count bytes from Offset (within the device) into Fru->Data at Offset:
// there already, or read on from the run's end, a whole piece at a time; a
// read elsewhere starts a new run there.
EFI_STATUS ReadFru(IPMI_TOOL *Tool, FRU_DEVICE *Fru, UINT32 Offset, UINTN Count) {
  const CHAR16 *What = EFI_TEXT("Read FRU Data");
  UINT32 Unit = Fru->Words ? 2 : 1;
  UINT32 End = Offset + (UINT32)Count;
  if (Offset < Fru->From || Offset > Fru->To) Fru->From = Fru->To = Offset;
  while (Fru->To < End) {
    UINT32 Piece = Tool->FruPiece.Bytes;
    if (Fru->Size - Fru->To < Piece) Piece = Fru->Size - Fru->To;
    UINT32 At = Fru->To / Unit;
    const UINT8 Request[4] = {Fru->Id, (UINT8)At, (UINT8)(At >> 8),
                              (UINT8)((Piece + Unit - 1) / Unit)};
    IPMI_RESPONSE R;
    EFI_STATUS Status =
        ToolExchange(Tool, What, IpmiNetFnStorage, IpmiCmdReadFruData, Request, sizeof(Request), &R);
    if (EFI_ERROR(Status)) return Status;
    if (ToolReadSizeHalved(Tool, &Tool->FruPiece, R.CompletionCode)) continue;
    Status = ToolCheckResponse(Tool, What, &R, 2);
    // The count byte, then as many units as it says.
    if (!EFI_ERROR(Status)) Status = ToolCheckResponse(Tool, What, &R, 1 + R.Data[0] * Unit);
    if (EFI_ERROR(Status)) return Status;
    // Word access starting at an odd offset is not possible; the byte
    // offsets the areas use are multiples of 8.
    UINT32 Got = R.Data[0] * Unit;
    if (Got > Piece) Got = Piece;
    if (Got == 0) {
      ToolError(Tool, EFI_TEXT("ipmi: %s: no data returned: EFI_PROTOCOL_ERROR\n"), What);
      return EFI_PROTOCOL_ERROR;
    }
    CopyMem(Fru->Data + Fru->To, R.Data + 1, Got);
    Fru->To += Got;
  }
  return EFI_SUCCESS;
}

VOID PrintLine(VOID *Context, const char *Name, const char *Text) {
  IPMI_TOOL *Tool = (IPMI_TOOL *)Context;
  ToolPrint(Tool, EFI_TEXT(" "));
  ToolField(Tool, Name, 22);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), Text);
}

// The common header's area offsets in order. The internal use and
// multi-record areas are not shown, but must lie within the device too.
struct AREA_NAME {
  UINT8 Index;
  const CHAR16 *Name;
  BOOLEAN Shown;
};

const AREA_NAME AreaNames[] = {
    {1, EFI_TEXT("internal use"), FALSE},
    {FruAreaChassis, EFI_TEXT("chassis"), TRUE},
    {FruAreaBoard, EFI_TEXT("board"), TRUE},
    {FruAreaProduct, EFI_TEXT("product"), TRUE},
    {5, EFI_TEXT("multi-record"), FALSE},
};

EFI_STATUS Corrupt(IPMI_TOOL *Tool, const FRU_DEVICE *Fru, const AREA_NAME &Name,
                   const CHAR16 *Why) {
  ToolError(Tool, EFI_TEXT("ipmi: FRU %d: %s area %s: EFI_VOLUME_CORRUPTED\n"), (UINT32)Fru->Id,
            Name.Name, Why);
  return EFI_VOLUME_CORRUPTED;
}

// One info area at Offset, read and shown. An area that does not lie
// within the device, or whose fields run past its end, is
// EFI_VOLUME_CORRUPTED; a wrong checksum is said, but the fields are shown,
// as ipmitool shows them.
EFI_STATUS PrintArea(IPMI_TOOL *Tool, FRU_DEVICE *Fru, const AREA_NAME &Name, UINT32 Offset) {
  CHAR16 Why[96];
  // Version and length first.
  if (Offset + 2 > Fru->Size) {
    UnicodeSPrint(Why, sizeof(Why), EFI_TEXT("at offset %d lies outside the device's %d bytes"),
                  Offset, Fru->Size);
    return Corrupt(Tool, Fru, Name, Why);
  }
  if (!Name.Shown) return EFI_SUCCESS;
  EFI_STATUS Status = ReadFru(Tool, Fru, Offset, 2);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *Area = Fru->Data + Offset;
  UINTN Size = Area[1] * 8u;
  if (Size < 2) return EFI_SUCCESS;
  if (Offset + Size > Fru->Size) {
    UnicodeSPrint(Why, sizeof(Why),
                  EFI_TEXT("of %d bytes at offset %d ends outside the device's %d bytes"),
                  (UINT32)Size, Offset, Fru->Size);
    return Corrupt(Tool, Fru, Name, Why);
  }
  Status = ReadFru(Tool, Fru, Offset + 2, Size - 2);
  if (EFI_ERROR(Status)) return Status;
  if (!FruDecodeArea((FRU_AREA)Name.Index, Area, Size, PrintLine, Tool)) {
    return Corrupt(Tool, Fru, Name, EFI_TEXT("ends within its fields"));
  }
  if (!FruChecksumOk(Area, Size)) {
    ToolError(Tool, EFI_TEXT("ipmi: FRU %d: %s area checksum is wrong\n"), (UINT32)Fru->Id,
              Name.Name);
  }
  return EFI_SUCCESS;
}

// One FRU device's areas; the first failure is the result, the areas
// after it still shown.
EFI_STATUS PrintAreas(IPMI_TOOL *Tool, FRU_DEVICE *Device) {
  FRU_DEVICE &Fru = *Device;
  UINT8 Id = Fru.Id;
  if (Fru.Size < FruHeaderSize) return EFI_SUCCESS;  // nothing stored
  EFI_STATUS Status = ReadFru(Tool, &Fru, 0, FruHeaderSize);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *Header = Fru.Data;
  if ((Header[0] & 0x0F) != FruFormatVersion) {
    ToolError(Tool, EFI_TEXT("ipmi: FRU %d: unknown FRU header version 0x%s: EFI_UNSUPPORTED\n"),
              (UINT32)Id, ToolHex(Header[0], 2).Text);
    return EFI_UNSUPPORTED;
  }
  if (!FruChecksumOk(Header, FruHeaderSize)) {
    ToolError(Tool, EFI_TEXT("ipmi: FRU %d: common header checksum is wrong\n"), (UINT32)Id);
  }
  EFI_STATUS Result = EFI_SUCCESS;
  for (const AREA_NAME &Name : AreaNames) {
    UINT32 Offset = Header[Name.Index] * 8u;
    if (Offset == 0) continue;
    Status = PrintArea(Tool, &Fru, Name, Offset);
    if (Status == EFI_VOLUME_CORRUPTED) {
      if (!EFI_ERROR(Result)) Result = Status;
    } else if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return Result;
}

EFI_STATUS PrintFru(IPMI_TOOL *Tool, UINT8 Id) {
  FRU_DEVICE Fru;
  EFI_STATUS Status = OpenFru(Tool, Id, &Fru);
  if (!EFI_ERROR(Status)) Status = PrintAreas(Tool, &Fru);
  CloseFru(&Fru);
  return Status;
}

EFI_STATUS PrintDescribed(IPMI_TOOL *Tool, const char *Name, UINT8 Id) {
  ToolPrint(Tool, EFI_TEXT("FRU Device Description : %a (ID %d)\n"), Name, (UINT32)Id);
  EFI_STATUS Status = PrintFru(Tool, Id);
  ToolPrint(Tool, EFI_TEXT("\n"));
  return Status;
}

EFI_STATUS FruPrint(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  if (Argc > 0) {
    UINT64 Id = 0;
    if (!ToolParseNumber(Argv[0], 0xFE, &Id)) {
      return ToolBadNumber(Tool, EFI_TEXT("the FRU ID"), Argv[0], 0xFE);
    }
    return PrintFru(Tool, (UINT8)Id);
  }
  // A device that fails is reported and the others still shown; the first
  // failure is the result.
  EFI_STATUS Result = PrintDescribed(Tool, "Builtin FRU Device", 0);
  SDR_WALK Walk;
  SdrWalkStart(&Walk, FALSE);
  UINT8 Record[SdrMaxRecordSize];
  for (;;) {
    if (ToolAborted(Tool)) {
      Result = ToolStopped(Tool, EFI_TEXT("fru print"));
      break;
    }
    UINTN Size = 0;
    EFI_STATUS Status = SdrWalkNext(Tool, &Walk, Record, &Size);
    if (Status == EFI_NOT_FOUND) break;
    if (EFI_ERROR(Status)) {
      if (!EFI_ERROR(Result)) Result = Status;
      break;
    }
    SDR_RECORD S;
    if (!SdrParse(Record, Size, &S) || S.Type != SdrTypeFruLocator || !S.Logical) continue;
    // Devices behind other controllers would need bridging; the BMC's
    // device 0 is shown already.
    if (S.OwnerId != BmcAddress || S.Number == 0) continue;
    Status = PrintDescribed(Tool, S.Name, S.Number);
    if (EFI_ERROR(Status) && !EFI_ERROR(Result)) Result = Status;
  }
  SdrWalkEnd(Tool, &Walk);
  return Result;
}

// The device's bytes, all of them, into a file: what ipmitool fru read
// writes and fru write and ekanalyzer read.
EFI_STATUS FruRead(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  UINT64 Id = 0;
  if (!ToolParseNumber(Argv[0], 0xFE, &Id)) {
    return ToolBadNumber(Tool, EFI_TEXT("the FRU ID"), Argv[0], 0xFE);
  }
  FRU_DEVICE Fru;
  EFI_STATUS Status = OpenFru(Tool, (UINT8)Id, &Fru);
  if (!EFI_ERROR(Status)) {
    ToolPrint(Tool, EFI_TEXT("Fru Size         : %d bytes\n"), Fru.Size);
    Status = ReadFru(Tool, &Fru, 0, Fru.Size);
  }
  if (!EFI_ERROR(Status)) {
    Status = ToolWriteFile(Tool, Argv[1], Fru.Data, Fru.Size);
    if (EFI_ERROR(Status)) ToolFail(Tool, Argv[1], Status);
  }
  CloseFru(&Fru);
  if (!EFI_ERROR(Status)) ToolPrint(Tool, EFI_TEXT("Done\n"));
  return Status;
}

const TOOL_COMMAND FruRows[] = {
    {{"fru", "print"},
     0,
     1,
     TRUE,
     FruPrint,
     EFI_TEXT("fru print [<id>]"),
     EFI_TEXT("FRU chassis, board and product areas")},
    {{"fru", "read"},
     2,
     2,
     TRUE,
     FruRead,
     EFI_TEXT("fru read <id> <file>"),
     EFI_TEXT("save a FRU device's bytes in a file")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupFru = {
    "fru", EFI_TEXT("  id: up to 254; without it FRU 0 and each logical FRU the BMC's SDRs name\n"
                    "  fru read: the device's bytes into a file, as ipmitool fru read\n"),
    TOOL_ROWS(FruRows)};
