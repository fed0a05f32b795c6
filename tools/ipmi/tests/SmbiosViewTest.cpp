// `ipmi smbios` against `dmidecode --from-dump` on the same table bytes, line
// by line: the real machines' tables, tables built from each type's field
// table at the length of every SMBIOS version that changed the type, and
// hand-built fixtures. Lines that differ on purpose are listed with their
// reason; lines of types whose table is not registered yet are reported as
// pending. Each table's figures are printed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "DriverImage.h"
#include "SmbiosCompare.h"
#include "SmbiosDumps.h"
#include "SmbiosFixtures.h"
#include "SmbiosTables.h"
#include "ToolRig.h"
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/smbios/SmbiosView.h"

namespace {

using smbios_compare::Deliberate;
using smbios_compare::Figures;
using smbios_test::Bytes;
using smbios_test::Structure;
using smbios_test::TableBuilder;

using tool_test::MemoryFiles;
using tool_test::Sink;

struct ViewRun {
  EFI_STATUS status;
  std::string out, err;
};

// `ipmi smbios ARGS` on a fresh platform whose firmware publishes `publish`;
// `files` is the Shell volume.
template <typename Publish>
ViewRun RunView(const std::vector<std::string> &args, Publish publish,
                MemoryFiles *files = nullptr) {
  model::Platform platform(false);
  auto keep = publish();
  Sink out, err;
  IPMI_TOOL tool{};
  tool.SystemTable = platform.fw.SystemTable();
  tool.Out = &out.iface;
  tool.Err = &err.iface;
  if (files != nullptr) tool.Files = &files->iface;
  std::vector<std::u16string> words = {u"ipmi", u"smbios"};
  for (const std::string &a : args) words.emplace_back(a.begin(), a.end());
  std::vector<CHAR16 *> argv;
  for (auto &w : words) argv.push_back(reinterpret_cast<CHAR16 *>(w.data()));
  size_t blocks = platform.fw.LivePoolBlocks();
  EFI_STATUS status = IpmiToolRun(&tool, argv.size(), argv.data());
  EXPECT_EQ(platform.fw.LivePoolBlocks(), blocks) << "pool left behind";
  return {status, out.text, err.text};
}

using smbios_dumps::FromDumpFile;
using smbios_dumps::Table;

ViewRun View(const Table &t, const std::vector<std::string> &args = {},
             MemoryFiles *files = nullptr) {
  return RunView(args, [&] { return smbios_dumps::Publish(t); }, files);
}

std::string Dmidecode(const Table &t, const std::vector<std::string> &args, int *status) {
  return smbios_compare::RunDmidecode(
      smbios_compare::DumpFile(t.built.bytes, static_cast<uint16_t>(t.built.offsets.size()),
                               t.version, t.version >= 0x0300),
      args, status);
}

// Every type 0 to 39 has its table, so their lines are never pending; those
// of the later types the view shows raw are.
bool Pending(int type) {
  return type >= 40 && SmbiosFindTypeView(static_cast<UINT8>(type)) == nullptr;
}

// Lines that differ on purpose, besides dmidecode's own preamble lines.
const std::vector<Deliberate> &DeliberateLines() {
  static const std::vector<Deliberate> lines = [] {
    std::vector<Deliberate> all = smbios_compare::kDmidecodeOwnLines;
    // The view's own lines, each with its reason (kViewOwnLines), and any
    // a test adds here.
    all.insert(all.end(), smbios_compare::kViewOwnLines.begin(),
               smbios_compare::kViewOwnLines.end());
    return all;
  }();
  return lines;
}

// The same for -q: without handle lines the comparison cannot tell the
// blocks' types, so the view's own lines count wherever they stand.
const std::vector<Deliberate> &QuietDeliberateLines() {
  static const std::vector<Deliberate> lines = [] {
    std::vector<Deliberate> all = DeliberateLines();
    for (Deliberate d : smbios_compare::kViewOwnLines) {
      d.type = smbios_compare::AnyType;
      all.push_back(d);
    }
    return all;
  }();
  return lines;
}

Figures CompareWithDmidecode(const std::string &name, const Table &t,
                             const std::vector<std::string> &args = {}) {
  int status = 0;
  std::string expected = Dmidecode(t, args, &status);
  EXPECT_EQ(status, 0) << name << ": dmidecode failed (is the Debian package installed?)";
  ViewRun r = View(t, args);
  EXPECT_EQ(r.status, EFI_SUCCESS) << name << ": " << r.err;
  Figures f = smbios_compare::Compare(expected, r.out, DeliberateLines(), Pending);
  std::cout << f.Summary(name) << "\n";
  // The report names pending lines too; it is shown only with a failure.
  EXPECT_EQ(f.wrong, 0) << f.report;
  return f;
}

// ---- the real machines' tables ----

class RealTable : public ::testing::TestWithParam<const char *> {};

TEST_P(RealTable, ReadsAsDmidecodeReadsIt) {
  CompareWithDmidecode(GetParam(), FromDumpFile(std::string(SMBIOS_DUMPS_DIR "/") + GetParam()));
}

const char *const kDumpNames[] = {"PE2600.bin", "PE8450.bin", "PE1655_blade1.bin",
                                  "Precision_390.bin", "latitude_D610.bin"};

std::string DumpCaseName(const ::testing::TestParamInfo<const char *> &info) {
  std::string name = info.param;
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Dumps, RealTable, ::testing::ValuesIn(kDumpNames), DumpCaseName);

// ---- dmidecode's -s, -q, --dump-bin and --from-dump on the real tables ----

const char *const kStringKeywords[] = {
    "bios-vendor",          "bios-version",          "bios-release-date",
    "bios-revision",        "firmware-revision",     "system-manufacturer",
    "system-product-name",  "system-version",        "system-serial-number",
    "system-uuid",          "system-sku-number",     "system-family",
    "baseboard-manufacturer", "baseboard-product-name", "baseboard-version",
    "baseboard-serial-number", "baseboard-asset-tag", "chassis-manufacturer",
    "chassis-type",         "chassis-version",       "chassis-serial-number",
    "chassis-asset-tag",    "processor-family",      "processor-manufacturer",
    "processor-version",    "processor-frequency",
};

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DmidecodeOptions : public ::testing::TestWithParam<const char *> {
 protected:
  Table table = FromDumpFile(std::string(SMBIOS_DUMPS_DIR "/") + GetParam());
};

// Each keyword prints what dmidecode prints: the value of every structure
// that holds the field, nothing for one that does not.
TEST_P(DmidecodeOptions, StringKeywordsPrintWhatDmidecodePrints) {
  for (const char *keyword : kStringKeywords) {
    int status = 0;
    std::string expected = Dmidecode(table, {"-s", keyword}, &status);
    EXPECT_EQ(status, 0) << keyword;
    ViewRun r = View(table, {"-s", keyword});
    EXPECT_EQ(r.status, EFI_SUCCESS) << keyword << ": " << r.err;
    EXPECT_EQ(r.out, expected) << keyword;
    EXPECT_EQ(r.err, "") << keyword;
  }
}

// -q leaves out the preamble, handles, references to other structures and
// the blocks of types 126, 127 and OEM types, as dmidecode -q does.
TEST_P(DmidecodeOptions, QuietLeavesOutWhatDmidecodeLeavesOut) {
  int status = 0;
  std::string expected = Dmidecode(table, {"-q"}, &status);
  ViewRun r = View(table, {"-q"});
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  // Blocks of types the view does not decode yet are its raw ones; the
  // others must be dmidecode's, line for line.
  Figures f = smbios_compare::Compare(expected, r.out, QuietDeliberateLines(), Pending);
  EXPECT_EQ(f.wrong, 0) << f.report;
  EXPECT_EQ(r.out.find("Handle 0x"), std::string::npos);
  EXPECT_EQ(r.out.find("OEM-specific Type"), std::string::npos);
  EXPECT_EQ(r.out.find("End Of Table"), std::string::npos);
}

// --from-dump reads dmidecode's own dump file; --dump-bin writes one that
// dmidecode reads as it reads the table the firmware published.
TEST_P(DmidecodeOptions, DumpFilesGoBothWaysWithDmidecode) {
  std::string path = std::string(SMBIOS_DUMPS_DIR "/") + GetParam();
  std::string file = ReadAll(path);
  MemoryFiles files;
  files.files[u"fs0:\\table.bin"] = Bytes(file.begin(), file.end());
  ViewRun fromFile = View({TableBuilder{}, 0x0207}, {"--from-dump", "fs0:\\table.bin"}, &files);
  ViewRun fromFirmware = View(table);
  EXPECT_EQ(fromFile.status, EFI_SUCCESS) << fromFile.err;
  // A type 38 structure of a file is none the driver reads: nothing is said
  // of that.
  const std::string ignored =
      "\tDriver Ignores Record: the driver reads the SMBIOS 2.x table only\n";
  std::string fromFileOut = fromFile.out;
  EXPECT_EQ(fromFileOut.find("Driver Ignores Record"), std::string::npos);
  std::string firmwareOut = fromFirmware.out;
  for (size_t at; (at = firmwareOut.find(ignored)) != std::string::npos;) {
    firmwareOut.erase(at, ignored.size());
  }
  EXPECT_EQ(fromFileOut, "Reading SMBIOS/DMI data from file fs0:\\table.bin.\n" + firmwareOut);

  ViewRun saved = View(table, {"--dump-bin", "fs0:\\saved.bin"}, &files);
  EXPECT_EQ(saved.status, EFI_SUCCESS) << saved.err;
  ASSERT_EQ(files.files.count(u"fs0:\\saved.bin"), 1u);
  int status = 0;
  std::string ours = smbios_compare::RunDmidecode(files.files[u"fs0:\\saved.bin"], {}, &status);
  EXPECT_EQ(status, 0);
  std::string theirs = Dmidecode(table, {}, &status);
  // All but the line naming the file.
  auto body = [](const std::string &text) { return text.substr(text.find("SMBIOS ")); };
  EXPECT_EQ(body(ours), body(theirs));
  std::string header = fromFirmware.out.substr(0, fromFirmware.out.find("\n\n") + 2);
  size_t size = files.files[u"fs0:\\saved.bin"].size();
  EXPECT_EQ(saved.out, header + "# Writing " + std::to_string(size - 32) +
                           " bytes to fs0:\\saved.bin.\n# Writing 31 bytes to fs0:\\saved.bin.\n");
  // The saved file reads back as the firmware's table.
  ViewRun again = View({TableBuilder{}, 0x0207}, {"--from-dump", "fs0:\\saved.bin", "-t", "1"},
                       &files);
  EXPECT_EQ(again.out, "Reading SMBIOS/DMI data from file fs0:\\saved.bin.\n" +
                           View(table, {"-t", "1"}).out);
}

INSTANTIATE_TEST_SUITE_P(Dumps, DmidecodeOptions, ::testing::ValuesIn(kDumpNames), DumpCaseName);

// ---- every registered type at each version's length ----

// The formatted area of a type at `length`, bytes from `fill`, each string
// field pointing at a string of its own, the last of them longer than 64
// characters.
Bytes Formatted(const SMBIOS_TYPE_VIEW &view, uint8_t length, uint8_t (*fill)(unsigned),
                std::vector<std::string> *strings) {
  Bytes bytes;
  for (unsigned i = 4; i < length; i++) bytes.push_back(fill(i));
  for (unsigned k = 0; k < view.FieldCount; k++) {
    const SMBIOS_FIELD &f = view.Fields[k];
    if (f.Kind != SmbiosKindString || f.Offset >= length) continue;
    strings->push_back("String " + std::to_string(strings->size() + 1));
    bytes[f.Offset - 4] = static_cast<uint8_t>(strings->size());
  }
  if (!strings->empty()) strings->back() += " " + std::string(70, 'x');
  return bytes;
}

struct Fill {
  const char *name;
  uint8_t (*byte)(unsigned offset);
};
const Fill kFills[] = {
    {"offsets", [](unsigned i) { return static_cast<uint8_t>(i); }},
    {"ones", [](unsigned) { return static_cast<uint8_t>(0x01); }},
    {"ff", [](unsigned) { return static_cast<uint8_t>(0xFF); }},
    {"zeros", [](unsigned) { return static_cast<uint8_t>(0x00); }},
};

// For each version that added fields to the type: the length that holds
// every field up to it.
std::map<uint16_t, uint8_t> VersionLengths(const SMBIOS_TYPE_VIEW &view) {
  std::map<uint16_t, uint8_t> lengths;
  for (unsigned k = 0; k < view.FieldCount; k++) lengths[view.Fields[k].Version] = 4;
  for (auto &[version, length] : lengths) {
    for (unsigned k = 0; k < view.FieldCount; k++) {
      const SMBIOS_FIELD &f = view.Fields[k];
      unsigned end = f.MinLength != 0 ? f.MinLength : f.Offset + f.Width;
      if (f.Version <= version && end > length) length = static_cast<uint8_t>(end);
    }
  }
  return lengths;
}

std::vector<const SMBIOS_TYPE_VIEW *> RegisteredTypes() {
  std::vector<const SMBIOS_TYPE_VIEW *> views;
  for (int type = 0; type < 256; type++) {
    if (const SMBIOS_TYPE_VIEW *v = SmbiosFindTypeView(static_cast<UINT8>(type))) views.push_back(v);
  }
  return views;
}

TEST(EveryType, From0To39HasItsTable) {
  for (int type = 0; type < 40; type++) {
    EXPECT_NE(SmbiosFindTypeView(static_cast<UINT8>(type)), nullptr) << "type " << type;
  }
}

TEST(EveryType, ReadsAsDmidecodeAtEachVersionsLength) {
  for (const SMBIOS_TYPE_VIEW *view : RegisteredTypes()) {
    for (auto [version, length] : VersionLengths(*view)) {
      for (const Fill &fill : kFills) {
        Table t{{}, version};
        std::vector<std::string> strings;
        Bytes formatted = Formatted(*view, length, fill.byte, &strings);
        t.built.Add(Structure(view->Type, 0x0100, formatted, strings));
        t.built.Add(Structure(127, 0xFEFF, {}));
        std::ostringstream name;
        name << "type " << int(view->Type) << ", SMBIOS " << (version >> 8) << "."
             << (version & 0xFF) << ", " << int(length) << " bytes, " << fill.name;
        CompareWithDmidecode(name.str(), t);
        // -q leaves out each type's references to other structures.
        int status = 0;
        std::string expected = Dmidecode(t, {"-q"}, &status);
        ViewRun r = View(t, {"-q"});
        EXPECT_EQ(r.status, EFI_SUCCESS) << name.str() << " -q: " << r.err;
        Figures f = smbios_compare::Compare(expected, r.out, QuietDeliberateLines(), Pending);
        EXPECT_EQ(f.wrong, 0) << name.str() << " -q\n" << f.report;
      }
    }
  }
}

// Firmware writes structures of lengths between the versions' too: every
// length up to two bytes past the longest, each field there or not. (Types
// 20 to 39 so far; the others' tables are held to the versions' lengths.)
TEST(EveryType, ReadsAsDmidecodeAtEveryLength) {
  for (const SMBIOS_TYPE_VIEW *view : RegisteredTypes()) {
    if (view->Type < 20 || view->Type > 39) continue;
    unsigned longest = 4;
    for (auto [version, length] : VersionLengths(*view)) longest = std::max<unsigned>(longest, length);
    for (const Fill &fill : kFills) {
      // One table of all the lengths, each structure's handle its length.
      Table t{{}, 0x0304};
      for (unsigned length = 4; length <= longest + 2 && length < 256; length++) {
        std::vector<std::string> strings;
        Bytes formatted = Formatted(*view, static_cast<uint8_t>(length), fill.byte, &strings);
        t.built.Add(Structure(view->Type, static_cast<uint16_t>(length), formatted, strings));
      }
      t.built.Add(Structure(127, 0xFEFF, {}));
      std::ostringstream name;
      name << "type " << int(view->Type) << ", 4 to " << longest + 2 << " bytes, " << fill.name;
      CompareWithDmidecode(name.str(), t);
    }
  }
}

// ---- hand-built tables ----

using smbios_fixtures::Cat;
using smbios_fixtures::Fixture;
using smbios_fixtures::Le;

const Fixture kFixtures[] = {
    {"BIOS ROM sizes and the 3.1 extended size",
     0x0301,
     {Structure(0, 0, Cat({{1, 2}, Le(0xE800, 2), {3, 0x0F}, Le(0x80, 8), {3, 0x0D, 2, 8, 0xFF, 0xFF},
                          Le(0x4010, 2)}),
                {"V", "1", "d"}),
      Structure(0, 1, Cat({{1, 2}, Le(0, 2), {3, 0xFF}, Le(0x08, 8), {3, 0x0D, 2, 8, 1, 2},
                          Le(0x0400, 2)}),
                {"V", "1", "d"}),
      Structure(0, 2, Cat({{1, 2}, Le(0xF000, 2), {3, 16}, Le(0xFFFFFFF0, 8), {0xFF, 0xFF}}),
                {"V", "1", "d"})}},
    {"UUID before 2.6 and its unset forms",
     0x0205,
     {Structure(1, 1, Cat({{1, 2, 3, 4}, Le(0x0706050403020100ull, 8), Le(0x0F0E0D0C0B0A0908ull, 8), {6}}),
                {"A", "B", "C", "D"}),
      Structure(1, 2, Cat({{0, 0, 0, 0}, Bytes(16, 0xFF), {9}})),
      Structure(1, 3, Cat({{0, 0, 0, 0}, Bytes(16, 0x00), {0}}))}},
    {"baseboard with contained handles, chassis with elements and SKU",
     0x0207,
     {Structure(2, 2, Cat({{1, 2, 3, 4, 5, 0x09, 6}, Le(0x0300, 2), {0x0A, 2}, Le(0x0400, 2), Le(0x0401, 2)}),
                {"M", "P", "V", "S", "A", "L"}),
      Structure(3, 3, Cat({{1, 0x97, 2, 3, 4, 3, 3, 3, 3}, Le(0x12345678, 4), {2, 1, 2, 3, 0x84, 1, 2, 0x09, 1, 1, 5}}),
                {"M", "V", "S", "A", "K"})}},
    {"chassis elements of every structure and board type", 0x0207, {[] {
       Bytes elements;
       for (uint8_t type = 0; type < 50; type++) elements.insert(elements.end(), {uint8_t(0x80 | type), 1, 1});
       for (uint8_t type = 0; type < 16; type++) elements.insert(elements.end(), {type, 0, 9});
       return Structure(3, 3, Cat({{1, 3, 2, 3, 4, 3, 3, 3, 3}, Le(0, 4), {0, 0, 66, 3}, elements, {5}}),
                        {"M", "V", "S", "A", "K"});
     }()}},
    {"processors of every family, each with CPUID bytes", 0x0300, [] {
       std::vector<Bytes> all;
       for (unsigned family = 0; family < 0x300; family++) {
         if (family >= 0x120 && family % 4 != 0) continue;
         Bytes id = Cat({Le(family % 3 == 0 ? 0x000906E9 : 0x00100F42 + family, 4),
                         Le(family % 5 == 0 ? 0 : 0xBFEBFBFF, 4)});
         const uint8_t count = family % 9 ? 4 : 0xFF;
         Bytes f = Cat({{1, 3, uint8_t(family < 0x100 ? family : 0xFE), 2}, id,
                        {3, uint8_t(family % 2 ? 0x8C : family % 8)}, Le(family % 3 ? 100 : 0, 2),
                        Le(family, 2), Le(0, 2), {uint8_t(family), uint8_t(family % 0x50)},
                        Le(family % 7 ? 0x0700 : 0xFFFF, 2), Le(0xFFFF, 2), Le(0x0702, 2),
                        {0, 0, 0, count, uint8_t(family % 4 ? 2 : 0), count}, Le(family, 2),
                        Le(family, 2), Le(48, 2), Le(0, 2), Le(64, 2)});
         all.push_back(Structure(4, static_cast<uint16_t>(family),
                                 f, {"CPU", family % 4 == 1 ? "AMD" : "Intel(R)", "Version"}));
       }
       return all;
     }()},
    {"processors of SMBIOS 2.0 without cache handles to name", 0x0200,
     {Structure(4, 1, Cat({{1, 3, 0xBE, 2}, Le(0x0633, 4), Le(0, 4), {0, 0x07}, Le(100, 2),
                           Le(0, 2), Le(0, 2), {0x41, 4}, Le(0xFFFF, 2), Le(0xFFFF, 2), Le(0xFFFF, 2)}),
                {"CPU", "AuthenticAMD"}),
      Structure(4, 2, Cat({{1, 3, 0x05, 2}, Le(0x2345, 4), Le(0, 4), {0, 0}, Le(0, 2),
                           Le(0, 2), Le(0, 2), {0x07, 0x19}}), {"CPU", "x"}),
      Structure(4, 3, Cat({{1, 3, 0x06, 2}, Le(0x0435, 4), Le(0, 4), {0, 0}, Le(0, 2),
                           Le(0, 2), Le(0, 2), {0x45, 0x99}}), {"CPU", "x"}),
      Structure(4, 4, Cat({{1, 3, 0x06, 2}, Le(0x0415, 4), Le(0, 4), {0, 0}, Le(0, 2),
                           Le(0, 2), Le(0, 2), {0x45, 0x99}}), {"CPU", "x"}),
      Structure(4, 5, Cat({{1, 3, 0xFE, 2}, Le(0, 4), Le(0xFF, 4), {0, 0}, Le(0, 2),
                           Le(0, 2), Le(0, 2), {0x45, 0x99}}), {"CPU", "x"})}},
};

class HandBuilt : public ::testing::TestWithParam<Fixture> {};

TEST_P(HandBuilt, ReadsAsDmidecodeReadsIt) {
  Table t{{}, GetParam().version};
  for (const Bytes &s : GetParam().structures) t.built.Add(s);
  t.built.Add(Structure(127, 0xFEFF, {}));
  CompareWithDmidecode(GetParam().name, t);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HandBuilt, ::testing::ValuesIn(kFixtures),
                         [](const auto &info) { return "fixture_" + std::to_string(info.index); });
INSTANTIATE_TEST_SUITE_P(Types05to19, HandBuilt,
                         ::testing::ValuesIn(smbios_fixtures::Types05to19()),
                         [](const auto &info) { return "fixture_" + std::to_string(info.index); });
INSTANTIATE_TEST_SUITE_P(Types20to39, HandBuilt,
                         ::testing::ValuesIn(smbios_fixtures::Types20to39()),
                         [](const auto &info) { return "fixture_" + std::to_string(info.index); });

// Where the view parts from dmidecode on purpose (listed above), what it
// prints instead.
struct OwnLinesCase {
  const char *name;
  Bytes structure;
  std::string lines;
};

const OwnLinesCase kOwnLines[] = {
    {"the 2.7 byte range, without a kilobyte mark",
     Structure(20, 0x1402, Cat({Le(0xFFFFFFFF, 4), Le(0, 4), Le(0x1102, 2), Le(0x1301, 2), {1, 1, 1},
                                Le(0x100000000ull, 8), Le(0x2FFFFFFFFull, 8)})),
     "\tStarting Address: 0x0000000100000000\n"
     "\tEnding Address: 0x00000002FFFFFFFF\n"
     "\tRange Size: 8 GB\n"},
    {"memory channel devices where the standard places them",
     Structure(37, 0x2500, Cat({{3, 8, 2}, {2}, Le(0x1100, 2), {3}, Le(0x1101, 2)})),
     "\tDevices: 2\n"
     "\tDevice 1 Load: 2\n"
     "\tDevice 1 Handle: 0x1100\n"
     "\tDevice 2 Load: 3\n"
     "\tDevice 2 Handle: 0x1101\n\n"},
};

TEST(OwnLines, ShowTheStructuresBytes) {
  for (const OwnLinesCase &c : kOwnLines) {
    Table t{{}, 0x0207};
    t.built.Add(c.structure);
    t.built.Add(Structure(127, 0xFEFF, {}));
    ViewRun r = View(t);
    EXPECT_EQ(r.status, EFI_SUCCESS) << c.name << ": " << r.err;
    EXPECT_NE(r.out.find(c.lines), std::string::npos) << c.name << "\n" << r.out;
  }
}

// ---- options: the same selection and layout as dmidecode's ----

struct OptionCase {
  std::vector<std::string> args;
};

const OptionCase kOptionCases[] = {
    {{"-t", "bios", "-t", "38"}},  // repeated -t adds up
    {{"-t", "1,2,"}},
    {{"-t", "0x26"}},
    {{"-t", "046"}},  // octal
    {{"-t", "system"}},
    {{"-t", "MEMORY"}},
    {{"-t", "baseboard", "-t", "chassis", "-t", "processor", "-t", "cache"}},
    {{"-t", "connector", "-t", "slot"}},
    {{"-H", "0x100", "-H", "0"}},  // the last -H counts
    {{"-H", "0400"}},
    {{"-H", "256"}},
    {{"-u"}},
    {{"-u", "-t", "127"}},
    {{"-t", "126"}},
    {{"-t", "99"}},  // a type the table lacks: the preamble alone, and success
    {{"-H", "0x7777"}},
    {{"-q", "-t", "4"}},
    {{"-q", "-s", "system-serial-number"}},
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, SelectAndShowAsDmidecode) {
  std::string name = "PE2600.bin";
  for (const std::string &a : GetParam().args) name += " " + a;
  CompareWithDmidecode(name, FromDumpFile(SMBIOS_DUMPS_DIR "/PE2600.bin"), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Lines, Options, ::testing::ValuesIn(kOptionCases),
                         [](const auto &info) { return "case_" + std::to_string(info.index); });

// What dmidecode refuses, the view refuses too.
TEST(OptionErrors, RefuseWhatDmidecodeRefuses) {
  Table t = FromDumpFile(SMBIOS_DUMPS_DIR "/PE2600.bin");
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"-t", "foo"}, {"-t", "256"}, {"-t", "038"}, {"-t", ",1"}, {"-t", "1x"},
           {"-H", "0x10000"}, {"-H", "1x"}, {"-H", "-1"}, {"-H", "0x"}, {"-t"}, {"-H"},
           {"-s"}, {"-s", "bogus"}, {"-s", "bios-vendor", "-t", "1"},
           {"-s", "bios-vendor", "-s", "bios-version"}, {"-H", "1", "-s", "bios-vendor"},
           {"--dump-bin", "x", "-t", "1"}, {"--dump-bin", "x", "--from-dump", "y"},
           {"--dump-bin"}, {"--from-dump"}}) {
    int status = 0;
    Dmidecode(t, args, &status);
    EXPECT_NE(status, 0) << args[0];
    ViewRun r = View(t, args);
    EXPECT_EQ(r.status, EFI_INVALID_PARAMETER) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_EQ(r.out, "");
  }
}

// A bad keyword is answered with the list of good ones, as dmidecode answers.
TEST(OptionErrors, ABadKeywordListsTheGoodOnes) {
  for (const char *bad : {"bogus", "system"}) {
    ViewRun r = View(FromDumpFile(SMBIOS_DUMPS_DIR "/PE2600.bin"), {"-s", bad});
    EXPECT_EQ(r.status, EFI_INVALID_PARAMETER);
    std::string expected = std::string("ipmi: smbios: invalid string keyword '") + bad +
                           "'\nValid string keywords are:\n";
    for (const char *keyword : kStringKeywords) expected += std::string("  ") + keyword + "\n";
    EXPECT_EQ(r.err, expected);
  }
}

// A file that is no dump, or none at all, fails and shows nothing.
TEST(DumpFiles, WhatIsNoDumpIsRefused) {
  std::string file = ReadAll(SMBIOS_DUMPS_DIR "/PE2600.bin");
  Bytes good(file.begin(), file.end());
  struct {
    const char *name;
    std::function<void(Bytes &)> spoil;
    EFI_STATUS status;
  } cases[] = {
      {"missing", nullptr, EFI_NOT_FOUND},
      {"checksum", [](Bytes &b) { b[4] ^= 1; }, EFI_VOLUME_CORRUPTED},
      {"intermediate checksum", [](Bytes &b) { b[0x15] ^= 1, b[4] ^= 1; }, EFI_VOLUME_CORRUPTED},
      {"anchor", [](Bytes &b) { b[1] = 'X'; }, EFI_VOLUME_CORRUPTED},
      {"cut short", [](Bytes &b) { b.resize(200); }, EFI_VOLUME_CORRUPTED},
      {"empty", [](Bytes &b) { b.clear(); }, EFI_VOLUME_CORRUPTED},
  };
  for (const auto &c : cases) {
    MemoryFiles files;
    if (c.spoil) {
      Bytes bad = good;
      c.spoil(bad);
      files.files[u"t.bin"] = bad;
    }
    ViewRun r = View({TableBuilder{}, 0x0207}, {"--from-dump", "t.bin"}, &files);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err, "") << c.name;
  }
  // A volume that refuses the write fails with its status.
  MemoryFiles files;
  files.refuse[u"ro.bin"] = EFI_WRITE_PROTECTED;
  ViewRun r = View(FromDumpFile(SMBIOS_DUMPS_DIR "/PE2600.bin"), {"--dump-bin", "ro.bin"}, &files);
  EXPECT_EQ(r.status, EFI_WRITE_PROTECTED);
  EXPECT_EQ(r.err, "ipmi: ro.bin: EFI_WRITE_PROTECTED\n");
}

// ---- SMBIOS 3 ----

TableBuilder Smbios3Table() {
  TableBuilder t;
  t.Add(Structure(1, 1, Cat({{1, 2, 3, 0}, Le(0x0706050403020100ull, 8), Le(0x0F0E0D0C0B0A0908ull, 8), {6, 4, 5}}),
                  {"Acme", std::string(70, 'P'), "v\x01x", "SKU", "Family"}));
  t.Add(Structure(2, 2, {1, 0, 9, 4}));
  t.Add(Structure(127, 0xFEFF, {}));
  // After the end of a 3.x table: not a structure of it.
  t.Add(Structure(3, 3, {1}));
  return t;
}

TEST(Smbios3, OnlyA3xEntryPointIsWalkedAsDmidecodeWalksIt) {
  CompareWithDmidecode("SMBIOS 3.2 only", {Smbios3Table(), 0x0302});
}

// A 3.x-only table is saved behind its own entry point, up to its end.
TEST(Smbios3, ATableOfA3xEntryPointIsSavedAsDmidecodeReadsIt) {
  Table t{Smbios3Table(), 0x0302};
  MemoryFiles files;
  ViewRun saved = View(t, {"--dump-bin", "s3.bin"}, &files);
  EXPECT_EQ(saved.status, EFI_SUCCESS) << saved.err;
  const Bytes &file = files.files[u"s3.bin"];
  ASSERT_GT(file.size(), 32u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 5), "_SM3_");
  int status = 0;
  std::string ours = smbios_compare::RunDmidecode(file, {}, &status);
  EXPECT_EQ(status, 0);
  std::string theirs = Dmidecode(t, {}, &status);
  EXPECT_EQ(ours.substr(ours.find("SMBIOS ")), theirs.substr(theirs.find("SMBIOS ")));
  ViewRun back = View({TableBuilder{}, 0x0207}, {"--from-dump", "s3.bin"}, &files);
  EXPECT_EQ(back.out, "Reading SMBIOS/DMI data from file s3.bin.\n" + View(t).out);
}

TEST(Smbios3, WithBothThe2xTableIsShownAndThe3xOneNamed) {
  ViewRun r = RunView({"-t", "2"}, [] {
    return std::make_shared<smbios_test::PublishedTable3>(Smbios3Table(), 3, 2, 1, true);
  });
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("Handle")),
            "SMBIOS 2.8 present.\n"
            "An SMBIOS 3.2.1 entry point is also present; this is the 2.x table.\n\n");
}

// Without a 2.x table the driver reads the first type 38 record of the 3.x
// one; a later one is not its.
TEST(Smbios3, TypeThirtyEightOfA3xOnlyTableIsTheDrivers) {
  TableBuilder t;
  t.Add(Structure(38, 0x26, Cat({{1, 0x20, 0x20, 0xFF}, Le(0xCA9, 8), {0, 0}})));
  t.Add(Structure(38, 0x27, Cat({{1, 0x20, 0x20, 0xFF}, Le(0xCA3, 8), {0, 0}})));
  t.Add(Structure(127, 0xFEFF, {}));
  ViewRun r = View({t, 0x0302}, {"-t", "38"});
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  EXPECT_NE(r.out.find("\tKCS Base Port: 0x0CA8\n\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\tKCS Base Port: 0x0CA2\n"
                       "\tDriver Ignores Record: the driver reads the first type 38 structure only, 0x0026\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
