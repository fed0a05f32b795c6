// sol, chassis policy and bootparam, and the sel additions (time, get,
// save) on the platform model. The expected texts are ipmitool 1.8.19's
// output for the same BMC answers.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "ToolRig.h"

namespace {

using model::Bytes;
using namespace tool_test;

// One row of a table test: a command line, the answers the BMC gives, and what the tool must
// return, print and send. The tables kSol, kChassis and kSelTime hold such rows; gtest passes them
// one at a time to a TEST_P body, which hands the row to RunCase. Rows are aggregates written in
// member order, so a new member belongs at the end, where rows that leave it out still compile.
struct Case {
  // Written without the leading "ipmi", which PrintTo adds for display.
  const char *line;
  // Each answer is NetFn, Cmd, the leading request data it applies to, and the reply from the
  // completion code on. The rows count on an empty data list fitting any request of that command,
  // on an earlier answer winning over a later one, and on c1h when nothing fits.
  Answers bmc;
  EFI_STATUS status;
  const char *out;
  // A std::string, unlike out, because many rows append a usage text that HelpText returns at run
  // time.
  std::string err;
  // Rows that stop after err leave this empty through aggregate initialization, and RunCase then
  // skips the comparison.
  std::vector<Bytes> requests;  // NetFn, Cmd, data, in order; empty: not checked
};

// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as Case.
// Without it a failing row would be shown as a dump of raw bytes instead of the command to look
// for in the table.
void PrintTo(const Case &c, std::ostream *os) { *os << "ipmi " << c.line; }

// Canned answers, every request kept.
void RunCase(const Case &c) {
  // A fresh rig for each row, so no handler or file is carried from one row to the next.
  ToolRig rig;
  std::vector<Bytes> requests;
  // Built once, outside the handler, so that all requests of a run go to the same set of answers.
  // The handler below refers to it and to requests by reference; both are locals and outlive the
  // Run call that uses them.
  model::BmcHandler serve = Serve(c.bmc);
  rig.bmc().SetHandler([&](const Bytes &q) {
    // The first byte of a request carries the NetFn in its upper six bits and the LUN in the lower
    // two. Shifting by two leaves the plain NetFn the rows are written with: 30h becomes 0Ch. The
    // LUN is dropped and so not compared.
    Bytes r = {static_cast<uint8_t>(q[0] >> 2), q[1]};
    // Data starts at the third byte, after NetFn/LUN and Cmd. A request without data, such as Get
    // SEL Time, is kept as just two bytes: 0Ah, 48h.
    r.insert(r.end(), q.begin() + 2, q.end());
    requests.push_back(r);
    // The answer is looked up with the request as it came, not with the rewritten copy in r.
    return serve(q);
  });
  Result r = rig.Run(c.line);
  // EXPECT rather than ASSERT here and below: a wrong status usually comes with an error text and
  // a request list that explain it, and all of them should be reported in one run.
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  // Compares the whole sequence, so an extra, missing or reordered request fails the row, not just
  // a wrong byte.
  if (!c.requests.empty()) EXPECT_EQ(requests, c.requests);
}

// ---- sol ----

const std::string kSolUsage = HelpText("sol");

// Get SOL Configuration Parameters of channel 1: revision 11h, then data.
Answer Sol(uint8_t channel, uint8_t parameter, Bytes data) {
  // data is a by-value copy, so it can be extended in place. The completion code 00h goes in front
  // of the revision: Sol(1, 3, {0x0A, 0xDC}) answers 00 11 0A DC. An empty data list still yields
  // the revision byte, which is how the rows get "1 response data bytes, 2 expected".
  data.insert(data.begin(), {0x00, 0x11});
  // The tool sends four data bytes, the last two being 00 00 (see ReadThenGuarded). Channel and
  // parameter are enough to pick the answer.
  return {0x0C, 0x22, {channel, parameter}, data};
}
// An answer that is just completion code 80h, without revision or data. "sol info" reports such a
// parameter on the error output and goes on with a default, while "sol set" gives up if it needs
// the old value to keep a neighbouring field.
Answer SolMissing(uint8_t channel, uint8_t parameter) {
  return {0x0C, 0x22, {channel, parameter}, {0x80}};
}

// Every parameter there, every field set.
const Answers kSolFull = {
    Sol(1, 0, {0x01}),       Sol(1, 1, {0x01}), Sol(1, 2, {0xC4}),
    Sol(1, 3, {0x0A, 0xDC}), Sol(1, 4, {0x07, 0x64}), Sol(1, 5, {0x0A}),
    Sol(1, 6, {0x09}),       Sol(1, 7, {0x03}), Sol(1, 8, {0x6F, 0x02}),
};

// What ipmi_sim answers: no authentication, interval, retry, channel or port.
const Answers kSolLikeSim = {
    Sol(14, 0, {0x00}),   Sol(14, 1, {0x01}),   SolMissing(14, 2),
    SolMissing(14, 3),    SolMissing(14, 4),    Sol(14, 5, {0x00}),
    Sol(14, 6, {0x00}),   SolMissing(14, 7),    SolMissing(14, 8),
};

// Fields whose values have no name.
const Answers kSolOdd = {
    Sol(1, 0, {0x03}),       Sol(1, 1, {0x00}),       Sol(1, 2, {0x0A}),
    Sol(1, 3, {0xFF, 0xFF}), Sol(1, 4, {0x00, 0xFF}), Sol(1, 5, {0x0B}),
    Sol(1, 6, {0x01}),       Sol(1, 7, {0x0B}),       Sol(1, 8, {0x01, 0x00}),
};

// The guard around a write, as ipmitool sends it.
std::vector<Bytes> Guarded(Bytes write) {
  // Parameter 0 is written around the actual change: 1 opens the set, 2 commits it, 0 marks it
  // complete. The channel is fixed at 1, so rows for channel 14 spell the sequence out. write must
  // be a whole request, from NetFn and Cmd on, and for channel 1 as well.
  return {{0x0C, 0x21, 0x01, 0x00, 0x01}, write, {0x0C, 0x21, 0x01, 0x00, 0x02},
          {0x0C, 0x21, 0x01, 0x00, 0x00}};
}
// The expected sequence for a parameter that packs two or more fields: the tool reads the current
// bytes, changes one field and writes all of them back. The read comes before the guard opens, so
// a failed read leaves nothing in progress on the BMC.
std::vector<Bytes> ReadThenGuarded(uint8_t parameter, Bytes write) {
  // Get SOL Configuration Parameters for channel 1, with set and block selector zero.
  std::vector<Bytes> all = {{0x0C, 0x22, 0x01, parameter, 0x00, 0x00}};
  for (const Bytes &b : Guarded(write)) all.push_back(b);
  return all;
}

// Answers for the "sol set" rows: the readable parameters of kSolFull plus a Set command that
// succeeds. The lambda runs during static initialization, which goes from top to bottom within one
// source file, so kSolFull has to stay above it, and this above kSol.
const Answers kSolWritable = [] {
  Answers a = kSolFull;
  // Put in front so that it is found before the C4h that kSolFull has for the same parameter. 43h
  // is authentication forced (bit 6), encryption not forced (bit 7) and privilege level 3, so
  // changing a single field shows: encryption on gives C3h, authentication off 03h, level user
  // 42h, level oem 45h.
  a.insert(a.begin(), Sol(1, 2, {0x43}));
  // The empty data list lets this one answer serve the guard writes as well as the parameter
  // write.
  a.push_back({0x0C, 0x21, {}, {0x00}});
  return a;
}();

// Scaled values in the first row: accumulate level 0Ah counts 5 ms steps, so 50; retry interval
// 64h counts 10 ms steps, so 1000; the port is low byte first, 6Fh 02h = 026Fh = 623. C4h gives
// encryption, authentication and level 4. In the set rows a two-byte parameter keeps its
// neighbour: character-accumulate-level 7 turns 0A DC into 07 DC, character-send-threshold 9 turns
// it into 0A 09. Byte counts in the error texts leave out the completion code.
const Case kSol[] = {
    {"sol info 1", kSolFull, EFI_SUCCESS,
     "Set in progress                 : set-in-progress\n"
     "Enabled                         : true\n"
     "Force Encryption                : true\n"
     "Force Authentication            : true\n"
     "Privilege Level                 : ADMINISTRATOR\n"
     "Character Accumulate Level (ms) : 50\n"
     "Character Send Threshold        : 220\n"
     "Retry Count                     : 7\n"
     "Retry Interval (ms)             : 1000\n"
     "Volatile Bit Rate (kbps)        : 57.6\n"
     "Non-Volatile Bit Rate (kbps)    : 115.2\n"
     "Payload Channel                 : 3 (0x03)\n"
     "Payload Port                    : 623\n",
     ""},
    // Channel 14 by default; what the BMC lacks is said first. There is no
    // LAN session whose port could stand in: the RMCP port does.
    {"sol info", kSolLikeSim, EFI_SUCCESS,
     "Set in progress                 : set-complete\n"
     "Enabled                         : true\n"
     "Force Encryption                : false\n"
     "Force Authentication            : false\n"
     "Privilege Level                 : Unknown (0x00)\n"
     "Character Accumulate Level (ms) : 0\n"
     "Character Send Threshold        : 0\n"
     "Retry Count                     : 0\n"
     "Retry Interval (ms)             : 0\n"
     "Volatile Bit Rate (kbps)        : IPMI-Over-Serial-Setting\n"
     "Non-Volatile Bit Rate (kbps)    : IPMI-Over-Serial-Setting\n"
     "Payload Channel                 : 14 (0x0e)\n"
     "Payload Port                    : 623\n",
     "Info: SOL parameter 'Authentication (2)' not supported\n"
     "Info: SOL parameter 'Character Interval (3)' not supported\n"
     "Info: SOL parameter 'Retry (4)' not supported\n"
     "Info: SOL parameter 'Payload Channel (7)' not supported - defaulting to 0x0e\n"
     "Info: SOL parameter 'Payload Port (8)' not supported - defaulting to 623\n"},
    {"sol info 1", kSolOdd, EFI_SUCCESS,
     "Set in progress                 : Unknown (0x03)\n"
     "Enabled                         : false\n"
     "Force Encryption                : false\n"
     "Force Authentication            : false\n"
     "Privilege Level                 : Unknown (0x0A)\n"
     "Character Accumulate Level (ms) : 1275\n"
     "Character Send Threshold        : 255\n"
     "Retry Count                     : 0\n"
     "Retry Interval (ms)             : 2550\n"
     "Volatile Bit Rate (kbps)        : Unknown (0x01)\n"
     "Non-Volatile Bit Rate (kbps)    : Unknown (0x0B)\n"
     "Payload Channel                 : 11 (0x0b)\n"
     "Payload Port                    : 1\n",
     ""},
    {"sol info 1", {}, EFI_DEVICE_ERROR, "",
     "ipmi: sol info: Get SOL Configuration Parameter 0 (Set In Progress): completion code c1h "
     "(Invalid Command): EFI_DEVICE_ERROR\n"},
    // A short answer is named, not shown as zeros.
    {"sol info 1", {Sol(1, 0, {0x00}), Sol(1, 1, {0x01}), Sol(1, 2, {}), Sol(1, 3, {0x01})},
     EFI_PROTOCOL_ERROR, "",
     "ipmi: sol info: Get SOL Configuration Parameter 2 (Authentication): 1 response data bytes, "
     "2 expected: EFI_PROTOCOL_ERROR\n"},
    {"sol info 1", {Sol(1, 0, {0x00}), Sol(1, 1, {0x01}), Sol(1, 2, {0x00}), Sol(1, 3, {0x01})},
     EFI_PROTOCOL_ERROR, "",
     "ipmi: sol info: Get SOL Configuration Parameter 3 (Character Interval): 2 response data "
     "bytes, 3 expected: EFI_PROTOCOL_ERROR\n"},
    {"sol info 12", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: a channel is 0 to 11, 14 or 15, not '12'\n" + kSolUsage},

    // sol set: single-field parameters are written as they are; the
    // others keep the fields beside the one set.
    {"sol set enabled false 1", kSolWritable, EFI_SUCCESS, "", "",
     Guarded({0x0C, 0x21, 0x01, 0x01, 0x00})},
    {"sol set enabled TRUE 0x1", kSolWritable, EFI_SUCCESS, "", "",
     Guarded({0x0C, 0x21, 0x01, 0x01, 0x01})},
    {"sol set force-encryption true 1", kSolWritable, EFI_SUCCESS, "", "",
     ReadThenGuarded(2, {0x0C, 0x21, 0x01, 0x02, 0xC3})},
    {"sol set force-authentication false 1", kSolWritable, EFI_SUCCESS, "", "",
     ReadThenGuarded(2, {0x0C, 0x21, 0x01, 0x02, 0x03})},
    {"sol set privilege-level oem 1", kSolWritable, EFI_SUCCESS, "", "",
     ReadThenGuarded(2, {0x0C, 0x21, 0x01, 0x02, 0x45})},
    {"sol set privilege-level user 1", kSolWritable, EFI_SUCCESS, "", "",
     ReadThenGuarded(2, {0x0C, 0x21, 0x01, 0x02, 0x42})},
    {"sol set character-accumulate-level 7 1", kSolWritable, EFI_SUCCESS, "", "",
     ReadThenGuarded(3, {0x0C, 0x21, 0x01, 0x03, 0x07, 0xDC})},
    {"sol set character-send-threshold 9 1", kSolWritable, EFI_SUCCESS, "", "",
     ReadThenGuarded(3, {0x0C, 0x21, 0x01, 0x03, 0x0A, 0x09})},
    {"sol set retry-count 3 1", kSolWritable, EFI_SUCCESS, "", "",
     ReadThenGuarded(4, {0x0C, 0x21, 0x01, 0x04, 0x03, 0x64})},
    {"sol set retry-interval 0 1", kSolWritable, EFI_SUCCESS, "", "",
     ReadThenGuarded(4, {0x0C, 0x21, 0x01, 0x04, 0x07, 0x00})},
    {"sol set non-volatile-bit-rate serial 1", kSolWritable, EFI_SUCCESS, "", "",
     Guarded({0x0C, 0x21, 0x01, 0x05, 0x00})},
    {"sol set non-volatile-bit-rate 9.6 1", kSolWritable, EFI_SUCCESS, "", "",
     Guarded({0x0C, 0x21, 0x01, 0x05, 0x06})},
    {"sol set volatile-bit-rate 19.2 1", kSolWritable, EFI_SUCCESS, "", "",
     Guarded({0x0C, 0x21, 0x01, 0x06, 0x07})},
    {"sol set port 0x26f 1", kSolWritable, EFI_SUCCESS, "", "",
     Guarded({0x0C, 0x21, 0x01, 0x08, 0x6F, 0x02})},
    {"sol set set-in-progress commit-write 1", kSolWritable, EFI_SUCCESS, "", "",
     {{0x0C, 0x21, 0x01, 0x00, 0x02}}},
    // Channel 14 by default.
    {"sol set volatile-bit-rate 115.2", {{0x0C, 0x21, {}, {0x00}}}, EFI_SUCCESS, "", "",
     {{0x0C, 0x21, 0x0E, 0x00, 0x01},
      {0x0C, 0x21, 0x0E, 0x06, 0x0A},
      {0x0C, 0x21, 0x0E, 0x00, 0x02},
      {0x0C, 0x21, 0x0E, 0x00, 0x00}}},
    // A BMC busy with another set: nothing written.
    {"sol set enabled true 1", {{0x0C, 0x21, {0x01, 0x00, 0x01}, {0x81}}}, EFI_DEVICE_ERROR, "",
     "ipmi: sol set: Set SOL Configuration Parameter 0 (Set In Progress): completion code 81h "
     "(attempt to set set-in-progress when not in set-complete state): EFI_DEVICE_ERROR\n",
     {{0x0C, 0x21, 0x01, 0x00, 0x01}}},
    // A refused value: set complete, no commit.
    {"sol set enabled true 1", {{0x0C, 0x21, {0x01, 0x01}, {0x80}}, {0x0C, 0x21, {}, {0x00}}},
     EFI_DEVICE_ERROR, "",
     "ipmi: sol set: Set SOL Configuration Parameter 1 (Enable): completion code 80h (parameter "
     "not supported): EFI_DEVICE_ERROR\n",
     {{0x0C, 0x21, 0x01, 0x00, 0x01},
      {0x0C, 0x21, 0x01, 0x01, 0x01},
      {0x0C, 0x21, 0x01, 0x00, 0x00}}},
    // The commit is optional.
    {"sol set enabled true 1", {{0x0C, 0x21, {0x01, 0x00, 0x02}, {0x80}}, {0x0C, 0x21, {}, {0x00}}},
     EFI_SUCCESS, "", "", Guarded({0x0C, 0x21, 0x01, 0x01, 0x01})},
    {"sol set enabled true 1", {{0x0C, 0x21, {0x01, 0x00, 0x00}, {0xC0}}, {0x0C, 0x21, {}, {0x00}}},
     EFI_DEVICE_ERROR, "",
     "ipmi: sol set: Set SOL Configuration Parameter 0 (Set In Progress): completion code c0h "
     "(Node Busy): EFI_DEVICE_ERROR\n",
     Guarded({0x0C, 0x21, 0x01, 0x01, 0x01})},
    // Fields beside the one set cannot be kept without the parameter.
    {"sol set force-encryption true 1", {SolMissing(1, 2), {0x0C, 0x21, {}, {0x00}}},
     EFI_DEVICE_ERROR, "",
     "ipmi: sol set: Get SOL Configuration Parameter 2 (Authentication): completion code 80h "
     "(parameter not supported): EFI_DEVICE_ERROR\n",
     {{0x0C, 0x22, 0x01, 0x02, 0x00, 0x00}}},
    // Bad arguments cost no exchange.
    {"sol set enabled bogus", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: enabled takes true or false, not 'bogus'\n" + kSolUsage},
    {"sol set retry-count 8", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: retry-count takes a number from 0 to 7, not '8'\n" + kSolUsage},
    {"sol set character-accumulate-level 0", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: character-accumulate-level takes a number of 5 ms steps from 1 to 255, not '0'\n" +
         kSolUsage},
    {"sol set privilege-level administrator", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: privilege-level takes user, operator, admin or oem, not 'administrator'\n" + kSolUsage},
    {"sol set volatile-bit-rate 9600", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: volatile-bit-rate takes serial, 9.6, 19.2, 38.4, 57.6 or 115.2, not '9600'\n" +
         kSolUsage},
    {"sol set port 65536", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: port takes a number from 0 to 65535, not '65536'\n" + kSolUsage},
    {"sol set bogus 1", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: unknown SOL parameter 'bogus'\n" + kSolUsage},
    {"sol set enabled true 13", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: a channel is 0 to 11, 14 or 15, not '13'\n" + kSolUsage},
    {"sol set enabled", {}, EFI_INVALID_PARAMETER, "", "ipmi: too few arguments\n" + kSolUsage},

    // sol payload
    {"sol payload status 1 2", {{0x06, 0x4D, {0x01, 0x02}, {0x00, 0x02, 0x00, 0x00, 0x00}}},
     EFI_SUCCESS, "User 2 on channel 1 is enabled\n", "", {{0x06, 0x4D, 0x01, 0x02}}},
    {"sol payload status 1 010", {{0x06, 0x4D, {0x01, 0x08}, {0x00, 0xFD, 0xFF, 0x00, 0x00}}},
     EFI_SUCCESS, "User 8 on channel 1 is disabled\n", ""},
    {"sol payload enable 1 2", {{0x06, 0x4C, {}, {0x00}}}, EFI_SUCCESS, "", "",
     {{0x06, 0x4C, 0x01, 0x02, 0x02, 0x00, 0x00, 0x00}}},
    {"sol payload disable 1 3", {{0x06, 0x4C, {}, {0x00}}}, EFI_SUCCESS, "", "",
     {{0x06, 0x4C, 0x01, 0x43, 0x02, 0x00, 0x00, 0x00}}},
    // User 1 on this channel by default; a BMC without the command.
    {"sol payload status", {}, EFI_DEVICE_ERROR, "",
     "ipmi: sol payload status: Get User Payload Access: completion code c1h (Invalid Command): "
     "EFI_DEVICE_ERROR\n",
     {{0x06, 0x4D, 0x0E, 0x01}}},
    {"sol payload enable", {}, EFI_DEVICE_ERROR, "",
     "ipmi: sol payload: Set User Payload Access: completion code c1h (Invalid Command): "
     "EFI_DEVICE_ERROR\n",
     {{0x06, 0x4C, 0x0E, 0x01, 0x02, 0x00, 0x00, 0x00}}},
    {"sol payload status 1 2", {{0x06, 0x4D, {}, {0x00, 0x02}}}, EFI_PROTOCOL_ERROR, "",
     "ipmi: sol payload status: Get User Payload Access: 1 response data bytes, 4 expected: "
     "EFI_PROTOCOL_ERROR\n"},
    {"sol payload status 1 64", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: a user id is 1 to 63, not '64'\n" + kSolUsage},
    {"sol payload status 1 0", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: a user id is 1 to 63, not '0'\n" + kSolUsage},
    {"sol payload status 16 2", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: a channel is 0 to 11, 14 or 15, not '16'\n" + kSolUsage},
    {"sol payload activate", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: payload enable, disable or status, not 'activate'\n" + kSolUsage},
    {"sol payload status 1 2 3", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: unexpected argument '3'\n" + kSolUsage},
};

// An empty fixture of its own for this table. gtest ties TEST_P bodies and instantiations together
// by fixture name, so sharing one among the tables would run each body on all the rows.
class SolCommand : public ::testing::TestWithParam<Case> {};
// Adds nothing of its own: what a row checks is decided by RunCase, so a change there affects the
// chassis and sel time tables as well.
TEST_P(SolCommand, SendsWhatIpmitoolSendsAndPrintsWhatItPrints) { RunCase(GetParam()); }
// gtest requires test names to be unique within a suite and limited to letters, digits and
// underscores. The command line alone would not do as a name: it contains spaces, and "sol info 1"
// stands in several rows.
INSTANTIATE_TEST_SUITE_P(Lines, SolCommand, ::testing::ValuesIn(kSol), CaseName<Case>);

// ---- chassis policy and bootparam ----

const std::string kChassisUsage = HelpText("chassis");

// The reply is a bit mask: bit 0 always-off, bit 1 previous, bit 2 always-on. 05h therefore lists
// always-off and always-on, 02h just previous. The printed order is not the bit order, since
// always-on comes before previous. One answer serves both uses of the command: listing sends 03h,
// setting sends 00h, 01h or 02h.
Answers Policy(uint8_t supported) { return {{0x00, 0x06, {}, {0x00, supported}}}; }

// Get System Boot Options: version 1, the parameter, its data.
Answers Boot(uint8_t parameter, Bytes data) {
  // Goes in front of the data: completion code 00h, version 1, and the parameter byte as passed,
  // with bit 7 kept. That bit is what the tool prints as invalid/locked, so Boot(0x85, ...) is
  // parameter 5, locked.
  data.insert(data.begin(), {0x00, 0x01, parameter});
  // The request names the parameter without the lock bit, so it is masked off for the lookup:
  // Boot(0x85, ...) must answer a request for 05h. Left in, the answer would not fit the request.
  return {{0x00, 0x09, {static_cast<uint8_t>(parameter & 0x7F)}, data}};
}

// In the boot flags rows the device selector is bits 5 to 2 of the second data byte: 04h gives 1,
// PXE; 08h gives 2, the hard drive; 28h gives 10, which has no name and prints "Flag error".
// Expected lengths include version and parameter byte: five flag bytes make 7, and the row with
// three reports 5. Multi-byte values are low byte first: AB CD EF 12 is session 12EFCDABh, and 57
// 01 00 is enterprise number 343.
const Case kChassis[] = {
    {"chassis policy list", Policy(0x07), EFI_SUCCESS,
     "Supported chassis power policy:  always-off always-on previous\n", "",
     {{0x00, 0x06, 0x03}}},
    {"chassis policy list", Policy(0x05), EFI_SUCCESS,
     "Supported chassis power policy:  always-off always-on \n", ""},
    {"chassis policy list", Policy(0x02), EFI_SUCCESS,
     "Supported chassis power policy:  previous\n", ""},
    {"chassis policy list", Policy(0x00), EFI_SUCCESS, "Supported chassis power policy:  \n", ""},
    {"chassis policy always-on", Policy(0x07), EFI_SUCCESS,
     "Set chassis power restore policy to always-on\n", "", {{0x00, 0x06, 0x02}}},
    {"chassis policy previous", Policy(0x07), EFI_SUCCESS,
     "Set chassis power restore policy to previous\n", "", {{0x00, 0x06, 0x01}}},
    {"chassis policy always-off", Policy(0x07), EFI_SUCCESS,
     "Set chassis power restore policy to always-off\n", "", {{0x00, 0x06, 0x00}}},
    // What ipmi_sim answers; and a list without the supported policies.
    {"chassis policy always-on", {}, EFI_DEVICE_ERROR, "",
     "ipmi: chassis policy: Set Power Restore Policy: completion code c1h (Invalid Command): "
     "EFI_DEVICE_ERROR\n"},
    {"chassis policy list", {{0x00, 0x06, {}, {0x00}}}, EFI_PROTOCOL_ERROR, "",
     "ipmi: chassis policy: Set Power Restore Policy: 0 response data bytes, 1 expected: "
     "EFI_PROTOCOL_ERROR\n"},
    {"chassis policy on", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: policy list, always-on, previous or always-off, not 'on'\n" + kChassisUsage},
    {"chassis policy", {}, EFI_INVALID_PARAMETER, "", "ipmi: too few arguments\n" + kChassisUsage},

    // bootparam get: what a technician checks after bootdev pxe, and what
    // each bit of the boot flags shows.
    {"chassis bootparam get 5", Boot(5, {0x80, 0x04, 0x00, 0x00, 0x00}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 5 is valid/unlocked\n"
     "Boot parameter data: 8004000000\n"
     " Boot Flags :\n"
     "   - Boot Flag Valid\n"
     "   - Options apply to only next boot\n"
     "   - BIOS PC Compatible (legacy) boot \n"
     "   - Boot Device Selector : Force PXE\n"
     "   - BIOS verbosity : System Default\n"
     "   - Console Redirection control : Console redirection occurs per BIOS configuration "
     "setting (default)\n"
     "   - BIOS Mux Control Override : BIOS uses recommended setting of the mux at the end of "
     "POST\n",
     "", {{0x00, 0x09, 0x05, 0x00, 0x00}}},
    {"chassis bootparam get 5", Boot(0x85, {0xE0, 0xFF, 0xFF, 0xFF, 0x1F}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 5 is invalid/locked\n"
     "Boot parameter data: e0ffffff1f\n"
     " Boot Flags :\n"
     "   - Boot Flag Valid\n"
     "   - Options apply to all future boots\n"
     "   - BIOS EFI boot \n"
     "   - CMOS Clear\n"
     "   - Lock Keyboard\n"
     "   - Boot Device Selector : Force Boot from Floppy/primary removable media\n"
     "   - Screen blank\n"
     "   - Lock out Reset buttons\n"
     "   - Lock out (power off/sleep request) via Power Button\n"
     "   - BIOS verbosity : Flag error\n"
     "   - Force progress event traps\n"
     "   - User password bypass\n"
     "   - Lock Out Sleep Button\n"
     "   - Console Redirection control : Flag error\n"
     "   - BIOS Shared Mode Override\n"
     "   - BIOS Mux Control Override : Flag error\n",
     ""},
    {"chassis bootparam get 5", Boot(5, {0xC0, 0x08, 0x20, 0x01, 0x01}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 5 is valid/unlocked\n"
     "Boot parameter data: c008200101\n"
     " Boot Flags :\n"
     "   - Boot Flag Valid\n"
     "   - Options apply to all future boots\n"
     "   - BIOS PC Compatible (legacy) boot \n"
     "   - Boot Device Selector : Force Boot from default Hard-Drive\n"
     "   - BIOS verbosity : Request Quiet Display\n"
     "   - Console Redirection control : Console redirection occurs per BIOS configuration "
     "setting (default)\n"
     "   - BIOS Mux Control Override : Requests BIOS to force mux to BMC at conclusion of "
     "POST/start of OS boot\n",
     ""},
    {"chassis bootparam get 5", Boot(5, {0xA0, 0x0C, 0x41, 0x02, 0x02}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 5 is valid/unlocked\n"
     "Boot parameter data: a00c410202\n"
     " Boot Flags :\n"
     "   - Boot Flag Valid\n"
     "   - Options apply to only next boot\n"
     "   - BIOS EFI boot \n"
     "   - Boot Device Selector : Force Boot from default Hard-Drive, request Safe-Mode\n"
     "   - BIOS verbosity : Request Verbose Display\n"
     "   - Console Redirection control : Suppress (skip) console redirection if enabled\n"
     "   - BIOS Mux Control Override : Requests BIOS to force mux to system at conclusion of "
     "POST/start of OS boot\n",
     ""},
    {"chassis bootparam get 5", Boot(5, {0x00, 0x28, 0x02, 0x03, 0x00}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 5 is valid/unlocked\n"
     "Boot parameter data: 0028020300\n"
     " Boot Flags :\n"
     "   - Boot Flag Invalid\n"
     "   - Options apply to only next boot\n"
     "   - BIOS PC Compatible (legacy) boot \n"
     "   - Boot Device Selector : Flag error\n"
     "   - BIOS verbosity : System Default\n"
     "   - Console Redirection control : Request console redirection be enabled\n"
     "   - BIOS Mux Control Override : Flag error\n",
     ""},
    // The boot flags are five bytes: fewer are named, not shown as zeros.
    {"chassis bootparam get 5", Boot(5, {0x80, 0x04, 0x00}), EFI_PROTOCOL_ERROR, "",
     "ipmi: chassis bootparam: Get System Boot Options 5: 5 response data bytes, 7 expected: "
     "EFI_PROTOCOL_ERROR\n"},
    {"chassis bootparam get 0", Boot(0, {0x02}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 0 is valid/unlocked\n"
     "Boot parameter data: 02\n"
     " Set In Progress : commit write\n",
     ""},
    {"chassis bootparam get 0", Boot(0x80, {0x03}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 0 is invalid/locked\n"
     "Boot parameter data: 03\n"
     " Set In Progress : error, reserved bit\n",
     ""},
    {"chassis bootparam get 1", Boot(1, {0x00}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 1 is valid/unlocked\n"
     "Boot parameter data: 00\n"
     " Service Partition Selector : unspecified\n",
     ""},
    {"chassis bootparam get 0x01", Boot(1, {0x12}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 1 is valid/unlocked\n"
     "Boot parameter data: 12\n"
     " Service Partition Selector : 18\n",
     ""},
    {"chassis bootparam get 2", Boot(2, {0x03}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 2 is valid/unlocked\n"
     "Boot parameter data: 03\n"
     " Service Partition Scan :\n"
     "     - Request BIOS to scan\n"
     "     - Service Partition Discovered\n",
     ""},
    {"chassis bootparam get 2", Boot(2, {0xFC}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 2 is valid/unlocked\n"
     "Boot parameter data: fc\n"
     " Service Partition Scan :\n"
     "     No flag set\n",
     ""},
    {"chassis bootparam get 3", Boot(3, {0x1F}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 3 is valid/unlocked\n"
     "Boot parameter data: 1f\n"
     " BMC boot flag valid bit clearing :\n"
     "     - Don't clear valid bit on reset/power cycle cause by PEF\n"
     "     - Don't automatically clear boot flag valid bit on timeout\n"
     "     - Don't clear valid bit on reset/power cycle cause by watchdog\n"
     "     - Don't clear valid bit on push button reset // soft reset\n"
     "     - Don't clear valid bit on power up via power push button or wake event\n",
     ""},
    {"chassis bootparam get 3", Boot(3, {0xE0}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 3 is valid/unlocked\n"
     "Boot parameter data: e0\n"
     " BMC boot flag valid bit clearing :\n"
     "     No flag set\n",
     ""},
    // The acknowledge shows its data byte 2 only.
    {"chassis bootparam get 4", Boot(4, {0x00, 0x1F}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 4 is valid/unlocked\n"
     "Boot parameter data: 001f\n"
     " Boot Info Acknowledge :\n"
     "    - OEM has handled boot info\n"
     "    - SMS has handled boot info\n"
     "    - OS // service partition has handled boot info\n"
     "    - OS Loader has handled boot info\n"
     "    - BIOS/POST has handled boot info\n",
     ""},
    {"chassis bootparam get 4", Boot(4, {0xFF, 0x00}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 4 is valid/unlocked\n"
     "Boot parameter data: ff00\n"
     " Boot Info Acknowledge :\n"
     "     No flag set\n",
     ""},
    // ipmi_sim answers the acknowledge without data.
    {"chassis bootparam get 4", Boot(4, {}), EFI_PROTOCOL_ERROR, "",
     "ipmi: chassis bootparam: Get System Boot Options 4: 2 response data bytes, 4 expected: "
     "EFI_PROTOCOL_ERROR\n"},
    {"chassis bootparam get 6", Boot(6, {0x21, 0xAB, 0xCD, 0xEF, 0x12, 0xC0, 0xD6, 0x68, 0x69}),
     EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 6 is valid/unlocked\n"
     "Boot parameter data: 21abcdef12c0d66869\n"
     " Boot Initiator Info :\n"
     "    Channel Number : 1\n"
     "    Session Id     : 12EFCDABh\n"
     "    Timestamp      : 01/15/26 12:00:00 UTC\n",
     ""},
    {"chassis bootparam get 6", Boot(6, {0x0F, 0, 0, 0, 0, 0x03, 0x02, 0x01, 0x00}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 6 is valid/unlocked\n"
     "Boot parameter data: 0f0000000003020100\n"
     " Boot Initiator Info :\n"
     "    Channel Number : 15\n"
     "    Session Id     : 00000000h\n"
     "    Timestamp      : S+ 18:20:51\n",
     ""},
    {"chassis bootparam get 6", Boot(6, {0x01, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 6 is valid/unlocked\n"
     "Boot parameter data: 0100000000ffffffff\n"
     " Boot Initiator Info :\n"
     "    Channel Number : 1\n"
     "    Session Id     : 00000000h\n"
     "    Timestamp      : Unspecified\n",
     ""},
    {"chassis bootparam get 7 1", Boot(7, {0x01, 0x41, 0x42, 0x43}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 7 is valid/unlocked\n"
     "Boot parameter data: 01414243\n"
     " Selector       : 1\n"
     " Block Data     : 414243\n",
     "", {{0x00, 0x09, 0x07, 0x01, 0x00}}},
    {"chassis bootparam get 7", Boot(7, {0x00, 0x00, 0x00, 0x01, 0x41}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 7 is valid/unlocked\n"
     "Boot parameter data: 0000000141\n"
     " Selector       : 0\n"
     " IANA PEN       : 65536 [Unknown (0x10000)]\n"
     " Block Data     : 41\n",
     ""},
    {"chassis bootparam get 7", Boot(7, {0x00, 0x57, 0x01, 0x00, 0x41, 0x42}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 7 is valid/unlocked\n"
     "Boot parameter data: 005701004142\n"
     " Selector       : 0\n"
     " IANA PEN       : 343 [Intel Corporation]\n"
     " Block Data     : 4142\n",
     ""},
    {"chassis bootparam get 7", Boot(7, {0x00, 0xDE, 0xBC, 0x1A}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 7 is valid/unlocked\n"
     "Boot parameter data: 00debc1a\n"
     " Selector       : 0\n"
     " IANA PEN       : 1752286 [Unknown (0x1ABCDE)]\n"
     " Block Data     : \n",
     ""},
    {"chassis bootparam get 7", Boot(7, {0x00, 0xFF, 0xFF, 0x0F}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 7 is valid/unlocked\n"
     "Boot parameter data: 00ffff0f\n"
     " Selector       : 0\n"
     " IANA PEN       : 1048575 [Unspecified]\n"
     " Block Data     : \n",
     ""},
    {"chassis bootparam get 7", Boot(7, {0x00, 0x00, 0x00, 0x00}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 7 is valid/unlocked\n"
     "Boot parameter data: 00000000\n"
     " Selector       : 0\n"
     " IANA PEN       : 0 [Unknown]\n"
     " Block Data     : \n",
     ""},
    {"chassis bootparam get 9", Boot(9, {0x00}), EFI_SUCCESS,
     "Boot parameter version: 1\n"
     "Boot parameter 9 is valid/unlocked\n"
     "Boot parameter data: 00\n"
     " Unsupported parameter 9\n",
     ""},
    {"chassis bootparam get 6", {{0x00, 0x09, {}, {0x80}}}, EFI_DEVICE_ERROR, "",
     "ipmi: chassis bootparam: Get System Boot Options 6: completion code 80h (Command-specific "
     "completion code): EFI_DEVICE_ERROR\n"},
    {"chassis bootparam get 128", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: the boot parameter must be a number up to 127 (0x7f), not '128'\n" + kChassisUsage},
    {"chassis bootparam get 5 256", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: the set selector must be a number up to 255 (0xff), not '256'\n" + kChassisUsage},
    {"chassis bootparam set 5", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: bootparam takes get, not 'set'\n" + kChassisUsage},
    {"chassis bootparam get", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: too few arguments\n" + kChassisUsage},
};

// Separate from SolCommand so that the chassis rows run once, and can be picked by suite name with
// a gtest filter.
class ChassisCommand : public ::testing::TestWithParam<Case> {};
// The rows that carry a request list pin the bytes sent, such as 00 09 05 00 00 for "bootparam get
// 5"; the other rows check status and texts.
TEST_P(ChassisCommand, SendsWhatIpmitoolSendsAndPrintsWhatItPrints) { RunCase(GetParam()); }
// Several rows share "chassis bootparam get 5" and differ in the answer alone, so here too a test
// name needs more than the line to be unique.
INSTANTIATE_TEST_SUITE_P(Lines, ChassisCommand, ::testing::ValuesIn(kChassis), CaseName<Case>);

// ---- sel time ----

const std::string kSelUsage = HelpText("sel");

// A clock that stands still: Get SEL Time (48h) returns the given four bytes, low byte first, and
// Set SEL Time (49h) succeeds without storing anything. The time printed after a set is thus the
// one passed here, whatever was set. Rows that set 02/29/2024 over a zero clock expect "S+
// 00:00:00", and the time really sent is checked in their request list.
Answers SelClock(Bytes time) {
  // The completion code goes in front of the by-value copy; the caller passes just the time bytes.
  time.insert(time.begin(), 0x00);
  return {{0x0A, 0x48, {}, time}, {0x0A, 0x49, {}, {0x00}}};
}

// Ends just before the quoted argument, so a row adds the text it passed and then the usage. It
// must stay above kSelTime, which builds its strings from it during static initialization.
const std::string kBadTime =
    "ipmi: the time is \"MM/DD/YYYY HH:MM:SS\" (or MM/DD/YY) from 1970 on, not ";

// Times are seconds since 1970, low byte first: 72 AC 12 6B is 6B12AC72h = 1796385906, which is
// 12/04/26 12:05:06 UTC. Two values read back specially: zero prints as "S+ 00:00:00" and
// FFFFFFFFh as "Unspecified". The latter is also 02/07/2106 06:28:15, accepted by set, while one
// second more no longer fits 32 bits and is refused. Month and day need two digits each, so
// "12/4/26" is refused too.
const Case kSelTime[] = {
    {"sel time get", SelClock({0x72, 0xAC, 0x12, 0x6B}), EFI_SUCCESS, "12/04/26 12:05:06 UTC\n",
     "", {{0x0A, 0x48}}},
    {"sel time get", SelClock({0x00, 0x00, 0x00, 0x00}), EFI_SUCCESS, "S+ 00:00:00\n", ""},
    {"sel time get", SelClock({0xFF, 0xFF, 0xFF, 0xFF}), EFI_SUCCESS, "Unspecified\n", ""},
    {"sel time get", {}, EFI_DEVICE_ERROR, "",
     "ipmi: sel time: Get SEL Time: completion code c1h (Invalid Command): EFI_DEVICE_ERROR\n"},
    {"sel time get", {{0x0A, 0x48, {}, {0x00, 0x72, 0xAC}}}, EFI_PROTOCOL_ERROR, "",
     "ipmi: sel time: Get SEL Time: 2 response data bytes, 4 expected: EFI_PROTOCOL_ERROR\n"},
    // Set, then the BMC's clock read back, as ipmitool does; ipmitool's own
    // two-digit year and the four-digit one it documents.
    {"sel time set \"12/04/26 12:05:06\"", SelClock({0x72, 0xAC, 0x12, 0x6B}), EFI_SUCCESS,
     "12/04/26 12:05:06 UTC\n", "", {{0x0A, 0x49, 0x72, 0xAC, 0x12, 0x6B}, {0x0A, 0x48}}},
    {"sel time set \"12/04/2026 12:05:06\"", SelClock({0x72, 0xAC, 0x12, 0x6B}), EFI_SUCCESS,
     "12/04/26 12:05:06 UTC\n", "", {{0x0A, 0x49, 0x72, 0xAC, 0x12, 0x6B}, {0x0A, 0x48}}},
    {"sel time set 12/04/2026 12:05:06", SelClock({0x72, 0xAC, 0x12, 0x6B}), EFI_SUCCESS,
     "12/04/26 12:05:06 UTC\n", "", {{0x0A, 0x49, 0x72, 0xAC, 0x12, 0x6B}, {0x0A, 0x48}}},
    // The edges: 1970, 69 as 1969 (refused), 68 as 2068, a leap day, the
    // last second a time stamp holds.
    {"sel time set \"01/01/70 00:00:00\"", SelClock({0, 0, 0, 0}), EFI_SUCCESS, "S+ 00:00:00\n", "",
     {{0x0A, 0x49, 0, 0, 0, 0}, {0x0A, 0x48}}},
    {"sel time set \"12/04/68 12:05:06\"", SelClock({0, 0, 0, 0}), EFI_SUCCESS, "S+ 00:00:00\n", "",
     {{0x0A, 0x49, 0xF2, 0x9F, 0x13, 0xBA}, {0x0A, 0x48}}},
    {"sel time set \"02/29/2024 23:59:59\"", SelClock({0, 0, 0, 0}), EFI_SUCCESS, "S+ 00:00:00\n",
     "", {{0x0A, 0x49, 0x7F, 0x1A, 0xE1, 0x65}, {0x0A, 0x48}}},
    {"sel time set \"02/07/2106 06:28:15\"", SelClock({0, 0, 0, 0}), EFI_SUCCESS, "S+ 00:00:00\n",
     "", {{0x0A, 0x49, 0xFF, 0xFF, 0xFF, 0xFF}, {0x0A, 0x48}}},
    {"sel time set \"02/07/2106 06:28:16\"", {}, EFI_INVALID_PARAMETER, "",
     kBadTime + "'02/07/2106 06:28:16'\n" + kSelUsage},
    {"sel time set \"12/04/69 12:05:06\"", {}, EFI_INVALID_PARAMETER, "",
     kBadTime + "'12/04/69 12:05:06'\n" + kSelUsage},
    {"sel time set \"02/29/2026 12:00:00\"", {}, EFI_INVALID_PARAMETER, "",
     kBadTime + "'02/29/2026 12:00:00'\n" + kSelUsage},
    {"sel time set \"13/04/26 12:05:06\"", {}, EFI_INVALID_PARAMETER, "",
     kBadTime + "'13/04/26 12:05:06'\n" + kSelUsage},
    {"sel time set \"12/04/26 24:00:00\"", {}, EFI_INVALID_PARAMETER, "",
     kBadTime + "'12/04/26 24:00:00'\n" + kSelUsage},
    {"sel time set \"12/4/26 12:05:06\"", {}, EFI_INVALID_PARAMETER, "",
     kBadTime + "'12/4/26 12:05:06'\n" + kSelUsage},
    {"sel time set \"12/04/2026\"", {}, EFI_INVALID_PARAMETER, "",
     kBadTime + "'12/04/2026'\n" + kSelUsage},
    {"sel time set 12/04/2026 12:05", {}, EFI_INVALID_PARAMETER, "",
     kBadTime + "'12:05'\n" + kSelUsage},
    {"sel time set \"2026-12-04 12:05:06\"", {}, EFI_INVALID_PARAMETER, "",
     kBadTime + "'2026-12-04 12:05:06'\n" + kSelUsage},
    {"sel time set \"12/04/26 12:05:06\"", {{0x0A, 0x49, {}, {0xC1}}}, EFI_DEVICE_ERROR, "",
     "ipmi: sel time set: Set SEL Time: completion code c1h (Invalid Command): EFI_DEVICE_ERROR\n"},
    {"sel time set", {}, EFI_INVALID_PARAMETER, "", "ipmi: too few arguments\n" + kSelUsage},
    {"sel time get 1", {}, EFI_INVALID_PARAMETER, "", "ipmi: unexpected argument '1'\n" + kSelUsage},
    {"sel time bogus", {}, EFI_INVALID_PARAMETER, "",
     "ipmi: sel time takes get or set, not 'bogus'\n" + kSelUsage},
};

// Covers the rows with fixed times. "now" depends on a running clock, has no constant to expect,
// and gets its own test below.
class SelTimeCommand : public ::testing::TestWithParam<Case> {};
// For a successful set the request list shows two steps, the write and then the read whose result
// is printed; when the write fails, only the error text is expected.
TEST_P(SelTimeCommand, SendsWhatIpmitoolSendsAndPrintsWhatItPrints) { RunCase(GetParam()); }
// As with the other tables, the rows are numbered into distinct tests here, because "sel time get"
// and some set lines occur more than once.
INSTANTIATE_TEST_SUITE_P(Lines, SelTimeCommand, ::testing::ValuesIn(kSelTime), CaseName<Case>);

// "now" is the firmware's clock.
TEST(SelTime, NowIsTheFirmwaresClock) {
  ToolRig rig;
  // Data bytes of the Set SEL Time requests alone, so that the read that follows the write does
  // not get in the way of the count below.
  std::vector<Bytes> sets;
  model::BmcHandler serve = Serve(SelClock({0, 0, 0, 0}));
  rig.bmc().SetHandler([&](const Bytes &q) {
    // Skips NetFn/LUN and Cmd, leaving the four time bytes at index 0 to 3.
    if (q[1] == 0x49) sets.emplace_back(q.begin() + 2, q.end());
    return serve(q);
  });
  // Read before the command runs, which makes it a lower limit for the time the tool sends. Read
  // afterwards, it could already be a second ahead.
  EFI_TIME now{};
  // Asserted because the expected value is worked out from now; a failed read would leave it
  // zeroed and the comparison meaningless. The second argument, the clock's capabilities, is
  // optional in UEFI.
  ASSERT_EQ(rig.tool().SystemTable->RuntimeServices->GetTime(&now, nullptr), EFI_SUCCESS);
  Result r = rig.Run("sel time set now");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  // Must stop the test on failure, since sets[0] is read next. It also checks that the clock is
  // set exactly once.
  ASSERT_EQ(sets.size(), 1u);
  // Puts the little-endian bytes together. The top byte is widened to uint32_t before the shift:
  // as a plain int, a byte of 80h or more shifted by 24 would not fit, and OR-ing it in could
  // spread the sign.
  uint32_t seconds = sets[0][0] | sets[0][1] << 8 | sets[0][2] << 16 | uint32_t(sets[0][3]) << 24;
  struct tm t = {};
  // struct tm counts years from 1900 and months from 0, EFI_TIME uses the calendar year and months
  // from 1: December 2026 becomes 126 and 11.
  t.tm_year = now.Year - 1900, t.tm_mon = now.Month - 1, t.tm_mday = now.Day;
  // The nanoseconds of EFI_TIME are dropped, as a SEL time stamp holds whole seconds.
  t.tm_hour = now.Hour, t.tm_min = now.Minute, t.tm_sec = now.Second;
  // timegm takes the fields as UTC. mktime would apply the time zone of the machine running the
  // tests and make the result depend on it.
  int64_t expected = timegm(&t);
  // UEFI defines local time as UTC minus TimeZone, in minutes, so the offset is added to get UTC:
  // 13:00 with TimeZone -60 is 12:00 UTC. The unspecified value, 2047, is a marker and not an
  // offset; added, it would move the result by more than 34 hours.
  if (now.TimeZone != EFI_UNSPECIFIED_TIMEZONE) expected += now.TimeZone * 60;
  // The clock may have ticked on between the two readings.
  EXPECT_LE(expected, int64_t(seconds));
  // One second of slack allows for a single tick between the two readings. Both sides are int64_t,
  // so the unsigned time stamp is not mixed into a signed comparison.
  EXPECT_LE(int64_t(seconds), expected + 1);
}

// ---- sel save ----

// A log of system events (with and without event texts and details),
// timestamped and non-timestamped OEM records.
const std::vector<Bytes> kSaveRecords = {
    {0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x01, 0x30, 0x01, 0x59, 0x5a, 0x55},
    {0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x0f, 0x31, 0x6f, 0xa0, 0x06, 0xff},
    {0xc1, 0xc0, 0xd6, 0x68, 0x69, 0x57, 0x01, 0x00, 1, 2, 3, 4, 5, 6},
    {0xe0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
    {0x02, 0x10, 0x00, 0x00, 0x00, 0x41, 0x00, 0x04, 0x05, 0x32, 0x6f, 0x00, 0xff, 0xff},
    {0x02, 0xff, 0xff, 0xff, 0xff, 0x20, 0x00, 0x04, 0x2b, 0x33, 0x6f, 0xc7, 0x01, 0xff},
    {0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x08, 0x34, 0x6f, 0xa6, 0x03, 0x02},
    {0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x08, 0x35, 0x0a, 0x0b, 0xff, 0xff},
    {0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x01, 0x36, 0x81, 0x0c, 0xff, 0xff},
};

// Get SEL Info and Get SEL Entry over Records, numbered from 1.
model::BmcHandler SelOf(const std::vector<Bytes> &records) {
  // Captures the records by copy, so the handler stays valid after the caller's vector is gone, as
  // with the temporary in SelOf({}).
  return [records](const Bytes &q) -> Bytes {
    uint8_t netfn = q[0] >> 2, cmd = q[1];
    // A reply carries the request's NetFn with the lowest bit set, moved back above the LUN: 0Ah
    // becomes 0Bh, sent as 2Ch. Cmd is repeated, and the completion code is added by the branches
    // below.
    Bytes r = {static_cast<uint8_t>((netfn | 1) << 2), cmd};
    if (netfn == 0x0A && cmd == 0x40) {
      // Get SEL Info: completion code, version 51h, the number of records and the free space, both
      // low byte first. The high byte of the count is fixed at zero, so a test log may have at
      // most 255 records.
      Bytes info = {0x00, 0x51, static_cast<uint8_t>(records.size()), 0x00, 0x00, 0x30};
      // The times of the last addition and the last erase, four bytes each, both unspecified.
      info.insert(info.end(), 8, 0xFF);
      info.push_back(0x0A);
      r.insert(r.end(), info.begin(), info.end());
    } else if (netfn == 0x0A && cmd == 0x43) {
      // The record id follows the two bytes of the reservation id, low byte first. Reservation,
      // offset and length are ignored: a request gets the whole record.
      size_t id = q[4] | q[5] << 8;
      // Id 0000h asks for the first record, which has number 1 here.
      if (id == 0) id = 1;
      // CBh is the completion code for a record that is not present. This also catches id 0 on an
      // empty log, where 1 is greater than the size 0, so the index below stays within the vector.
      if (id > records.size()) return r.push_back(0xCB), r;
      // FFFFh marks the end of the log. With nine records, record 8 names 9 as the next and record
      // 9 names FFFFh; a reader follows these links until it meets the mark.
      uint16_t next = id < records.size() ? id + 1 : 0xFFFF;
      // Completion code, next id, then the record's own id. The id makes up the first two of a
      // record's 16 bytes, which is why the entries of kSaveRecords have 14.
      r.insert(r.end(), {0x00, static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8),
                         static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)});
      // Ids start at 1, vector indexes at 0.
      r.insert(r.end(), records[id - 1].begin(), records[id - 1].end());
    } else {
      // Any other command is refused with c1h, Reserve SEL among them, so a log must be readable
      // here without a reservation.
      r.push_back(0xC1);
    }
    return r;
  };
}

// ipmitool's sel save of the same log (its listing, and its file but for
// the timestamped OEM record: see SelSaveLine).
const char kSaveListing[] =
    "   1 | 01/15/26 | 12:00:00 UTC | Temperature #0x30 | Upper Critical going high | Asserted\n"
    "   2 | 01/15/26 | 12:00:00 UTC | System Firmwares #0x31 | Unrecoverable hard-disk "
    "controller failure | Asserted\n"
    "   3 | 01/15/26 | 12:00:00 UTC | OEM record c1 | 000157 | 010203040506\n"
    "   4 | OEM record e0 | 0102030405060708090a0b0c0d\n"
    "   5 |  Pre-Init  |0000000016| Physical Security #0x32 | General Chassis intrusion | "
    "Asserted\n"
    "   6 | Unspecified | Unspecified | Version Change #0x33 | Firmware or software change "
    "success, Mngmt Ctrl Dev Id | Asserted\n"
    "   7 | 01/15/26 | 12:00:00 UTC | Power Supply #0x34 | Config Error: Power Supply Rating "
    "Mismatch | Asserted\n"
    "   8 | 01/15/26 | 12:00:00 UTC | Power Supply #0x35 |  | Asserted\n"
    "   9 | 01/15/26 | 12:00:00 UTC | Temperature #0x36 |  | Deasserted\n";
// A line holds the last seven bytes of a record, from the event message revision to event data 3,
// then a comment with sensor type, number and event text. The OEM records go through the same cut:
// record 4 (e0h, 1 to 13) gives 07h to 0dh, and its second byte, 08h, reads as Power Supply. An
// event without a text is "Unknown" here but left blank in the listing. Neither record number nor
// time appears.
const char kSaveFile[] =
    "0x04 0x01 0x30 0x01 0x59 0x5a 0x55 # Temperature #0x30 Upper Critical going high\n"
    "0x04 0x0f 0x31 0x6f 0xa0 0x06 0xff # System Firmwares #0x31 Unrecoverable hard-disk "
    "controller failure\n"
    "0x00 0x01 0x02 0x03 0x04 0x05 0x06 # Temperature #0x02 Unknown\n"
    "0x07 0x08 0x09 0x0a 0x0b 0x0c 0x0d # Power Supply #0x09 Unknown\n"
    "0x04 0x05 0x32 0x6f 0x00 0xff 0xff # Physical Security #0x32 General Chassis intrusion\n"
    "0x04 0x2b 0x33 0x6f 0xc7 0x01 0xff # Version Change #0x33 Firmware or software change "
    "success, Mngmt Ctrl Dev Id\n"
    "0x04 0x08 0x34 0x6f 0xa6 0x03 0x02 # Power Supply #0x34 Config Error: Power Supply Rating "
    "Mismatch\n"
    "0x04 0x08 0x35 0x0a 0x0b 0xff 0xff # Power Supply #0x35 Unknown\n"
    "0x04 0x01 0x36 0x81 0x0c 0xff 0xff # Temperature #0x36 Unknown\n";

// Turns file contents into a string so that a mismatch is shown as readable text. The length comes
// from the vector, so a zero byte would not cut the comparison short.
std::string Text(const Bytes &b) { return std::string(b.begin(), b.end()); }

// Covers both results of one run: the listing on standard output and the event file. They differ
// in format, so each has its own expected text.
TEST(SelSave, ListsTheLogAndWritesIpmitoolsEventFile) {
  ToolRig rig;
  rig.bmc().SetHandler(SelOf(kSaveRecords));
  // The doubled backslashes are C++ escapes; the tool sees single ones. The command line is narrow
  // text, while the file is looked up below by its UTF-16 path.
  Result r = rig.Run("sel save fs0:\\logs\\sel.txt");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  EXPECT_EQ(r.out, kSaveListing);
  EXPECT_EQ(r.err, "");
  // Checked before the file is read, because indexing a map with [] adds an empty entry for a
  // missing key. The failure would then look like wrong contents instead of a missing file.
  ASSERT_EQ(rig.files().count(u"fs0:\\logs\\sel.txt"), 1u);
  EXPECT_EQ(Text(rig.files()[u"fs0:\\logs\\sel.txt"]), kSaveFile);
}

// Longer than the first buffer the file takes, so that it grows.
TEST(SelSave, ALongLogIsSavedWhole) {
  // 200 stays under the 255 records SelOf can report. An expected line is 81 bytes long, so the
  // file comes to 16200 bytes.
  std::vector<Bytes> records(200, kSaveRecords[0]);
  ToolRig rig;
  rig.bmc().SetHandler(SelOf(records));
  Result r = rig.Run("sel save big.txt");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  // The same text fits all records, since a line of the file carries neither the record number nor
  // the time.
  std::string line = "0x04 0x01 0x30 0x01 0x59 0x5a 0x55 # Temperature #0x30 Upper Critical "
                     "going high\n";
  std::string all;
  for (size_t i = 0; i < records.size(); i++) all += line;
  // Compares the full contents, so bytes lost, repeated or left over when the buffer grows would
  // show.
  EXPECT_EQ(Text(rig.files()[u"big.txt"]), all);
}

// As with ipmitool, an empty log writes no file.
TEST(SelSave, AnEmptyLogWritesNoFile) {
  ToolRig rig;
  // Get SEL Info then reports zero records, and a request for any entry would be answered with
  // CBh.
  rig.bmc().SetHandler(SelOf({}));
  Result r = rig.Run("sel save sel.txt");
  // An empty log counts as success even though a message goes to the error output, so a script
  // cannot tell the two apart by status.
  EXPECT_EQ(r.status, EFI_SUCCESS);
  EXPECT_EQ(r.err, "SEL has no entries\n");
  EXPECT_TRUE(rig.files().empty());
}

// A volume that refuses the file, and a log that cannot be read whole: the
// status is the failure's, and nothing half-read is written.
TEST(SelSave, FailuresAreNamedAndLeaveNoFile) {
  {
    ToolRig rig;
    rig.bmc().SetHandler(SelOf(kSaveRecords));
    // The file is refused with a chosen status, which lets the test see that this very status
    // reaches the caller and the error text.
    rig.RefuseFile(u"sel.txt", EFI_WRITE_PROTECTED);
    Result r = rig.Run("sel save sel.txt");
    EXPECT_EQ(r.status, EFI_WRITE_PROTECTED);
    // The listing is complete although the file could not be written: a refused file does not cost
    // the user the output on the screen.
    EXPECT_EQ(r.out, kSaveListing);
    EXPECT_EQ(r.err, "ipmi: sel.txt: EFI_WRITE_PROTECTED\n");
  }
  {
    ToolRig rig;
    // Held in a local that the handler below refers to, so it has to live until Run has returned,
    // which this block ensures.
    model::BmcHandler log = SelOf(kSaveRecords);
    rig.bmc().SetHandler([&](const Bytes &q) {
      // Fails Get SEL Entry for record 3 and lets the rest through, so two records have been read
      // when the error strikes. The reply is complete in itself: 2Ch is NetFn 0Bh above the LUN,
      // then Cmd and completion code c3h. Records are told apart by the low byte of the id, which
      // is enough for nine.
      if (q[1] == 0x43 && q[4] == 3) return Bytes{0x2C, 0x43, 0xC3};
      return log(q);
    });
    Result r = rig.Run("sel save sel.txt");
    EXPECT_EQ(r.status, EFI_DEVICE_ERROR);
    // Looks for the completion code alone, leaving the rest of the wording open; the text is added
    // to the failure message.
    EXPECT_NE(r.err.find("completion code c3h"), std::string::npos) << r.err;
    // With two good records already read, an empty file list shows that the file is not written
    // piece by piece as records arrive.
    EXPECT_TRUE(rig.files().empty());
  }
}

// No BMC handler is installed, because a wrong number of arguments has to be refused before the
// log matters. Both directions are covered: no file name, and one too many.
TEST(SelSave, TakesOneFile) {
  ToolRig rig;
  Result r = rig.Run("sel save");
  EXPECT_EQ(r.status, EFI_INVALID_PARAMETER);
  EXPECT_EQ(r.err, "ipmi: too few arguments\n" + kSelUsage);
  EXPECT_EQ(rig.Run("sel save a b").status, EFI_INVALID_PARAMETER);
}

}  // namespace
