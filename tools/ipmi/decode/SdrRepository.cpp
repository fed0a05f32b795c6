// The SDR repository of the BMC or of a dump file, read once a run.
#include "tools/ipmi/decode/SdrRepository.h"

#include "tools/ipmi/ToolFile.h"
#include "tools/ipmi/decode/ReadSize.h"
#include "tools/ipmi/tables/IpmiTables.h"

// What the run has read: the records whole and back to back, as a dump
// file holds them, and how far the BMC's links were followed.
struct SDR_REPOSITORY {
  UINT8 *Data;
  UINTN Used, Room;
  UINTN Cap;        // the longest record kept: Get SDR cannot ask past offset 255
  UINT32 Records;
  UINT16 Next;      // the BMC's next record; FFFFh: none
  BOOLEAN Ended;    // nothing more to read: End says why
  BOOLEAN Refused;  // a quiet walk met a completion code
  EFI_STATUS End;   // EFI_NOT_FOUND past the last record, else the failure, reported
  UINT16 Reservation;
  BOOLEAN Reserved;
  TOOL_READ_SIZE Piece;
  TOOL_ID_SET Seen;  // the IDs read, which a repository that loops repeats
};

namespace {

constexpr UINTN SdrRetries = 4;
constexpr UINTN FirstRoom = 2048;

// ToolCheckResponse, but a quiet walk takes a completion code, without a
// word, for the end of what the BMC will give.
EFI_STATUS Check(IPMI_TOOL *Tool, SDR_REPOSITORY *Sdr, BOOLEAN Quiet, const CHAR16 *What,
                 const IPMI_RESPONSE *R, UINT32 MinData) {
  if (Quiet && R->CompletionCode != 0) {
    Sdr->Refused = TRUE;
    return EFI_DEVICE_ERROR;
  }
  return ToolCheckResponse(Tool, What, R, MinData);
}

EFI_STATUS Reserve(IPMI_TOOL *Tool, SDR_REPOSITORY *Sdr, BOOLEAN Quiet) {
  IPMI_RESPONSE R;
  const CHAR16 *What = EFI_TEXT("Reserve SDR Repository");
  EFI_STATUS Status =
      ToolExchange(Tool, What, IpmiNetFnStorage, IpmiCmdReserveSdrRepository, nullptr, 0, &R);
  if (!EFI_ERROR(Status)) Status = Check(Tool, Sdr, Quiet, What, &R, 2);
  if (EFI_ERROR(Status)) return Status;
  Sdr->Reservation = ToolWord(R.Data);
  Sdr->Reserved = TRUE;
  return EFI_SUCCESS;
}

// One Get SDR of record Id from offset Have into Out: as many bytes as the
// piece allows, no more than the record's Total (0 while its header is not
// whole). The answer must hold the header, or every byte asked for within
// the record; bytes past what was asked are dropped. *Got: the bytes kept.
// EFI_NOT_FOUND: no such record.
EFI_STATUS ReadPiece(IPMI_TOOL *Tool, SDR_REPOSITORY *Sdr, BOOLEAN Quiet, UINT16 Id, UINTN Have,
                     UINTN Total, UINT8 *Out, UINTN *Got, UINT16 *Next) {
  const CHAR16 *What = EFI_TEXT("Get SDR");
  UINTN Reservations = 0;
  for (;;) {
    if (!Sdr->Reserved) {
      EFI_STATUS Status = Reserve(Tool, Sdr, Quiet);
      if (EFI_ERROR(Status)) return Status;
    }
    UINTN Want = Sdr->Piece.Bytes;
    if (Total != 0 && Total - Have < Want) Want = Total - Have;
    UINTN Need = Want;
    if (Total == 0 && SdrHeaderSize - Have < Need) Need = SdrHeaderSize - Have;
    const UINT8 Request[6] = {(UINT8)Sdr->Reservation, (UINT8)(Sdr->Reservation >> 8), (UINT8)Id,
                              (UINT8)(Id >> 8),        (UINT8)Have,                    (UINT8)Want};
    IPMI_RESPONSE R;
    EFI_STATUS Status =
        ToolExchange(Tool, What, IpmiNetFnStorage, IpmiCmdGetSdr, Request, sizeof(Request), &R);
    if (EFI_ERROR(Status)) return Status;
    UINT8 Code = R.CompletionCode;
    // Another requester reserved the repository in between: take it again.
    if (Code == IpmiCompletionReservationCanceled && Reservations++ < SdrRetries) {
      Sdr->Reserved = FALSE;
      continue;
    }
    if (ToolReadSizeHalved(Tool, &Sdr->Piece, Code)) continue;
    if (Code == IpmiCompletionNotPresent && Have == 0) return EFI_NOT_FOUND;
    Status = Check(Tool, Sdr, Quiet, What, &R, (UINT32)(2 + Need));
    if (EFI_ERROR(Status)) return Status;
    *Next = ToolWord(R.Data);
    *Got = R.DataSize - 2 < Want ? R.DataSize - 2 : Want;
    CopyMem(Out, R.Data + 2, *Got);
    return EFI_SUCCESS;
  }
}

// Record Id whole into Out (room for SdrMaxRecordSize bytes): its header
// with the first piece, then the rest up to the length the header gives.
EFI_STATUS ReadRecord(IPMI_TOOL *Tool, SDR_REPOSITORY *Sdr, BOOLEAN Quiet, UINT16 Id, UINT8 *Out,
                      UINTN *Size, UINT16 *Next) {
  UINTN Have = 0, Total = 0;
  while (Total == 0 || Have < Total) {
    UINTN Got = 0;
    EFI_STATUS Status = ReadPiece(Tool, Sdr, Quiet, Id, Have, Total, Out + Have, &Got, Next);
    if (EFI_ERROR(Status)) return Status;
    Have += Got;
    if (Total == 0 && Have >= SdrHeaderSize) {
      Total = SdrHeaderSize + Out[4];
      if (Total > Sdr->Cap) Total = Sdr->Cap;
    }
    if (Total != 0 && Have > Total) Have = Total;
  }
  *Size = Total;
  return EFI_SUCCESS;
}

EFI_STATUS Ended(SDR_REPOSITORY *Sdr, EFI_STATUS Why) {
  Sdr->Ended = TRUE;
  Sdr->End = Why;
  return Why;
}

// The BMC's next record, added to what the run read.
EFI_STATUS Fetch(IPMI_TOOL *Tool, SDR_REPOSITORY *Sdr, BOOLEAN Quiet) {
  // FFFFh ends the repository.
  if (Sdr->Next == 0xFFFF) return Ended(Sdr, EFI_NOT_FOUND);
  if (Sdr->Room - Sdr->Used < SdrMaxRecordSize) {
    UINTN Room = Sdr->Room == 0 ? FirstRoom : 2 * Sdr->Room;
    UINT8 *Data = nullptr;
    if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, Room, (VOID **)&Data)) || Data == nullptr) {
      return Ended(Sdr, ToolFail(Tool, EFI_TEXT("Get SDR"), EFI_OUT_OF_RESOURCES));
    }
    if (Sdr->Data != nullptr) {
      CopyMem(Data, Sdr->Data, Sdr->Used);
      BS->FreePool(Sdr->Data);
    }
    Sdr->Data = Data;
    Sdr->Room = Room;
  }
  UINT16 Id = Sdr->Next, Next = 0xFFFF;
  EFI_STATUS Status = ToolIdSetMark(Tool, &Sdr->Seen, ToolIdSdrRecord, Id);
  if (EFI_ERROR(Status)) return Ended(Sdr, Status);
  UINT8 *Record = Sdr->Data + Sdr->Used;
  UINTN Size = 0;
  Status = ReadRecord(Tool, Sdr, Quiet, Id, Record, &Size, &Next);
  if (EFI_ERROR(Status)) {
    if (Sdr->Refused) return Ended(Sdr, EFI_NOT_FOUND);
    if (Status == EFI_NOT_FOUND && Sdr->Records != 0) {
      // A record that vanished after its predecessor named it.
      ToolError(Tool, EFI_TEXT("ipmi: Get SDR: record %sh is gone: EFI_PROTOCOL_ERROR\n"),
                ToolHex(Id, 4).Text);
      Status = EFI_PROTOCOL_ERROR;
    }
    return Ended(Sdr, Status);
  }
  // 0000h stands for the first record: its own ID is read too, so that a
  // link back to it is seen as the loop it is.
  UINT16 Own = ToolWord(Record);
  if (Id == 0x0000 && Own != Id) {
    Status = ToolIdSetMark(Tool, &Sdr->Seen, ToolIdSdrRecord, Own);
    if (EFI_ERROR(Status)) return Ended(Sdr, Status);
  }
  Sdr->Used += Size;
  Sdr->Records++;
  Sdr->Next = Next;
  return EFI_SUCCESS;
}

// A dump file's records, each checked to lie within the file: the walks
// end with EFI_VOLUME_CORRUPTED at the first that does not.
VOID Load(IPMI_TOOL *Tool, SDR_REPOSITORY *Sdr, VOID *Data, UINTN Size) {
  Sdr->Data = (UINT8 *)Data;
  Sdr->Room = Size;
  Sdr->Cap = SdrMaxRecordSize;
  const UINT8 *Bytes = Sdr->Data;
  while (Sdr->Used < Size) {
    UINTN Left = Size - Sdr->Used;
    if (Left < SdrHeaderSize || Left < SdrHeaderSize + Bytes[Sdr->Used + 4]) {
      ToolError(Tool,
                EFI_TEXT("ipmi: %s: the record at offset %d runs past the file's end (%d bytes): "
                         "EFI_VOLUME_CORRUPTED\n"),
                Tool->SdrFile, (UINT32)Sdr->Used, (UINT32)Size);
      Ended(Sdr, EFI_VOLUME_CORRUPTED);
      return;
    }
    Sdr->Used += SdrHeaderSize + Bytes[Sdr->Used + 4];
    Sdr->Records++;
  }
  Ended(Sdr, EFI_NOT_FOUND);
}

// The run's repository, made at the first walk.
EFI_STATUS Open(IPMI_TOOL *Tool, SDR_REPOSITORY **Out) {
  if (Tool->Sdrs == nullptr) {
    SDR_REPOSITORY *Sdr = nullptr;
    if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, sizeof(*Sdr), (VOID **)&Sdr)) ||
        Sdr == nullptr) {
      return ToolFail(Tool, EFI_TEXT("SDR repository"), EFI_OUT_OF_RESOURCES);
    }
    ZeroMem(Sdr, sizeof(*Sdr));
    Sdr->Cap = 0x100;
    ToolReadSizeStart(Tool, &Sdr->Piece, EFI_TEXT("IpmiToolSdrPiece"), SdrFirstPiece,
                      SdrLeastPiece);
    Tool->Sdrs = Sdr;
  }
  *Out = Tool->Sdrs;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS SdrRepositoryFromFile(IPMI_TOOL *Tool) {
  VOID *Data = nullptr;
  UINTN Size = 0;
  EFI_STATUS Status = ToolReadFile(Tool, Tool->SdrFile, &Data, &Size);
  if (EFI_ERROR(Status)) return ToolFail(Tool, Tool->SdrFile, Status);
  SDR_REPOSITORY *Sdr = nullptr;
  Status = Open(Tool, &Sdr);
  if (EFI_ERROR(Status)) {
    if (Data != nullptr) BS->FreePool(Data);
    return Status;
  }
  Load(Tool, Sdr, Data, Size);
  return EFI_SUCCESS;
}

VOID SdrWalkStart(SDR_WALK *Walk, BOOLEAN Quiet) {
  Walk->At = 0;
  Walk->Quiet = Quiet;
}

VOID SdrWalkEnd(IPMI_TOOL *, SDR_WALK *) {}

EFI_STATUS SdrWalkNext(IPMI_TOOL *Tool, SDR_WALK *Walk, UINT8 *Record, UINTN *Size) {
  SDR_REPOSITORY *Sdr = nullptr;
  EFI_STATUS Status = Open(Tool, &Sdr);
  if (EFI_ERROR(Status)) return Status;
  if (Walk->At >= Sdr->Used) {
    if (Sdr->Ended) return Sdr->End;
    Status = Fetch(Tool, Sdr, Walk->Quiet);
    if (EFI_ERROR(Status)) return Status;
  }
  const UINT8 *At = Sdr->Data + Walk->At;
  UINTN Length = SdrHeaderSize + At[4];
  if (Length > Sdr->Cap) Length = Sdr->Cap;
  CopyMem(Record, At, Length);
  *Size = Length;
  Walk->At += Length;
  return EFI_SUCCESS;
}

VOID SdrRepositoryFree(IPMI_TOOL *Tool) {
  SDR_REPOSITORY *Sdr = Tool->Sdrs;
  if (Sdr == nullptr) return;
  ToolIdSetFree(Tool, &Sdr->Seen);
  if (Sdr->Data != nullptr) BS->FreePool(Sdr->Data);
  BS->FreePool(Sdr);
  Tool->Sdrs = nullptr;
}

EFI_STATUS SdrFindSensor(IPMI_TOOL *Tool, const CHAR16 *Name, SDR_RECORD *Found, UINT8 *Record,
                         UINTN *Size) {
  SDR_WALK Walk;
  SdrWalkStart(&Walk, FALSE);
  EFI_STATUS Status = EFI_SUCCESS;
  for (;;) {
    Status = SdrWalkNext(Tool, &Walk, Record, Size);
    if (EFI_ERROR(Status)) break;
    if (!SdrParse(Record, *Size, Found)) continue;
    UINTN Index = 0;
    while (Found->Name[Index] != 0 && Name[Index] == (CHAR16)(UINT8)Found->Name[Index]) Index++;
    if (Found->Name[Index] == 0 && Name[Index] == 0) break;
  }
  SdrWalkEnd(Tool, &Walk);
  if (Status == EFI_NOT_FOUND) {
    ToolError(Tool, EFI_TEXT("ipmi: sensor '%s': no sensor data record of that name: EFI_NOT_FOUND\n"),
              Name);
  }
  return Status;
}

EFI_STATUS SdrForEach(IPMI_TOOL *Tool, const CHAR16 *What, SDR_EACH Each, const VOID *Context) {
  SDR_WALK Walk;
  SdrWalkStart(&Walk, FALSE);
  UINT8 Record[SdrMaxRecordSize];
  EFI_STATUS Status = EFI_SUCCESS;
  while (!EFI_ERROR(Status)) {
    if (ToolAborted(Tool)) {
      Status = ToolStopped(Tool, What);
      break;
    }
    UINTN Size = 0;
    Status = SdrWalkNext(Tool, &Walk, Record, &Size);
    if (Status == EFI_NOT_FOUND) {
      Status = EFI_SUCCESS;
      break;
    }
    SDR_RECORD S;
    if (EFI_ERROR(Status) || !SdrParse(Record, Size, &S)) continue;
    Status = Each(Tool, &S, Context);
  }
  SdrWalkEnd(Tool, &Walk);
  return Status;
}
