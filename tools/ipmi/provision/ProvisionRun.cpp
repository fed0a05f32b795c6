// One provisioning run: the steps, the report and the outcome.
#include "tools/ipmi/provision/Provision.h"

#include "tools/ipmi/TextBuffer.h"
#include "tools/ipmi/config/ConfigCommit.h"
#include "tools/ipmi/provision/Password.h"
#include "tools/ipmi/provision/ProvisionLogin.h"

namespace {

const CHAR16 *const OutcomeWords[] = {EFI_TEXT("OK"), EFI_TEXT("FAILED"), EFI_TEXT("NO FILE")};

// ---- capture ----

EFI_STATUS EFIAPI CaptureOutput(SIMPLE_TEXT_OUTPUT_INTERFACE *This, CHAR16 *String) {
  PROVISION_CAPTURE *Capture = (PROVISION_CAPTURE *)This;
  for (CHAR16 *At = String; *At != 0; At++) {
    if (*At == '\r') continue;
    BOOLEAN Text = *At == '\n' || *At == '\t' || (*At >= ' ' && *At <= '~');
    ConfigTextChar(&Capture->Text, Text ? (char)*At : '?');
  }
  // Never an empty write: consoles redirected to a file have been seen to
  // mishandle one.
  if (Capture->Echo != nullptr && String[0] != 0) Capture->Echo->OutputString(Capture->Echo, String);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CaptureQuery(SIMPLE_TEXT_OUTPUT_INTERFACE *, UINTN, UINTN *, UINTN *) {
  return EFI_UNSUPPORTED;  // no screen: output is never paged
}

// ---- the files a command writes (smbios --dump-bin), kept ----

struct RUN;
// A file an earlier step of the run wrote (sdr.bin), as reads find it.
EFI_STATUS ReadCollected(const RUN *Run, const CHAR16 *Path, VOID *Buffer, UINTN *Size);

struct COLLECTOR {
  TOOL_FILES Files;  // first
  TOOL_FILES *Through;  // reads of other files go here
  const RUN *Run;
  UINT8 *Data;
  UINTN Size;
};

EFI_STATUS CollectWrite(TOOL_FILES *This, const CHAR16 *, const VOID *Data, UINTN Size) {
  COLLECTOR *C = (COLLECTOR *)This;
  if (C->Data != nullptr) BS->FreePool(C->Data);
  C->Data = nullptr;
  C->Size = 0;
  if (Size == 0) return EFI_SUCCESS;
  VOID *Copy = nullptr;
  if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, Size, &Copy)) || Copy == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  CopyMem(Copy, Data, Size);
  C->Data = (UINT8 *)Copy;
  C->Size = Size;
  return EFI_SUCCESS;
}

EFI_STATUS CollectRead(TOOL_FILES *This, const CHAR16 *Path, VOID *Buffer, UINTN *Size) {
  COLLECTOR *C = (COLLECTOR *)This;
  EFI_STATUS Status = ReadCollected(C->Run, Path, Buffer, Size);
  if (Status != EFI_NOT_FOUND) return Status;
  if (C->Through == nullptr) return EFI_UNSUPPORTED;
  return C->Through->Read(C->Through, Path, Buffer, Size);
}

// ---- the run ----

constexpr UINTN MaxReports = 8;

struct REPORT {
  const CHAR16 *Name;
  PROVISION_CAPTURE Out;
  UINT8 *Binary;  // .bin: the collected file instead
  UINTN BinarySize;
};

struct RUN {
  IPMI_TOOL *Tool;
  const PROVISION_PLACE *Place;
  PROVISION_RESULT *Result;
  REPORT Reports[MaxReports];
  UINTN Count;
};

// One command line, split at blanks as the Shell would (the paths given
// never hold any).
EFI_STATUS RunLine(IPMI_TOOL *Tool, const CHAR16 *Line) {
  CHAR16 Words[ProvisionPathMax + 64];
  StrnCpy(Words, Line, sizeof(Words) / sizeof(Words[0]) - 1);
  Words[sizeof(Words) / sizeof(Words[0]) - 1] = 0;
  CHAR16 *Argv[12] = {EFI_TEXT("ipmi")};
  UINTN Argc = 1;
  for (CHAR16 *At = Words; *At != 0 && Argc < 12;) {
    while (*At == ' ') *At++ = 0;
    if (*At == 0) break;
    Argv[Argc++] = At;
    while (*At != 0 && *At != ' ') At++;
  }
  return IpmiToolRun(Tool, Argc, Argv);
}

// One step of the run: a command line, or a config function.
typedef EFI_STATUS (*STEP)(IPMI_TOOL *Tool, const VOID *Context);

EFI_STATUS LineStep(IPMI_TOOL *Tool, const VOID *Line) { return RunLine(Tool, (const CHAR16 *)Line); }

struct CONFIG_STEP {
  EFI_STATUS (*Run)(IPMI_TOOL *Tool, const CONFIG_FILE_OPTIONS *Options, CONFIG_OUTCOME *Outcome);
  const CONFIG_FILE_OPTIONS *Options;
  CONFIG_OUTCOME *Outcome;
};

EFI_STATUS ConfigStep(IPMI_TOOL *Tool, const VOID *Context) {
  const CONFIG_STEP *Step = (const CONFIG_STEP *)Context;
  return Step->Run(Tool, Step->Options, Step->Outcome);
}

// A step with its standard output kept as the report Name (nullptr: not
// kept), also shown on the console when Show is set; its errors go to the
// console. A file it writes (smbios --dump-bin) is kept as the report.
EFI_STATUS RunStep(RUN *Run, const CHAR16 *Name, BOOLEAN Show, STEP Step, const VOID *Context) {
  IPMI_TOOL *Tool = Run->Tool;
  SIMPLE_TEXT_OUTPUT_INTERFACE *Out = Tool->Out;
  TOOL_FILES *Files = Tool->Files;
  REPORT *Report = Name != nullptr && Run->Count < MaxReports ? &Run->Reports[Run->Count++] : nullptr;
  PROVISION_CAPTURE Discard;
  ProvisionCaptureStart(&Discard, Show ? Out : nullptr);
  COLLECTOR Collector = {{CollectWrite, CollectRead}, Files, Run, nullptr, 0};
  if (Report != nullptr) {
    Report->Name = Name;
    ProvisionCaptureStart(&Report->Out, Show ? Out : nullptr);
    Tool->Out = &Report->Out.Sink;
  } else {
    Tool->Out = &Discard.Sink;
  }
  Tool->Files = &Collector.Files;
  EFI_STATUS Status = Step(Tool, Context);
  Tool->Out = Out;
  Tool->Files = Files;
  ConfigTextFree(&Discard.Text);
  if (Report != nullptr && Collector.Data != nullptr) {
    Report->Binary = Collector.Data;
    Report->BinarySize = Collector.Size;
  } else if (Collector.Data != nullptr) {
    BS->FreePool(Collector.Data);
  }
  return Status;
}

EFI_STATUS ReadCollected(const RUN *Run, const CHAR16 *Path, VOID *Buffer, UINTN *Size) {
  for (UINTN I = 0; I < Run->Count; I++) {
    const REPORT &Report = Run->Reports[I];
    if (Report.Binary == nullptr || StrCmp(Report.Name, Path) != 0) continue;
    if (Buffer == nullptr || *Size < Report.BinarySize) {
      *Size = Report.BinarySize;
      return EFI_BUFFER_TOO_SMALL;
    }
    CopyMem(Buffer, Report.Binary, Report.BinarySize);
    *Size = Report.BinarySize;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

BOOLEAN Exists(const PROVISION_PLACE *Place, const CHAR16 *Path) {
  UINTN Size = 0;
  EFI_STATUS Status = Place->Files->Read(Place->Files, Path, nullptr, &Size);
  return Status == EFI_SUCCESS || Status == EFI_BUFFER_TOO_SMALL;
}

VOID Join(const PROVISION_PLACE *Place, CHAR16 *Path, const CHAR16 *Folder, const CHAR16 *Name,
          const CHAR16 *Suffix) {
  UnicodeSPrint(Path, ProvisionPathMax * sizeof(CHAR16), EFI_TEXT("%s%s%c%s%s"), Place->Root,
                Folder, Place->Separator, Name, Suffix);
}

// Names one might give a machine's file by mistake. On a FAT volume another
// case is the same name; on a web server it is not.
struct NEAR_MISS {
  UINT8 Case;  // 0: as it is, 1: lower, 2: upper
  const CHAR16 *Suffix;
};
const NEAR_MISS NearMisses[] = {
    {0, EFI_TEXT(".conf.txt")}, {0, EFI_TEXT(".txt")}, {0, EFI_TEXT(".cfg")},
    {0, EFI_TEXT(".CONF")},     {1, EFI_TEXT(".conf")}, {2, EFI_TEXT(".conf")},
};

BOOLEAN FindNearMiss(const PROVISION_PLACE *Place, const CHAR16 *Name, CHAR16 *Path) {
  for (const NEAR_MISS &Miss : NearMisses) {
    CHAR16 Cased[ProvisionNameMax + 1];
    BOOLEAN Changed = Miss.Case == 0;
    UINTN I = 0;
    for (; Name[I] != 0; I++) {
      CHAR16 C = Name[I];
      if (Miss.Case == 1 && C >= 'A' && C <= 'Z') C = (CHAR16)(C + 32), Changed = TRUE;
      if (Miss.Case == 2 && C >= 'a' && C <= 'z') C = (CHAR16)(C - 32), Changed = TRUE;
      Cased[I] = C;
    }
    Cased[I] = 0;
    if (!Changed) continue;
    Join(Place, Path, EFI_TEXT("provision"), Cased, Miss.Suffix);
    if (Exists(Place, Path)) return TRUE;
  }
  return FALSE;
}

VOID SetReason(PROVISION_RESULT *Result, const char *Text, UINTN Length) {
  UINTN I = 0;
  for (; I < Length && I + 1 < ProvisionReasonMax && Text[I] != 0; I++) Result->Reason[I] = Text[I];
  Result->Reason[I] = 0;
}

VOID SetReasonWide(PROVISION_RESULT *Result, const CHAR16 *Format, ...) {
  CHAR16 Text[ProvisionReasonMax];
  va_list Args;
  va_start(Args, Format);
  UnicodeVSPrint(Text, sizeof(Text), Format, Args);
  va_end(Args);
  UINTN I = 0;
  for (; Text[I] != 0 && I + 1 < ProvisionReasonMax; I++) {
    Result->Reason[I] = Text[I] >= ' ' && Text[I] <= '~' ? (char)Text[I] : '?';
  }
  Result->Reason[I] = 0;
}

// "IP Address              : 10.0.1.11" of lan print into Value.
VOID FieldOf(const CONFIG_TEXT *Text, const char *Name, char *Value, UINTN Size) {
  TEXT_BUFFER Unknown = TextStart(Value, Size);
  TextAdd(&Unknown, "unknown");
  UINTN NameLength = 0;
  while (Name[NameLength] != 0) NameLength++;
  const char *T = Text->Text;
  for (UINTN At = 0; T != nullptr && At < Text->Length;) {
    UINTN End = At;
    while (End < Text->Length && T[End] != '\n') End++;
    if (End - At > NameLength && CompareMem(T + At, Name, NameLength) == 0) {
      UINTN I = At + NameLength;
      while (I < End && T[I] == ' ') I++;
      if (I < End && T[I] == ':') {
        I++;
        while (I < End && T[I] == ' ') I++;
        UINTN Length = 0;
        for (; I < End && Length + 1 < Size; I++) Value[Length++] = T[I];
        Value[Length] = 0;
        return;
      }
    }
    At = End + 1;
  }
}

// Whole seconds of the firmware's clock, for the time a run takes.
UINT64 Seconds(EFI_TIME *Stamp) {
  EFI_TIME Time = {};
  if (EFI_ERROR(RT->GetTime(&Time, nullptr))) return 0;
  if (Stamp != nullptr) *Stamp = Time;
  // Days from a fixed origin; only differences count.
  UINT64 Year = Time.Year, Month = Time.Month;
  if (Month <= 2) Year--, Month += 12;
  UINT64 Days = 365 * Year + Year / 4 - Year / 100 + Year / 400 + (153 * (Month - 3) + 2) / 5 + Time.Day;
  return ((Days * 24 + Time.Hour) * 60 + Time.Minute) * 60 + Time.Second;
}

// reports\<name>\<stamp>\, the stamp the firmware's time; a run that finds
// the folder taken (the same second, or a clock that is not set) takes the
// next number after it.
VOID ChooseFolder(RUN *Run, const EFI_TIME &Time) {
  const PROVISION_PLACE *Place = Run->Place;
  PROVISION_RESULT *Result = Run->Result;
  CHAR16 Stamp[40];
  UnicodeSPrint(Stamp, sizeof(Stamp), EFI_TEXT("%04d%02d%02d-%02d%02d%02d"), Time.Year, Time.Month,
                Time.Day, Time.Hour, Time.Minute, Time.Second);
  for (UINTN Number = 1; Number < 1000; Number++) {
    CHAR16 Run[48];
    if (Number == 1) StrCpy(Run, Stamp);
    else UnicodeSPrint(Run, sizeof(Run), EFI_TEXT("%s-%d"), Stamp, Number);
    UnicodeSPrint(Result->Folder, sizeof(Result->Folder), EFI_TEXT("%sreports%c%s%c%s%c"),
                  Place->Root, Place->Separator, Result->Name, Place->Separator, Run,
                  Place->Separator);
    CHAR16 Marker[ProvisionPathMax];
    UnicodeSPrint(Marker, sizeof(Marker), EFI_TEXT("%sresult.txt"), Result->Folder);
    if (!Exists(Place, Marker)) return;
  }
}

VOID FreeRun(RUN *Run) {
  for (UINTN I = 0; I < Run->Count; I++) {
    ConfigTextFree(&Run->Reports[I].Out.Text);
    if (Run->Reports[I].Binary != nullptr) BS->FreePool(Run->Reports[I].Binary);
  }
  Run->Count = 0;
}

}  // namespace

VOID ProvisionCaptureStart(PROVISION_CAPTURE *Capture, SIMPLE_TEXT_OUTPUT_INTERFACE *Echo) {
  *Capture = {};
  Capture->Sink.OutputString = CaptureOutput;
  Capture->Sink.QueryMode = CaptureQuery;
  Capture->Mode.MaxMode = 1;
  Capture->Sink.Mode = &Capture->Mode;
  Capture->Echo = Echo;
}

EFI_STATUS ProvisionWriteReport(const PROVISION_PLACE *Place, const CHAR16 *Folder,
                                const CHAR16 *Name, const UINT8 *Data, UINTN Size) {
  CHAR16 Path[ProvisionPathMax];
  UnicodeSPrint(Path, sizeof(Path), EFI_TEXT("%s%s"), Folder, Name);
  UINTN Length = StrLen(Name);
  BOOLEAN Binary = Length > 4 && StrCmp(Name + Length - 4, EFI_TEXT(".bin")) == 0;
  if (Binary || Size == 0) return Place->Files->Write(Place->Files, Path, Data, Size);
  VOID *Pool = nullptr;
  if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, Size + 1, &Pool)) || Pool == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINT8 *Text = (UINT8 *)Pool;
  UINTN Out = 0;
  for (UINTN I = 0; I < Size; I++) {
    UINT8 C = Data[I];
    if (C == '\r') continue;
    Text[Out++] = C == '\n' || C == '\t' || (C >= ' ' && C <= '~') ? C : '?';
  }
  if (Out > 0 && Text[Out - 1] != '\n') Text[Out++] = '\n';
  EFI_STATUS Status = Place->Files->Write(Place->Files, Path, Text, Out);
  BS->FreePool(Pool);
  return Status;
}

VOID ProvisionResultText(const PROVISION_RESULT *R, CONFIG_TEXT *T) {
  char Line[ProvisionPathMax + 40];
  struct FIELD {
    const char *Key;
    const CHAR16 *Wide;
    const char *Narrow;
  };
  const FIELD Fields[] = {
      {"Serial", R->Name, nullptr},     {"SMBIOS serial", R->Serial, nullptr},
      {"File", R->File, nullptr},       {"Reason", nullptr, R->Reason},
      {"BMC IP", nullptr, R->BmcIp},    {"BMC MAC", nullptr, R->BmcMac},
  };
  const CHAR16 *Word = OutcomeWords[R->Outcome];
  for (UINTN I = 0; Word[I] != 0; I++) ConfigTextChar(T, (char)Word[I]);
  ConfigTextChar(T, '\n');
  for (const FIELD &F : Fields) {
    ConfigTextAdd(T, F.Key);
    ConfigTextChar(T, ':');
    if ((F.Narrow != nullptr ? F.Narrow[0] : F.Wide[0]) != 0) ConfigTextChar(T, ' ');
    if (F.Narrow != nullptr) {
      ConfigTextAdd(T, F.Narrow);
    } else {
      UINTN I = 0;
      for (; F.Wide[I] != 0 && I + 1 < sizeof(Line); I++) {
        Line[I] = F.Wide[I] >= ' ' && F.Wide[I] <= '~' ? (char)F.Wide[I] : '?';
      }
      Line[I] = 0;
      ConfigTextAdd(T, Line);
    }
    ConfigTextChar(T, '\n');
  }
  ConfigTextAdd(T, "Seconds: ");
  ConfigTextDecimal(T, R->Seconds);
  ConfigTextChar(T, '\n');
  if (R->RandomPassword[0] != 0) {
    ConfigTextAdd(T, "Random password: ");
    ConfigTextAdd(T, R->RandomPassword);
    ConfigTextChar(T, '\n');
  }
}

VOID ProvisionOutcomeLine(IPMI_TOOL *Tool, const PROVISION_RESULT *R) {
  const CHAR16 *Word = OutcomeWords[R->Outcome];
  if (R->Outcome == ProvisionOk) {
    ToolPrint(Tool, EFI_TEXT("ipmi provision: %s %s: %s committed; the report is in %s\n"), Word,
              R->Name, R->File, R->Folder);
  } else {
    ToolPrint(Tool, EFI_TEXT("ipmi provision: %s %s: %a; the report is in %s\n"), Word, R->Name,
              R->Reason, R->Folder);
  }
}

EFI_STATUS ProvisionRun(IPMI_TOOL *Tool, const PROVISION_PLACE *Place,
                        const PROVISION_SETTINGS *Settings, PROVISION_RESULT *Result) {
  *Result = {};
  EFI_TIME Started = {};
  UINT64 Start = Seconds(&Started);
  RUN Run = {Tool, Place, Result, {}, 0};
  ProvisionMachineName(Tool, Result->Name, Result->Serial);
  ToolPrint(Tool, EFI_TEXT("ipmi provision: machine %s (SMBIOS serial '%s')\n"), Result->Name,
            Result->Serial);

  // The machine's own file, else the fleet's default. A near miss of its
  // own file is a fault of the folder: the default would give this machine
  // settings that were not meant for it.
  CHAR16 Path[ProvisionPathMax], Near[ProvisionPathMax];
  Join(Place, Path, EFI_TEXT("provision"), Result->Name, EFI_TEXT(".conf"));
  BOOLEAN Found = Exists(Place, Path);
  if (!Found && FindNearMiss(Place, Result->Name, Near)) {
    Result->Outcome = ProvisionFailed;
    SetReasonWide(Result, EFI_TEXT("found %s, not %s: rename it"), Near, Path);
    ToolError(Tool, EFI_TEXT("ipmi provision: %a\n"), Result->Reason);
  } else {
    if (!Found) {
      Join(Place, Path, EFI_TEXT("provision"), EFI_TEXT("default"), EFI_TEXT(".conf"));
      Found = Exists(Place, Path);
    }
    if (Found) {
      StrCpy(Result->File, Path);
    } else {
      Result->Outcome = ProvisionNoFile;
      Join(Place, Near, EFI_TEXT("provision"), Result->Name, EFI_TEXT(".conf"));
      SetReasonWide(Result, EFI_TEXT("neither %s nor %s"), Near, Path);
    }
  }

  // The file is read once: the commit and the comparison take these bytes.
  // The login node.json will carry; with RandomPassword they are a copy
  // holding the new password instead of the file's own.
  PROVISION_LOGIN Login = {};
  VOID *Data = nullptr;
  UINTN Size = 0;
  if (Result->File[0] != 0) {
    // A file that cannot be read is left to the commit to name.
    EFI_STATUS Status = ToolReadFile(Tool, Result->File, &Data, &Size);
    BOOLEAN Read = !EFI_ERROR(Status);
    if (Read) {
      Status = ProvisionLoginFromFile(Tool, (const char *)Data, Size,
                                      Settings->RandomPasswordUser, &Login);
    }
    UINTN User = Settings->RandomPasswordUser;
    if (Read && EFI_ERROR(Status) && User != 0) {
      CHAR16 Name[ToolStatusTextSize];
      Result->Outcome = ProvisionFailed;
      SetReasonWide(Result,
                    EFI_TEXT("RandomPassword User%d: no random password from the firmware's "
                             "EFI_RNG_PROTOCOL: %s"),
                    User, ToolStatusName(Status, Name));
    } else if (Login.Random) {
      TEXT_BUFFER Note = TextStart(Result->RandomPassword, sizeof(Result->RandomPassword));
      TextAdd(&Note, "User");
      TextNumber(&Note, (UINT32)User, 10, 1, '0');
      TextAdd(&Note, ": a new random one, in node.json only");
      if (Login.Overridden) {
        TextAdd(&Note, "; the file's own Password for User");
        TextNumber(&Note, (UINT32)User, 10, 1, '0');
        TextAdd(&Note, " overridden");
      }
      ToolPrint(Tool, EFI_TEXT("ipmi provision: RandomPassword %a\n"), Result->RandomPassword);
    }
  }

  if (Result->File[0] != 0 && Result->Outcome == ProvisionOk) {
    ToolPrint(Tool, EFI_TEXT("ipmi provision: committing %s\n"), Result->File);
    CONFIG_FILE_OPTIONS Options = {};
    Options.File = Result->File;
    Options.Data = Login.Text != nullptr ? (const VOID *)Login.Text : Data;
    Options.Size = Login.Text != nullptr ? Login.Size : Size;
    Options.BmcWaitSeconds = Settings->BmcWaitSeconds;
    CONFIG_OUTCOME Outcome = {};
    CONFIG_STEP Commit = {ConfigCommit, &Options, &Outcome};
    EFI_STATUS Status = RunStep(&Run, EFI_TEXT("applied.txt"), TRUE, ConfigStep, &Commit);
    if (EFI_ERROR(Status)) {
      Result->Outcome = ProvisionFailed;
      SetReason(Result, Outcome.Reason, ConfigReasonMax);
      if (Result->Reason[0] == 0) {
        CHAR16 Name[ToolStatusTextSize];
        SetReasonWide(Result, EFI_TEXT("%s: %s"), Result->File, ToolStatusName(Status, Name));
      }
    }
    // The BMC is ready by now, or the commit has said it is not.
    Options.BmcWaitSeconds = 0;
    CONFIG_STEP Diff = {ConfigDiff, &Options, &Outcome};
    RunStep(&Run, EFI_TEXT("differs.txt"), FALSE, ConfigStep, &Diff);
    // A commit that took is one the BMC now agrees with.
    const CONFIG_TEXT &Differs = Run.Reports[Run.Count - 1].Out.Text;
    if (Result->Outcome == ProvisionOk && Differs.Length > 0) {
      Result->Outcome = ProvisionFailed;
      UINTN End = 0;
      while (End < Differs.Length && Differs.Text[End] != '\n') End++;
      TEXT_BUFFER Reason = TextStart(Result->Reason, sizeof(Result->Reason));
      TextAdd(&Reason, "the BMC still differs from the file after the commit: ");
      for (UINTN I = 0; I < End; I++) TextChar(&Reason, Differs.Text[I]);
    }
  }
  // The file's bytes hold its own passwords.
  if (Data != nullptr) {
    ToolScrub(Data, Size);
    BS->FreePool(Data);
  }
  static const struct {
    const CHAR16 *Name, *Line;
  } Inventory[] = {
      {EFI_TEXT("mc-info.txt"), EFI_TEXT("mc info")},
      {EFI_TEXT("lan-print.txt"), EFI_TEXT("lan print")},
      // The SDR repository read once, for both listings, and kept with the
      // report (ipmitool -S sdr.bin reads it too).
      {EFI_TEXT("sdr.bin"), EFI_TEXT("sdr dump sdr.bin")},
      {EFI_TEXT("fru-print.txt"), EFI_TEXT("-S sdr.bin fru print")},
      {EFI_TEXT("sel-elist.txt"), EFI_TEXT("-S sdr.bin sel elist")},
      {EFI_TEXT("smbios.bin"), EFI_TEXT("smbios --dump-bin smbios.bin")},
  };
  for (const auto &Item : Inventory) {
    const CHAR16 *Line = Item.Line;
    UINTN Size = 0;
    // No repository (sdr dump failed): each listing asks the BMC.
    if (StrnCmp(Line, EFI_TEXT("-S sdr.bin "), 11) == 0 &&
        ReadCollected(&Run, EFI_TEXT("sdr.bin"), nullptr, &Size) == EFI_NOT_FOUND) {
      Line += 11;
    }
    RunStep(&Run, Item.Name, FALSE, LineStep, Line);
    if (StrCmp(Item.Name, EFI_TEXT("lan-print.txt")) == 0) {
      const CONFIG_TEXT &Lan = Run.Reports[Run.Count - 1].Out.Text;
      FieldOf(&Lan, "IP Address", Result->BmcIp, sizeof(Result->BmcIp));
      FieldOf(&Lan, "MAC Address", Result->BmcMac, sizeof(Result->BmcMac));
    }
  }

  // node.json for an OK run only: the login it holds is the one now set. A
  // random password that cannot reach it would be lost, so the run fails;
  // otherwise a BMC without an address only has no node record.
  char *Json = nullptr;
  UINTN JsonLength = 0;
  if (Result->Outcome == ProvisionOk) {
    char Why[ProvisionReasonMax];
    if (EFI_ERROR(ProvisionNodeJson(Tool, Result->Name, &Login, Settings->BmcWaitSeconds, &Json,
                                    &JsonLength, Why, sizeof(Why)))) {
      if (Login.Random) {
        Result->Outcome = ProvisionFailed;
        SetReason(Result, Why, sizeof(Why));
      } else {
        ToolPrint(Tool, EFI_TEXT("ipmi provision: no %a\n"), Why);
      }
    }
  }
  ProvisionLoginRelease(&Login);

  ChooseFolder(&Run, Started);
  Result->Seconds = (UINT32)(Seconds(nullptr) - Start);
  // result.txt last: a folder without one is a run cut short.
  EFI_STATUS Written = EFI_SUCCESS;
  for (UINTN I = 0; I < Run.Count; I++) {
    const REPORT &Report = Run.Reports[I];
    UINTN Length = StrLen(Report.Name);
    BOOLEAN Binary = Length > 4 && StrCmp(Report.Name + Length - 4, EFI_TEXT(".bin")) == 0;
    // A file the step could not make is left out, not written empty.
    if (Binary && Report.Binary == nullptr) continue;
    EFI_STATUS Status =
        Binary ? ProvisionWriteReport(Place, Result->Folder, Report.Name, Report.Binary,
                                      Report.BinarySize)
               : ProvisionWriteReport(Place, Result->Folder, Report.Name,
                                      (const UINT8 *)Report.Out.Text.Text, Report.Out.Text.Length);
    if (EFI_ERROR(Status) && !EFI_ERROR(Written)) Written = Status;
  }
  FreeRun(&Run);
  if (Json != nullptr) {
    EFI_STATUS Status = EFI_SUCCESS;
    if (Result->Outcome == ProvisionOk) {
      Status = ProvisionWriteReport(Place, Result->Folder, EFI_TEXT("node.json"),
                                    (const UINT8 *)Json, JsonLength);
    }
    // The report's own write failure below fails the run too.
    if (EFI_ERROR(Status) && !EFI_ERROR(Written)) Written = Status;
    ToolScrub(Json, JsonLength);
    BS->FreePool(Json);
  }
  if (EFI_ERROR(Written)) {
    CHAR16 Name[ToolStatusTextSize];
    ToolError(Tool, EFI_TEXT("ipmi provision: writing the report in %s: %s\n"), Result->Folder,
              ToolStatusName(Written, Name));
    if (Result->Outcome == ProvisionOk) {
      Result->Outcome = ProvisionFailed;
      SetReasonWide(Result, EFI_TEXT("the report could not be written: %s"),
                    ToolStatusName(Written, Name));
    }
  }
  CONFIG_TEXT Text = {};
  ProvisionResultText(Result, &Text);
  EFI_STATUS Status = ProvisionWriteReport(Place, Result->Folder, EFI_TEXT("result.txt"),
                                           (const UINT8 *)Text.Text, Text.Length);
  ConfigTextFree(&Text);
  if (EFI_ERROR(Status)) {
    CHAR16 Name[ToolStatusTextSize];
    ToolError(Tool, EFI_TEXT("ipmi provision: writing %sresult.txt: %s\n"), Result->Folder,
              ToolStatusName(Status, Name));
  }
  static const EFI_STATUS Statuses[] = {EFI_SUCCESS, EFI_ABORTED, EFI_NOT_FOUND};
  Result->Status = Statuses[Result->Outcome];
  ProvisionOutcomeLine(Tool, Result);
  return Result->Status;
}

VOID ProvisionSignal(IPMI_TOOL *Tool, const PROVISION_SETTINGS *Settings,
                     const PROVISION_RESULT *Result) {
  EFI_RUNTIME_SERVICES *Rt = Tool->SystemTable->RuntimeServices;
  if (Result->Outcome == ProvisionOk) {
    if (Settings->After == ProvisionContinue) return;
    Rt->ResetSystem(Settings->After == ProvisionReboot ? EfiResetCold : EfiResetShutdown,
                    EFI_SUCCESS, 0, nullptr);
    return;
  }
  if (Settings->OnFailure == ProvisionFailurePowerOff) {
    Rt->ResetSystem(EfiResetShutdown, Result->Status, 0, nullptr);
    return;
  }
  // The light finds the machine at the rack; the outcome stays the last line.
  SIMPLE_TEXT_OUTPUT_INTERFACE *Out = Tool->Out, *Err = Tool->Err;
  PROVISION_CAPTURE Quiet;
  ProvisionCaptureStart(&Quiet, nullptr);
  Tool->Out = Tool->Err = &Quiet.Sink;
  EFI_STATUS Status = RunLine(Tool, EFI_TEXT("chassis identify force"));
  Tool->Out = Out;
  Tool->Err = Err;
  ConfigTextFree(&Quiet.Text);
  if (EFI_ERROR(Status)) {
    CHAR16 Name[ToolStatusTextSize];
    ToolError(Tool, EFI_TEXT("ipmi provision: the identify light did not go on: %s\n"),
              ToolStatusName(Status, Name));
  }
  ToolPrint(Tool, EFI_TEXT("ipmi provision: left on with the identify light on; a key goes on "
                           "to the next boot option\n"));
  ProvisionOutcomeLine(Tool, Result);
  EFI_INPUT_KEY Key;
  ToolReadKey(Tool, &Key);
}
