// A BMC whose data is wrong: SDR and SEL links that loop, FRU areas that
// end early or lie outside the device. Each listing ends, shows what it
// could, names the fault and fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ToolRig.h"

namespace {

using model::Bytes;
using tool_test::CaseName;
using tool_test::Result;
using tool_test::ToolRig;

// ---- the model: records with the next IDs the BMC gives ----

struct Linked {
  uint16_t id, next;
  Bytes bytes;  // SDR: the record after its ID; SEL: the 14 bytes after it
};

// A compact discrete sensor record (type 02h) named "Rec <id>", its
// reading "0x01 | ok".
Bytes Compact(uint16_t id) {
  Bytes r = {0x51, 0x02, 0x00, 0x20, 0x00, static_cast<uint8_t>(id), 0x0a, 0x01, 0x63, 0x40,
             0x08, 0x6f, 0x7f, 0x00, 0x7f, 0x00, 0x7f, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x00,
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  char name[16];
  snprintf(name, sizeof(name), "Rec %04x", id);
  r.push_back(static_cast<uint8_t>(0xC0 | strlen(name)));
  r.insert(r.end(), name, name + strlen(name));
  r[2] = static_cast<uint8_t>(r.size() + 2 - 5);
  return r;
}

// A logical FRU locator (type 11h) for FRU device 1 behind the BMC.
Bytes FruLocator() {
  return {0x51, 0x11, 0x0e, 0x20, 0x01, 0x80, 0x00, 0x00, 0x10, 0x00, 0x07, 0x01, 0x00,
          0xc3, 'F',  'R',  'U'};
}

// A system boot event (sel list: "System Event #0x6b | OEM System boot
// event | Asserted").
Bytes Event() {
  return {0x02, 0x16, 0x0c, 0x00, 0x00, 0x41, 0x00, 0x04, 0x12, 0x6b, 0x6f, 0x01, 0xff, 0xff};
}

std::vector<Linked> Chain(std::vector<std::pair<uint16_t, uint16_t>> links, Bytes (*make)(uint16_t)) {
  std::vector<Linked> chain;
  for (auto [id, next] : links) chain.push_back({id, next, make(id)});
  return chain;
}

Bytes EventFor(uint16_t) { return Event(); }

Bytes Cat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Two-byte fields of an answer.
void Word(Bytes &b, uint16_t w) {
  b.push_back(static_cast<uint8_t>(w));
  b.push_back(static_cast<uint8_t>(w >> 8));
}

struct BadBmc {
  // Answered first, as tool_test::Serve answers (completion code, data).
  tool_test::Answers answers;
  std::vector<Linked> sdrs, sels;
  std::map<uint8_t, Bytes> frus;
  std::map<uint8_t, uint16_t> fru_sizes;  // what Get FRU Inventory Area Info says, if not the size

  const Linked *Find(const std::vector<Linked> &list, uint16_t id) const {
    if (id == 0 && !list.empty()) return &list[0];
    for (const Linked &l : list) {
      if (l.id == id) return &l;
    }
    return nullptr;
  }

  Bytes Body(uint8_t netfn, uint8_t cmd, const Bytes &d) const {
    for (const tool_test::Answer &a : answers) {
      if (a.netfn == netfn && a.cmd == cmd && d.size() >= a.prefix.size() &&
          std::equal(a.prefix.begin(), a.prefix.end(), d.begin())) {
        return a.response;
      }
    }
    if (netfn == 0x0A && cmd == 0x22) return {0x00, 0x01, 0x00};
    if (netfn == 0x0A && cmd == 0x23 && d.size() == 6) {
      const Linked *l = Find(sdrs, d[2] | d[3] << 8);
      if (l == nullptr) return {0xCB};
      Bytes record;
      Word(record, l->id);
      record.insert(record.end(), l->bytes.begin(), l->bytes.end());
      size_t offset = d[4], count = std::min<size_t>(d[5], record.size() - offset);
      Bytes a = {0x00};
      Word(a, l->next);
      a.insert(a.end(), record.begin() + offset, record.begin() + offset + count);
      return a;
    }
    if (netfn == 0x04 && cmd == 0x2D) return {0x00, 0x00, 0xc0, 0x01, 0x00};
    if (netfn == 0x0A && cmd == 0x40) {
      Bytes info = {0x00, 0x51};
      Word(info, static_cast<uint16_t>(sels.size()));
      Word(info, 0x3e50);
      info.insert(info.end(), 8, 0xFF);
      info.push_back(0x0A);
      return info;
    }
    if (netfn == 0x0A && cmd == 0x43 && d.size() == 6) {
      const Linked *l = Find(sels, d[2] | d[3] << 8);
      if (l == nullptr) return {0xCB};
      Bytes a = {0x00};
      Word(a, l->next);
      Word(a, l->id);
      a.insert(a.end(), l->bytes.begin(), l->bytes.end());
      return a;
    }
    if (netfn == 0x0A && cmd == 0x10 && d.size() == 1) {
      auto f = frus.find(d[0]);
      if (f == frus.end()) return {0xCB};
      auto s = fru_sizes.find(d[0]);
      Bytes a = {0x00};
      Word(a, s != fru_sizes.end() ? s->second : static_cast<uint16_t>(f->second.size()));
      a.push_back(0x00);
      return a;
    }
    if (netfn == 0x0A && cmd == 0x11 && d.size() == 4) {
      auto f = frus.find(d[0]);
      if (f == frus.end()) return {0xCB};
      size_t offset = d[1] | d[2] << 8;
      if (offset >= f->second.size()) return {0xC9};
      size_t count = std::min<size_t>(d[3], f->second.size() - offset);
      Bytes a = {0x00, static_cast<uint8_t>(count)};
      a.insert(a.end(), f->second.begin() + offset, f->second.begin() + offset + count);
      return a;
    }
    return {0xC1};
  }
};

struct Rig : ToolRig {
  BadBmc sim;
  Rig() {
    bmc().SetHandler([this](const Bytes &request) {
      uint8_t netfn = request[0] >> 2, cmd = request[1];
      Bytes frame = {static_cast<uint8_t>((netfn | 1) << 2), cmd};
      Bytes body = sim.Body(netfn, cmd, Bytes(request.begin() + 2, request.end()));
      frame.insert(frame.end(), body.begin(), body.end());
      return frame;
    });
  }
};

// ---- FRU images ----

// The common header for these area offsets (in 8-byte units), its
// checksum right.
Bytes Header(uint8_t internal, uint8_t chassis, uint8_t board, uint8_t product, uint8_t multi) {
  Bytes h = {0x01, internal, chassis, board, product, multi, 0x00};
  uint8_t sum = 0;
  for (uint8_t b : h) sum = static_cast<uint8_t>(sum + b);
  h.push_back(static_cast<uint8_t>(-sum));
  return h;
}

// An info area of whole 8-byte units: Head, the text fields, Raw bytes,
// C1h, padding, the checksum.
Bytes Area(Bytes head, const std::vector<std::string> &fields, const Bytes &raw = {}) {
  Bytes a = head;
  for (const std::string &f : fields) {
    a.push_back(static_cast<uint8_t>(0xC0 | f.size()));
    a.insert(a.end(), f.begin(), f.end());
  }
  a.insert(a.end(), raw.begin(), raw.end());
  a.push_back(0xC1);
  while ((a.size() + 1) % 8 != 0) a.push_back(0);
  a[1] = static_cast<uint8_t>((a.size() + 1) / 8);
  uint8_t sum = 0;
  for (uint8_t b : a) sum = static_cast<uint8_t>(sum + b);
  a.push_back(static_cast<uint8_t>(-sum));
  return a;
}

const Bytes kChassis = Area({0x01, 0x00, 0x17}, {"CH-PN", "CH-SER"});  // 24 bytes
const Bytes kBoard = Area({0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
                          {"Acme", "Board X", "BSER", "BPN", ""});  // 32 bytes
const char kChassisLines[] =
    " Chassis Type          : Rack Mount Chassis\n"
    " Chassis Part Number   : CH-PN\n"
    " Chassis Serial        : CH-SER\n";
const char kBoardLines[] =
    " Board Mfg Date        : Unspecified\n"
    " Board Mfg             : Acme\n"
    " Board Product         : Board X\n"
    " Board Serial          : BSER\n"
    " Board Part Number     : BPN\n";

// Header, chassis at 8, board at 32.
Bytes Fru(const Bytes &board = kBoard) {
  Bytes f = Header(0, 1, 4, 0, 0);
  f.insert(f.end(), kChassis.begin(), kChassis.end());
  f.insert(f.end(), board.begin(), board.end());
  return f;
}

// ---- the cases ----

std::string Loop(const char *command, const char *kind, const char *id, const char *store) {
  return std::string("ipmi: ") + command + ": " + kind + " " + id +
         " seen before (a loop in the BMC's " + store + "): EFI_PROTOCOL_ERROR\n";
}

const std::string kRec1 = "Rec 0001         | 0x01              | ok\n";
const std::string kRec2 = "Rec 0002         | 0x01              | ok\n";
const std::string kEvent1 =
    "   1 |  Pre-Init  |0000003094| System Event #0x6b | OEM System boot event | Asserted\n";
const std::string kEvent2 =
    "   2 |  Pre-Init  |0000003094| System Event #0x6b | OEM System boot event | Asserted\n";
const std::string kFru = std::string(kChassisLines) + kBoardLines;

// Every loop case fails with EFI_PROTOCOL_ERROR after showing Out.
struct LoopCase {
  const char *line;
  void (*set)(BadBmc &);
  std::string out, err;
};

const LoopCase kLoops[] = {
    // The first record names itself next.
    {"sdr list", [](BadBmc &b) { b.sdrs = Chain({{1, 1}}, Compact); }, kRec1,
     Loop("sdr list", "record ID", "0001h", "SDR repository")},
    // 1 -> 2 -> 1: both shown once.
    {"sdr list", [](BadBmc &b) { b.sdrs = Chain({{1, 2}, {2, 1}}, Compact); }, kRec1 + kRec2,
     Loop("sdr list", "record ID", "0001h", "SDR repository")},
    // Back to "the first record", 0000h.
    {"sdr elist", [](BadBmc &b) { b.sdrs = Chain({{1, 2}, {2, 0}}, Compact); },
     "Rec 0001         | 01h | ok  | 10.1 | Presence detected\n"
     "Rec 0002         | 02h | ok  | 10.1 | Presence detected\n",
     Loop("sdr elist", "record ID", "0000h", "SDR repository")},
    {"sensor list", [](BadBmc &b) { b.sdrs = Chain({{1, 2}, {2, 2}}, Compact); },
     "Rec 0001         | 0x1        | discrete   | 0x0100| na        | na        | na        | "
     "na        | na        | na        \n"
     "Rec 0002         | 0x1        | discrete   | 0x0100| na        | na        | na        | "
     "na        | na        | na        \n",
     Loop("sensor list", "record ID", "0002h", "SDR repository")},
    // fru print shows device 0, then walks the SDRs for the others: two
    // locators of device 1 that name each other.
    {"fru print",
     [](BadBmc &b) {
       b.sdrs = Chain({{1, 2}, {2, 1}}, [](uint16_t) { return FruLocator(); });
       b.frus[0] = Fru();
       b.frus[1] = Fru();
     },
     "FRU Device Description : Builtin FRU Device (ID 0)\n" + kFru +
         "\nFRU Device Description : FRU (ID 1)\n" + kFru +
         "\nFRU Device Description : FRU (ID 1)\n" + kFru + "\n",
     Loop("fru print", "record ID", "0001h", "SDR repository")},
    {"sel list", [](BadBmc &b) { b.sels = Chain({{1, 2}, {2, 1}}, EventFor); }, kEvent1 + kEvent2,
     Loop("sel list", "entry ID", "0001h", "SEL")},
    {"sel elist", [](BadBmc &b) { b.sels = Chain({{1, 1}}, EventFor); }, kEvent1,
     Loop("sel elist", "entry ID", "0001h", "SEL")},
    // sel elist's sensor names: the loop is named, the whole log still shown.
    {"sel elist",
     [](BadBmc &b) {
       b.sels = Chain({{1, 2}, {2, 0xFFFF}}, EventFor);
       b.sdrs = Chain({{1, 1}}, Compact);
     },
     kEvent1 + kEvent2, Loop("sel elist", "record ID", "0001h", "SDR repository")},
};

class Loops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(Loops, EndAtTheFirstIdSeenBefore) {
  const LoopCase &c = GetParam();
  Rig rig;
  c.set(rig.sim);
  Result r = rig.Run(c.line);
  EXPECT_EQ(r.status, EFI_PROTOCOL_ERROR);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  // Each record read once, none after the loop closed: a handful of
  // exchanges, not thousands.
  EXPECT_LT(rig.bmc().Requests().size(), 40u);
}

void PrintTo(const LoopCase &c, std::ostream *os) { *os << "ipmi " << c.line; }

INSTANTIATE_TEST_SUITE_P(BadBmc, Loops, ::testing::ValuesIn(kLoops), CaseName<LoopCase>);

// A loop closes wherever it does, however long, and IDs in any order that
// do not repeat are no loop.
TEST(LoopLengths, AreFoundAtAnyLengthAndNotWhereThereIsNone) {
  std::vector<std::pair<uint16_t, uint16_t>> links;
  for (uint16_t id = 1; id <= 1000; id++) links.push_back({id, id < 1000 ? id + 1 : 500});
  {
    Rig rig;
    rig.sim.sels = Chain(links, EventFor);
    Result r = rig.Run("sel list");
    EXPECT_EQ(r.status, EFI_PROTOCOL_ERROR);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1000);
    EXPECT_EQ(r.err, Loop("sel list", "entry ID", "01f4h", "SEL"));
  }
  {
    Rig rig;
    rig.sim.sdrs = Chain({{0x9000, 5}, {5, 0xFFFE}, {0xFFFE, 1}, {1, 0xFFFF}}, Compact);
    Result r = rig.Run("sdr list");
    EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4);
    EXPECT_EQ(r.err, "");
  }
}

// ---- FRU areas ----

struct FruCase {
  const char *what;
  Bytes fru;
  uint16_t size;  // Get FRU Inventory Area Info's; 0: the image's
  EFI_STATUS status;
  std::string out;
  const char *err;
};

Bytes With(Bytes fru, size_t at, Bytes bytes) {
  if (fru.size() < at + bytes.size()) fru.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), fru.begin() + at);
  return fru;
}

const FruCase kFruCases[] = {
    {"whole", Fru(), 0, EFI_SUCCESS, std::string(kChassisLines) + kBoardLines, ""},
    // C1h where the board product stands: the fields end there.
    {"end mark for the board product",
     Fru(Area({0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, {"Acme"},
              {0xC1, 0xC5, 'J', 'U', 'N', 'K', '!', 0xC4, 'B', 'S', 'E', 'R'})),
     0, EFI_SUCCESS,
     std::string(kChassisLines) + " Board Mfg Date        : Unspecified\n"
                                  " Board Mfg             : Acme\n",
     ""},
    // The board area's offset lies beyond the device: the chassis area is
    // still shown.
    {"board beyond the device", With(Fru(), 0, Header(0, 1, 0x20, 0, 0)), 0,
     EFI_VOLUME_CORRUPTED, kChassisLines,
     "ipmi: FRU 0: board area at offset 256 lies outside the device's 64 bytes: "
     "EFI_VOLUME_CORRUPTED\n"},
    // The device is smaller than the areas it holds say.
    {"board running past the device", Fru(), 48, EFI_VOLUME_CORRUPTED, kChassisLines,
     "ipmi: FRU 0: board area of 32 bytes at offset 32 ends outside the device's 48 bytes: "
     "EFI_VOLUME_CORRUPTED\n"},
    {"internal use area beyond the device", With(Fru(), 0, Header(9, 1, 4, 0, 0)), 0,
     EFI_VOLUME_CORRUPTED, std::string(kChassisLines) + kBoardLines,
     "ipmi: FRU 0: internal use area at offset 72 lies outside the device's 64 bytes: "
     "EFI_VOLUME_CORRUPTED\n"},
    {"multi-record area beyond the device", With(Fru(), 0, Header(0, 1, 4, 0, 8)), 0,
     EFI_VOLUME_CORRUPTED, std::string(kChassisLines) + kBoardLines,
     "ipmi: FRU 0: multi-record area at offset 64 lies outside the device's 64 bytes: "
     "EFI_VOLUME_CORRUPTED\n"},
    // A field that runs past its area's end.
    {"board field past the area", With(Fru(), 32 + 6, {0xC4, 'A', 'c', 'm', 'e', 0xDF}), 0,
     EFI_VOLUME_CORRUPTED,
     std::string(kChassisLines) + " Board Mfg Date        : Unspecified\n"
                                  " Board Mfg             : Acme\n",
     "ipmi: FRU 0: board area ends within its fields: EFI_VOLUME_CORRUPTED\n"},
};

class FruLayouts : public ::testing::TestWithParam<FruCase> {};

TEST_P(FruLayouts, ShowWhatLiesWithinTheDevice) {
  const FruCase &c = GetParam();
  Rig rig;
  rig.sim.frus[0] = c.fru;
  if (c.size != 0) rig.sim.fru_sizes[0] = c.size;
  Result r = rig.Run("fru print 0");
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

std::string FruCaseName(const ::testing::TestParamInfo<FruCase> &info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char *c = info.param.what; *c != 0; c++) name += std::isalnum(*c) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(BadBmc, FruLayouts, ::testing::ValuesIn(kFruCases), FruCaseName);

// ---- answers shorter than what they must hold ----

// Each names its request and its length and fails, showing nothing made of
// bytes that did not come.
struct ShortCase {
  const char *line;
  void (*set)(BadBmc &);
  std::string out, err;
};

std::string Short(const char *what, int got, int expected) {
  return std::string("ipmi: ") + what + ": " + std::to_string(got) + " response data bytes, " +
         std::to_string(expected) + " expected: EFI_PROTOCOL_ERROR\n";
}

// A full threshold sensor record, number 1, "Temp", 1 degree C a count.
Bytes Threshold(uint16_t) {
  return {0x51, 0x01, 0x2f, 0x20, 0x00, 0x01, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01, 0x95,
          0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x5f, 0x5a, 0x55, 0x05, 0x0a,
          0x0f, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc4, 'T',  'e',  'm',  'p'};
}

const tool_test::Answer kLanChannel = {0x06, 0x42, {0x01}, {0x00, 0x01, 0x04, 0x01, 0x81, 0xf2,
                                                            0x1b, 0x00, 0x00, 0x00}};

const ShortCase kShort[] = {
    {"mc info", [](BadBmc &b) { b.answers = {{0x06, 0x01, {}, {0x00, 0x20, 0x01, 0x02, 0x03,
                                                              0x02, 0xbf, 0x57, 0x01, 0x00, 0x12}}}; },
     "", Short("Get Device ID", 10, 11)},
    {"mc guid", [](BadBmc &b) { b.answers = {{0x06, 0x37, {}, Cat({0x00}, Bytes(15, 0xab))}}; },
     "", Short("Get System GUID", 15, 16)},
    {"mc getenables", [](BadBmc &b) { b.answers = {{0x06, 0x2f, {}, {0x00}}}; }, "",
     Short("Get BMC Global Enables", 0, 1)},
    {"chassis status", [](BadBmc &b) { b.answers = {{0x00, 0x01, {}, {0x00, 0x01, 0x00}}}; }, "",
     Short("Get Chassis Status", 2, 3)},
    {"chassis power status", [](BadBmc &b) { b.answers = {{0x00, 0x01, {}, {0x00}}}; }, "",
     Short("Get Chassis Status", 0, 1)},
    {"sel info",
     [](BadBmc &b) { b.answers = {{0x0a, 0x40, {}, Cat({0x00, 0x51, 0x01}, Bytes(10, 0))}}; }, "",
     Short("Get SEL Info", 12, 14)},
    // The second entry is cut: the first is shown.
    {"sel list",
     [](BadBmc &b) {
       b.sels = Chain({{1, 2}, {2, 0xFFFF}}, EventFor);
       b.answers = {{0x0a, 0x43, {0x00, 0x00, 0x02, 0x00}, {0x00, 0xff, 0xff, 0x02, 0x00, 0x02}}};
     },
     kEvent1, Short("Get SEL Entry", 5, 18)},
    {"sdr list",
     [](BadBmc &b) {
       b.sdrs = Chain({{1, 0xFFFF}}, Compact);
       b.answers = {{0x0a, 0x23, {0x01, 0x00, 0x00, 0x00, 0x00}, {0x00, 0xff, 0xff, 0x01, 0x00}}};
     },
     "", Short("Get SDR", 4, 7)},
    {"sdr list",
     [](BadBmc &b) { b.answers = {{0x0a, 0x22, {}, {0x00, 0x01}}}; b.sdrs = Chain({{1, 0xFFFF}}, Compact); },
     "", Short("Reserve SDR Repository", 1, 2)},
    // A reading whose states byte is missing: no "ok" made of it.
    {"sdr list",
     [](BadBmc &b) {
       b.sdrs = Chain({{1, 2}, {2, 0xFFFF}}, Compact);
       b.answers = {{0x04, 0x2d, {0x02}, {0x00, 0x00, 0xc0}}};
     },
     kRec1, Short("Get Sensor Reading (sensor 02h)", 2, 3)},
    {"sensor list",
     [](BadBmc &b) {
       b.sdrs = Chain({{1, 0xFFFF}}, Threshold);
       b.answers = {{0x04, 0x2d, {0x01}, {0x00}}};
     },
     "", Short("Get Sensor Reading (sensor 01h)", 0, 2)},
    {"sensor list",
     [](BadBmc &b) {
       b.sdrs = Chain({{1, 0xFFFF}}, Threshold);
       b.answers = {{0x04, 0x2d, {0x01}, {0x00, 0x2d, 0xc0, 0x00}},
                    {0x04, 0x27, {0x01}, {0x00, 0x3f, 0x05, 0x0a, 0x0f}}};
     },
     "", Short("Get Sensor Thresholds (sensor 01h)", 4, 7)},
    {"fru print 0",
     [](BadBmc &b) {
       b.frus[0] = Fru();
       b.answers = {{0x0a, 0x10, {0x00}, {0x00, 0x40, 0x00}}};
     },
     "", Short("Get FRU Inventory Area Info", 2, 3)},
    // Read FRU Data's count names more bytes than came.
    {"fru print 0",
     [](BadBmc &b) {
       b.frus[0] = Fru();
       b.answers = {{0x0a, 0x11, {0x00, 0x00, 0x00}, {0x00, 0x08, 0x01, 0x00, 0x01}}};
     },
     "", Short("Read FRU Data", 4, 9)},
    {"user list 1",
     [](BadBmc &b) { b.answers = {{0x06, 0x44, {}, {0x00, 0x0a, 0x02, 0x01}}}; }, "",
     Short("user list: Get User Access", 3, 4)},
    {"user list 1",
     [](BadBmc &b) {
       b.answers = {{0x06, 0x44, {}, {0x00, 0x01, 0x01, 0x01, 0x64}},
                    {0x06, 0x46, {}, {0x00, 'a', 'd', 'm', 'i', 'n'}}};
     },
     "ID  Name\t     Callin  Link Auth\tIPMI Msg   Channel Priv Limit\n",
     Short("user list: Get User Name", 5, 16)},
    {"channel info 1",
     [](BadBmc &b) { b.answers = {{0x06, 0x42, {0x01}, {0x00, 0x01, 0x04, 0x01, 0x81, 0xf2, 0x1b}}}; },
     "", Short("channel info: Get Channel Info", 6, 7)},
    {"channel info 1",
     [](BadBmc &b) { b.answers = {kLanChannel, {0x06, 0x41, {}, {0x00, 0x02}}}; },
     "Channel 0x1 info:\n"
     "  Channel Medium Type   : 802.3 LAN\n"
     "  Channel Protocol Type : IPMB-1.0\n"
     "  Session Support       : multi-session\n"
     "  Active Session Count  : 1\n"
     "  Protocol Vendor ID    : 7154\n",
     Short("channel info: Get Channel Access", 1, 2)},
    // lan print: every other parameter refused (left out, as ipmitool
    // leaves it out), the MAC address two bytes long.
    {"lan print 1",
     [](BadBmc &b) {
       b.answers = {kLanChannel, {0x0c, 0x02, {0x01, 0x05}, {0x00, 0x11, 0x52, 0x54}},
                    {0x0c, 0x02, {}, {0x80}}};
     },
     "Bad Password Threshold  : Not Available\n",
     Short("lan print: MAC Address (parameter 5)", 3, 7)},
    // The count says four cipher suites, the list holds two.
    {"lan print 1",
     [](BadBmc &b) {
       b.answers = {kLanChannel, {0x0c, 0x02, {0x01, 0x16}, {0x00, 0x11, 0x04}},
                    {0x0c, 0x02, {0x01, 0x17}, {0x00, 0x11, 0x00, 0x01, 0x03}},
                    {0x0c, 0x02, {}, {0x80}}};
     },
     "Bad Password Threshold  : Not Available\n",
     Short("lan print: RMCP+ Cipher Suites (parameter 23)", 4, 6)},
};

class ShortAnswers : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortAnswers, AreNamedNeverShownAsZeros) {
  const ShortCase &c = GetParam();
  Rig rig;
  c.set(rig.sim);
  Result r = rig.Run(c.line);
  EXPECT_EQ(r.status, EFI_PROTOCOL_ERROR);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

void PrintTo(const ShortCase &c, std::ostream *os) { *os << "ipmi " << c.line; }

INSTANTIATE_TEST_SUITE_P(BadBmc, ShortAnswers, ::testing::ValuesIn(kShort), CaseName<ShortCase>);

}  // namespace
