// smbios-compare: `ipmi smbios` as the UEFI Shell printed it against
// dmidecode on the same table. The table's bytes come from `ipmi smbios -u`
// of the same boot; when the machine was given a real table, its structures
// must be those bytes (the firmware's own type 127 aside). With --file,
// dmidecode reads a --from-dump file as it is (one the guest saved with
// --dump-bin) rather than one made of the -u bytes, with dmidecode's OPTIONS
// (the view's being the same).
//
// usage: smbios-compare NAME VIEW.txt DUMP.txt [GIVEN.bin]
//        smbios-compare --file NAME VIEW.txt FILE.bin [OPTION...]
// Prints the figures (and the differing lines); exit status 1 when a line
// differs that is neither listed nor pending, 2 for bad input. With
// SMBIOS_COMPARE_SAVE=FILE in the environment, the dump file made of the -u
// bytes is written there too, for dmidecode's other options.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "SmbiosCompare.h"
#include "tools/ipmi/smbios/SmbiosView.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Read(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool HexLine(const std::string &line, Bytes *out) {
  std::istringstream in(line);
  std::string word;
  Bytes bytes;
  while (in >> word) {
    if (word.size() != 2 || !isxdigit(word[0]) || !isxdigit(word[1])) return false;
    bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
  }
  out->insert(out->end(), bytes.begin(), bytes.end());
  return !bytes.empty();
}

// The structures of a -u dump: header and data, then each string's bytes
// (hex lines ending in its NUL, then its text, which is skipped).
std::vector<Bytes> ParseDump(const std::string &text) {
  std::vector<Bytes> structures;
  enum { None, Data, Strings, Text } state = None;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Handle 0x", 0) == 0) {
      if (!structures.empty() && structures.back().size() <= structures.back()[1]) {
        structures.back().push_back(0);
      }
      if (!structures.empty()) structures.back().push_back(0);
      structures.emplace_back();
      state = None;
    } else if (line == "\tHeader and Data:") {
      state = Data;
    } else if (line == "\tStrings:") {
      state = Strings;
    } else if (state == Data) {
      HexLine(line, &structures.back());
    } else if (state == Strings) {
      HexLine(line, &structures.back());
      if (structures.back().back() == 0) state = Text;
    } else if (state == Text) {
      state = Strings;
    }
  }
  if (!structures.empty()) {
    if (structures.back().size() <= structures.back()[1]) structures.back().push_back(0);
    structures.back().push_back(0);
  }
  return structures;
}

// The structures of a --from-dump file, whose table lies at offset 32.
std::vector<Bytes> ParseGiven(const std::string &file) {
  std::vector<Bytes> structures;
  Bytes b(file.begin(), file.end());
  size_t length = b[22] | b[23] << 8, count = b[28] | b[29] << 8;
  for (size_t at = 32; at + 4 <= 32 + length && structures.size() < count;) {
    size_t end = at + b[at + 1];
    while (end + 1 < b.size() && (b[end] != 0 || b[end + 1] != 0)) end++;
    structures.emplace_back(b.begin() + at, b.begin() + end + 2);
    at = end + 2;
  }
  return structures;
}

// Every type 0 to 39 has its table, so their lines are never pending; those
// of the later types the view shows raw are.
bool Pending(int type) {
  return type >= 40 && SmbiosFindTypeView(static_cast<UINT8>(type)) == nullptr;
}

// The view against dmidecode's text, with every listed difference. Without
// handle lines (-q) the blocks' types are unknown: the view's own lines then
// count wherever they stand.
int Report(const char *name, const std::string &view, const std::string &expected, bool quiet,
           int status) {
  std::vector<smbios_compare::Deliberate> deliberate = smbios_compare::kDmidecodeOwnLines;
  for (smbios_compare::Deliberate d : smbios_compare::kViewOwnLines) {
    if (quiet) d.type = smbios_compare::AnyType;
    deliberate.push_back(d);
  }
  smbios_compare::Figures f = smbios_compare::Compare(expected, view, deliberate, Pending);
  std::cout << f.Summary(name) << "\n" << f.report;
  return f.wrong != 0 ? 1 : status;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 5 && std::string(argv[1]) == "--file") {
    std::string file = Read(argv[4]), view = Read(argv[3]);
    std::vector<std::string> options(argv + 5, argv + argc);
    bool quiet = std::find(options.begin(), options.end(), "-q") != options.end();
    int rc = 0;
    std::string expected =
        smbios_compare::RunDmidecode(Bytes(file.begin(), file.end()), options, &rc);
    if (file.empty() || view.empty() || (!quiet && view.find("SMBIOS ") == std::string::npos) ||
        rc != 0) {
      std::cerr << argv[2] << ": no table in the Shell's output, or dmidecode failed (" << rc
                << ") on " << argv[4] << "\n";
      return 2;
    }
    return Report(argv[2], view, expected, quiet, 0);
  }
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: smbios-compare NAME VIEW.txt DUMP.txt [GIVEN.bin]\n"
                 "       smbios-compare --file NAME VIEW.txt FILE.bin [OPTION...]\n";
    return 2;
  }
  std::string view = Read(argv[2]);
  std::vector<Bytes> structures = ParseDump(Read(argv[3]));
  unsigned major = 0, minor = 0, docrev = 0;
  size_t at = view.find("SMBIOS ");
  if (structures.empty() || at == std::string::npos ||
      sscanf(view.c_str() + at, "SMBIOS %u.%u", &major, &minor) != 2) {
    std::cerr << argv[1] << ": no table in the Shell's output\n";
    return 2;
  }
  int status = 0;
  if (argc == 5) {
    // The firmware renumbers nothing. It ends the table with its own 127,
    // and QEMU adds its type 32 to a table that has none.
    std::vector<Bytes> given = ParseGiven(Read(argv[4]));
    bool has32 = false;
    for (const Bytes &s : given) has32 = has32 || s[0] == 32;
    auto own = [&](const Bytes &s) { return s[0] == 127 || (s[0] == 32 && !has32); };
    std::vector<Bytes> shown, published;
    for (const Bytes &s : given) {
      if (s[0] != 127) shown.push_back(s);
    }
    for (const Bytes &s : structures) {
      if (!own(s)) published.push_back(s);
    }
    if (published != shown) {
      std::cout << argv[1] << ": the firmware's structures are not the ones given ("
                << published.size() << " shown, " << shown.size() << " given)\n";
      status = 1;
    }
  }
  Bytes table;
  for (const Bytes &s : structures) table.insert(table.end(), s.begin(), s.end());
  // "SMBIOS 3.2.0 present.": the view walked a 3.x table.
  Bytes dump = smbios_compare::DumpFile(
      table, static_cast<uint16_t>(structures.size()), static_cast<uint16_t>(major << 8 | minor),
      sscanf(view.c_str() + at, "SMBIOS %u.%u.%u", &major, &minor, &docrev) == 3);
  if (const char *save = getenv("SMBIOS_COMPARE_SAVE")) {
    std::ofstream(save, std::ios::binary).write(reinterpret_cast<const char *>(dump.data()),
                                                static_cast<std::streamsize>(dump.size()));
  }
  int rc = 0;
  std::string expected = smbios_compare::RunDmidecode(dump, {}, &rc);
  if (rc != 0) {
    std::cerr << argv[1] << ": dmidecode failed (" << rc << ")\n";
    return 2;
  }
  return Report(argv[1], view, expected, false, status);
}
