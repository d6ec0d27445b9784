// The answer decoder on a real pseudo-terminal, the test playing the device.
#include "decode/decoder.h"
#include "decode/notes.h"
#include "decode/tally.h"

#include <cstring>

#include <gtest/gtest.h>

#include "link/view.h"
#include "log_lines.h"
#include "pty_pair.h"
#include "ui/MUnit.h"

namespace {

using wire::Bytes;
using wire::Frame;
using wire::HexByte;

using Lines = std::vector<std::string>;

class Decoder : public testing::Test {
 protected:
  void SetUp() override {
    Main = new TMain(nullptr);
    ASSERT_TRUE(devlink::OpenPort(*Main, "COM1").opened);
  }
  void TearDown() override {
    devlink::ClosePort(*Main);
    delete Main;
    Main = nullptr;
  }

  // One status exchange answered by bytes the device has already sent.
  Lines Poll(const Bytes& answer) {
    if (!answer.empty()) pty.Write(answer);
    const int before = Main->Memo1->Lines.Count();
    Main->SendFrame(StatusRequest);
    ClearExchangeBuffer();
    ReceiveAndDecode();
    pty.Drain();
    const auto& all = Main->Memo1->Lines.Lines();
    return Lines(all.begin() + before, all.end());
  }

  Bytes Previous(int n) const { return Bytes(Main->PreviousAnswer, Main->PreviousAnswer + n); }

  PtyPair pty;
  ScopedEnv env{"ZANBREL_COM1", pty.SlavePath()};
};

TEST(AnswerTable, EachLineEndsInTheCodesThatSelectIt) {
  ASSERT_EQ(decode::AnswerTable.size(), 55u);
  for (const decode::AnswerRow& row : decode::AnswerTable) {
    std::string codes = " - " + HexByte(row.code) + "h";
    if (row.detail != decode::kAnyDetail) codes += "+" + HexByte(static_cast<std::uint8_t>(row.detail)) + "h";
    const std::string line = row.line;
    ASSERT_GE(line.size(), codes.size());
    EXPECT_EQ(line.substr(line.size() - codes.size()), codes) << line;
    EXPECT_EQ(row.acknowledge, row.code == 0x15) << line;
  }
  // No single-byte row shares its code with a two-byte row: one buffer matches at most one row.
  for (const auto& a : decode::AnswerTable)
    for (const auto& b : decode::AnswerTable)
      if (a.detail == decode::kAnyDetail && b.detail != decode::kAnyDetail) {
        EXPECT_NE(a.code, b.code);
      }
}

TEST_F(Decoder, EveryRowOfTheTableGivesItsLine) {
  for (std::size_t i = 0; i < decode::AnswerTable.size(); ++i) {
    const decode::AnswerRow& row = decode::AnswerTable[i];
    SCOPED_TRACE(row.line);
    // Two-byte rows get their second byte; single-byte rows get a byte 3 the row must ignore.
    const unsigned char detail =
        row.detail == decode::kAnyDetail ? 0x5A : static_cast<unsigned char>(row.detail);
    EXPECT_EQ(Poll(Frame({row.code, detail})), Lines{row.line});
    Poll({});  // silence: the next answer counts as changed
  }
}

TEST_F(Decoder, LinesAreTheDevicesOwnWordsToTheLetter) {
  struct Case {
    Bytes answer;
    std::string line;
  };
  const Case cases[] = {
      {Frame({0x11}), logline::kIdling},
      {Frame({0x13, 0x62}), logline::Escrow(2)},
      {Frame({0x17, 0x7A}), logline::Reject(0x7A)},
      {Frame({0x17, 0x7D}), logline::Reject(0x7D)},
      {Frame({0x41}), logline::For(0x41)},
      {Frame({0x49, 0xA2}), logline::For(0x49, 0xA2)},
      {Frame({0x50}), logline::kAck},
      {Frame({0x8A, 0x61}), logline::kCurrencyAssign},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Poll(c.answer), Lines{c.line});
    Poll({});
  }
}

TEST_F(Decoder, EveryLineTheTestsExpectIsTheOneItsAnswerGives) {
  // The tests' own list of lines against the tool's: the same lines, each logged for its codes.
  EXPECT_EQ(std::size(logline::kAll), decode::AnswerTable.size());
  for (const logline::Expected& e : logline::kAll) {
    SCOPED_TRACE(e.line);
    const std::uint8_t detail = e.detail == logline::kAny ? 0x5A : static_cast<std::uint8_t>(e.detail);
    EXPECT_EQ(Poll(Frame({e.code, detail})), Lines{e.line});
    Poll({});
  }
}

TEST_F(Decoder, UnknownCodesAddNoLineButBecomeThePreviousAnswer) {
  const Bytes unknown[] = {Frame({0xC3, 0x00}), Frame({0x13, 0x69}), Frame({0x13, 0x60}), Frame({0x49, 0xA3}),
                           Frame({0x17, 0x70}), Frame({0x05}),       Frame({0xFF, 0xFF})};
  for (const Bytes& answer : unknown) {
    EXPECT_EQ(Poll(answer), Lines{});
    EXPECT_EQ(Previous(static_cast<int>(answer.size())), answer);
    EXPECT_EQ(Main->PreviousAnswer[answer.size()], 0);  // the cleared rest of the buffer was copied too
  }
}

TEST_F(Decoder, TheSameAnswerTwiceInARowIsLoggedOnceAndAgainAfterSilence) {
  EXPECT_EQ(Poll(Frame({0x11})), Lines{logline::kIdling});
  EXPECT_EQ(Poll(Frame({0x11})), Lines{});
  EXPECT_EQ(Poll(Frame({0x1A})), Lines{logline::kInhibit});
  EXPECT_EQ(Poll({}), Lines{});
  EXPECT_EQ(Previous(1), Bytes{0});  // the empty string
  EXPECT_EQ(Poll(Frame({0x1A})), Lines{logline::kInhibit});
}

using Named = std::vector<std::pair<std::string, std::string>>;

// The tally hears the rows the decoder acted on: what it logged, not what came over the line.
TEST_F(Decoder, TheTallyCountsTheBillsFromTheRowsTheDecoderActedOn) {
  decode::Tally tally;
  const base::Subscription heard =
      decode::HearRows([&tally](const decode::AnswerRow& row) { tally.Hear(row); });
  const Bytes damaged = Frame({0x05});  // no row: the decoder logs nothing and acts on nothing
  const Bytes road[] = {
      // A bill on channel 1 (escrow code 61h) stacked.
      Frame({0x11}), Frame({0x12}), Frame({0x13, 0x61}), Frame({0x14}), Frame({0x15}), Frame({0x16}),
      // A bill on channel 8 returned; its escrow reported again after a damaged answer is the same bill.
      Frame({0x11}), Frame({0x12}), Frame({0x13, 0x68}), damaged, Frame({0x13, 0x68}), Frame({0x18}),
      // A 16h with no bill in escrow, and an escrow code no channel has: no bill.
      Frame({0x16}), Frame({0x13, 0x69}),
      // Two rejections for one reason, one for another; the same one around a damaged answer is one.
      Frame({0x12}), Frame({0x17, 0x75}), damaged, Frame({0x17, 0x75}), Frame({0x12}), Frame({0x17, 0x75}),
      Frame({0x12}), Frame({0x17, 0x7A}),
      // A failure reported twice, with Idling between, and one with a detail no row has.
      Frame({0x49, 0xA2}), Frame({0x11}), Frame({0x49, 0xA2}), Frame({0x49, 0xA3}),
      // A bill on channel 2 stacked: the counts go on.
      Frame({0x11}), Frame({0x12}), Frame({0x13, 0x62}), Frame({0x14}), Frame({0x16}), Frame({0x11})};
  for (const Bytes& answer : road) Poll(answer);
  EXPECT_EQ(tally.Now().Lines(), (Named{{"bills.escrowed", "3"},
                                        {"bills.stacked", "2"},
                                        {"bills.stacked.channel.01", "1"},
                                        {"bills.stacked.channel.02", "1"},
                                        {"bills.returned", "1"},
                                        {"bills.rejected", "3"},
                                        {"rejects.75", "2"},
                                        {"rejects.7A", "1"},
                                        {"failures.A2", "2"}}));
  // Nothing heard, nothing counted: the counts start at zero and name only what was seen.
  EXPECT_EQ(decode::Tally().Now().Lines(), (Named{{"bills.escrowed", "0"},
                                                  {"bills.stacked", "0"},
                                                  {"bills.returned", "0"},
                                                  {"bills.rejected", "0"}}));
}

// The notes' roads hear the same rows: a road's statuses each reported again around a damaged answer
// make one note, with its outcome, as the device reported it once.
TEST_F(Decoder, TheNotesRoadsAreTheRowsTheDecoderActedOnEachStepOnce) {
  Lines notes;
  decode::NoteRoads roads([&notes](const decode::NoteRecord& note) {
    const std::vector<std::string> fields = note.Fields("");
    notes.push_back(fields[0] + " " + fields[2] + " " + fields[3] + " " + fields[4]);
  });
  const base::Subscription heard =
      decode::HearRows([&roads](const decode::AnswerRow& row) { roads.Hear(row, decode::NoteClock::now()); });
  const Bytes damaged = Frame({0x05});
  const Bytes road[] = {
      // Stacked on channel 3, each status again after a damaged answer.
      Frame({0x11}), Frame({0x12}), damaged, Frame({0x12}), Frame({0x13, 0x63}), damaged, Frame({0x13, 0x63}),
      Frame({0x14}), damaged, Frame({0x14}), Frame({0x16}), damaged, Frame({0x16}), Frame({0x11}), damaged,
      Frame({0x11}),
      // Rejected for 78h, the reject again after a damaged answer; a failure while idling is no note.
      Frame({0x12}), Frame({0x17, 0x78}), damaged, Frame({0x17, 0x78}), Frame({0x11}), Frame({0x49, 0xA2}),
      Frame({0x11}),
      // Returned from channel 6, reset on the way back to Idling.
      Frame({0x12}), Frame({0x13, 0x66}), Frame({0x18}), damaged, Frame({0x18}), Frame({0x1B})};
  for (const Bytes& answer : road) Poll(answer);
  EXPECT_EQ(notes, (Lines{"1 3 stacked ", "2  rejected 78", "3 6 returned "}));
  EXPECT_EQ(roads.Counts().total.notes, 3);
}

TEST_F(Decoder, TheFirstByteIsTheLengthThatDecidesWhatIsTested) {
  struct Case {
    Bytes received;
    Lines expected;
  };
  const Case cases[] = {
      {{0x01, 0x05, 0x11}, {}},                  // L = 1: no status code
      {{0x02, 0x05, 0x11}, {logline::kIdling}},  // L = 2: single-byte rows only
      {{0x02, 0x05, 0x13, 0x62}, {}},            // ... so no escrow
      {{0x03, 0x05, 0x13, 0x62}, {logline::Escrow(2)}},
      {{0xFC, 0x07, 0x14, 0x00, 0x00}, {logline::kStacking}},  // wrong length and check: read all the same
      {{0xFC, 0x05, 0x13}, {}},  // byte 3 did not arrive: it holds the cleared zero
      {{0xFC, 0x05, 0x11}, {logline::kIdling}},
      {{0x00, 0x05, 0x11}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Poll(c.received), c.expected);
    Poll({});
  }
}

TEST_F(Decoder, SoundAnswersAreComparedOverTheWholeViewTailsIncluded) {
  // Without a clear before the receive, bytes beyond a short answer are what the buffer held.
  EXPECT_EQ(Poll(Frame({0x11})), Lines{logline::kIdling});
  pty.Write(Frame({0x11}));
  Main->SendFrame(StatusRequest);
  std::memset(Main->ExchangeBuffer + 6, 0x77, 200);  // a leftover in the tail of the buffer
  ReceiveAndDecode();
  EXPECT_EQ(Main->Memo1->Lines.Count(), 2);  // the same status, but a different view: logged again
}

// A device that answers status requests with one answer and acknowledgements with another.
class Acknowledge : public Decoder {
 protected:
  void Answers(Bytes status, Bytes ack) {
    std::lock_guard<std::mutex> guard(lock);
    statusAnswer = std::move(status);
    ackAnswer = std::move(ack);
  }
  Lines Exchange() {
    const int before = Main->Memo1->Lines.Count();
    Main->SendFrame(StatusRequest);
    ClearExchangeBuffer();
    ReceiveAndDecode();
    const auto& all = Main->Memo1->Lines.Lines();
    return Lines(all.begin() + before, all.end());
  }
  int AcksHeard() {
    int acks = 0;
    for (const auto& heard : device.Frames())
      acks += heard.frame == Bytes(AckFrame.Frame(), AckFrame.Frame() + 5);
    return acks;
  }

  std::mutex lock;
  Bytes statusAnswer, ackAnswer;
  Responder device{pty, [this](const Bytes& frame) {
                     std::lock_guard<std::mutex> guard(lock);
                     return frame[2] == 0x50 ? ackAnswer : statusAnswer;
                   }};
};

using logline::kIdling;
using logline::kStacked;
using logline::kVendValid;

TEST_F(Acknowledge, VendValidIsAcknowledgedAtOnceAndTheReplyDecoded) {
  Answers(Frame({0x15}), {});
  EXPECT_EQ(Exchange(), Lines{kVendValid});
  const auto frames = device.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].frame, Bytes(AckFrame.Frame(), AckFrame.Frame() + 5));
  // The pause before the acknowledgement, as the device's thread notes it: it may wake several ms
  // late on a busy machine, and a missing pause would show as a gap of about nothing.
  EXPECT_GE(frames[1].at - frames[0].at, std::chrono::milliseconds(45));
  // The device said nothing to the acknowledgement: the previous answer is the empty string.
  EXPECT_EQ(Previous(1), Bytes{0});
}

TEST_F(Acknowledge, ALaterRowInTheReplyIsLoggedByTheNestedRunAndByTheOuterScan) {
  Answers(Frame({0x14}), {});
  Exchange();
  Answers(Frame({0x15}), Frame({0x16}));
  EXPECT_EQ(Exchange(), (Lines{kVendValid, kStacked, kStacked}));
  EXPECT_EQ(Previous(5), Frame({0x16}));
}

TEST_F(Acknowledge, AStackedLoggedTwiceByTheNestedRunAndTheOuterScanIsOneBill) {
  decode::Tally tally;
  const base::Subscription heard =
      decode::HearRows([&tally](const decode::AnswerRow& row) { tally.Hear(row); });
  Answers(Frame({0x13, 0x64}), {});
  Exchange();
  Answers(Frame({0x15}), Frame({0x16}));
  EXPECT_EQ(Exchange(), (Lines{kVendValid, kStacked, kStacked}));
  EXPECT_EQ(tally.Now().stacked, 1);
  EXPECT_EQ(tally.Now().stackedOnChannel[3], 1);
}

TEST_F(Acknowledge, AReplyEqualToTheAnswerBeforeIsLoggedOnlyByTheOuterScan) {
  Answers(Frame({0x16}), {});
  EXPECT_EQ(Exchange(), Lines{kStacked});
  Answers(Frame({0x15}), Frame({0x16}));
  EXPECT_EQ(Exchange(), (Lines{kVendValid, kStacked}));
}

TEST_F(Acknowledge, AnEarlierRowInTheReplyIsLoggedOnlyByTheNestedRunAndOnlyWhenChanged) {
  Answers(Frame({0x14}), {});
  Exchange();
  Answers(Frame({0x15}), Frame({0x11}));
  EXPECT_EQ(Exchange(), (Lines{kVendValid, kIdling}));

  Answers(Frame({0x11}), {});
  Exchange();
  Answers(Frame({0x15}), Frame({0x11}));
  EXPECT_EQ(Exchange(), Lines{kVendValid});
}

TEST_F(Acknowledge, AnUnchangedVendValidIsNeitherLoggedNorAcknowledged) {
  // The previous answer is a 15h status as a cleared buffer receives it.
  const Bytes vend = Frame({0x15});
  std::memset(Main->PreviousAnswer, 0, sizeof Main->PreviousAnswer);
  std::memcpy(Main->PreviousAnswer, vend.data(), vend.size());
  Answers(vend, {});
  EXPECT_EQ(Exchange(), Lines{});
  EXPECT_EQ(AcksHeard(), 0);
  EXPECT_EQ(device.Frames().size(), 1u);
}

TEST_F(Acknowledge, ADeviceThatAnswersEveryAcknowledgementWithVendValidHitsTheBound) {
  static_assert((1 + decode::kMaxAckNesting) * devlink::kReceivePauseMs < 1000,
                "the window gets control back in time");
  Answers(Frame({0x11}), {});
  Exchange();
  Answers(Frame({0x15}), Frame({0x15}));
  const Lines lines = Exchange();
  EXPECT_EQ(lines, Lines(1 + decode::kMaxAckNesting, kVendValid));
  EXPECT_EQ(AcksHeard(), decode::kMaxAckNesting);
  // Polling goes on: the next changed status is logged as usual.
  Answers(Frame({0x11}), {});
  EXPECT_EQ(Exchange(), Lines{kIdling});
}

}  // namespace
