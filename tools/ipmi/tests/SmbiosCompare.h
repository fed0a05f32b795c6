// The view's text against dmidecode's for the same table, line by line and
// structure by structure. Shared by the host tests and the firmware test's
// smbios-compare program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace smbios_compare {

// A line that differs on purpose: in a block of Type (Preamble: before the
// first structure; AnyType: any block), present only in dmidecode's text
// (Side DmidecodeOnly) or only in the view's, starting with Prefix and ending
// with Suffix.
constexpr int Preamble = -1;
constexpr int AnyType = -2;
enum Side { DmidecodeOnly, ViewOnly };
struct Deliberate {
  int type;
  Side side;
  std::string prefix;
  std::string reason;
  std::string suffix = "";
};

// dmidecode's own lines, which the view has no reason to print.
extern const std::vector<Deliberate> kDmidecodeOwnLines;
// Where the view parts from dmidecode on purpose: its own lines, and values
// it reads as the standard has them where dmidecode slips. Every comparison
// (host and firmware) lists both.
extern const std::vector<Deliberate> kViewOwnLines;

struct Figures {
  int equal = 0;       // lines in both texts
  int deliberate = 0;  // lines differing on purpose (listed)
  int pending = 0;     // lines of types whose table is not registered yet
  int wrong = 0;       // any other difference
  std::map<int, int> pending_by_type, wrong_by_type;
  std::string report;  // the wrong and pending lines, by structure
  std::string Summary(const std::string &name) const;
};

// Pending tells whether a type's lines are still pending (no table yet).
Figures Compare(const std::string &dmidecode, const std::string &view,
                const std::vector<Deliberate> &deliberate, bool (*pending)(int type));

// dmidecode's --from-dump file: the entry point at 0, the table at 32.
// `version` is 0xMMmm; the entry point is "_SM3_" or "_SM_".
std::vector<uint8_t> DumpFile(const std::vector<uint8_t> &table, uint16_t count, uint16_t version,
                              bool smbios3);
// Runs `dmidecode --from-dump FILE ARGS`; *status gets its exit status.
std::string RunDmidecode(const std::vector<uint8_t> &dump, const std::vector<std::string> &args,
                         int *status);

}  // namespace smbios_compare
