// Test kit: what this process holds and uses, as the fault tests and the soak watch it.
//
//   CpuSeconds       user and system CPU time so far
//   OpenDescriptors  the open file descriptors (/proc/self/fd)
//   ResidentBytes    resident memory (/proc/self/statm)
//   HeapInUse        bytes the allocator has handed out and not had back (mallinfo2)
//   kUnderAddressSanitizer  whether this build runs under AddressSanitizer, whose quarantine holds
//                    freed memory on purpose: the heap and resident memory then say nothing of ours
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#define ZANBREL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZANBREL_UNDER_ASAN 1
#endif
#endif
#ifndef ZANBREL_UNDER_ASAN
#define ZANBREL_UNDER_ASAN 0
#endif

namespace process {

inline constexpr bool kUnderAddressSanitizer = ZANBREL_UNDER_ASAN != 0;

inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

inline long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

inline std::size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace process
