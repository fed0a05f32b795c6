// A small BMC for the host tests that keeps the LAN, SOL, channel, user and
// boot settings it is given, as ipmi_sim does (its answers where ipmi_sim
// gives one), and logs every Set request it took.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ToolRig.h"

namespace tool_test {

struct User {
  uint8_t access = 0;  // Get User Access byte 4
  std::string name;
  uint8_t state = 0;  // enable status as Get User Access reports it: 0 unsaid, 1 on, 2 off
  std::string password;
};

// The BMC's settings, and every Set request it took.
struct StatefulBmc {
  std::map<uint8_t, Bytes> lan = {
      {2, {0x04, 0x04, 0x04, 0x04, 0x00}}, {3, {192, 168, 50, 20}}, {4, {0x01}},
      {5, {0x52, 0x54, 0x00, 0x1a, 0x2b, 0x3c}}, {6, {255, 255, 255, 0}},
      {12, {192, 168, 50, 1}}, {13, {0x52, 0x54, 0, 0, 0, 1}}, {14, {0, 0, 0, 0}},
      {15, Bytes(6, 0)}, {20, {0, 0}}, {21, {0}}, {22, {0x03}},
      {23, {0x00, 0x01, 0x02, 0x03}}, {24, {0x00, 0x44, 0x02, 0, 0, 0, 0, 0, 0}}, {10, {0x00}}, {11, {0x04}}};
  std::map<uint8_t, Bytes> sol = {{1, {0x01}}, {5, {0x00}}, {6, {0x00}}};
  Bytes channel[2] = {{0x02, 0x04}, {0x02, 0x04}};  // volatile, non-volatile
  uint8_t max_users = 7;  // user ids, as Get User Access says
  User users[64];
  Bytes boot = Bytes(5, 0);
  std::vector<Bytes> sets;                  // netfn, cmd, data of each write
  std::map<std::pair<int, int>, uint8_t> refuse;  // (cmd, first data byte or -1) -> code

  StatefulBmc() {
    users[2] = {0x14, "admin", 0, "adminpw"};
    users[3] = {0x13, "operator", 0, "op"};
  }

  Bytes Answer(const Bytes &request) {
    uint8_t netfn = request[0] >> 2, cmd = request[1];
    Bytes d(request.begin() + 2, request.end());
    Bytes ok = {0x00};
    auto Cat = [](Bytes a, const Bytes &b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    bool set = (netfn == 0x0C && (cmd == 0x01 || cmd == 0x21)) ||
               (netfn == 0x06 && (cmd == 0x40 || cmd == 0x43 || cmd == 0x45 || cmd == 0x47)) ||
               (netfn == 0x00 && cmd == 0x08);
    if (set) {
      for (auto key : {std::pair<int, int>{cmd, d.size() > 1 ? d[1] : -1}, {cmd, -1}}) {
        if (auto r = refuse.find(key); r != refuse.end()) return {r->second};
      }
      Bytes logged = {netfn, cmd};
      sets.push_back(Cat(logged, d));
    }
    if (netfn == 0x06 && cmd == 0x42) {
      if (d[0] == 1) return {0x00, 0x01, 0x04, 0x01, 0x81, 0xf2, 0x1b, 0x00, 0x00, 0x00};
      return {0xCC};
    }
    if (netfn == 0x0C && cmd == 0x02) {
      if (d[1] == 0) return {0x00, 0x11, 0x00};
      auto p = lan.find(d[1]);
      return p == lan.end() ? Bytes{0x80} : Cat({0x00, 0x11}, p->second);
    }
    if (netfn == 0x0C && cmd == 0x01) {
      if (d[1] != 0) lan[d[1]] = Bytes(d.begin() + 2, d.end());
      return ok;
    }
    if (netfn == 0x0C && cmd == 0x22) {
      auto p = sol.find(d[1]);
      return p == sol.end() ? Bytes{0x80} : Cat({0x00, 0x11}, p->second);
    }
    if (netfn == 0x0C && cmd == 0x21) {
      sol[d[1]] = Bytes(d.begin() + 2, d.end());
      return ok;
    }
    if (netfn == 0x06 && cmd == 0x41) return Cat(ok, channel[d[1] == 0x80 ? 0 : 1]);
    if (netfn == 0x06 && cmd == 0x40) {
      Bytes &c = channel[(d[1] >> 6) == 2 ? 0 : 1];
      c = {static_cast<uint8_t>(d[1] & 0x3F), static_cast<uint8_t>(d[2] & 0x0F)};
      return ok;
    }
    if (netfn == 0x06 && cmd == 0x44) {
      if (d[1] == 0 || d[1] > max_users) return {0xCC};
      const User &u = users[d[1]];
      return {0x00, max_users, static_cast<uint8_t>(u.state << 6 | 2), 0x00, u.access};
    }
    if (netfn == 0x06 && cmd == 0x43) {
      User &u = users[d[1] & 0x3F];
      u.access = static_cast<uint8_t>((d[0] & 0x70) | (d[2] & 0x0F));
      return ok;
    }
    if (netfn == 0x06 && cmd == 0x46) {
      const User &u = users[d[0]];
      if (u.name.empty() && d[0] != 1) return {0xCC};
      Bytes name(16, 0);
      std::copy(u.name.begin(), u.name.end(), name.begin());
      return Cat(ok, name);
    }
    if (netfn == 0x06 && cmd == 0x45) {
      users[d[0]].name = std::string(d.begin() + 1, std::find(d.begin() + 1, d.end(), 0));
      return ok;
    }
    if (netfn == 0x06 && cmd == 0x47) {
      User &u = users[d[0] & 0x3F];
      if (d[1] == 0x01 || d[1] == 0x00) u.state = d[1] == 0x01 ? 1 : 2;
      if (d[1] == 0x02) u.password = std::string(d.begin() + 2, std::find(d.begin() + 2, d.end(), 0));
      return ok;
    }
    if (netfn == 0x00 && cmd == 0x01) return {0x00, 0x40, 0x00, 0x00};  // restore policy 2
    if (netfn == 0x00 && cmd == 0x09) return Cat({0x00, 0x01, 0x05}, boot);
    if (netfn == 0x00 && cmd == 0x08) {
      boot = Bytes(d.begin() + 1, d.end());
      boot[0] &= 0x7F;
      return ok;
    }
    return {0xC1};  // no payload access, no restore policy: as ipmi_sim
  }

  void Attach(ToolRig &rig) {
    rig.bmc().SetHandler([this](const Bytes &request) {
      Bytes answer = Answer(request);
      Bytes response = {static_cast<uint8_t>(((request[0] >> 2) | 1) << 2), request[1]};
      response.insert(response.end(), answer.begin(), answer.end());
      return response;
    });
  }
};

}  // namespace tool_test
