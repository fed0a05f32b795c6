// The SSIF transport as the SMBus transactions it makes, against the model
// host controller and an SSIF BMC on it.
#include <gtest/gtest.h>

#include "DriverFixture.h"
#include "SsifBmc.h"
#include "ipmi/Ssif.h"

namespace host {
namespace {

using model::SsifBmc;

constexpr uint8_t kAddress = 0x42;

// A request of n bytes: NetFn/LUN, Cmd, then counting bytes.
Bytes Request(size_t n) {
  Bytes r{0x2E << 2, 0x01};
  while (r.size() < n) r.push_back(static_cast<uint8_t>(r.size()));
  return r;
}
// A handler answering any request with a response of n bytes.
model::BmcHandler AnswerOf(size_t n) {
  return [n](const Bytes &req) {
    Bytes r{static_cast<uint8_t>(req[0] | 4), req[1], 0x00};
    while (r.size() < n) r.push_back(static_cast<uint8_t>(0xA0 + r.size()));
    return r;
  };
}

class SsifTest : public DriverTest {
 protected:
  SsifTest() {
    bmc_ = std::make_shared<SsifBmc>();
    smbus_.Attach(kAddress, bmc_);
    target_.Location = {IpmiInterfaceSsif, IpmiSpaceSmbus, 0, kAddress};
    target_.Bus = smbus_.Protocol();
  }
  EFI_STATUS Write(Bytes frame) {
    return SsifTransport.Write(&target_, frame.data(), static_cast<UINT32>(frame.size()));
  }
  struct Read {
    EFI_STATUS status;
    Bytes frame;
  };
  Read ReadBack(UINT32 capacity = 300) {
    Bytes buffer(capacity);
    UINT32 received = 0;
    EFI_STATUS s = SsifTransport.Read(&target_, buffer.data(), capacity, &received);
    buffer.resize(s == EFI_SUCCESS ? received : 0);
    return {s, buffer};
  }
  // The log's commands, "W02 R03 ...", after the capability question and
  // the read that asks whether a response is offered again.
  std::string Commands(size_t skip = 3) {
    std::string s;
    auto &log = smbus_.Log();
    for (size_t i = skip; i < log.size(); ++i) {
      char b[8];
      std::snprintf(b, sizeof b, "%s%c%02X", s.empty() ? "" : " ", log[i].write ? 'W' : 'R',
                    log[i].command);
      s += b;
      if (log[i].status != EFI_SUCCESS) s += "!";
    }
    return s;
  }
  // Capabilities asked and answered, the log cleared.
  void Ready() {
    ASSERT_EQ(Write({0x18, 0x01}), EFI_SUCCESS);
    ASSERT_EQ(ReadBack().status, EFI_SUCCESS);
    smbus_.ClearLog();
  }

  model::SmbusHost smbus_;
  std::shared_ptr<SsifBmc> bmc_;
  IPMI_TRANSFER_TARGET target_{};
};

TEST_F(SsifTest, GetDeviceIdAsksTheCapabilitiesOnceThenWritesAndReadsOneBlockEach) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Write({0x18, 0x01}), EFI_SUCCESS);
    Read r = ReadBack();
    ASSERT_EQ(r.status, EFI_SUCCESS);
    EXPECT_EQ(r.frame, model::DefaultBmcResponse({0x18, 0x01}));
  }
  EXPECT_EQ(model::ToString(smbus_.Log()),
            "W 42 02 [18 57 00]\n"
            "R 42 03 -> [1C 57 00 00 80 FF FF]\n"
            "R 42 03 NAK\n"
            "W 42 02 [18 01]\n"
            "R 42 03 -> [1C 01 00 20 00 00 00 02 07 00 00 00 00 00]\n"
            "W 42 02 [18 01]\n"
            "R 42 03 -> [1C 01 00 20 00 00 00 02 07 00 00 00 00 00]\n");
  EXPECT_EQ(bmc_->Requests().size(), 3u);
}

TEST_F(SsifTest, RequestsSplitIntoThePartsTheBmcSupports) {
  struct Case {
    uint8_t transactions;
    uint8_t input_size;
    size_t length;
    EFI_STATUS status;
    const char *commands;
  } cases[] = {
      {2, 0xFF, 32, EFI_SUCCESS, "W02"},
      {2, 0xFF, 33, EFI_SUCCESS, "W06 W08"},
      {2, 0xFF, 64, EFI_SUCCESS, "W06 W08"},
      {2, 0xFF, 65, EFI_SUCCESS, "W06 W07 W08"},
      {2, 0xFF, 130, EFI_SUCCESS, "W06 W07 W07 W07 W08"},
      {1, 0xFF, 64, EFI_SUCCESS, "W06 W08"},
      {1, 0xFF, 65, IPMI_ERROR_STATE, ""},
      {0, 0xFF, 32, EFI_SUCCESS, "W02"},
      {0, 0xFF, 33, IPMI_ERROR_STATE, ""},
      {2, 40, 40, EFI_SUCCESS, "W06 W08"},
      {2, 40, 41, IPMI_ERROR_STATE, ""},
  };
  uint8_t address = 0x10;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "support " << int(c.transactions) << ", input "
                                    << int(c.input_size) << ", " << c.length << " bytes");
    // A BMC at another address is asked its capabilities afresh.
    target_.Location.Address = ++address;
    smbus_.Attach(address, bmc_);
    bmc_->SetCapabilities(c.transactions, false, c.input_size, 0xFF);
    smbus_.ClearLog();
    EXPECT_EQ(Write(Request(c.length)), c.status);
    EXPECT_EQ(Commands(), c.commands);
    if (c.status == EFI_SUCCESS) {
      EXPECT_EQ(bmc_->Requests().back(), Request(c.length));
      EXPECT_EQ(ReadBack().status, EFI_SUCCESS);
    }
  }
}

TEST_F(SsifTest, ResponsesArriveWholeFromSingleAndMultiPartReads) {
  // Start part: 00h 01h and 30 bytes; middles: number and 31; end: FFh and the rest.
  struct Case {
    size_t length;
    const char *commands;
  } cases[] = {
      {3, "W02 R03"},
      {32, "W02 R03"},
      {33, "W02 R03 R09"},
      {61, "W02 R03 R09"},
      {62, "W02 R03 R09 R09"},
      {255, "W02 R03 R09 R09 R09 R09 R09 R09 R09 R09"},
  };
  Ready();
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << "-byte response");
    bmc_->SetHandler(AnswerOf(c.length));
    smbus_.ClearLog();
    ASSERT_EQ(Write({0x18, 0x02}), EFI_SUCCESS);
    Read r = ReadBack();
    EXPECT_EQ(r.status, EFI_SUCCESS);
    EXPECT_EQ(r.frame, AnswerOf(c.length)({0x18, 0x02}));
    EXPECT_EQ(Commands(0), c.commands);
  }
  // The middle parts are numbered from 00h, the end part FFh.
  auto &log = smbus_.Log();
  for (size_t part = 2; part + 1 < log.size(); ++part) EXPECT_EQ(log[part].block[0], part - 2);
  EXPECT_EQ(log.back().block[0], 0xFF);
}

TEST_F(SsifTest, FaultsFailWithinTheirBoundsAndTheNextRequestIsServed) {
  struct Case {
    const char *name;
    std::function<void(SsifBmc &)> fault;
    size_t response;
    UINT32 capacity;
    EFI_STATUS write, read;
    double max_ms;
  } cases[] = {
      {"write NAKed, then taken", [](SsifBmc &b) { b.NakWrites(50); }, 14, 300, EFI_SUCCESS,
       EFI_SUCCESS, 200},
      {"write NAKed past the bound", [](SsifBmc &b) { b.NakWrites(-1); }, 14, 300,
       IPMI_ERROR_TIMEOUT, IPMI_ERROR_STATE, 250},
      {"read NAKed while the BMC works", [](SsifBmc &b) { b.NakReads(2000); }, 14, 300,
       EFI_SUCCESS, EFI_SUCCESS, 5000},
      {"read NAKed past the bound", [](SsifBmc &b) { b.NakReads(-1); }, 14, 300, EFI_SUCCESS,
       IPMI_ERROR_TIMEOUT, 5100},
      {"multi-part read cut short", [](SsifBmc &b) { b.CutAfterParts(2); }, 100, 300,
       EFI_SUCCESS, IPMI_ERROR_STATE, 250},
      {"first middle part out of order", [](SsifBmc &b) { b.SkewPart(1, 1); }, 100, 300,
       EFI_SUCCESS, IPMI_ERROR_STATE, 50},
      {"second middle part repeated", [](SsifBmc &b) { b.SkewPart(2, 0xFF); }, 100, 300,
       EFI_SUCCESS, IPMI_ERROR_STATE, 50},
      {"short start part", [](SsifBmc &b) { b.ShortenReads(20); }, 100, 300, EFI_SUCCESS,
       IPMI_ERROR_STATE, 50},
      {"short middle part", [](SsifBmc &b) { b.ShortenReads(31); }, 100, 300, EFI_SUCCESS,
       IPMI_ERROR_STATE, 50},
      {"response too big for the buffer", [](SsifBmc &) {}, 100, 99, EFI_SUCCESS,
       EFI_BUFFER_TOO_SMALL, 50},
  };
  Ready();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto bmc = std::make_shared<SsifBmc>();
    smbus_.Attach(kAddress, bmc);
    bmc->SetHandler(AnswerOf(c.response));
    c.fault(*bmc);
    uint64_t start = fw().NowNs();
    EXPECT_EQ(Write({0x18, 0x02}), c.write);
    EXPECT_EQ(ReadBack(c.capacity).status, c.read);
    EXPECT_LE(ElapsedMs(start), c.max_ms);
    // Whatever was left, a sound BMC answers the next request.
    smbus_.Attach(kAddress, std::make_shared<SsifBmc>());
    EXPECT_EQ(Write({0x18, 0x01}), EFI_SUCCESS);
    EXPECT_EQ(ReadBack().frame, model::DefaultBmcResponse({0x18, 0x01}));
  }
}

TEST_F(SsifTest, APreviousResponseOfferedAgainIsNotTakenForTheNewOne) {
  // Quick at first, so no request meets the previous answer; but a read
  // after the answer was read gets it again.
  bmc_->OfferPrevious(0);
  Ready();
  bmc_->OfferPrevious(5);
  // Each answer says which request it answers.
  bmc_->SetHandler([this](const Bytes &req) {
    return Bytes{static_cast<uint8_t>(req[0] | 4), req[1], 0x00,
                 static_cast<uint8_t>(bmc_->Requests().size())};
  });
  struct Step {
    Bytes request;
    const char *commands;  // the transactions it takes
  } steps[] = {
      // The command of the last exchange, the first time the answer is slow:
      // the read after the capabilities told how this BMC behaves, so the
      // two were kept apart from the start.
      {{0x18, 0x01}, "W02 R03 R03 R03 R03 R03 R03 W02 R03 R03 R03 R03 R03 R03"},
      // Another command: the previous answer is read and dropped until the new one comes.
      {{0x18, 0x04}, "W02 R03 R03 R03 R03 R03 R03"},
      // The same command again: an exchange of another comes between, so
      // that the previous answer cannot pass for this one's.
      {{0x18, 0x04}, "W02 R03 R03 R03 R03 R03 R03 W02 R03 R03 R03 R03 R03 R03"},
      {{0x18, 0x01}, "W02 R03 R03 R03 R03 R03 R03"},
      {{0x18, 0x01}, "W02 R03 R03 R03 R03 R03 R03 W02 R03 R03 R03 R03 R03 R03"},
  };
  for (const Step &step : steps) {
    smbus_.ClearLog();
    ASSERT_EQ(Write(step.request), EFI_SUCCESS);
    Read r = ReadBack();
    ASSERT_EQ(r.status, EFI_SUCCESS);
    EXPECT_EQ(r.frame[1], step.request[1]);
    EXPECT_EQ(r.frame[3], bmc_->Requests().size()) << "the answer to the last request";
    EXPECT_EQ(Commands(0), step.commands);
  }
  // The separating requests: Get Device ID, and before a Get Device ID, Get Device GUID.
  auto &requests = bmc_->Requests();
  ASSERT_GE(requests.size(), 6u);
  EXPECT_EQ(requests[requests.size() - 5], (Bytes{0x18, 0x01}));
  EXPECT_EQ(requests[requests.size() - 2], (Bytes{0x18, 0x08}));
}

TEST_F(SsifTest, AResponseGivenUpOnIsNotTakenForTheNextOfItsCommand) {
  bmc_->OfferPrevious(0);
  Ready();
  bmc_->SetHandler([this](const Bytes &req) {
    return Bytes{static_cast<uint8_t>(req[0] | 4), req[1], 0x00,
                 static_cast<uint8_t>(bmc_->Requests().size())};
  });
  // Its answer comes only after the 5 s, and is then what the BMC offers.
  bmc_->NakReads(-1);
  ASSERT_EQ(Write({0x18, 0x04}), EFI_SUCCESS);
  EXPECT_EQ(ReadBack().status, IPMI_ERROR_TIMEOUT);
  bmc_->NakReads(0);
  bmc_->OfferPrevious(2);
  ASSERT_EQ(Write({0x18, 0x04}), EFI_SUCCESS);
  Read r = ReadBack();
  ASSERT_EQ(r.status, EFI_SUCCESS);
  EXPECT_EQ(r.frame[3], bmc_->Requests().size()) << "the answer to the last request";
}

TEST_F(SsifTest, BlocksTooShortForAResponseAreReadAgainWithinTheBound) {
  Ready();
  for (size_t bytes : {0u, 1u, 2u}) {
    SCOPED_TRACE(testing::Message() << bytes << "-byte blocks");
    bmc_->OfferShort(10, bytes);
    ASSERT_EQ(Write({0x18, 0x01}), EFI_SUCCESS);
    EXPECT_EQ(ReadBack().frame, model::DefaultBmcResponse({0x18, 0x01}));
    // One that never gives more: no response within the 5 s.
    bmc_->OfferShort(-1, bytes);
    uint64_t start = fw().NowNs();
    ASSERT_EQ(Write({0x18, 0x01}), EFI_SUCCESS);
    EXPECT_EQ(ReadBack().status, IPMI_ERROR_TIMEOUT);
    EXPECT_LE(ElapsedMs(start), ssif::ResponseWaitMs + 10);
    bmc_->OfferShort(0, 0);
  }
}

TEST_F(SsifTest, AResponseTooBigIsReadOutToItsEndPart) {
  Ready();
  bmc_->SetHandler(AnswerOf(100));
  ASSERT_EQ(Write({0x18, 0x02}), EFI_SUCCESS);
  EXPECT_EQ(ReadBack(99).status, EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Commands(0), "W02 R03 R09 R09 R09");
  EXPECT_EQ(smbus_.Log().back().block[0], 0xFF);
}

TEST_F(SsifTest, NoBmcFailsEachRequestWithinHalfASecondAndIsAskedAgain) {
  target_.Location.Address = 0x43;  // nobody there
  for (int round = 0; round < 2; ++round) {
    uint64_t start = fw().NowNs();
    EXPECT_EQ(Write({0x18, 0x01}), IPMI_ERROR_TIMEOUT);
    EXPECT_EQ(ReadBack().status, IPMI_ERROR_STATE);
    EXPECT_GE(ElapsedMs(start), ssif::PartRetryMs);
    EXPECT_LE(ElapsedMs(start), 500);
  }
  // A BMC that comes later is asked its capabilities first.
  smbus_.Attach(0x43, bmc_);
  smbus_.ClearLog();
  EXPECT_EQ(Write({0x18, 0x01}), EFI_SUCCESS);
  EXPECT_EQ(model::ToString(smbus_.Log().front()), "W 43 02 [18 57 00]");
}

TEST_F(SsifTest, ABmcWithoutTheCapabilityCommandIsServedSinglePart) {
  bmc_->SetCapabilitiesAnswered(false);
  EXPECT_EQ(Write(Request(32)), EFI_SUCCESS);
  EXPECT_EQ(ReadBack().status, EFI_SUCCESS);
  EXPECT_EQ(Write(Request(33)), IPMI_ERROR_STATE);
  EXPECT_EQ(bmc_->Requests().size(), 2u);
}

TEST_F(SsifTest, PecIsUsedWhereTheBmcOffersItAndDroppedWhereTheControllerLacksIt) {
  for (bool controller : {true, false}) {
    SCOPED_TRACE(controller ? "controller with PEC" : "controller without");
    target_.Location.Address = controller ? 0x20 : 0x21;
    smbus_.Attach(target_.Location.Address, bmc_);
    smbus_.SetPecSupported(controller);
    bmc_->SetCapabilities(2, true, 0xFF, 0xFF);
    smbus_.ClearLog();
    ASSERT_EQ(Write({0x18, 0x01}), EFI_SUCCESS);
    ASSERT_EQ(ReadBack().status, EFI_SUCCESS);
    auto &log = smbus_.Log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_FALSE(log[0].pec);  // the capabilities are asked without
    EXPECT_EQ(log[3].pec, controller);
    EXPECT_EQ(log[4].pec, controller);
  }
}

TEST_F(SsifTest, WithoutTheSmbusProtocolNothingIsSent) {
  target_.Bus = nullptr;
  EXPECT_EQ(Write({0x18, 0x01}), EFI_NOT_READY);
  EXPECT_EQ(ReadBack().status, IPMI_ERROR_STATE);
  EXPECT_TRUE(smbus_.Log().empty());
}

TEST_F(SsifTest, SignalsNeedNoBusTransaction) {
  Ready();
  EXPECT_FALSE(SsifTransport.WaitForSignal(&target_, IPMI_SIGNAL_OBF, 0));  // nothing outstanding
  ASSERT_EQ(Write({0x18, 0x01}), EFI_SUCCESS);
  smbus_.ClearLog();
  EXPECT_TRUE(SsifTransport.WaitForSignal(&target_, IPMI_SIGNAL_OBF, 0));
  uint64_t start = fw().NowNs();
  EXPECT_FALSE(SsifTransport.WaitForSignal(&target_, 0, 30));
  EXPECT_GE(ElapsedMs(start), 30);
  EXPECT_TRUE(smbus_.Log().empty());
}

}  // namespace
}  // namespace host
