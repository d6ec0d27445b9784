// The fuzzer's bytes read front to back, so that a seed file can be written by hand: a byte, or a run
// of bytes, at a time; past the end every byte reads as zero and every run as empty.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return Empty() ? 0 : data_[at_++]; }
  std::vector<std::uint8_t> Take(std::size_t n) {
    n = std::min(n, size_ - std::min(at_, size_));
    std::vector<std::uint8_t> run(data_ + at_, data_ + at_ + n);
    at_ += n;
    return run;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};
