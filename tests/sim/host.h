// A host for id003-sim's suites: the device path opened as a serial port (raw, 9600 8E1), frames
// exchanged with bounded waits. The frames are the wire kit's (wire.h), the simulator the test kit's
// (sim_process.h).
//
//   Host           opens the path; Ok when it could
//   Write          bytes to the device
//   ReadFrame      the next whole frame by its LNG, bytes before an FCh skipped; empty on timeout
//   Exchange       a frame written and the answer read
//   ReadBytes      what arrives until a count of bytes has come or a bound passes
//   ReadArrivals   the same, read as it comes: when each read returned and how many bytes it had
//   SeesHangUp     waits for the device side to go away: a read fails or hangs up
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "sim_process.h"
#include "wire.h"

class Host {
 public:
  explicit Host(const std::string& path);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  bool Ok() const { return fd_ >= 0; }
  void Write(const wire::Bytes& bytes);
  wire::Bytes ReadFrame(std::chrono::milliseconds limit = SimProcess::kPatience);
  wire::Bytes Exchange(const wire::Bytes& frame) {
    Write(frame);
    return ReadFrame();
  }
  wire::Bytes ReadBytes(std::size_t count, std::chrono::milliseconds limit = SimProcess::kPatience);
  struct Arrival {
    std::chrono::steady_clock::time_point at;
    std::size_t count;
  };
  std::vector<Arrival> ReadArrivals(std::size_t count,
                                    std::chrono::milliseconds limit = SimProcess::kPatience);
  bool SeesHangUp(std::chrono::milliseconds limit = SimProcess::kPatience);

 private:
  // Reads what has come within the bound onto the buffer; false when nothing came.
  bool Fill(std::chrono::steady_clock::time_point end);

  int fd_ = -1;
  wire::Bytes buffer_;
};
