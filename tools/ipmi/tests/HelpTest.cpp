// Help and -b paging: `ipmi help`, each group's usage (`ipmi <group> help`,
// `ipmi help <group>`, after a bad argument) formed from the command table,
// and the pager that stops after each screen until a key.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRig.h"

namespace {

using namespace tool_test;

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Ascii(const CHAR16 *text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; i++) out += static_cast<char>(text[i]);
  return out;
}

// The lines of a row's Usage ("lan set <channel> <setting>", "  ipaddr ...").
std::vector<std::string> UsageLines(const TOOL_COMMAND &row) {
  std::vector<std::string> lines;
  const CHAR16 *start = row.Usage;
  for (const CHAR16 *at = row.Usage;; at++) {
    if (*at == '\n' || *at == 0) {
      lines.push_back(Ascii(start, at - start));
      if (*at == 0) break;
      start = at + 1;
    }
  }
  return lines;
}

const TOOL_COMMAND_GROUP &Group(size_t index) { return *ToolGroups[index]; }

// The exact texts of groups whose rows have one form, several forms, a
// continued form and notes.
TEST(Help, GroupUsageIsFormedFromTheRows) {
  EXPECT_EQ(HelpText("mc"),
            "usage: ipmi mc info\n"
            "       ipmi mc guid\n"
            "       ipmi mc reset warm|cold\n"
            "       ipmi mc selftest\n"
            "       ipmi mc watchdog get|off|reset\n"
            "       ipmi mc getenables\n");
  EXPECT_EQ(HelpText("raw"),
            "usage: ipmi raw <netfn> <cmd> [data ...]\n"
            "  netfn up to 0x3f, cmd and data bytes up to 0xff, at most 64 data bytes;\n"
            "  0x hex, a leading 0 octal, otherwise decimal (\"raw 10 64\" is 0x0a 0x40)\n");
  std::string chassis = HelpText("chassis");
  EXPECT_NE(chassis.find("       ipmi chassis bootdev <device> [clear-cmos=yes]\n"
                         "                    [options=persistent,efiboot[,clear-cmos]]\n"),
            std::string::npos)
      << chassis;
  EXPECT_EQ(HelpText("wait"), "usage: ipmi wait obf|atn <ms>\n");
}

// The listing: a summary beside a short first line, under a long one, and
// a row's further lines beneath.
TEST(Help, ListingShowsEveryRowWithItsSummary) {
  std::string help = HelpText();
  EXPECT_EQ(help.rfind("usage: ipmi [<option>] <command>\n", 0), 0u) << help;
  for (const char *expected : {
           "  ipmi mc info                        Get Device ID, decoded\n",
           "  ipmi smbios [-t type] [-H handle] [-u] [-q]\n"
           "  ipmi smbios -s keyword\n"
           "  ipmi smbios --dump-bin file | --from-dump file [options]\n"
           "                                      SMBIOS structures, decoded\n",
           "  ipmi chassis bootdev <device> [clear-cmos=yes]\n"
           "               [options=persistent,efiboot[,clear-cmos]]\n"
           "                                      the device of the next boot\n",
           "  ipmi user set name <user id> <name> a user's name or password\n"
           "  ipmi user set password <user id> [<password> [16|20]]\n",
           "  ipmi help [<command>]               this text, or a command's usage\n",
           "options, before the command:\n"
           "  -b  stop after each screen until a key; Q or Esc ends it\n"
           "  -c  comma-separated output, as ipmitool's (sdr, sensor list)\n"
           "Numbers as ipmitool reads them: 0x hex, a leading 0 octal, otherwise decimal.\n",
       }) {
    EXPECT_NE(help.find(expected), std::string::npos) << expected << "\nnot in\n" << help;
  }
}

// What holds for every group, whoever adds rows: one first word per group,
// the usage asked for in every way the same, every form in both texts, and
// every line within 80 columns.
TEST(Help, EveryGroupAgreesWithTheListing) {
  std::string help = HelpText();
  // Within 80 columns, and short of the last so that no blank row follows.
  for (const std::string &line : Lines(help)) EXPECT_LT(line.size(), 80u) << line;
  std::set<std::string> names;
  for (size_t g = 0; g < ToolGroupCount; g++) {
    const TOOL_COMMAND_GROUP &group = Group(g);
    std::string name = group.Name;
    EXPECT_TRUE(names.insert(name).second) << "two groups named " << name;
    EXPECT_NE(name, "help");
    std::string usage = HelpText(group.Name);
    EXPECT_EQ(usage.rfind("usage: ipmi " + name, 0), 0u) << usage;
    for (const std::string &line : Lines(usage)) EXPECT_LT(line.size(), 80u) << line;
    if (group.Notes != nullptr) {
      std::string notes = Ascii(group.Notes, StrLen(group.Notes));
      EXPECT_EQ(notes.back(), '\n') << name;
      EXPECT_EQ(usage.substr(usage.size() - notes.size()), notes) << name;
    }
    for (const char *asked : {"%s help", "help %s", "%s -h", "%s --help"}) {
      char line[64];
      snprintf(line, sizeof(line), asked, group.Name);
      ToolRig rig;
      Result r = rig.Run(line);
      EXPECT_EQ(r.status, EFI_SUCCESS) << line;
      EXPECT_EQ(r.out, usage) << line;
      EXPECT_EQ(r.err, "") << line;
    }
    for (size_t i = 0; i < group.Count; i++) {
      const TOOL_COMMAND &row = group.Commands[i];
      EXPECT_EQ(std::string(row.Words[0]), name) << "a row of group " << name;
      for (const std::string &line : UsageLines(row)) {
        std::string form = (line[0] == ' ' ? "     " : "ipmi ") + line;
        EXPECT_NE(help.find("  " + form), std::string::npos) << form << " is not in ipmi help";
        EXPECT_TRUE(usage.find("usage: " + form + "\n") != std::string::npos ||
                    usage.find("       " + form + "\n") != std::string::npos)
            << form << " is not in the usage of " << name;
      }
      if (row.Words[1] != nullptr) {
        std::string line = name + " " + row.Words[1] + " help";
        ToolRig rig;
        Result r = rig.Run(line);
        EXPECT_EQ(r.status, EFI_SUCCESS) << line;
        EXPECT_EQ(r.out, usage) << line;
      }
    }
  }
}

struct HelpCase {
  const char *line;
  EFI_STATUS status;
  std::string out, err;
};

const HelpCase kHelpCases[] = {
    {"help", EFI_SUCCESS, HelpText(), ""},
    {"-h", EFI_SUCCESS, HelpText(), ""},
    {"help lan print", EFI_SUCCESS, HelpText("lan"), ""},
    {"HELP Lan", EFI_SUCCESS, HelpText("lan"), ""},
    {"-b help mc", EFI_SUCCESS, HelpText("mc"), ""},
    {"help bogus", EFI_INVALID_PARAMETER, "", "ipmi: unknown command 'bogus'\n" + HelpText()},
    {"help lan bogus", EFI_INVALID_PARAMETER, "",
     "ipmi: unexpected argument 'bogus'\n" + HelpText("lan")},
    {"help lan print 1", EFI_INVALID_PARAMETER, "",
     "ipmi: unexpected argument '1'\n" + HelpText("lan")},
    {"help raw 6", EFI_INVALID_PARAMETER, "", "ipmi: unexpected argument '6'\n" + HelpText("raw")},
    {"lan", EFI_INVALID_PARAMETER, "", "ipmi: 'lan' needs a subcommand\n" + HelpText("lan")},
    {"lan help 1", EFI_INVALID_PARAMETER, "",
     "ipmi: unknown command 'lan help'\n" + HelpText("lan")},
    // Options come before the command; no command's argument is taken for one.
    {"-b", EFI_INVALID_PARAMETER, "", "ipmi: no command given\n" + HelpText()},
    {"-x mc info", EFI_INVALID_PARAMETER, "", "ipmi: unknown option '-x'\n" + HelpText()},
    {"mc info -b", EFI_INVALID_PARAMETER, "", "ipmi: unexpected argument '-b'\n" + HelpText("mc")},
};

class HelpLine : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpLine, PrintsTheUsageAskedFor) {
  const HelpCase &c = GetParam();
  ToolRig rig;
  Result r = rig.Run(c.line);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  // Help never costs a BMC exchange.
  EXPECT_TRUE(rig.bmc().Requests().empty());
}

void PrintTo(const HelpCase &c, std::ostream *os) { *os << "ipmi " << c.line; }

INSTANTIATE_TEST_SUITE_P(Lines, HelpLine, ::testing::ValuesIn(kHelpCases), CaseName<HelpCase>);

// ---- -b ----

const std::string kPrompt = "Press ENTER to continue or 'Q' break:";

// The console's rows that Text fills: the cursor goes to the next row once a
// row's last column is written, so a line of exactly Columns takes two.
// Text cut off mid-line fills its rows up to the cursor.
size_t Rows(const std::string &text, size_t columns) {
  size_t rows = 0;
  std::vector<std::string> lines = Lines(text);
  for (const std::string &line : lines) rows += line.size() / columns + 1;
  if (!text.empty() && text.back() != '\n') {
    rows -= lines.back().size() / columns + 1;
    rows += (lines.back().size() + columns - 1) / columns;
  }
  return rows;
}

struct PageCase {
  const char *name;
  UINTN columns, rows;
  std::u16string keys;
  EFI_STATUS status;
  size_t pages;  // screens shown
  std::string echo;  // what the Shell's prompt shows of the key that ended it
};

const PageCase kPages[] = {
    {"Enter", 80, 25, u"\r\r\r\r\r\r", EFI_SUCCESS, 0, ""},
    {"AnyKey", 80, 12, u"  x 5 z  ", EFI_SUCCESS, 0, ""},
    {"Wrapped", 40, 20, u"                ", EFI_SUCCESS, 0, ""},
    {"Q", 80, 12, u"q", EFI_ABORTED, 1, "q"},
    {"SecondQ", 80, 12, u" Q", EFI_ABORTED, 2, "Q"},
    {"Esc", 80, 12, u"\x1b", EFI_ABORTED, 1, ""},
};

class Paging : public ::testing::TestWithParam<PageCase> {};

// `ipmi -b help` against the unpaged text: each screen full up to the
// prompt's row, the prompt on standard error, Q or Esc ending it all.
TEST_P(Paging, StopsAfterEachScreen) {
  const PageCase &c = GetParam();
  std::string whole = HelpText();
  ToolRig rig;
  rig.Screen(c.columns, c.rows);
  rig.Type(c.keys);
  Result r = rig.Run("-b help");
  EXPECT_EQ(r.status, c.status);
  // Screens between prompts, as the console shows them.
  std::vector<std::string> screens;
  std::string rest = rig.screen();
  for (size_t at; (at = rest.find(kPrompt)) != std::string::npos;) {
    screens.push_back(rest.substr(0, at));
    rest = rest.substr(at + kPrompt.size());
    rest = rest.substr(rest.find('\n') + 1);  // the echoed key and the line end
  }
  ASSERT_FALSE(screens.empty()) << rig.screen();
  for (const std::string &screen : screens) EXPECT_EQ(Rows(screen, c.columns), c.rows - 1) << screen;
  if (c.status == EFI_SUCCESS) {
    EXPECT_EQ(r.out, whole);
    EXPECT_EQ(Rows(rest, c.columns) <= c.rows - 1, true) << rest;
    EXPECT_EQ(r.err.find("stopped"), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(screens.size(), c.pages);
    std::string shown;
    for (const std::string &screen : screens) shown += screen;
    EXPECT_EQ(r.out, shown);
    EXPECT_EQ(whole.rfind(shown, 0), 0u);
    EXPECT_EQ(rest, "ipmi: help: stopped by a key press: EFI_ABORTED\n");
    EXPECT_NE(r.err.find(kPrompt + c.echo + "\n"), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, Paging, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase> &info) {
                           return std::string(info.param.name);
                         });

// Text that just fills the screen asks for no key; without -b nothing stops.
TEST(Paging, AsksOnlyForMore) {
  std::string whole = HelpText("user");
  ToolRig rig;
  rig.Screen(80, Rows(whole, 80) + 1);
  Result r = rig.Run("-b help user");
  EXPECT_EQ(r.status, EFI_SUCCESS);
  EXPECT_EQ(r.err, "");
  rig.Screen(80, 3);
  r = rig.Run("help user");
  EXPECT_EQ(r.out, whole);
  EXPECT_EQ(r.err, "");
}

}  // namespace
