// SMBIOS type 4, Processor Information, as dmidecode 3.4 prints it: the
// family names, the CPUID signature and flags of x86 processors, voltage,
// speeds, status, socket, cache handles and the 2.5/3.0 core counts.
#include "tools/ipmi/smbios/SmbiosView.h"

namespace {

const char *const ProcessorTypes[] = {
    "Other", "Unknown", "Central Processor", "Math Processor", "DSP Processor", "Video Processor",
};
const SMBIOS_NAMES ProcessorTypeNames = SMBIOS_DENSE(1, ProcessorTypes);

// Processor Family (byte) and Processor Family 2 (word) values, those
// dmidecode 3.4 names (not yet ARMv9 or LoongArch).
const SMBIOS_NAME Families[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "8086"},
    {0x04, "80286"},
    {0x05, "80386"},
    {0x06, "80486"},
    {0x07, "8087"},
    {0x08, "80287"},
    {0x09, "80387"},
    {0x0A, "80487"},
    {0x0B, "Pentium"},
    {0x0C, "Pentium Pro"},
    {0x0D, "Pentium II"},
    {0x0E, "Pentium MMX"},
    {0x0F, "Celeron"},
    {0x10, "Pentium II Xeon"},
    {0x11, "Pentium III"},
    {0x12, "M1"},
    {0x13, "M2"},
    {0x14, "Celeron M"},
    {0x15, "Pentium 4 HT"},
    {0x18, "Duron"},
    {0x19, "K5"},
    {0x1A, "K6"},
    {0x1B, "K6-2"},
    {0x1C, "K6-3"},
    {0x1D, "Athlon"},
    {0x1E, "AMD29000"},
    {0x1F, "K6-2+"},
    {0x20, "Power PC"},
    {0x21, "Power PC 601"},
    {0x22, "Power PC 603"},
    {0x23, "Power PC 603+"},
    {0x24, "Power PC 604"},
    {0x25, "Power PC 620"},
    {0x26, "Power PC x704"},
    {0x27, "Power PC 750"},
    {0x28, "Core Duo"},
    {0x29, "Core Duo Mobile"},
    {0x2A, "Core Solo Mobile"},
    {0x2B, "Atom"},
    {0x2C, "Core M"},
    {0x2D, "Core m3"},
    {0x2E, "Core m5"},
    {0x2F, "Core m7"},
    {0x30, "Alpha"},
    {0x31, "Alpha 21064"},
    {0x32, "Alpha 21066"},
    {0x33, "Alpha 21164"},
    {0x34, "Alpha 21164PC"},
    {0x35, "Alpha 21164a"},
    {0x36, "Alpha 21264"},
    {0x37, "Alpha 21364"},
    {0x38, "Turion II Ultra Dual-Core Mobile M"},
    {0x39, "Turion II Dual-Core Mobile M"},
    {0x3A, "Athlon II Dual-Core M"},
    {0x3B, "Opteron 6100"},
    {0x3C, "Opteron 4100"},
    {0x3D, "Opteron 6200"},
    {0x3E, "Opteron 4200"},
    {0x3F, "FX"},
    {0x40, "MIPS"},
    {0x41, "MIPS R4000"},
    {0x42, "MIPS R4200"},
    {0x43, "MIPS R4400"},
    {0x44, "MIPS R4600"},
    {0x45, "MIPS R10000"},
    {0x46, "C-Series"},
    {0x47, "E-Series"},
    {0x48, "A-Series"},
    {0x49, "G-Series"},
    {0x4A, "Z-Series"},
    {0x4B, "R-Series"},
    {0x4C, "Opteron 4300"},
    {0x4D, "Opteron 6300"},
    {0x4E, "Opteron 3300"},
    {0x4F, "FirePro"},
    {0x50, "SPARC"},
    {0x51, "SuperSPARC"},
    {0x52, "MicroSPARC II"},
    {0x53, "MicroSPARC IIep"},
    {0x54, "UltraSPARC"},
    {0x55, "UltraSPARC II"},
    {0x56, "UltraSPARC IIi"},
    {0x57, "UltraSPARC III"},
    {0x58, "UltraSPARC IIIi"},
    {0x60, "68040"},
    {0x61, "68xxx"},
    {0x62, "68000"},
    {0x63, "68010"},
    {0x64, "68020"},
    {0x65, "68030"},
    {0x66, "Athlon X4"},
    {0x67, "Opteron X1000"},
    {0x68, "Opteron X2000"},
    {0x69, "Opteron A-Series"},
    {0x6A, "Opteron X3000"},
    {0x6B, "Zen"},
    {0x70, "Hobbit"},
    {0x78, "Crusoe TM5000"},
    {0x79, "Crusoe TM3000"},
    {0x7A, "Efficeon TM8000"},
    {0x80, "Weitek"},
    {0x82, "Itanium"},
    {0x83, "Athlon 64"},
    {0x84, "Opteron"},
    {0x85, "Sempron"},
    {0x86, "Turion 64"},
    {0x87, "Dual-Core Opteron"},
    {0x88, "Athlon 64 X2"},
    {0x89, "Turion 64 X2"},
    {0x8A, "Quad-Core Opteron"},
    {0x8B, "Third-Generation Opteron"},
    {0x8C, "Phenom FX"},
    {0x8D, "Phenom X4"},
    {0x8E, "Phenom X2"},
    {0x8F, "Athlon X2"},
    {0x90, "PA-RISC"},
    {0x91, "PA-RISC 8500"},
    {0x92, "PA-RISC 8000"},
    {0x93, "PA-RISC 7300LC"},
    {0x94, "PA-RISC 7200"},
    {0x95, "PA-RISC 7100LC"},
    {0x96, "PA-RISC 7100"},
    {0xA0, "V30"},
    {0xA1, "Quad-Core Xeon 3200"},
    {0xA2, "Dual-Core Xeon 3000"},
    {0xA3, "Quad-Core Xeon 5300"},
    {0xA4, "Dual-Core Xeon 5100"},
    {0xA5, "Dual-Core Xeon 5000"},
    {0xA6, "Dual-Core Xeon LV"},
    {0xA7, "Dual-Core Xeon ULV"},
    {0xA8, "Dual-Core Xeon 7100"},
    {0xA9, "Quad-Core Xeon 5400"},
    {0xAA, "Quad-Core Xeon"},
    {0xAB, "Dual-Core Xeon 5200"},
    {0xAC, "Dual-Core Xeon 7200"},
    {0xAD, "Quad-Core Xeon 7300"},
    {0xAE, "Quad-Core Xeon 7400"},
    {0xAF, "Multi-Core Xeon 7400"},
    {0xB0, "Pentium III Xeon"},
    {0xB1, "Pentium III Speedstep"},
    {0xB2, "Pentium 4"},
    {0xB3, "Xeon"},
    {0xB4, "AS400"},
    {0xB5, "Xeon MP"},
    {0xB6, "Athlon XP"},
    {0xB7, "Athlon MP"},
    {0xB8, "Itanium 2"},
    {0xB9, "Pentium M"},
    {0xBA, "Celeron D"},
    {0xBB, "Pentium D"},
    {0xBC, "Pentium EE"},
    {0xBD, "Core Solo"},
    // 0xBE: see FamilyName
    {0xBF, "Core 2 Duo"},
    {0xC0, "Core 2 Solo"},
    {0xC1, "Core 2 Extreme"},
    {0xC2, "Core 2 Quad"},
    {0xC3, "Core 2 Extreme Mobile"},
    {0xC4, "Core 2 Duo Mobile"},
    {0xC5, "Core 2 Solo Mobile"},
    {0xC6, "Core i7"},
    {0xC7, "Dual-Core Celeron"},
    {0xC8, "IBM390"},
    {0xC9, "G4"},
    {0xCA, "G5"},
    {0xCB, "ESA/390 G6"},
    {0xCC, "z/Architecture"},
    {0xCD, "Core i5"},
    {0xCE, "Core i3"},
    {0xCF, "Core i9"},
    {0xD2, "C7-M"},
    {0xD3, "C7-D"},
    {0xD4, "C7"},
    {0xD5, "Eden"},
    {0xD6, "Multi-Core Xeon"},
    {0xD7, "Dual-Core Xeon 3xxx"},
    {0xD8, "Quad-Core Xeon 3xxx"},
    {0xD9, "Nano"},
    {0xDA, "Dual-Core Xeon 5xxx"},
    {0xDB, "Quad-Core Xeon 5xxx"},
    {0xDD, "Dual-Core Xeon 7xxx"},
    {0xDE, "Quad-Core Xeon 7xxx"},
    {0xDF, "Multi-Core Xeon 7xxx"},
    {0xE0, "Multi-Core Xeon 3400"},
    {0xE4, "Opteron 3000"},
    {0xE5, "Sempron II"},
    {0xE6, "Embedded Opteron Quad-Core"},
    {0xE7, "Phenom Triple-Core"},
    {0xE8, "Turion Ultra Dual-Core Mobile"},
    {0xE9, "Turion Dual-Core Mobile"},
    {0xEA, "Athlon Dual-Core"},
    {0xEB, "Sempron SI"},
    {0xEC, "Phenom II"},
    {0xED, "Athlon II"},
    {0xEE, "Six-Core Opteron"},
    {0xEF, "Sempron M"},
    {0xFA, "i860"},
    {0xFB, "i960"},
    {0x100, "ARMv7"},
    {0x101, "ARMv8"},
    {0x104, "SH-3"},
    {0x105, "SH-4"},
    {0x118, "ARM"},
    {0x119, "StrongARM"},
    {0x12C, "6x86"},
    {0x12D, "MediaGX"},
    {0x12E, "MII"},
    {0x140, "WinChip"},
    {0x15E, "DSP"},
    {0x1F4, "Video Processor"},
    {0x200, "RV32"},
    {0x201, "RV64"},
    {0x202, "RV128"},
};
const SMBIOS_NAMES FamilyNames = SMBIOS_SPARSE(Families);

// CPUID leaf 1 EDX, as the ID's upper half holds it.
const char *const CpuidFlags[] = {
    "FPU (Floating-point unit on-chip)",
    "VME (Virtual mode extension)",
    "DE (Debugging extension)",
    "PSE (Page size extension)",
    "TSC (Time stamp counter)",
    "MSR (Model specific registers)",
    "PAE (Physical address extension)",
    "MCE (Machine check exception)",
    "CX8 (CMPXCHG8 instruction supported)",
    "APIC (On-chip APIC hardware supported)",
    nullptr,
    "SEP (Fast system call)",
    "MTRR (Memory type range registers)",
    "PGE (Page global enable)",
    "MCA (Machine check architecture)",
    "CMOV (Conditional move instruction supported)",
    "PAT (Page attribute table)",
    "PSE-36 (36-bit page size extension)",
    "PSN (Processor serial number present and enabled)",
    "CLFSH (CLFLUSH instruction supported)",
    nullptr,
    "DS (Debug store)",
    "ACPI (ACPI supported)",
    "MMX (MMX technology supported)",
    "FXSR (FXSAVE and FXSTOR instructions supported)",
    "SSE (Streaming SIMD extensions)",
    "SSE2 (Streaming SIMD extensions 2)",
    "SS (Self-snoop)",
    "HTT (Multi-threading)",
    "TM (Thermal monitor supported)",
    nullptr,
    "PBE (Pending break enabled)",
};
const SMBIOS_NAMES CpuidFlagNames = SMBIOS_DENSE(0, CpuidFlags);

const char *const ProcessorStatuses[] = {
    "Unknown", "Enabled", "Disabled By User", "Disabled By BIOS", "Idle", nullptr, nullptr, "Other",
};
const SMBIOS_NAMES ProcessorStatusNames = SMBIOS_DENSE(0, ProcessorStatuses);

// Up to 3Fh: the values dmidecode 3.4 names.
const char *const Upgrades[] = {
    "Other",
    "Unknown",
    "Daughter Board",
    "ZIF Socket",
    "Replaceable Piggy Back",
    "None",
    "LIF Socket",
    "Slot 1",
    "Slot 2",
    "370-pin Socket",
    "Slot A",
    "Slot M",
    "Socket 423",
    "Socket A (Socket 462)",
    "Socket 478",
    "Socket 754",
    "Socket 940",
    "Socket 939",
    "Socket mPGA604",
    "Socket LGA771",
    "Socket LGA775",
    "Socket S1",
    "Socket AM2",
    "Socket F (1207)",
    "Socket LGA1366",
    "Socket G34",
    "Socket AM3",
    "Socket C32",
    "Socket LGA1156",
    "Socket LGA1567",
    "Socket PGA988A",
    "Socket BGA1288",
    "Socket rPGA988B",
    "Socket BGA1023",
    "Socket BGA1224",
    "Socket BGA1155",  // dmidecode's name for LGA1155
    "Socket LGA1356",
    "Socket LGA2011",
    "Socket FS1",
    "Socket FS2",
    "Socket FM1",
    "Socket FM2",
    "Socket LGA2011-3",
    "Socket LGA1356-3",
    "Socket LGA1150",
    "Socket BGA1168",
    "Socket BGA1234",
    "Socket BGA1364",
    "Socket AM4",
    "Socket LGA1151",
    "Socket BGA1356",
    "Socket BGA1440",
    "Socket BGA1515",
    "Socket LGA3647-1",
    "Socket SP3",
    "Socket SP3r2",
    "Socket LGA2066",
    "Socket BGA1392",
    "Socket BGA1510",
    "Socket BGA1528",
    "Socket LGA4189",
    "Socket LGA1200",
    "Socket LGA4677",
};
const SMBIOS_NAMES UpgradeNames = SMBIOS_DENSE(1, Upgrades);

const char *const ProcessorCharacteristics[] = {
    "64-bit capable",  "Multi-Core",     "Hardware Thread", "Execute Protection",
    "Enhanced Virtualization", "Power/Performance Control", "128-bit Capable", "Arm64 SoC ID",
};
const SMBIOS_NAMES CharacteristicNames = SMBIOS_DENSE(2, ProcessorCharacteristics);

const SMBIOS_NAME Unknown0[] = {{0, "Unknown"}};
const SMBIOS_NAMES Unknown0Names = SMBIOS_SPARSE(Unknown0);

BOOLEAN Contains(const UINT8 *Text, UINT16 Size, const char *Word) {
  for (UINT16 Start = 0; Text != nullptr && Start < Size; Start++) {
    UINT16 Index = 0;
    while (Word[Index] != 0 && Start + Index < Size && Text[Start + Index] == (UINT8)Word[Index]) {
      Index++;
    }
    if (Word[Index] == 0) return TRUE;
  }
  return FALSE;
}

// Family 2 (a word at 28h) stands in when the byte says FEh.
UINT64 Family(const SMBIOS_VIEW *View) {
  UINT64 Value = SmbiosRead(View, 0x06, 1);
  if (Value == 0xFE && View->Length >= 0x2A) Value = SmbiosRead(View, 0x28, 2);
  return Value;
}

enum CPUID_STYLE { CpuidNone, CpuidIntel, CpuidAmd, CpuidArm };

// BEh is Core 2 or K7: the manufacturer string tells which (the signature
// is read the Intel way either way).
CPUID_STYLE Maker(const SMBIOS_VIEW *View) {
  UINT16 Size = 0;
  const UINT8 *Text = SmbiosStringOf(View, (UINT8)SmbiosRead(View, 0x07, 1), &Size);
  if (Contains(Text, Size, "Intel")) return CpuidIntel;
  if (Contains(Text, Size, "AMD")) return CpuidAmd;
  return CpuidNone;
}

const char *FamilyName(const SMBIOS_VIEW *View, UINT64 Value) {
  if (Value != 0xBE) return SmbiosNameOf(&FamilyNames, Value);
  static const char *const Names[] = {"Core 2 or K7", "Core 2", "K7"};
  return Names[Maker(View)];
}

VOID PrintFamily(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  SmbiosLabel(View, Field->Label);
  const char *Name = FamilyName(View, Family(View));
  SmbiosText(View, Name != nullptr ? Name : "<OUT OF SPEC>");
  SmbiosEndLine(View);
}

struct RANGE {
  UINT16 First, Last;
  CPUID_STYLE Style;
};

// The x86 families whose ID is CPUID leaf 1 (EAX, then EDX).
const RANGE CpuidFamilies[] = {
    {0x0B, 0x15, CpuidIntel}, {0x28, 0x2F, CpuidIntel}, {0xA1, 0xB3, CpuidIntel},
    {0xB5, 0xB5, CpuidIntel}, {0xB9, 0xC7, CpuidIntel}, {0xCD, 0xCF, CpuidIntel},
    {0xD2, 0xDB, CpuidIntel}, {0xDD, 0xE0, CpuidIntel}, {0x18, 0x1D, CpuidAmd},
    {0x1F, 0x1F, CpuidAmd},   {0x38, 0x3F, CpuidAmd},   {0x46, 0x4F, CpuidAmd},
    {0x66, 0x6B, CpuidAmd},   {0x83, 0x8F, CpuidAmd},   {0xB6, 0xB7, CpuidAmd},
    {0xE4, 0xEF, CpuidAmd},   {0x100, 0x101, CpuidArm}, {0x118, 0x119, CpuidArm},
};

CPUID_STYLE StyleOf(UINT64 Value) {
  for (const RANGE &Range : CpuidFamilies) {
    if (Value >= Range.First && Value <= Range.Last) return Range.Style;
  }
  return CpuidNone;
}

// Type is left out (~0) for AMD processors, whose CPUID has no type field.
VOID PrintSignature(SMBIOS_VIEW *View, UINT64 Type, UINT64 Family, UINT64 Model, UINT64 Stepping) {
  SmbiosLabel(View, "Signature");
  if (Type != ~0ull) {
    SmbiosText(View, "Type ");
    SmbiosDecimal(View, Type);
    SmbiosText(View, ", ");
  }
  SmbiosText(View, "Family ");
  SmbiosDecimal(View, Family);
  SmbiosText(View, ", Model ");
  SmbiosDecimal(View, Model);
  SmbiosText(View, ", Stepping ");
  SmbiosDecimal(View, Stepping);
  SmbiosEndLine(View);
}

// "ID: 8 bytes", then for x86 processors the CPUID signature and flags.
VOID PrintId(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // The raw words, which dmidecode -q leaves out; their decoding stays.
  if (!View->Quiet) {
    SmbiosLabel(View, Field->Label);
    for (UINT8 Index = 0; Index < 8; Index++) {
      if (Index != 0) SmbiosText(View, " ");
      SmbiosHexDigits(View, SmbiosRead(View, (UINT8)(Field->Offset + Index), 1), 2);
    }
    SmbiosEndLine(View);
  }
  UINT64 Value = Family(View);
  UINT64 Eax = SmbiosRead(View, Field->Offset, 4), Edx = SmbiosRead(View, Field->Offset + 4, 4);
  if (Value == 0x05) {
    // 80386: a DX register signature.
    SmbiosLabel(View, "Signature");
    SmbiosText(View, "Type ");
    SmbiosDecimal(View, Eax >> 12 & 0x0F);
    SmbiosText(View, ", Family ");
    SmbiosDecimal(View, Eax >> 8 & 0x0F);
    SmbiosText(View, ", Major Stepping ");
    SmbiosDecimal(View, Eax >> 4 & 0x0F);
    SmbiosText(View, ", Minor Stepping ");
    SmbiosDecimal(View, Eax & 0x0F);
    SmbiosEndLine(View);
    return;
  }
  if (Value == 0x06) {
    // 80486: CPUID where it has one, else the DX register at reset.
    UINT64 Dx = Eax & 0xFFFF;
    if ((Dx & 0x0F00) == 0x0400 && ((Dx & 0x00F0) == 0x0040 || (Dx & 0x00F0) >= 0x0070) &&
        (Dx & 0x000F) >= 0x0003) {
      PrintSignature(View, Eax >> 12 & 0x03, Eax >> 8 & 0x0F, Eax >> 4 & 0x0F, Eax & 0x0F);
    } else {
      PrintSignature(View, Dx >> 12 & 0x0F, Dx >> 8 & 0x0F, Dx >> 4 & 0x0F, Dx & 0x0F);
    }
    return;
  }
  CPUID_STYLE Style = StyleOf(Value);
  if (Style == CpuidNone) return;
  if (Style == CpuidArm) {
    // The ID is MIDR_EL1 (and, for SoC ID, more); nothing when it is 0.
    if (Eax == 0) return;
    SmbiosLabel(View, "Signature");
    SmbiosText(View, "Implementor 0x");
    SmbiosHexDigits(View, Eax >> 24, 2);
    SmbiosText(View, ", Variant 0x");
    SmbiosHexDigits(View, Eax >> 20 & 0x0F, 1);
    SmbiosText(View, ", Architecture ");
    SmbiosDecimal(View, Eax >> 16 & 0x0F);
    SmbiosText(View, ", Part 0x");
    SmbiosHexDigits(View, Eax >> 4 & 0xFFF, 3);
    SmbiosText(View, ", Revision ");
    SmbiosDecimal(View, Eax & 0x0F);
    SmbiosEndLine(View);
    return;
  }
  // Intel adds the extended family always, AMD only to a base family of Fh;
  // the extended model counts for Intel's families 6 and Fh, AMD's Fh.
  UINT64 BaseFamily = Eax >> 8 & 0x0F, BaseModel = Eax >> 4 & 0x0F;
  BOOLEAN Intel = Style == CpuidIntel;
  UINT64 FamilyNumber = BaseFamily + (Intel || BaseFamily == 0x0F ? (Eax >> 20 & 0xFF) : 0);
  BOOLEAN Extended = BaseFamily == 0x0F || (Intel && BaseFamily == 0x06);
  UINT64 Model = BaseModel | (Extended ? (Eax >> 12 & 0xF0) : 0);
  PrintSignature(View, Intel ? (Eax >> 12 & 0x03) : ~0ull, FamilyNumber, Model, Eax & 0x0F);
  if ((Edx & 0xBFEFFBFF) == 0) {
    SmbiosLabel(View, "Flags");
    SmbiosText(View, "None\n");
    return;
  }
  SmbiosSubLabel(View, "Flags");
  SmbiosBitLines(View, &CpuidFlagNames, Edx);
}

// Bit 7: the voltage in tenths; else the legacy bits 5, 3.3 and 2.9 V.
VOID PrintVoltage(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Code = SmbiosRead(View, Field->Offset, 1);
  SmbiosLabel(View, Field->Label);
  if ((Code & 0x80) != 0) {
    SmbiosDecimal(View, (Code & 0x7F) / 10);
    SmbiosText(View, ".");
    SmbiosDecimal(View, (Code & 0x7F) % 10);
    SmbiosText(View, " V\n");
    return;
  }
  static const char *const Legacy[] = {"5.0 V", "3.3 V", "2.9 V"};
  BOOLEAN Any = FALSE;
  for (UINTN Bit = 0; Bit < 3; Bit++) {
    if ((Code >> Bit & 1) == 0) continue;
    if (Any) SmbiosText(View, " ");
    SmbiosText(View, Legacy[Bit]);
    Any = TRUE;
  }
  SmbiosText(View, Any ? "\n" : "Unknown\n");
}

VOID PrintStatus(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Code = SmbiosRead(View, Field->Offset, 1);
  SmbiosLabel(View, Field->Label);
  if ((Code & 0x40) == 0) {
    SmbiosText(View, "Unpopulated\n");
    return;
  }
  SmbiosText(View, "Populated, ");
  SmbiosNameValue(View, &ProcessorStatusNames, Code & 0x07);
  SmbiosEndLine(View);
}

// FFFFh: none; before SMBIOS 2.3 that meant the level has no cache.
VOID PrintCacheHandle(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Handle = SmbiosRead(View, Field->Offset, 2);
  SmbiosLabel(View, Field->Label);
  if (Handle != 0xFFFF) {
    SmbiosText(View, "0x");
    SmbiosHexDigits(View, Handle, 4);
  } else if (View->Version >= 0x0203) {
    SmbiosText(View, "Not Provided");
  } else {
    SmbiosText(View, "No ");
    SmbiosText(View, Field->Label[1] == '1' ? "L1" : Field->Label[1] == '2' ? "L2" : "L3");
    SmbiosText(View, " Cache");
  }
  SmbiosEndLine(View);
}

// Counts of 0 are not given; FFh defers to the SMBIOS 3.0 word (Offset2).
VOID PrintCount(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Count = SmbiosRead(View, Field->Offset, 1);
  UINT8 Offset2 = Field->Offset == 0x23 ? 0x2A : Field->Offset == 0x24 ? 0x2C : 0x2E;
  if (Count == 0xFF && View->Length >= Offset2 + 2) Count = SmbiosRead(View, Offset2, 2);
  if (Count == 0) return;
  SmbiosLabel(View, Field->Label);
  SmbiosDecimal(View, Count);
  SmbiosEndLine(View);
}

VOID PrintCharacteristics(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Bits = SmbiosRead(View, Field->Offset, 2);
  if ((Bits & 0x00FC) == 0) {
    SmbiosLabel(View, Field->Label);
    SmbiosText(View, "None\n");
    return;
  }
  SmbiosSubLabel(View, Field->Label);
  SmbiosBitLines(View, &CharacteristicNames, Bits);
}

const SMBIOS_FIELD Type4Fields[] = {
    SMBIOS_STRING(0x04, 0x0200, "Socket Designation"),
    SMBIOS_ENUM(0x05, 1, 0x0200, "Type", ProcessorTypeNames),
    SMBIOS_CUSTOM(0x06, 1, 0x0200, "Family", PrintFamily),
    SMBIOS_STRING(0x07, 0x0200, "Manufacturer"),
    SMBIOS_CUSTOM(0x08, 8, 0x0200, "ID", PrintId),
    SMBIOS_STRING(0x10, 0x0200, "Version"),
    SMBIOS_CUSTOM(0x11, 1, 0x0200, "Voltage", PrintVoltage),
    {"External Clock", 0x12, 2, 0x0200, SmbiosKindDecimal, 0, 0, 0, &Unknown0Names, "MHz", 0,
     nullptr},
    {"Max Speed", 0x14, 2, 0x0200, SmbiosKindDecimal, 0, 0, 0, &Unknown0Names, "MHz", 0, nullptr},
    {"Current Speed", 0x16, 2, 0x0200, SmbiosKindDecimal, 0, 0, 0, &Unknown0Names, "MHz", 0,
     nullptr},
    SMBIOS_CUSTOM(0x18, 1, 0x0200, "Status", PrintStatus),
    SMBIOS_ENUM(0x19, 1, 0x0200, "Upgrade", UpgradeNames),
    SMBIOS_CUSTOM(0x1A, 2, 0x0201, "L1 Cache Handle", PrintCacheHandle),
    SMBIOS_CUSTOM(0x1C, 2, 0x0201, "L2 Cache Handle", PrintCacheHandle),
    SMBIOS_CUSTOM(0x1E, 2, 0x0201, "L3 Cache Handle", PrintCacheHandle),
    SMBIOS_STRING(0x20, 0x0203, "Serial Number"),
    SMBIOS_STRING(0x21, 0x0203, "Asset Tag"),
    SMBIOS_STRING(0x22, 0x0203, "Part Number"),
    {"Core Count", 0x23, 1, 0x0205, SmbiosKindCustom, 0, 0x28, 0, nullptr, nullptr, 0, PrintCount},
    {"Core Enabled", 0x24, 1, 0x0205, SmbiosKindCustom, 0, 0x28, 0, nullptr, nullptr, 0,
     PrintCount},
    {"Thread Count", 0x25, 1, 0x0205, SmbiosKindCustom, 0, 0x28, 0, nullptr, nullptr, 0,
     PrintCount},
    SMBIOS_CUSTOM(0x26, 2, 0x0205, "Characteristics", PrintCharacteristics),
    // Read with the family and the counts above; listed for their versions' lengths.
    SMBIOS_CUSTOM(0x28, 2, 0x0206, "Family 2", nullptr),
    SMBIOS_CUSTOM(0x2A, 6, 0x0300, "Core Count 2", nullptr),
};

}  // namespace

extern const SMBIOS_TYPE_VIEW SmbiosType4;
const SMBIOS_TYPE_VIEW SmbiosType4 = SMBIOS_TYPE(4, "Processor Information", Type4Fields);
