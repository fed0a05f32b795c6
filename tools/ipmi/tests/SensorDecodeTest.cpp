// Sensor record parsing and reading conversion. The expected texts are what
// ipmitool printed for the same records and raw readings from ipmi_sim.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/ipmi/decode/SensorDecode.h"

namespace {

// A full sensor record's conversion fields.
struct Factors {
  // Read from the table, the value is (M x raw + B x 10^K1) x 10^K2. The defaults leave a raw
  // reading as it is: 45 gives 1 x 45 + 0 = 45. The member order matters, since the tables below
  // fill this struct by position.
  int m = 1, b = 0, k1 = 0, k2 = 0;
  // 0x00 is unsigned, 0x40 1's complement, 0x80 2's complement, and 0xC0 means there is no analog
  // reading to convert.
  uint8_t units1 = 0x00;  // analog format in bits 7:6
  // 0 is linear and 1 to 11 select a function applied to the linear result. 12 is expected to act
  // as linear, while 0x70 marks a non-linear sensor.
  uint8_t lin = 0;
};

// Fills the record directly rather than through SdrParse, so a conversion failure can't come from
// parsing. Fields not set here are zero because of the empty initializer.
SDR_RECORD FullRecord(const Factors &f) {
  SDR_RECORD r{};
  r.Type = SdrTypeFull;
  // INT16 holds the 10-bit range the cases reach for M and B, -512 to 511, with its sign. The
  // exponents, -8 to 7, fit INT8 in the same way.
  r.M = static_cast<INT16>(f.m);
  r.B = static_cast<INT16>(f.b);
  r.K1 = static_cast<INT8>(f.k1);
  r.K2 = static_cast<INT8>(f.k2);
  r.Units1 = f.units1;
  r.Linearization = f.lin;
  r.BaseUnit = 1;
  return r;
}

// The returned std::string owns its characters, which matters because the buffer dies with this
// call. The longest text in the conversion table, 1303050000000.000, takes 17 of the 64 bytes.
std::string Fixed(double v, unsigned precision) {
  char text[64];
  return SdrFormatFixed(v, precision, text, sizeof(text));
}

// sdr list drops the decimals of whole values.
std::string ListText(double v) { return Fixed(v, SdrIsWhole(v) ? 0 : 2); }

// One reading with both of its printed forms. A single converted value has to give both texts, so
// rounding is checked at three decimals and at two.
struct ConversionCase {
  const char *what;
  Factors f;
  uint8_t raw;
  const char *sensor_list;  // "%.3f"
  const char *sdr_list;
};

// Values for Units1 that set one of the two format bits each; left out of a case, the raw byte is
// unsigned.
constexpr uint8_t kOnes = 0x40, kTwos = 0x80;

// The factors are in the order M, B, K1, K2, Units1, Linearization. "negative M, B with exponent"
// gives (-3 x 50 + 5 x 10) x 0.1 = -10. In 1's complement F0h is the inverse of 0Fh, so -15, and
// FFh is a second zero. The rounding cases depend on the double nearest the decimal: the one for
// 0.005 lies just above the half and goes up to 0.01, the one for 0.015 just below and goes down
// to 0.01. 1303050000000 keeps its ".00" because it is beyond 32 bits, so SdrIsWhole refuses it.
const ConversionCase kConversions[] = {
    {"unsigned", {}, 45, "45.000", "45"},
    {"M 6, K2 -2", {6, 0, 0, -2}, 203, "12.180", "12.18"},
    {"M 50", {50}, 60, "3000.000", "3000"},
    {"2's complement with negative B", {1, -10, 0, 0, kTwos}, 0xf0, "-26.000", "-26"},
    {"2's complement 80h", {1, 0, 0, 0, kTwos}, 0x80, "-128.000", "-128"},
    {"2's complement FFh", {1, 0, 0, 0, kTwos}, 0xff, "-1.000", "-1"},
    {"1's complement F0h", {1, 0, 0, 0, kOnes}, 0xf0, "-15.000", "-15"},
    {"1's complement 80h", {1, 0, 0, 0, kOnes}, 0x80, "-127.000", "-127"},
    {"1's complement FFh is zero", {1, 0, 0, 0, kOnes}, 0xff, "0.000", "0"},
    {"negative M, B with exponent", {-3, 5, 1, -1}, 50, "-10.000", "-10"},
    {"positive K2", {3, 0, 0, 2}, 50, "15000.000", "15000"},
    {"negative M, K2 -3", {-25, 0, 0, -3}, 1, "-0.025", "-0.03"},
    {"0.005 rounds up", {1, 0, 0, -3}, 5, "0.005", "0.01"},
    {"0.015 is below its half", {1, 0, 0, -3}, 15, "0.015", "0.01"},
    {"B exponent", {1, 1, -1, 0}, 3, "3.100", "3.10"},
    {"both exponents", {1, 3, -1, -1}, 3, "0.330", "0.33"},
    {"most negative M", {-512}, 1, "-512.000", "-512"},
    {"most negative B", {1, -512, 7, -8}, 0, "-51.200", "-51.20"},
    {"largest M and K2", {511, 0, 0, 7}, 255, "1303050000000.000", "1303050000000.00"},
    {"a small fraction keeps the decimals", {1, 1, -8, 0}, 5, "5.000", "5.00"},
    {"whole below 2^31", {1, 2, 7, 2}, 1, "2000000100.000", "2000000100"},
    {"30 x 0.1 is whole", {3, 0, 0, -1}, 10, "3.000", "3"},
    {"7 x 3 x 0.1", {7, 0, 0, -1}, 3, "2.100", "2.10"},
    // Linearizations of 1.0, 0.2 and 2.0.
    {"ln 1", {1, 0, 0, -2, 0, 1}, 100, "0.000", "0"},
    {"log10 1", {1, 0, 0, -2, 0, 2}, 100, "0.000", "0"},
    {"log2 1", {1, 0, 0, -2, 0, 3}, 100, "0.000", "0"},
    {"e^1", {1, 0, 0, -2, 0, 4}, 100, "2.718", "2.72"},
    {"10^1", {1, 0, 0, -2, 0, 5}, 100, "10.000", "10"},
    {"2^1", {1, 0, 0, -2, 0, 6}, 100, "2.000", "2"},
    {"1/1", {1, 0, 0, -2, 0, 7}, 100, "1.000", "1"},
    {"ln 0.2", {1, 0, 0, -2, 0, 1}, 20, "-1.609", "-1.61"},
    {"log10 0.2", {1, 0, 0, -2, 0, 2}, 20, "-0.699", "-0.70"},
    {"log2 0.2", {1, 0, 0, -2, 0, 3}, 20, "-2.322", "-2.32"},
    {"e^0.2", {1, 0, 0, -2, 0, 4}, 20, "1.221", "1.22"},
    {"10^0.2", {1, 0, 0, -2, 0, 5}, 20, "1.585", "1.58"},
    {"2^0.2", {1, 0, 0, -2, 0, 6}, 20, "1.149", "1.15"},
    {"1/0.2", {1, 0, 0, -2, 0, 7}, 20, "5.000", "5"},
    {"0.2^2", {1, 0, 0, -2, 0, 8}, 20, "0.040", "0.04"},
    {"0.2^3", {1, 0, 0, -2, 0, 9}, 20, "0.008", "0.01"},
    {"sqrt 0.2", {1, 0, 0, -2, 0, 10}, 20, "0.447", "0.45"},
    {"cbrt 0.2", {1, 0, 0, -2, 0, 11}, 20, "0.585", "0.58"},
    {"ln 2", {1, 0, 0, -2, 0, 1}, 200, "0.693", "0.69"},
    {"log10 2", {1, 0, 0, -2, 0, 2}, 200, "0.301", "0.30"},
    {"log2 2", {1, 0, 0, -2, 0, 3}, 200, "1.000", "1"},
    {"e^2", {1, 0, 0, -2, 0, 4}, 200, "7.389", "7.39"},
    {"10^2", {1, 0, 0, -2, 0, 5}, 200, "100.000", "100"},
    {"2^2", {1, 0, 0, -2, 0, 6}, 200, "4.000", "4"},
    {"1/2", {1, 0, 0, -2, 0, 7}, 200, "0.500", "0.50"},
    {"2^2 squared", {1, 0, 0, -2, 0, 8}, 200, "4.000", "4"},
    {"2^3 cubed", {1, 0, 0, -2, 0, 9}, 200, "8.000", "8"},
    {"sqrt 2", {1, 0, 0, -2, 0, 10}, 200, "1.414", "1.41"},
    {"cbrt 2", {1, 0, 0, -2, 0, 11}, 200, "1.260", "1.26"},
    {"10^1.8", {1, 0, 0, -2, 0, 5}, 180, "63.096", "63.10"},
    {"ln 180", {1, 0, 0, 0, 0, 1}, 180, "5.193", "5.19"},
    {"cbrt of -76", {1, 0, 0, 0, kTwos, 11}, 180, "-4.236", "-4.24"},
    // Out of range of the functions.
    {"1/0", {1, 0, 0, 0, 0, 7}, 0, "inf", "inf"},
    {"ln 0", {1, 0, 0, 0, 0, 1}, 0, "-inf", "-inf"},
    {"ln -1", {1, 0, 0, 0, kTwos, 1}, 0xff, "-nan", "-nan"},
    {"sqrt -1", {1, 0, 0, 0, kTwos, 10}, 0xff, "-nan", "-nan"},
    {"cube of -2", {1, 0, 0, 0, kTwos, 9}, 0xfe, "-8.000", "-8"},
    {"cbrt of -8", {1, 0, 0, 0, kTwos, 11}, 0xf8, "-2.000", "-2"},
    // Reserved codes are taken as linear.
    {"reserved linearization", {1, 0, 0, 0, 0, 12}, 5, "5.000", "5"},
};

// Needs no state of its own. Its instances run in the suite Readings/Conversion, which keeps them
// apart from the plain TEST further down that is also filed under Conversion.
class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesIpmitoolsValue) {
  const ConversionCase &c = GetParam();
  SDR_RECORD r = FullRecord(c.f);
  double v = 0;
  // An ASSERT, since the texts below mean nothing when no number was given.
  ASSERT_EQ(SdrConvert(&r, c.raw, &v), SdrValueNumber);
  EXPECT_EQ(Fixed(v, 3), c.sensor_list);
  EXPECT_EQ(ListText(v), c.sdr_list);
}

// gtest accepts only letters, digits and underscores in a parameter name and wants each one
// unique. Other characters become underscores and the index in front keeps the names distinct:
// case 1, "M 6, K2 -2", becomes "1_M_6__K2__2".
std::string CaseName(const ::testing::TestParamInfo<ConversionCase> &info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char *c = info.param.what; *c != 0; c++) name += std::isalnum(*c) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Readings, Conversion, ::testing::ValuesIn(kConversions), CaseName);

TEST(Conversion, GivesNoNumberWithoutAnalogData) {
  double v = 1;
  // 0xC0 sets both format bits. The factors are otherwise those of a plain linear sensor, so the
  // format alone decides the result.
  SDR_RECORD none = FullRecord({1, 0, 0, 0, 0xC0});
  EXPECT_EQ(SdrConvert(&none, 5, &v), SdrValueNoAnalog);
  SDR_RECORD compact = FullRecord({});
  // Same fields as a record that converts; only the type differs, and a compact record has no
  // conversion factors.
  compact.Type = SdrTypeCompact;
  EXPECT_EQ(SdrConvert(&compact, 5, &v), SdrValueNoAnalog);
  // Non-linear sensors need reading factors; the linear value is still
  // given, for the thresholds.
  SDR_RECORD nonlinear = FullRecord({2, 0, 0, 0, 0, 0x70});
  // The status is not SdrValueNumber, yet v must be set: 2 x 5 = 10, with no function applied.
  EXPECT_EQ(SdrConvert(&nonlinear, 5, &v), SdrValueNonLinear);
  EXPECT_EQ(v, 10.0);
}

// The C library is the reference for "%.*f": ties, tiny and huge values,
// signs, and a spread of values as the conversions give them.
TEST(FormatFixed, PrintsWhatPrintfPrints) {
  // 0.125, 0.375, 2.5 and 3.5 are exact in binary, so they are true ties at two or zero decimals,
  // and printf takes the even digit: 0.12, 0.38, 2 and 4. 0.9995 and 0.99949 test a carry through
  // the nines, and the negative values near zero must keep their minus sign even when all digits
  // print as 0.
  std::vector<double> values = {0.0,     -0.0,    0.125,   0.375,   2.5,     3.5,    -2.5,
                                0.0625,  1e-300,  -1e-300, 5e-324,  1e300,   -1e22,  0.9995,
                                0.99949, 123.456, 1.0 / 3, 2.0 / 3, 1e15,    9.5e-4, 4.9406564584124654e-324,
                                1.7976931348623157e308};
  // Both signs, scaled by powers of two from 2^-10 to 2^10, since i / 4 truncates toward zero. The
  // 7.3 gives them long binary fractions.
  for (int i = -40; i <= 40; i++) values.push_back(std::ldexp(0.15625 * i, i / 4) * 7.3);
  // 37 has no factor in common with 1000, so the 200 multipliers are all different. The exponent
  // runs from -6 to 2.
  for (int i = 0; i < 200; i++) values.push_back((i * 37 % 1000) * std::pow(10.0, i % 9 - 6));
  for (double v : values) {
    for (unsigned p : {0u, 1u, 2u, 3u, 9u}) {
      // The largest double has 309 digits before the point; with a sign, the point, nine decimals
      // and the NUL that is 321 bytes, so 400 never cuts.
      char expected[400];
      std::snprintf(expected, sizeof(expected), "%.*f", static_cast<int>(p), v);
      char text[400];
      EXPECT_STREQ(SdrFormatFixed(v, p, text, sizeof(text)), expected) << v << " %." << p << "f";
    }
  }
  char text[400];
  EXPECT_STREQ(SdrFormatFixed(INFINITY, 3, text, sizeof(text)), "inf");
  EXPECT_STREQ(SdrFormatFixed(-INFINITY, 3, text, sizeof(text)), "-inf");
  // Cut at the buffer, always terminated.
  EXPECT_STREQ(SdrFormatFixed(123456.789, 3, text, 5), "1234");
}

// Both ends of the signed 32-bit range count as whole, and 2^31 is the first value past it. This
// sets the decimals in ListText: 2000000100 prints bare, while larger integers keep ".00". NaN and
// the infinities are not whole either.
TEST(FormatFixed, WholeMeansA32BitIntegerValue) {
  EXPECT_TRUE(SdrIsWhole(0.0));
  EXPECT_TRUE(SdrIsWhole(-2147483648.0));
  EXPECT_TRUE(SdrIsWhole(2147483647.0));
  EXPECT_FALSE(SdrIsWhole(2147483648.0));
  EXPECT_FALSE(SdrIsWhole(1e12));
  EXPECT_FALSE(SdrIsWhole(0.5));
  EXPECT_FALSE(SdrIsWhole(NAN));
  EXPECT_FALSE(SdrIsWhole(INFINITY));
}

// The hand-written functions agree with the C library closely enough that
// no printed digit differs.
TEST(Math, AgreesWithTheCLibrary) {
  // Steps by a factor, so each decade between 1e-6 and 1e7 gets about the same number of points.
  // The tolerance is relative, under two units of double precision; the added 1e-300 keeps it
  // above zero where a logarithm is 0.
  for (double x = 1e-6; x < 1e7; x *= 1.37) {
    EXPECT_NEAR(SdrLn(x), std::log(x), 4e-16 * std::fabs(std::log(x)) + 1e-300) << x;
    // The first argument is the record's linearization code, as in the last factor of the
    // conversion cases: 2 is log10, 3 log2, 5 a power of ten, 6 a power of two, 10 the square root
    // and 11 the cube root.
    EXPECT_NEAR(SdrLinearize(2, x), std::log10(x), 4e-16 * std::fabs(std::log10(x)) + 1e-300) << x;
    EXPECT_NEAR(SdrLinearize(3, x), std::log2(x), 4e-16 * std::fabs(std::log2(x)) + 1e-300) << x;
    EXPECT_NEAR(SdrLinearize(11, x), std::cbrt(x), 4e-16 * std::cbrt(x)) << x;
    // Compared exactly, as IEEE 754 requires a correctly rounded square root.
    EXPECT_EQ(SdrLinearize(10, x), std::sqrt(x)) << x;
  }
  // Stays inside the range where e^x is a normal double; it overflows a little above 709. The
  // limits are tested separately below.
  for (double x = -700; x < 700; x += 3.7) {
    EXPECT_NEAR(SdrExp(x), std::exp(x), 6e-16 * std::exp(x)) << x;
    EXPECT_NEAR(SdrLinearize(6, x / 2), std::exp2(x / 2), 6e-16 * std::exp2(x / 2)) << x;
  }
  // Covers the record's exponents, -8 to 7, and goes on to 10^22, the last power of ten a double
  // holds exactly. An exact match is asked for because an error here would shift every scaled
  // reading.
  for (int k = -8; k <= 22; k++) {
    EXPECT_EQ(SdrPow10(k), std::pow(10.0, k)) << k;
    EXPECT_EQ(SdrLinearize(5, k), std::pow(10.0, k)) << k;
  }
  EXPECT_EQ(SdrExp(0), 1.0);
  // Too large gives infinity and too small gives zero, not a wrapped exponent.
  EXPECT_EQ(SdrExp(1000), INFINITY);
  EXPECT_EQ(SdrExp(-1000), 0.0);
  EXPECT_EQ(SdrLn(INFINITY), INFINITY);
}

// In units1, bit 0 is the percent flag, bits 2:1 say how the modifier is used (1 divides, 2
// multiplies) and bits 5:3 hold the rate.
struct UnitsCase {
  uint8_t units1, base, modifier;
  const char *text;
};

// 0x03 is percent plus modifier use 1, so base 4 and modifier 5 give "% Volts/Amps". 0x81 shows
// that the analog format bits don't affect the name. Percent with base 0 is just "percent", but
// once a modifier is used the base is spelled out as "unspecified". 92 is the last unit with a
// name.
const UnitsCase kUnits[] = {
    {0x00, 0, 0, "unspecified"},
    {0x00, 1, 0, "degrees C"},
    {0x00, 65, 0, "color temp deg K"},
    {0x00, 92, 0, "grams"},
    {0x00, 93, 0, "invalid"},
    {0x00, 0xff, 0, "invalid"},
    {0x01, 0, 0, "percent"},
    {0x81, 0, 0, "percent"},
    {0x01, 4, 0, "% Volts"},
    {0x18, 18, 0, "RPM"},  // rate units are not shown
    {0x02, 6, 0x1a, "Watts/week"},
    {0x04, 6, 0x1a, "Watts*week"},
    {0x03, 4, 5, "% Volts/Amps"},
    {0x03, 0, 5, "% unspecified/Amps"},
    {0x06, 4, 5, "Volts"},  // modifier use 3 is reserved
    {0x02, 0, 6, "unspecified/Watts"},
    {0x04, 4, 0, "Volts*unspecified"},
};

TEST(Units, AreNamedAsIpmitoolNamesThem) {
  for (const UnitsCase &c : kUnits) {
    SDR_RECORD r{};
    r.Units1 = c.units1;
    r.BaseUnit = c.base;
    r.ModifierUnit = c.modifier;
    char text[48];
    // The int casts make a failure print numbers; a uint8_t would be streamed as a character.
    EXPECT_STREQ(SdrUnitsText(&r, text, sizeof(text)), c.text)
        << int(c.units1) << " " << int(c.base) << " " << int(c.modifier);
  }
}

// Bits 0 to 2 are the lower non-critical, critical and non-recoverable thresholds, bits 3 to 5 the
// upper ones. When both sides reach the same severity the lower is named: 0x12 has both critical
// bits and gives "lcr". Bits 6 and 7 are ignored, so 0xc0 is "ok".
TEST(Status, NamesTheMostSevereThresholdCrossed) {
  struct {
    uint8_t states;
    const char *brief, *precise;
  } cases[] = {
      {0x00, "ok", "ok"},   {0x01, "nc", "lnc"},  {0x03, "cr", "lcr"},  {0x07, "nr", "lnr"},
      {0x08, "nc", "unc"},  {0x18, "cr", "ucr"},  {0x38, "nr", "unr"},  {0xc0, "ok", "ok"},
      {0x3f, "nr", "lnr"},  {0x12, "cr", "lcr"},  {0x09, "nc", "lnc"},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(SdrThresholdStatus(c.states), c.brief) << int(c.states);
    EXPECT_STREQ(SdrThresholdStatusLong(c.states), c.precise) << int(c.states);
  }
}

// ---- record parsing ----

using Record = std::vector<uint8_t>;

// Builds the five header bytes: the record ID, low byte first (7), the version 0x51, the type and
// the body's length. The length is taken from the body, so a record is consistent until a test
// passes a smaller size.
Record WithHeader(uint8_t type, Record body) {
  Record r = {0x07, 0x00, 0x51, type, static_cast<uint8_t>(body.size())};
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

// Adds the type/length byte and then the text without a NUL. The top two bits are the encoding and
// the low bits the length, so "12V" is written as 0xC3 followed by three characters.
Record Named(Record body, const std::string &name) {
  body.push_back(static_cast<uint8_t>(0xC0 | name.size()));
  body.insert(body.end(), name.begin(), name.end());
  return body;
}

// The voltage sensor of the test BMC: M 6 (10-bit, here 2FAh = -262 to show
// the sign), B -3 with K1 2, K2 -2, 2's complement.
const Record kFull = WithHeader(
    0x01, Named({0x20, 0x00, 0x02, 0x03, 0x01, 0x7f, 0x68, 0x02, 0x01, 0x95, 0x7a, 0x95, 0x7a,
                 0x3f, 0x3f, 0x80, 0x04, 0x00, 0x00, 0xfa, 0x80, 0xfd, 0xc0, 0x00, 0xe2, 0x00,
                 0x00, 0x00, 0x00, 0xff, 0x00, 0xe6, 0xdc, 0xd2, 0xaa, 0xb4, 0xbe, 0x00, 0x00,
                 0x00, 0x00, 0x00},
                "12V"));

// The name's type/length byte lies at a different offset for each type: 47 in a full record, 31 in
// a compact one, 16 in an event-only one and 15 in the two locator records. A wrong offset shows
// up as a wrong name.
TEST(SdrParse, ReadsEachRecordTypesFields) {
  // Reused for every record, so a field a parse fails to set keeps the previous value. The last
  // record expects Number 0 right after the FRU record gave 1.
  SDR_RECORD r;
  ASSERT_TRUE(SdrParse(kFull.data(), kFull.size(), &r));
  EXPECT_EQ(r.RecordId, 7);
  EXPECT_EQ(r.Type, SdrTypeFull);
  EXPECT_EQ(r.OwnerId, 0x20);
  EXPECT_EQ(r.Number, 2);
  EXPECT_EQ(r.EntityId, 3);
  EXPECT_EQ(r.EntityInstance, 1);
  EXPECT_EQ(r.SensorType, 2);
  EXPECT_EQ(r.EventType, 1);
  EXPECT_EQ(r.Units1, 0x80);
  EXPECT_EQ(r.BaseUnit, 4);
  // The low byte FAh joins the top two bits of the next byte, 80h, as 2FAh = 762, and 762 - 1024 =
  // -262. B is put together the same way: FDh and C0h give 3FDh = 1021, so -3.
  EXPECT_EQ(r.M, -262);
  EXPECT_EQ(r.B, -3);
  // Both exponents share the byte E2h as signed nibbles: the low one is K1 = 2, the high one K2 =
  // Eh - 16 = -2.
  EXPECT_EQ(r.K1, 2);
  EXPECT_EQ(r.K2, -2);
  EXPECT_STREQ(r.Name, "12V");

  Record compact = WithHeader(0x02, Named({0x20, 0x00, 0x05, 0x0a, 0x02, 0x63, 0x40, 0x08, 0x6f,
                                           0x7f, 0, 0x7f, 0, 0x7f, 0, 0xc0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0},
                                          "PS1 Status"));
  ASSERT_TRUE(SdrParse(compact.data(), compact.size(), &r));
  EXPECT_EQ(r.Type, SdrTypeCompact);
  EXPECT_EQ(r.Number, 5);
  EXPECT_EQ(r.EntityId, 0x0a);
  EXPECT_EQ(r.EntityInstance, 2);
  EXPECT_EQ(r.SensorType, 0x08);
  EXPECT_EQ(r.EventType, 0x6f);
  EXPECT_STREQ(r.Name, "PS1 Status");

  Record event = WithHeader(0x03, Named({0x20, 0, 0x30, 0x07, 0x01, 0x07, 0x6f, 0, 0, 0, 0}, "Event Only"));
  ASSERT_TRUE(SdrParse(event.data(), event.size(), &r));
  EXPECT_EQ(r.Number, 0x30);
  EXPECT_EQ(r.SensorType, 0x07);
  EXPECT_EQ(r.EventType, 0x6f);
  EXPECT_STREQ(r.Name, "Event Only");

  // Logical comes from the top bit of the third body byte, 80h. Number is the second byte here,
  // not the third as in the sensor records.
  Record fru = WithHeader(0x11, Named({0x20, 0x01, 0x80, 0, 0, 0x10, 0, 0x07, 0x01, 0}, "Second FRU"));
  ASSERT_TRUE(SdrParse(fru.data(), fru.size(), &r));
  EXPECT_EQ(r.OwnerId, 0x20);
  EXPECT_EQ(r.Number, 1);
  EXPECT_TRUE(r.Logical);
  EXPECT_EQ(r.EntityId, 7);
  EXPECT_STREQ(r.Name, "Second FRU");

  // Static comes from the third body byte, 20h. The entity follows at the same place as in the FRU
  // record.
  Record mc = WithHeader(0x12, Named({0x22, 0x00, 0x20, 0x1f, 0, 0, 0, 0x06, 0x02, 0}, "Static MC"));
  ASSERT_TRUE(SdrParse(mc.data(), mc.size(), &r));
  EXPECT_EQ(r.OwnerId, 0x22);
  EXPECT_EQ(r.Number, 0);
  EXPECT_TRUE(r.Static);
  EXPECT_EQ(r.EntityId, 6);
  EXPECT_EQ(r.EntityInstance, 2);
  EXPECT_STREQ(r.Name, "Static MC");
}

TEST(SdrParse, RefusesShortAndUnknownRecordsAndBoundsTheName) {
  // 48 bytes are the header (5), the fixed fields (42) and the type/length byte. One byte less
  // must fail even though the record's own length byte still claims the full size.
  SDR_RECORD r;
  // Every length short of the ID string's type/length byte.
  for (size_t size = 0; size < 48; size++) EXPECT_FALSE(SdrParse(kFull.data(), size, &r)) << size;
  // Without the string itself: an empty name.
  ASSERT_TRUE(SdrParse(kFull.data(), 48, &r));
  EXPECT_STREQ(r.Name, "");
  // A length beyond the record, or beyond 16, is cut.
  ASSERT_TRUE(SdrParse(kFull.data(), 50, &r));
  // 50 bytes leave two of the three characters that the length byte promises.
  EXPECT_STREQ(r.Name, "12");
  Record longer = WithHeader(0x03, Named({0x20, 0, 1, 7, 1, 7, 0x6f, 0, 0, 0, 0}, "Seventeen chars!!"));
  ASSERT_TRUE(SdrParse(longer.data(), longer.size(), &r));
  EXPECT_STREQ(r.Name, "Seventeen chars!");
  // 20 zero bytes are longer than the locator bodies above, so it is the type C0h that is refused,
  // not the size.
  Record oem = WithHeader(0xC0, Record(20, 0));
  EXPECT_FALSE(SdrParse(oem.data(), oem.size(), &r));
}

}  // namespace
