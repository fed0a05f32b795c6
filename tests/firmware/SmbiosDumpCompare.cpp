// Host side of the firmware test's "smbios" mode: takes the console of the
// run, rebuilds a dmidecode dump from the entry point and table bytes the
// application printed (entry point at 0, table at 32, Structure Table Address
// 32, both checksums made valid again), runs `dmidecode --from-dump` on it as
// a black box and compares its output with the library's view from the same
// console, field by field through the table below.
//
// usage: smbios-dump-compare [-v] CONSOLE.txt WORK_DIR
//   prints one diff-like entry per disagreement and a summary line; exit 0
//   when everything agrees, 1 when something differs, 2 on a usage or input
//   problem. -v also prints every pair that agreed. The dump and dmidecode's
//   output are left in WORK_DIR (dump.bin, dmidecode.txt).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Strips spaces and tabs in front, and carriage returns and newlines as well at the end. A lone
// "\r" comes out empty, because npos + 1 wraps to a length of 0.
std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The format must take exactly one unsigned long long, as in %04llX; a result longer than 63
// characters is cut.
std::string Format(const char *format, unsigned long long value) {
  char buf[64];
  snprintf(buf, sizeof buf, format, value);
  return buf;
}

// ---- the application's console ----

struct LibraryStructure {
  unsigned handle = 0, type = 0, length = 0;
  std::map<std::string, std::string> fields;  // texts unquoted, numbers and bytes as printed
};

// The bytes come from the two hex blocks, while the version, counts and structures come from the
// library's view. Keeping them apart lets dmidecode decode the raw bytes independently of the
// library.
struct Console {
  Bytes entry_point, table;
  unsigned major = 0, minor = 0, count = 0, table_length = 0;
  std::vector<LibraryStructure> structures;
};

// Collects the hex bytes between the marker's BEGIN and END lines, which must match to the last
// character. An END before any BEGIN is ignored, and a block that never ends gives nullopt, so a
// console cut short is not taken for a smaller table. Words inside the block must be hex numbers,
// as stoul throws on others.
std::optional<Bytes> HexBlock(const std::vector<std::string> &lines, const std::string &marker) {
  Bytes out;
  bool inside = false, ended = false;
  for (const std::string &line : lines) {
    if (line == marker + "-BEGIN") inside = true;
    else if (line == marker + "-END" && inside) { ended = true; break; }
    else if (inside) {
      std::istringstream in(line);
      for (std::string byte; in >> byte;) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
    }
  }
  if (!ended) return std::nullopt;
  return out;
}

// "text" with \xNN escapes, as FirmwareSmbios.cpp prints text fields.
std::string Unquote(const std::string &quoted) {
  std::string out;
  // Starts after the opening quote and stops before the closing one; the last character is dropped
  // without being looked at.
  for (size_t i = 1; i + 1 < quoted.size(); i++) {
    if (quoted[i] == '\\' && i + 3 < quoted.size() && quoted[i + 1] == 'x') {
      out += static_cast<char>(std::stoul(quoted.substr(i + 2, 2), nullptr, 16));
      // Together with the loop's own step this passes the four characters of \xNN, so a\x22b
      // becomes a, a double quote, b. A backslash that starts no such escape is copied as it is.
      i += 3;
    } else {
      out += quoted[i];
    }
  }
  return out;
}

// Goes over the lines twice: first for the hex blocks, then for the view, where each field line
// belongs to the structure line last seen. On failure *problem says why. A file that cannot be
// opened yields no lines and so ends as a missing block.
std::optional<Console> ReadConsole(const std::string &path, std::string *problem) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(Trim(line) == "" ? "" : line);
  Console c;
  auto ep = HexBlock(lines, "SMBIOS-ENTRY-POINT"), table = HexBlock(lines, "SMBIOS-TABLE");
  if (!ep || !table) {
    *problem = "no SMBIOS-ENTRY-POINT or SMBIOS-TABLE block on the console";
    return std::nullopt;
  }
  c.entry_point = *ep;
  c.table = *table;
  bool inside = false, ended = false;
  for (const std::string &line : lines) {
    if (line == "SMBIOS-VIEW-BEGIN") { inside = true; continue; }
    // An END without a BEGIN leaves ended false and is reported as an incomplete view.
    if (line == "SMBIOS-VIEW-END") { ended = inside; break; }
    if (!inside) continue;
    LibraryStructure s;
    // sscanf returns the number of values it converted, so only a line with all four counts as the
    // entry point line.
    if (sscanf(line.c_str(), "entry-point version=%u.%u structures=%u table-length=%u", &c.major,
               &c.minor, &c.count, &c.table_length) == 4) {
      continue;
    }
    if (sscanf(line.c_str(), "structure handle=0x%x type=%u length=%u", &s.handle, &s.type,
               &s.length) == 3) {
      c.structures.push_back(s);
      continue;
    }
    size_t eq = line.find(" = ");
    // Field lines that come before the first structure have nothing to belong to and are dropped.
    if (eq == std::string::npos || c.structures.empty()) continue;
    // Splits at the first " = ", so a value may itself contain that sequence.
    std::string name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 3));
    // Text is unquoted here and numbers stay as printed. A field printed twice keeps its last
    // value.
    c.structures.back().fields[name] = !value.empty() && value[0] == '"' ? Unquote(value) : value;
  }
  if (!ended) {
    *problem = "no complete SMBIOS-VIEW block on the console";
    return std::nullopt;
  }
  return c;
}

// ---- the dump and dmidecode ----

uint8_t Sum(const Bytes &b, size_t from, size_t to) {
  uint8_t sum = 0;
  for (size_t i = from; i < to; i++) sum = static_cast<uint8_t>(sum + b[i]);
  return sum;
}

// The entry point as dmidecode's file layout wants it; checks first that the
// bytes arrived as OVMF published them.
std::optional<Bytes> DumpFile(const Console &c, std::string *problem) {
  Bytes ep = c.entry_point;
  // Byte 5 is the entry point's own length and must match the number of bytes printed. The size
  // tests come first so that byte 5 exists, and the upper limit keeps the entry point clear of the
  // table at offset 32.
  if (ep.size() < 31 || ep.size() > 32 || ep[5] != ep.size()) {
    *problem = "entry point of " + std::to_string(ep.size()) + " bytes";
    return std::nullopt;
  }
  // There are two checksums: one over the whole entry point, and one over the 15 bytes from 16 to
  // 30, the intermediate part. Both are tested before anything is changed, since the repair below
  // would hide damaged bytes.
  if (Sum(ep, 0, ep.size()) != 0 || Sum(ep, 16, 31) != 0) {
    *problem = "entry point checksums do not hold on the bytes printed";
    return std::nullopt;
  }
  // Little-endian word at offset 22: bytes 34 02 (hex) mean 0x0234, or 564 table bytes.
  unsigned length = ep[22] | ep[23] << 8;
  if (length != c.table.size()) {
    *problem = "Structure Table Length " + std::to_string(length) + ", " +
               std::to_string(c.table.size()) + " table bytes printed";
    return std::nullopt;
  }
  // The Structure Table Address is a little-endian 32-bit value at offset 24; in the dump the
  // table starts at file offset 32.
  ep[24] = 32, ep[25] = ep[26] = ep[27] = 0;
  // The inner checksum has to be redone first, because byte 21 is also covered by the outer one.
  // Each checksum byte is zeroed before summing so that its old value does not count; a sum of
  // 0xF0 then stores 0x10.
  ep[21] = 0;
  ep[21] = static_cast<uint8_t>(-Sum(ep, 16, 31));
  ep[4] = 0;
  ep[4] = static_cast<uint8_t>(-Sum(ep, 0, ep.size()));
  // Pads a 31-byte entry point so that the table lands at offset 32; its length byte still says
  // 31.
  ep.resize(32, 0);
  ep.insert(ep.end(), c.table.begin(), c.table.end());
  return ep;
}

// One structure as dmidecode printed it. The -1 defaults match no type or length the library can
// report.
struct Printed {
  int type = -1, length = -1;
  std::map<std::string, std::string> fields;  // "\tName: value" lines, first of each name
  // Returns nullopt for a missing line, which differs from a line with an empty value: an
  // expectation of Absent accepts only the former.
  std::optional<std::string> Field(const std::string &label) const {
    auto line = fields.find(label);
    if (line == fields.end()) return std::nullopt;
    return line->second;
  }
};

// The map finds a structure by handle but sorts by it, so order keeps the sequence in which the
// handles were printed, repeats included.
struct Dmidecode {
  std::string version_line, count_line;
  std::map<unsigned, Printed> structures;
  std::vector<unsigned> order;
};

// Finds and runs the tool, saves its output, then parses it line by line. A handle line opens a
// structure, and the field lines after it go there until the next handle line.
std::optional<Dmidecode> RunDmidecode(const std::string &dump, const std::string &saved,
                                      std::string *problem) {
  std::string tool;
  // Looks in fixed directories, so the result does not depend on PATH, which often leaves out the
  // sbin ones.
  for (const char *dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin", "/usr/local/sbin"}) {
    if (access((std::string(dir) + "/dmidecode").c_str(), X_OK) == 0) {
      tool = std::string(dir) + "/dmidecode";
      break;
    }
  }
  if (tool.empty()) {
    *problem = "dmidecode not found (Debian package dmidecode)";
    return std::nullopt;
  }
  std::string output;
  // The shell runs this command: the quotes keep a path with spaces in one piece, and 2>&1 brings
  // error messages into the output used for *problem.
  FILE *p = popen((tool + " --from-dump '" + dump + "' 2>&1").c_str(), "r");
  char buf[512];
  while (p != nullptr && fgets(buf, sizeof buf, p)) output += buf;
  // A failed popen counts as -1 and takes the same error path as a nonzero exit status.
  int status = p != nullptr ? pclose(p) : -1;
  // Saved before the status is looked at, so the output of a failed run is left in the work
  // directory too.
  std::ofstream(saved) << output;
  if (status != 0) {
    *problem = "dmidecode --from-dump failed:\n" + output;
    return std::nullopt;
  }
  Dmidecode d;
  // Points into d.structures. Inserting into a std::map does not move its elements, so the pointer
  // stays good while more structures are added.
  Printed *current = nullptr;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    unsigned handle = 0;
    int type = 0, length = 0;
    // Both summary lines are kept whole, because main compares them as complete strings.
    if (line.rfind("SMBIOS ", 0) == 0) d.version_line = line;
    if (line.find(" structures occupying ") != std::string::npos) d.count_line = line;
    if (sscanf(line.c_str(), "Handle 0x%x, DMI type %d, %d bytes", &handle, &type, &length) == 3) {
      current = &d.structures[handle];
      current->type = type, current->length = length;
      d.order.push_back(handle);
      continue;
    }
    // Fields are one tab in; deeper lines are the items of a list.
    if (current == nullptr || line.size() < 2 || line[0] != '\t' || line[1] == '\t') continue;
    // Needs a colon followed by a space, so a bare list heading such as "Characteristics:" is not
    // taken as a field.
    size_t colon = line.find(": ");
    if (colon != std::string::npos) {
      // The label leaves out the leading tab: in "\tVendor: X" the colon is at 7, and substr(1, 6)
      // is "Vendor". emplace does not overwrite, so the first line of a name stays.
      current->fields.emplace(line.substr(1, colon - 1), Trim(line.substr(colon + 2)));
    }
  }
  return d;
}

// ---- what dmidecode should print for a library field ----

// Skip: the value has no clear rendering (an enumeration value without a
// name here, a field that defers to one the library does not decode).
struct Expect {
  enum Kind { Skip, Absent, Exact, Prefix, Number } kind = Skip;
  std::string text;    // Exact, Prefix
  uint64_t number = 0;  // Number: dmidecode's hex, compared by value
  std::string Show() const {
    switch (kind) {
      case Skip: return "(not compared)";
      case Absent: return "(no such line)";
      case Prefix: return text + "... (its first 64 characters)";
      case Number: return Format("0x%llX (any number of digits)", number);
      default: return text;
    }
  }
  // Skip accepts anything and Absent accepts only a missing line; for the other kinds a missing
  // line is a mismatch.
  bool Matches(const std::optional<std::string> &got) const {
    if (kind == Skip) return true;
    if (kind == Absent) return !got;
    if (!got) return false;
    if (kind == Exact) return *got == text;
    if (kind == Prefix) return got->compare(0, text.size(), text) == 0;
    // Comparing by value makes 0x0009FFFF equal to 0x9FFFF. The whole text must be a number, so
    // trailing words fail, and text that stoull rejects by throwing is a mismatch as well.
    try {
      size_t end = 0;
      uint64_t value = std::stoull(*got, &end, 16);
      return end == got->size() && value == number;
    } catch (...) {
      return false;
    }
  }
};

Expect Exact(std::string s) { return {Expect::Exact, std::move(s), 0}; }
Expect Absent() { return {Expect::Absent, "", 0}; }
Expect Skip() { return {}; }

// The library's fields of one structure.
struct View {
  const LibraryStructure &s;
  const std::string &Text(const std::string &name) const { return s.fields.at(name); }
  // Reads base 16 with or without 0x, so a field printed as 10 means sixteen. Fields used through
  // Num must be printed in hex.
  uint64_t Num(const std::string &name) const { return std::stoull(s.fields.at(name), nullptr, 16); }
  Bytes Raw(const std::string &name) const {
    Bytes out;
    std::istringstream in(s.fields.at(name));
    for (std::string b; in >> b;) out.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
    return out;
  }
  bool Has(const std::string &name) const { return s.fields.count(name) != 0; }
};

using Formatter = std::function<Expect(const View &, const std::string &)>;

// A string: number 0 is dmidecode's "Not Specified"; a text field full to its
// 64 bytes holds only the beginning of a longer string.
Expect Str(const View &v, const std::string &f) {
  const std::string &t = v.Text(f);
  if (t.empty()) return Exact("Not Specified");
  // Prefix compares just the characters the library kept; a shorter text must match in full.
  return {t.size() >= 64 ? Expect::Prefix : Expect::Exact, t};
}
Expect Dec(const View &v, const std::string &f) { return Exact(std::to_string(v.Num(f))); }
Expect Hex4(const View &v, const std::string &f) { return Exact(Format("0x%04llX", v.Num(f))); }
Expect HexValue(uint64_t n) { return {Expect::Number, "", n}; }

// Values of an SMBIOS enumeration by the standard's names, taken from bits
// Shift and up under Mask; a value outside the list is not compared.
Formatter Enum(std::map<uint64_t, const char *> names, uint64_t mask = ~0ull, int shift = 0) {
  // Everything is captured by value, because the formatter is stored in the static mapping table
  // and outlives this call.
  return [names, mask, shift](const View &v, const std::string &f) {
    // For the register spacing row, mask 0xC0 and shift 6 turn a modifier of 0x48 into 1, "32-bit
    // Boundaries".
    auto it = names.find((v.Num(f) & mask) >> shift);
    return it == names.end() ? Skip() : Exact(it->second);
  };
}

// Sizes in kB units shown in the largest unit that divides them exactly.
std::string MemorySize(uint64_t kb) {
  const char *units[] = {"kB", "MB", "GB", "TB", "PB"};
  int unit = 0;
  while (kb != 0 && kb % 1024 == 0 && unit < 4) kb /= 1024, unit++;
  return std::to_string(kb) + " " + units[unit];
}

// Error Information Handle of types 16 and 17 (SMBIOS 7.17.1, 7.18.1).
Expect ErrorHandle(const View &v, const std::string &f) {
  uint64_t h = v.Num(f);
  // 0xFFFF means "No Error" here but "Not Provided" for a cache handle, which is why CacheHandle
  // is a separate function.
  return h == 0xFFFE ? Exact("Not Provided") : h == 0xFFFF ? Exact("No Error") : Hex4(v, f);
}
Expect CacheHandle(const View &v, const std::string &f) {
  return v.Num(f) == 0xFFFF ? Exact("Not Provided") : Hex4(v, f);
}
// The unit carries its own leading space: 64 with " bits" gives "64 bits". The value that stands
// for unknown differs by field, 0 for speeds and 0xFFFF for widths.
Expect UnknownIf(const View &v, const std::string &f, uint64_t unknown, const char *unit) {
  uint64_t n = v.Num(f);
  return n == unknown ? Exact("Unknown") : Exact(std::to_string(n) + unit);
}

const std::map<uint64_t, const char *> StateNames = {
    {1, "Other"}, {2, "Unknown"}, {3, "Safe"}, {4, "Warning"}, {5, "Critical"}, {6, "Non-recoverable"}};

// One row per field both print: SMBIOS type, dmidecode's label, the library's
// field (as FirmwareSmbios.cpp names it) and how the one becomes the other.
struct Mapping {
  unsigned type;
  const char *label;
  const char *field;
  Formatter expect;
};

// Built on the first call and then reused. A label that dmidecode prints but that has no row here
// is not compared by this table.
const std::vector<Mapping> &Mappings() {
  static const std::vector<Mapping> rows = {
      // Type 0, BIOS Information.
      {0, "Vendor", "Vendor", Str},
      {0, "Version", "BiosVersion", Str},
      {0, "Release Date", "BiosReleaseDate", Str},
      {0, "Address", "BiosStartingAddressSegment",
       [](const View &v, const std::string &f) { return Exact(Format("0x%04llX0", v.Num(f))); }},
      // The runtime image spans from the segment up to 1 MB.
      {0, "Runtime Size", "BiosStartingAddressSegment",
       [](const View &v, const std::string &f) {
         // The segment counts 16-byte paragraphs and 0x10000 of them make 1 MB. For segment 0xE800
         // the rest is 0x1800 paragraphs, or 98304 bytes, shown as 96 kB.
         uint64_t bytes = (0x10000 - v.Num(f)) << 4;
         return Exact(bytes % 1024 ? std::to_string(bytes) + " bytes" : MemorySize(bytes / 1024));
       }},
      {0, "ROM Size", "BiosRomSize",
       [](const View &v, const std::string &f) {
         uint64_t n = v.Num(f);
         // The byte holds the number of 64 kB blocks minus one: 0 is 64 kB, and 15 is 1024 kB,
         // shown as 1 MB. 0xFF defers to an extended size field and is not compared.
         return n == 0xFF ? Skip() : Exact(MemorySize((n + 1) * 64));
       }},
      // SMBIOS 2.4 release bytes behind the two characteristics extension
      // bytes; 0xFF means none.
      {0, "BIOS Revision", "ExtensionBytes",
       [](const View &v, const std::string &f) {
         Bytes e = v.Raw(f);
         // The size test comes first, since older structures end before these bytes. Bytes 2 and 3
         // are major and minor, so 04 0B (hex) reads "4.11".
         if (e.size() < 4 || (e[2] == 0xFF && e[3] == 0xFF)) return Absent();
         return Exact(std::to_string(e[2]) + "." + std::to_string(e[3]));
       }},
      {0, "Firmware Revision", "ExtensionBytes",
       [](const View &v, const std::string &f) {
         Bytes e = v.Raw(f);
         // Same rule for the next pair, bytes 4 and 5, which need a structure two bytes longer.
         if (e.size() < 6 || (e[4] == 0xFF && e[5] == 0xFF)) return Absent();
         return Exact(std::to_string(e[4]) + "." + std::to_string(e[5]));
       }},

      // Type 1, System Information.
      {1, "Manufacturer", "Manufacturer", Str},
      {1, "Product Name", "ProductName", Str},
      {1, "Version", "Version", Str},
      {1, "Serial Number", "SerialNumber", Str},
      // SMBIOS 2.6 and later keep the first three UUID fields little-endian.
      {1, "UUID", "Uuid",
       [](const View &v, const std::string &f) {
         // Needs all 16 bytes. Stored bytes 33 22 11 00 55 44 77 66 print as 00112233-4455-6677,
         // and the last eight keep their order.
         Bytes u = v.Raw(f);
         char s[40];
         snprintf(s, sizeof s,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u[3],
                  u[2], u[1], u[0], u[5], u[4], u[7], u[6], u[8], u[9], u[10], u[11], u[12], u[13],
                  u[14], u[15]);
         return Exact(s);
       }},
      {1, "Wake-up Type", "WakeUpType",
       Enum({{0, "Reserved"}, {1, "Other"}, {2, "Unknown"}, {3, "APM Timer"}, {4, "Modem Ring"},
             {5, "LAN Remote"}, {6, "Power Switch"}, {7, "PCI PME#"}, {8, "AC Power Restored"}})},

      // Type 2, Baseboard Information.
      {2, "Manufacturer", "Manufacturer", Str},
      {2, "Product Name", "Product", Str},
      {2, "Version", "Version", Str},
      {2, "Serial Number", "SerialNumber", Str},

      // Type 3, System Enclosure or Chassis.
      {3, "Manufacturer", "Manufacturer", Str},
      {3, "Type", "Type",
       Enum({{1, "Other"}, {2, "Unknown"}, {3, "Desktop"}, {7, "Tower"}, {9, "Laptop"},
             {17, "Main Server Chassis"}, {23, "Rack Mount Chassis"}, {28, "Blade"}},
            0x7F)},
      {3, "Lock", "Type",
       [](const View &v, const std::string &f) {
         // Bit 7 of the Type byte is the lock; the "Type" row masks it off with 0x7F. 0x97 is
         // therefore a rack mount chassis with a lock.
         return Exact(v.Num(f) & 0x80 ? "Present" : "Not Present");
       }},
      {3, "Version", "Version", Str},
      {3, "Serial Number", "SerialNumber", Str},
      {3, "Asset Tag", "AssetTagNumber", Str},
      {3, "Boot-up State", "BootUpState", Enum(StateNames)},
      {3, "Power Supply State", "PowerSupplyState", Enum(StateNames)},
      {3, "Thermal State", "ThermalState", Enum(StateNames)},
      {3, "Security Status", "SecurityStatus",
       Enum({{1, "Other"}, {2, "Unknown"}, {3, "None"}, {4, "External Interface Locked Out"},
             {5, "External Interface Enabled"}})},
      {3, "OEM Information", "OemDefined",
       [](const View &v, const std::string &f) { return Exact(Format("0x%08llX", v.Num(f))); }},

      // Type 4, Processor Information.
      {4, "Socket Designation", "SocketDesignation", Str},
      {4, "Type", "ProcessorType",
       Enum({{1, "Other"}, {2, "Unknown"}, {3, "Central Processor"}, {4, "Math Processor"},
             {5, "DSP Processor"}, {6, "Video Processor"}})},
      // Family and Upgrade are long lists; only their generic values here.
      {4, "Family", "ProcessorFamily", Enum({{1, "Other"}, {2, "Unknown"}})},
      {4, "Manufacturer", "ProcessorManufacturer", Str},
      {4, "ID", "ProcessorId",
       [](const View &v, const std::string &f) {
         std::string s;
         // Prints the 64-bit number from its lowest byte up, which is the order in memory:
         // 0x078BFBFD00000663 becomes "63 06 00 00 FD FB 8B 07".
         for (int i = 0; i < 8; i++) s += Format(i ? " %02llX" : "%02llX", (v.Num(f) >> (8 * i)) & 0xFF);
         return Exact(s);
       }},
      {4, "Version", "ProcessorVersion", Str},
      // Bit 7: the value in tenths of a volt; else flags for 5, 3.3, 2.9 V.
      {4, "Voltage", "Voltage",
       [](const View &v, const std::string &f) {
         uint64_t n = v.Num(f);
         // 0x8C has bit 7 set and 12 below it, so it reads "1.2 V".
         if (n & 0x80) return Exact(std::to_string((n & 0x7F) / 10) + "." +
                                    std::to_string((n & 0x7F) % 10) + " V");
         std::string s;
         const char *legacy[] = {"5.0 V", "3.3 V", "2.9 V"};
         for (int i = 0; i < 3; i++) {
           // Several flags may be set at once: 0x03 gives "5.0 V 3.3 V", and with none of them set
           // the result is "Unknown".
           if (n & (1u << i)) s += (s.empty() ? "" : " ") + std::string(legacy[i]);
         }
         return Exact(s.empty() ? "Unknown" : s);
       }},
      {4, "External Clock", "ExternalClock",
       [](const View &v, const std::string &f) { return UnknownIf(v, f, 0, " MHz"); }},
      {4, "Max Speed", "MaxSpeed",
       [](const View &v, const std::string &f) { return UnknownIf(v, f, 0, " MHz"); }},
      {4, "Current Speed", "CurrentSpeed",
       [](const View &v, const std::string &f) { return UnknownIf(v, f, 0, " MHz"); }},
      // Bit 6: socket populated; bits 2-0: the CPU's state.
      {4, "Status", "Status",
       [](const View &v, const std::string &f) {
         static const std::map<uint64_t, const char *> cpu = {
             {0, "Unknown"}, {1, "Enabled"}, {2, "Disabled By User"}, {3, "Disabled By BIOS"},
             {4, "Idle"}, {7, "Other"}};
         uint64_t n = v.Num(f);
         // An empty socket is reported without its state bits. For a populated one, 0x41 gives
         // "Populated, Enabled", and states without a name here are not compared.
         if (!(n & 0x40)) return Exact("Unpopulated");
         auto it = cpu.find(n & 7);
         return it == cpu.end() ? Skip() : Exact(std::string("Populated, ") + it->second);
       }},
      {4, "Upgrade", "ProcessorUpgrade", Enum({{1, "Other"}, {2, "Unknown"}, {6, "None"}})},
      {4, "L1 Cache Handle", "L1CacheHandle", CacheHandle},
      {4, "L2 Cache Handle", "L2CacheHandle", CacheHandle},
      {4, "L3 Cache Handle", "L3CacheHandle", CacheHandle},
      {4, "Serial Number", "SerialNumber", Str},
      {4, "Asset Tag", "AssetTag", Str},
      {4, "Part Number", "PartNumber", Str},
      {4, "Core Count", "CoreCount", Dec},
      {4, "Core Enabled", "CoreEnabled", Dec},
      {4, "Thread Count", "ThreadCount", Dec},

      // Type 16, Physical Memory Array.
      {16, "Location", "Location",
       Enum({{1, "Other"}, {2, "Unknown"}, {3, "System Board Or Motherboard"}})},
      {16, "Use", "Use",
       Enum({{1, "Other"}, {2, "Unknown"}, {3, "System Memory"}, {4, "Video Memory"},
             {5, "Flash Memory"}, {6, "Non-volatile RAM"}, {7, "Cache Memory"}})},
      {16, "Error Correction Type", "MemoryErrorCorrection",
       Enum({{1, "Other"}, {2, "Unknown"}, {3, "None"}, {4, "Parity"}, {5, "Single-bit ECC"},
             {6, "Multi-bit ECC"}, {7, "CRC"}})},
      // In kB; 0x80000000 defers to the extended field, not decoded.
      {16, "Maximum Capacity", "MaximumCapacity",
       [](const View &v, const std::string &f) {
         uint64_t n = v.Num(f);
         return n == 0x80000000 ? Skip() : Exact(MemorySize(n));
       }},
      {16, "Error Information Handle", "MemoryErrorInformationHandle", ErrorHandle},
      {16, "Number Of Devices", "NumberOfMemoryDevices", Dec},

      // Type 17, Memory Device.
      {17, "Array Handle", "PhysicalMemoryArrayHandle", Hex4},
      {17, "Error Information Handle", "MemoryErrorInformationHandle", ErrorHandle},
      {17, "Total Width", "TotalWidth",
       [](const View &v, const std::string &f) { return UnknownIf(v, f, 0xFFFF, " bits"); }},
      {17, "Data Width", "DataWidth",
       [](const View &v, const std::string &f) { return UnknownIf(v, f, 0xFFFF, " bits"); }},
      // Bit 15 selects kB units over MB; 0x7FFF defers to Extended Size.
      {17, "Size", "Size",
       [](const View &v, const std::string &f) {
         uint64_t n = v.Num(f);
         if (n == 0) return Exact("No Module Installed");
         // The special values must be tested before bit 15 is: 0xFFFF has that bit set and would
         // otherwise read as 32767 kB.
         if (n == 0xFFFF) return Exact("Unknown");
         if (n == 0x7FFF) return Skip();
         // Everything is brought to kB first: 0x2000 is 8192 MB, shown as 8 GB, and 0x8200 is 512
         // kB.
         return Exact(MemorySize(n & 0x8000 ? n & 0x7FFF : n * 1024));
       }},
      {17, "Form Factor", "FormFactor",
       Enum({{1, "Other"}, {2, "Unknown"}, {3, "SIMM"}, {4, "SIP"}, {5, "Chip"}, {6, "DIP"},
             {7, "ZIP"}, {8, "Proprietary Card"}, {9, "DIMM"}, {10, "TSOP"}, {11, "Row Of Chips"},
             {12, "RIMM"}, {13, "SODIMM"}, {14, "SRIMM"}, {15, "FB-DIMM"}, {16, "Die"}})},
      {17, "Set", "DeviceSet",
       [](const View &v, const std::string &f) {
         uint64_t n = v.Num(f);
         // 0 means the device belongs to no set and 0xFF that the set is unknown; other numbers
         // are printed in decimal.
         return Exact(n == 0 ? "None" : n == 0xFF ? "Unknown" : std::to_string(n));
       }},
      {17, "Locator", "DeviceLocator", Str},
      {17, "Bank Locator", "BankLocator", Str},
      {17, "Type", "MemoryType",
       Enum({{1, "Other"}, {2, "Unknown"}, {3, "DRAM"}, {4, "EDRAM"}, {5, "VRAM"}, {6, "SRAM"},
             {7, "RAM"}, {8, "ROM"}, {9, "Flash"}, {10, "EEPROM"}, {11, "FEPROM"}, {12, "EPROM"},
             {13, "CDRAM"}, {14, "3DRAM"}, {15, "SDRAM"}, {16, "SGRAM"}, {17, "RDRAM"},
             {18, "DDR"}, {19, "DDR2"}, {20, "DDR2 FB-DIMM"}, {24, "DDR3"}, {26, "DDR4"}})},
      // Bit flags; only the two generic ones here.
      {17, "Type Detail", "TypeDetail", Enum({{0, "None"}, {2, "Other"}, {4, "Unknown"}})},
      {17, "Speed", "Speed",
       [](const View &v, const std::string &f) { return UnknownIf(v, f, 0, " MT/s"); }},
      {17, "Manufacturer", "Manufacturer", Str},
      {17, "Serial Number", "SerialNumber", Str},
      {17, "Asset Tag", "AssetTag", Str},
      {17, "Part Number", "PartNumber", Str},

      // Type 19, Memory Array Mapped Address: kB addresses, shown in bytes.
      {19, "Starting Address", "StartingAddress",
       [](const View &v, const std::string &f) { return HexValue(v.Num(f) << 10); }},
      {19, "Ending Address", "EndingAddress",
       [](const View &v, const std::string &f) { return HexValue(((v.Num(f) + 1) << 10) - 1); }},
      {19, "Range Size", "EndingAddress",
       [](const View &v, const std::string &f) {
         // Both ends are inclusive kB numbers, hence the + 1: from 0 to 0x7FFFF is 524288 kB,
         // shown as 512 MB. This row also depends on StartingAddress being printed.
         return Exact(MemorySize(v.Num(f) - v.Num("StartingAddress") + 1));
       }},
      {19, "Physical Array Handle", "MemoryArrayHandle", Hex4},
      {19, "Partition Width", "PartitionWidth", Dec},

      // Type 32, System Boot Information.
      {32, "Status", "BootStatus",
       Enum({{0, "No errors detected"}, {1, "No bootable media"},
             {2, "Operating system failed to load"}, {3, "Firmware-detected hardware failure"},
             {4, "Operating system-detected hardware failure"}, {5, "User-requested boot"},
             {6, "System security violation"}, {7, "Previously-requested image"},
             {8, "System watchdog timer expired"}})},

      // Type 38, IPMI Device Information.
      {38, "Interface Type", "InterfaceType",
       Enum({{0, "Unknown"}, {1, "KCS (Keyboard Control Style)"},
             {2, "SMIC (Server Management Interface Chip)"}, {3, "BT (Block Transfer)"},
             {4, "SSIF (SMBus System Interface)"}})},
      {38, "Specification Version", "IpmiSpecificationRevision",
       [](const View &v, const std::string &f) {
         uint64_t n = v.Num(f);
         // One decimal digit in each half of the byte: 0x20 is version 2.0.
         return Exact(std::to_string(n >> 4) + "." + std::to_string(n & 0x0F));
       }},
      // Stored as an 8-bit bus address; shown as the 7-bit one.
      {38, "I2C Slave Address", "I2cTargetAddress",
       [](const View &v, const std::string &f) { return Exact(Format("0x%02llX", v.Num(f) >> 1)); }},
      {38, "NV Storage Device Address", "NvStorageDeviceAddress",
       [](const View &v, const std::string &f) {
         uint64_t n = v.Num(f);
         return Exact(n == 0xFF ? "Not Present" : std::to_string(n));
       }},
      // Bit 0 flags I/O space; the modifier's bit 4 is the address's own
      // bit 0 (SMBIOS 7.39, Base Address Modifier).
      {38, "Base Address", "BaseAddress",
       [](const View &v, const std::string &f) {
         uint64_t base = v.Num(f);
         // Shorter structures lack the modifier, so the lowest address bit then counts as 0.
         uint64_t lsb = v.Has("BaseAddressModifier") ? (v.Num("BaseAddressModifier") >> 4) & 1 : 0;
         // Bit 0 of the stored value is a flag and is removed before the real lowest bit goes in.
         // A base of 0xCA3 with modifier bit 4 clear shows as 0x0000000000000CA2 (I/O).
         return Exact(Format("0x%016llX", (base & ~1ull) | lsb) + (base & 1 ? " (I/O)" : " (Memory-mapped)"));
       }},
      {38, "Register Spacing", "BaseAddressModifier",
       Enum({{0, "Successive Byte Boundaries"}, {1, "32-bit Boundaries"}, {2, "16-byte Boundaries"}},
            0xC0, 6)},
      // Bit 3: interrupt information present; bit 1 polarity, bit 0 trigger.
      {38, "Interrupt Polarity", "BaseAddressModifier",
       [](const View &v, const std::string &f) {
         uint64_t m = v.Num(f);
         // Without bit 3 neither interrupt line is expected. A modifier of 0x0A means "Active
         // High" here and "Edge" in the next row.
         return m & 0x08 ? Exact(m & 0x02 ? "Active High" : "Active Low") : Absent();
       }},
      {38, "Interrupt Trigger Mode", "BaseAddressModifier",
       [](const View &v, const std::string &f) {
         uint64_t m = v.Num(f);
         return m & 0x08 ? Exact(m & 0x01 ? "Level" : "Edge") : Absent();
       }},
      {38, "Interrupt Number", "InterruptNumber",
       [](const View &v, const std::string &f) {
         uint64_t n = v.Num(f);
         // Number 0 means no interrupt is given, so a line from dmidecode would be a difference.
         return n == 0 ? Absent() : Exact(std::to_string(n));
       }},
  };
  return rows;
}

}  // namespace

int main(int argc, char **argv) {
  bool verbose = argc > 1 && std::string(argv[1]) == "-v";
  // verbose adds as 0 or 1, so -v requires one argument more and moves the two paths along by one
  // below.
  if (argc != 3 + verbose) {
    fprintf(stderr, "usage: %s [-v] CONSOLE.txt WORK_DIR\n", argv[0]);
    return 2;
  }
  const std::string console_path = argv[1 + verbose], work = argv[2 + verbose];
  std::string problem;
  auto console = ReadConsole(console_path, &problem);
  // When reading the console failed, DumpFile is not called and problem keeps the first message.
  auto dump = console ? DumpFile(*console, &problem) : std::nullopt;
  if (!dump) {
    fprintf(stderr, "smbios-dump-compare: %s\n", problem.c_str());
    return 2;
  }
  const std::string dump_path = work + "/dump.bin";
  // The stream is a temporary, closed at the end of this statement, so the file is complete on
  // disk before dmidecode opens it.
  std::ofstream(dump_path, std::ios::binary)
      .write(reinterpret_cast<const char *>(dump->data()), static_cast<std::streamsize>(dump->size()));
  auto dmi = RunDmidecode(dump_path, work + "/dmidecode.txt", &problem);
  if (!dmi) {
    fprintf(stderr, "smbios-dump-compare: %s\n", problem.c_str());
    return 2;
  }

  int differ = 0, agreed = 0;
  // Each comparison that goes through here adds one to either agreed or differ, and differ alone
  // decides between exit status 0 and 1.
  auto report = [&](const std::string &where, const std::string &want, const std::string &got,
                    bool same) {
    if (same) {
      agreed++;
      if (verbose) printf("  = %s: %s\n", where.c_str(), got.c_str());
      return;
    }
    differ++;
    printf("%s\n  - library:   %s\n  + dmidecode: %s\n", where.c_str(), want.c_str(), got.c_str());
  };

  const Console &c = *console;
  std::string version = "SMBIOS " + std::to_string(c.major) + "." + std::to_string(c.minor) + " present.";
  report("entry point version", version, dmi->version_line, dmi->version_line == version);
  std::string count = std::to_string(c.count) + " structures occupying " +
                      std::to_string(c.table_length) + " bytes.";
  report("entry point structure count and table length", count, dmi->count_line,
         dmi->count_line == count);

  std::vector<unsigned> library_order;
  for (const LibraryStructure &s : c.structures) library_order.push_back(s.handle);
  auto handles = [](const std::vector<unsigned> &order) {
    std::string s;
    for (unsigned h : order) s += Format(s.empty() ? "0x%04llX" : " 0x%04llX", h);
    return s;
  };
  // Compares the sequences, not just the sets, so a missing, extra or reordered handle shows up
  // here. It is also the only place where a structure known to dmidecode alone is noticed.
  report("handles in table order", handles(library_order), handles(dmi->order),
         library_order == dmi->order);

  for (const LibraryStructure &s : c.structures) {
    auto found = dmi->structures.find(s.handle);
    if (found == dmi->structures.end()) continue;  // already reported with the handles
    const Printed &p = found->second;
    const std::string at = Format("handle 0x%04llX", s.handle) + " type " + std::to_string(s.type);
    // The casts match the signed fields of Printed, whose -1 default must not be compared as
    // unsigned.
    report(at + ": type, length", std::to_string(s.type) + ", " + std::to_string(s.length),
           std::to_string(p.type) + ", " + std::to_string(p.length),
           static_cast<int>(s.type) == p.type && static_cast<int>(s.length) == p.length);
    View view{s};
    // OEM Strings: "String n" for each of the Count strings, and no more.
    if (s.type == 11 && view.Has("Count")) {
      // Goes one past Count to catch an extra string: with a Count of 2, "String 3" has no library
      // field and so must be absent from dmidecode too.
      for (uint64_t n = 1; n <= view.Num("Count") + 1; n++) {
        std::string label = "String " + std::to_string(n), field = "Strings[" + std::to_string(n) + "]";
        std::optional<std::string> got = p.Field(label);
        Expect want = view.Has(field) ? Str(view, field) : Absent();
        report(at + ": \"" + label + "\" (library " + field + ")", want.Show(),
               got ? *got : "(no such line)", want.Matches(got));
      }
    }
    for (const Mapping &m : Mappings()) {
      if (m.type != s.type) continue;
      std::optional<std::string> got = p.Field(m.label);
      std::string where = at + ": \"" + m.label + "\" (library " + m.field + ")";
      if (!view.Has(m.field)) {
        // A field the structure lacks (type 4 and 38 tails, OEM strings past
        // the count) has no line to match either.
        if (got) report(where, "(no such field)", *got, false);
        continue;
      }
      Expect want = m.expect(view, m.field);
      // Skipped fields count neither as agreeing nor as differing, so the summary does not claim
      // more than was compared; -v lists them with a tilde.
      if (want.kind == Expect::Skip) {
        if (verbose) printf("  ~ %s: not compared (%s)\n", where.c_str(), got ? got->c_str() : "");
        continue;
      }
      report(where, want.Show(), got ? *got : "(no such line)", want.Matches(got));
    }
  }
  printf("compared with dmidecode: %zu structures, %d fields agree, %d differ\n", c.structures.size(),
         agreed, differ);
  return differ == 0 ? 0 : 1;
}
