// CPU per answer decoded: one status exchange of the tool's own device link and decoder, on a
// pseudo-terminal whose other side answers every frame at once (the test kit's PtyPair and Responder).
//
// Each iteration is what a poll does: SendFrame, ClearBuffer, ReceiveAndDecode. The receive pauses
// 65 ms before its read, so the wall time of an iteration is 65 ms (130 ms with an acknowledgement);
// the figure that counts is the CPU column, the calling thread's own CPU time (the answering thread
// is not counted). The cases:
//   Unchanged     the same idle answer every time: compared with the previous answer, no table scan
//   ChangedKnown  idle and inhibit answers in turn: a table scan and one log line each time
//   ChangedOther  two answers no row knows, in turn: a table scan and no line
//   VendValid     a Vend valid answer and the acknowledgement's nested receive of the stacked answer
//   PauseOnly     the 65 ms pause alone: what waking up costs on this machine, to subtract from the rest
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "decode/decoder.h"
#include "link/link.h"
#include "pty_pair.h"

namespace {

using wire::Bytes;
using wire::Frame;

// One exchange per iteration against a device that answers through `answer`.
void Exchanges(benchmark::State& state, const Responder::Answer& answer) {
  PtyPair pty;
  Responder device(pty, answer);
  ScopedEnv com1("ZANBREL_COM1", pty.SlavePath());
  static TLinkState link{};  // zero-filled as the window's is
  link = TLinkState{};
  const devlink::OpenResult port = devlink::OpenPort(link, "COM1");
  if (!port.opened) {
    state.SkipWithError(("cannot open the pseudo-terminal: " + port.reason).c_str());
    return;
  }
  TStrings log;
  for (auto _ : state) {
    devlink::SendFrame(link, StatusRequest);
    devlink::ClearBuffer(link);
    decode::ReceiveAndDecode(link, log);
    if (log.Count() > 1000) {
      state.PauseTiming();
      log.Clear();
      state.ResumeTiming();
    }
  }
  state.counters["lines"] = benchmark::Counter(static_cast<double>(log.Count()));
  devlink::ClosePort(link);
}

const Bytes kIdle = Frame({0x11});
const Bytes kInhibit = Frame({0x1A});
const Bytes kOddA = Frame({0x13, 0x70});
const Bytes kOddB = Frame({0x49, 0xA0});
const Bytes kVendValid = Frame({0x15, 0x62});
const Bytes kStacked = Frame({0x16});

void BM_Unchanged(benchmark::State& state) {
  Exchanges(state, [](const Bytes&) { return kIdle; });
}

void BM_ChangedKnown(benchmark::State& state) {
  unsigned n = 0;
  Exchanges(state, [&n](const Bytes&) { return ++n % 2 ? kIdle : kInhibit; });
}

void BM_ChangedOther(benchmark::State& state) {
  unsigned n = 0;
  Exchanges(state, [&n](const Bytes&) { return ++n % 2 ? kOddA : kOddB; });
}

void BM_VendValid(benchmark::State& state) {
  // Status polls get Vend valid; the acknowledgement gets the stacked status. Every iteration thus
  // scans twice, logs three lines (Vend valid, Stacked twice) and runs two receives.
  Exchanges(state, [](const Bytes& frame) { return frame[2] == 0x50 ? kStacked : kVendValid; });
}

void BM_PauseOnly(benchmark::State& state) {
  for (auto _ : state) Sleep(devlink::kReceivePauseMs);
}

// A 65 ms pause in every receive: a few dozen iterations give a steady CPU figure.
BENCHMARK(BM_Unchanged)->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangedKnown)->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangedOther)->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VendValid)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PauseOnly)->Iterations(30)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
