// CPU per answer decoded: one status exchange of the tool's own device link and decoder, on a
// pseudo-terminal whose other side answers every frame at once.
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
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "decode/decoder.h"
#include "link/link.h"

namespace {

using Bytes = std::vector<Byte>;

Bytes Frame(std::initializer_list<Byte> body) {
  Bytes frame;
  frame.reserve(body.size() + 4);
  frame.push_back(0xFC);
  frame.push_back(static_cast<Byte>(body.size() + 4));
  for (Byte b : body) frame.push_back(b);
  std::uint16_t crc = 0;
  for (Byte b : frame) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
  }
  frame.push_back(static_cast<Byte>(crc & 0xFF));
  frame.push_back(static_cast<Byte>(crc >> 8));
  return frame;
}

// The device: a pseudo-terminal whose master side answers each host frame through a function.
class Device {
 public:
  using Answer = std::function<Bytes(const Bytes& hostFrame)>;

  explicit Device(Answer answer) : answer_(std::move(answer)) {
    char name[128] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    path_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { Loop(); });
  }
  ~Device() {
    stop_ = true;
    thread_.join();
    close(slave_);
    close(master_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const std::string& Path() const { return path_; }

 private:
  void Loop() {
    Bytes pending;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      Byte chunk[256];
      const ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) continue;
      pending.insert(pending.end(), chunk, chunk + n);
      while (pending.size() >= 2 && pending[1] >= 5 && pending.size() >= pending[1]) {
        const Bytes frame(pending.begin(), pending.begin() + pending[1]);
        pending.erase(pending.begin(), pending.begin() + pending[1]);
        const Bytes reply = answer_(frame);
        if (!reply.empty() && write(master_, reply.data(), reply.size()) < 0) return;
      }
      if (pending.size() >= 2 && pending[1] < 5) pending.clear();
    }
  }

  Answer answer_;
  int master_ = -1, slave_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One exchange per iteration against a device that answers through `answer`.
void Exchanges(benchmark::State& state, const Device::Answer& answer) {
  Device device(answer);
  setenv("ZANBREL_COM1", device.Path().c_str(), 1);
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
  for (auto _ : state) Sleep(devlink::ReceivePauseMs);
}

// A 65 ms pause in every receive: a few dozen iterations give a steady CPU figure.
BENCHMARK(BM_Unchanged)->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangedKnown)->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangedOther)->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VendValid)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PauseOnly)->Iterations(30)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
