// Sensor Data Record parsing and reading conversion (IPMI v2.0 sections 35.5
// and 43). The texts are ipmitool's, so that the two outputs compare.
#include "tools/ipmi/decode/SensorDecode.h"

#include "tools/ipmi/tables/IpmiTables.h"
#include "tools/ipmi/TextBuffer.h"

namespace {

// ---- record layouts: offsets from the start of the record ----

struct SDR_LAYOUT {
  UINT8 Type;
  UINT8 MinSize;     // through the ID string's type/length byte
  UINT8 Entity;      // entity ID; the instance follows
  UINT8 SensorType;  // 0: none; the event/reading type follows
  UINT8 IdCode;      // ID string type/length; the string follows
};

const SDR_LAYOUT Layouts[] = {
    {SdrTypeFull, 48, 8, 12, 47},      {SdrTypeCompact, 32, 8, 12, 31},
    {SdrTypeEventOnly, 17, 8, 10, 16}, {SdrTypeFruLocator, 16, 12, 0, 15},
    {SdrTypeMcLocator, 16, 12, 0, 15},
};

// Sign-extends the low Bits of Value.
INT32 SignExtend(UINT32 Value, UINT32 Bits) {
  UINT32 Sign = 1u << (Bits - 1);
  Value &= (Sign << 1) - 1;
  return (INT32)(Value ^ Sign) - (INT32)Sign;
}

// ---- units ----

// Codes beyond IPMI v2.0 table 43-15 (92 is the last), as ipmitool names them
// in sensor listings.
constexpr UINT8 LastUnit = 92;

const char *UnitName(UINT8 Code) { return Code <= LastUnit ? IpmiUnitText(Code) : "invalid"; }

// ---- exact decimal formatting ----

// An unsigned integer of up to 36 32-bit words, enough for any finite
// double times 10^9.
struct BIG {
  UINT32 Word[36];
  UINT32 Count;
};

VOID BigSet(BIG *N, UINT64 Value) {
  N->Word[0] = (UINT32)Value;
  N->Word[1] = (UINT32)(Value >> 32);
  N->Count = 2;
}

VOID BigMul(BIG *N, UINT32 Factor) {
  UINT64 Carry = 0;
  for (UINT32 I = 0; I < N->Count; I++) {
    UINT64 P = (UINT64)N->Word[I] * Factor + Carry;
    N->Word[I] = (UINT32)P;
    Carry = P >> 32;
  }
  if (Carry != 0 && N->Count < 36) N->Word[N->Count++] = (UINT32)Carry;
}

VOID BigShiftLeft(BIG *N, UINT32 Bits) {
  for (; Bits >= 16; Bits -= 16) BigMul(N, 1u << 16);
  if (Bits > 0) BigMul(N, 1u << Bits);
}

BOOLEAN BigBit(const BIG *N, UINT32 Bit) {
  UINT32 W = Bit / 32;
  return W < N->Count && ((N->Word[W] >> (Bit % 32)) & 1) != 0;
}

VOID BigShiftRight(BIG *N, UINT32 Bits) {
  UINT32 Words = Bits / 32, Rest = Bits % 32;
  for (UINT32 I = 0; I < N->Count; I++) {
    UINT64 Low = I + Words < N->Count ? N->Word[I + Words] : 0;
    UINT64 High = I + Words + 1 < N->Count ? N->Word[I + Words + 1] : 0;
    N->Word[I] = (UINT32)(((High << 32) | Low) >> Rest);
  }
}

BOOLEAN BigIsZero(const BIG *N) {
  for (UINT32 I = 0; I < N->Count; I++) {
    if (N->Word[I] != 0) return FALSE;
  }
  return TRUE;
}

UINT32 BigDivide(BIG *N, UINT32 Divisor) {
  UINT64 Rest = 0;
  for (UINT32 I = N->Count; I-- > 0;) {
    UINT64 Part = (Rest << 32) | N->Word[I];
    N->Word[I] = (UINT32)(Part / Divisor);
    Rest = Part % Divisor;
  }
  return (UINT32)Rest;
}

constexpr UINT64 Bits(double Value) { return __builtin_bit_cast(UINT64, Value); }
constexpr double FromBits(UINT64 B) { return __builtin_bit_cast(double, B); }

// The x86 default NaN, which the C library's log and sqrt give for negative
// arguments and printf shows as "-nan".
constexpr double DefaultNaN = FromBits(0xFFF8000000000000ull);
constexpr double Infinity = FromBits(0x7FF0000000000000ull);

BOOLEAN IsNaN(double X) { return X != X; }

double Sqrt(double X) {
  double R;
  __asm__("sqrtsd %1, %0" : "=x"(R) : "x"(X));
  return R;
}

// 2^N for a normal result.
double Pow2(INT32 N) { return FromBits((UINT64)(N + 1023) << 52); }

constexpr double Ln2Hi = 6.93147180369123816490e-01;  // ln 2 in its top 32 bits
constexpr double Ln2Lo = 1.90821492927058770002e-10;
constexpr double Ln2 = 0.69314718055994530942;
constexpr double Ln10 = 2.30258509299404568402;

// X = M * 2^E with M in [sqrt(1/2), sqrt(2)); returns ln M. X is finite
// and positive.
double LnOfMantissa(double X, INT32 *E) {
  INT32 Adjust = 0;
  if (X < 2.2250738585072014e-308) {  // subnormal: make it normal first
    X *= 18014398509481984.0;         // 2^54
    Adjust = -54;
  }
  UINT64 B = Bits(X);
  INT32 Exponent = (INT32)((B >> 52) & 0x7FF) - 1023;
  double M = FromBits((B & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  if (M > 1.4142135623730951) {
    M /= 2;
    Exponent++;
  }
  *E = Exponent + Adjust;
  // ln M = 2 atanh(S), S = (M - 1) / (M + 1), |S| < 0.172.
  double S = (M - 1) / (M + 1), S2 = S * S, Sum = 0;
  for (INT32 K = 29; K >= 1; K -= 2) Sum = Sum * S2 + 1.0 / K;
  return 2 * S * Sum;
}

}  // namespace

// ---- record parsing ----

BOOLEAN SdrParse(const UINT8 *R, UINTN Size, SDR_RECORD *Out) {
  ZeroMem(Out, sizeof(*Out));
  if (Size < SdrHeaderSize) return FALSE;
  const SDR_LAYOUT *Layout = nullptr;
  for (const SDR_LAYOUT &L : Layouts) {
    if (L.Type == R[3]) Layout = &L;
  }
  if (Layout == nullptr || Size < Layout->MinSize) return FALSE;
  Out->RecordId = (UINT16)(R[0] | R[1] << 8);
  Out->Type = R[3];
  Out->OwnerId = R[5];
  Out->OwnerLun = R[6] & 0x03;
  Out->Number = R[Layout->Type == SdrTypeFruLocator || Layout->Type == SdrTypeMcLocator ? 6 : 7];
  if (Layout->Type == SdrTypeMcLocator) Out->Number = 0;
  Out->EntityId = R[Layout->Entity];
  Out->EntityInstance = R[Layout->Entity + 1];
  if (Layout->SensorType != 0) {
    Out->SensorType = R[Layout->SensorType];
    Out->EventType = R[Layout->SensorType + 1];
  }
  if (Layout->Type == SdrTypeFull || Layout->Type == SdrTypeCompact) {
    Out->Units1 = R[20];
    Out->BaseUnit = R[21];
    Out->ModifierUnit = R[22];
  }
  if (Layout->Type == SdrTypeFull) {
    Out->Linearization = R[23] & 0x7F;
    Out->M = (INT16)SignExtend(R[24] | (UINT32)(R[25] >> 6) << 8, 10);
    Out->B = (INT16)SignExtend(R[26] | (UINT32)(R[27] >> 6) << 8, 10);
    Out->K1 = (INT8)SignExtend(R[29] & 0x0F, 4);
    Out->K2 = (INT8)SignExtend(R[29] >> 4, 4);
  }
  if (Layout->Type == SdrTypeFruLocator) Out->Logical = (R[7] & 0x80) != 0;
  if (Layout->Type == SdrTypeMcLocator) Out->Static = (R[7] & 0x20) != 0;
  // The ID string as bytes, whatever its coding, as ipmitool shows it; cut
  // at the record's end.
  UINTN Length = R[Layout->IdCode] & 0x1F;
  if (Length > SdrNameSize - 1) Length = SdrNameSize - 1;
  if (Length > Size - Layout->IdCode - 1) Length = Size - Layout->IdCode - 1;
  for (UINTN I = 0; I < Length; I++) Out->Name[I] = (char)R[Layout->IdCode + 1 + I];
  Out->Name[Length] = 0;
  return TRUE;
}

// ---- conversion ----

double SdrPow10(INT32 N) {
  double R = 1;
  for (INT32 I = N < 0 ? -N : N; I > 0; I--) R *= 10;
  return N < 0 ? 1 / R : R;
}

double SdrLn(double X) {
  if (IsNaN(X)) return X;
  if (X < 0) return DefaultNaN;
  if (X == 0) return -Infinity;
  if (X == Infinity) return X;
  INT32 E;
  double LnM = LnOfMantissa(X, &E);
  return E * Ln2Hi + (LnM + E * Ln2Lo);
}

double SdrExp(double X) {
  if (IsNaN(X)) return X;
  if (X > 709.782712893384) return Infinity;
  if (X < -745.1332191019412) return 0;
  // X = K ln 2 + R, |R| <= ln 2 / 2; e^R by its series.
  double Kd = X / Ln2;
  INT32 K = (INT32)(Kd < 0 ? Kd - 0.5 : Kd + 0.5);
  double R = (X - K * Ln2Hi) - K * Ln2Lo;
  double Sum = 1;
  for (INT32 N = 22; N >= 1; N--) Sum = 1 + Sum * R / N;
  // Scaled in two steps where 2^K alone is outside the normal range.
  if (K > 1000) return Sum * Pow2(1000) * Pow2(K - 1000);
  if (K < -1000) return Sum * Pow2(-1000) * Pow2(K + 1000);
  return Sum * Pow2(K);
}

namespace {

double Log10(double X) {
  for (INT32 K = 0; K <= 22; K++) {
    if (X == SdrPow10(K)) return K;  // exact, as the C library's is
  }
  return SdrLn(X) / Ln10;
}

double Log2(double X) {
  if (IsNaN(X) || X <= 0 || X == Infinity) return SdrLn(X);
  INT32 E;
  double LnM = LnOfMantissa(X, &E);
  return E + LnM / Ln2;
}

// Whole powers exactly, the fraction through e^x, so that large
// arguments keep their precision.
double Exp10(double X) {
  if (!(X > -300 && X < 300)) return SdrExp(X * Ln10);
  INT32 N = (INT32)X;
  if (N > X) N--;
  return SdrPow10(N) * SdrExp((X - N) * Ln10);
}

double Exp2(double X) {
  if (!(X > -1000 && X < 1000)) return SdrExp(X * Ln2);
  INT32 N = (INT32)X;
  if (N > X) N--;
  return Pow2(N) * SdrExp((X - N) * Ln2);
}

double Cbrt(double X) {
  if (IsNaN(X) || X == 0 || X == Infinity || X == -Infinity) return X;
  BOOLEAN Negative = X < 0;
  double A = Negative ? -X : X;
  double Y = SdrExp(SdrLn(A) / 3);
  for (INT32 I = 0; I < 3; I++) Y -= (Y * Y * Y - A) / (3 * Y * Y);
  // Perfect cubes come out whole, as the C library's cbrt gives them.
  if (Y < 2097152.0) {
    double Whole = (double)(INT64)(Y + 0.5);
    if (Whole * Whole * Whole == A) Y = Whole;
  }
  return Negative ? -Y : Y;
}

}  // namespace

double SdrLinearize(UINT8 Function, double X) {
  switch (Function) {
    case 0x01: return SdrLn(X);
    case 0x02: return Log10(X);
    case 0x03: return Log2(X);
    case 0x04: return SdrExp(X);
    case 0x05: return Exp10(X);
    case 0x06: return Exp2(X);
    case 0x07: return 1 / X;
    case 0x08: return X * X;
    case 0x09: return X * X * X;
    case 0x0A: return Sqrt(X);
    case 0x0B: return Cbrt(X);
    default: return X;  // linear, and the reserved codes as ipmitool takes them
  }
}

SDR_VALUE_KIND SdrConvert(const SDR_RECORD *S, UINT8 Raw, double *Value) {
  *Value = 0;
  UINT8 Format = S->Units1 >> 6;
  if (S->Type != SdrTypeFull || Format == SdrAnalogNone) return SdrValueNoAnalog;
  INT32 X = Raw;
  if (Format == SdrAnalogOnesComplement && (Raw & 0x80) != 0) X = -(INT32)(~Raw & 0x7F);
  if (Format == SdrAnalogTwosComplement) X = (INT8)Raw;
  // y = L[(M x + B 10^K1) 10^K2]; M x is an integer product.
  double Y = ((double)(S->M * X) + (double)S->B * SdrPow10(S->K1)) * SdrPow10(S->K2);
  if (S->Linearization >= 0x70) {
    // Non-linear: the reading needs Get Sensor Reading Factors; the
    // value without linearization is what ipmitool shows for thresholds.
    *Value = Y;
    return SdrValueNonLinear;
  }
  *Value = SdrLinearize(S->Linearization, Y);
  return SdrValueNumber;
}

char *SdrUnitsText(const SDR_RECORD *S, char *Text, UINTN Size) {
  TEXT_BUFFER T = TextStart(Text, Size);
  BOOLEAN Percent = (S->Units1 & 0x01) != 0;
  UINT8 Modifier = (S->Units1 >> 1) & 0x03;  // 1: base / modifier, 2: base * modifier
  if (Percent && S->BaseUnit == 0 && Modifier != 1 && Modifier != 2) {
    TextAdd(&T, "percent");
    return Text;
  }
  if (Percent) TextAdd(&T, "% ");
  TextAdd(&T, UnitName(S->BaseUnit));
  if (Modifier == 1 || Modifier == 2) {
    TextAdd(&T, Modifier == 1 ? "/" : "*");
    TextAdd(&T, UnitName(S->ModifierUnit));
  }
  return Text;
}

// ---- text ----

char *SdrFormatFixed(double Value, UINT32 Precision, char *Text, UINTN Size) {
  TEXT_BUFFER T = TextStart(Text, Size);
  if (Precision > 9) Precision = 9;
  UINT64 B = Bits(Value);
  if ((B >> 63) != 0) TextAdd(&T, "-");
  UINT32 Exponent = (UINT32)((B >> 52) & 0x7FF);
  UINT64 Mantissa = B & 0x000FFFFFFFFFFFFFull;
  if (Exponent == 0x7FF) {
    TextAdd(&T, Mantissa != 0 ? "nan" : "inf");
    return Text;
  }
  INT32 E = Exponent == 0 ? -1074 : (INT32)Exponent - 1075;
  if (Exponent != 0) Mantissa |= 1ull << 52;
  // Q = Mantissa * 2^E * 10^Precision, rounded half to even.
  BIG Q;
  BigSet(&Q, Mantissa);
  for (UINT32 I = 0; I < Precision; I++) BigMul(&Q, 10);
  if (E >= 0) {
    BigShiftLeft(&Q, (UINT32)E);
  } else {
    UINT32 Shift = (UINT32)-E;
    BOOLEAN Half = BigBit(&Q, Shift - 1), Below = FALSE;
    for (UINT32 Bit = 0; Bit + 1 < Shift && !Below; Bit++) {
      if (Bit / 32 >= Q.Count) break;
      Below = BigBit(&Q, Bit);
    }
    BigShiftRight(&Q, Shift);
    if (Half && (Below || (Q.Word[0] & 1) != 0)) {
      // Q + 1, with carry.
      UINT64 Carry = 1;
      for (UINT32 I = 0; I < Q.Count && Carry != 0; I++) {
        UINT64 S = (UINT64)Q.Word[I] + Carry;
        Q.Word[I] = (UINT32)S;
        Carry = S >> 32;
      }
      if (Carry != 0 && Q.Count < 36) Q.Word[Q.Count++] = 1;
    }
  }
  // Digits, least significant first, at least Precision + 1 of them.
  char Digits[360];
  UINTN Count = 0;
  while ((!BigIsZero(&Q) || Count <= Precision) && Count < sizeof(Digits)) {
    Digits[Count++] = (char)('0' + BigDivide(&Q, 10));
  }
  for (UINTN I = Count; I-- > 0;) {
    if (I + 1 == Precision) TextChar(&T, '.');
    TextChar(&T, Digits[I]);
  }
  return Text;
}

BOOLEAN SdrIsWhole(double Value) {
  // An out-of-range conversion gives INT_MIN on x86, which equals no
  // value outside the range.
  return Value >= -2147483648.0 && Value < 2147483648.0 && (double)(INT32)Value == Value;
}

const char *SdrThresholdStatus(UINT8 States) {
  if ((States & 0x24) != 0) return "nr";
  if ((States & 0x12) != 0) return "cr";
  if ((States & 0x09) != 0) return "nc";
  return "ok";
}

const char *SdrThresholdStatusLong(UINT8 States) {
  // The most severe state first, the lower one of equal severity (a BMC
  // comparing a signed reading unsigned can set both, as ipmi_sim does).
  static const struct {
    UINT8 Bit;
    const char *Text;
  } Order[] = {{0x04, "lnr"}, {0x20, "unr"}, {0x02, "lcr"},
               {0x10, "ucr"}, {0x01, "lnc"}, {0x08, "unc"}};
  for (const auto &Entry : Order) {
    if ((States & Entry.Bit) != 0) return Entry.Text;
  }
  return "ok";
}
