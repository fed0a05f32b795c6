// The SDR repository as the listings read it: from the BMC (Reserve SDR
// Repository, then Get SDR record by record along the next-ID links), or
// from a `sdr dump` file (-S FILE). What a run has read is kept for the rest
// of the run, so that a command which walks the repository more than once
// (fru print, sel get, sensor get with several names) asks the BMC once.
#pragma once

#include "tools/ipmi/decode/SensorDecode.h"

// Get SDR's first piece: what ipmi_sim takes (33 bytes, whose pieces read
// its records in as many requests as 32 do) and many BMCs take; it halves
// down to 4 where a BMC refuses it.
constexpr UINT8 SdrFirstPiece = 32;
constexpr UINT8 SdrLeastPiece = 4;

// One walk over the repository from its first record.
struct SDR_WALK {
  UINTN At;       // the offset of the walk's next record in what the run read
  BOOLEAN Quiet;  // a completion code ends the walk without a word
};

// Quiet for a walk that only adds to another listing (sensor names).
VOID SdrWalkStart(SDR_WALK *Walk, BOOLEAN Quiet);
// The next record, whole (cut at the length its header gives), into Record
// (SdrMaxRecordSize bytes) and its size into *Size. EFI_NOT_FOUND at the
// end; other failures are reported once, when the run first meets them,
// even by a quiet walk when they are the BMC's fault rather than its
// refusal: EFI_PROTOCOL_ERROR for a record ID seen before (a loop) or a
// record that vanished; EFI_VOLUME_CORRUPTED for a dump file whose last
// record runs past its end (the records before it are walked).
EFI_STATUS SdrWalkNext(IPMI_TOOL *Tool, SDR_WALK *Walk, UINT8 *Record, UINTN *Size);
// The end of a walk; what the run read stays until SdrRepositoryFree.
VOID SdrWalkEnd(IPMI_TOOL *Tool, SDR_WALK *Walk);

// -S FILE: the walks take Tool->SdrFile's records instead of the BMC's.
// Called before the command runs; a file that cannot be read fails with its
// status, reported.
EFI_STATUS SdrRepositoryFromFile(IPMI_TOOL *Tool);

// Gives back what the run read; IpmiToolRun calls it after every command.
VOID SdrRepositoryFree(IPMI_TOOL *Tool);

// The first sensor or locator record whose ID string is Name, whole into
// Record (SdrMaxRecordSize bytes) and parsed into *Found. EFI_NOT_FOUND,
// reported as "ipmi: sensor '<Name>': no sensor data record of that name",
// when none is; the walk's failures otherwise.
EFI_STATUS SdrFindSensor(IPMI_TOOL *Tool, const CHAR16 *Name, SDR_RECORD *Found, UINT8 *Record,
                         UINTN *Size);

// Each record of the repository that parses, handed to Each with Context,
// until Each or the walk fails or a key is pressed ("ipmi: <What>: stopped
// by a key press: EFI_ABORTED"). EFI_SUCCESS past the last record.
typedef EFI_STATUS (*SDR_EACH)(IPMI_TOOL *Tool, const SDR_RECORD *S, const VOID *Context);
EFI_STATUS SdrForEach(IPMI_TOOL *Tool, const CHAR16 *What, SDR_EACH Each, const VOID *Context);
