// tap-relay FOLDER DEVICE_PORT: the test kit's tap (tap.h) as a program of its own, for the scripts
// and the benchmark that run the monitor under Wine or for a long time. It makes FOLDER/host (the
// host's port), FOLDER/tap-host and FOLDER/tap-device (the monitor's), prints "ready", then takes
// commands on standard input, one a line: "pull host|device", "plug host|device",
// "inject HEX..." (bytes on the host's line). At the end of the input it prints
// "monitor wrote N" and "relayed H D" (the bytes each way) and ends.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "tap.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tap-relay FOLDER DEVICE_PORT\n");
    return 2;
  }
  try {
    Tap tap(argv[1], argv[2]);
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
      std::istringstream words(line);
      std::string command, side;
      words >> command;
      if (command == "pull" || command == "plug") {
        words >> side;
        const Tap::Side which = side == "host" ? Tap::Side::Host : Tap::Side::Device;
        command == "pull" ? tap.Pull(which) : tap.Plug(which);
      } else if (command == "inject") {
        std::vector<unsigned char> bytes;
        for (std::string hex; words >> hex;)
          bytes.push_back(static_cast<unsigned char>(std::stoul(hex, nullptr, 16)));
        tap.InjectFromHost(bytes);
      }
      std::printf("ok %s\n", line.c_str());
      std::fflush(stdout);
    }
    std::printf("monitor wrote %zu\nrelayed %zu %zu\n", tap.MonitorWrote(), tap.Relayed(Tap::Side::Host),
                tap.Relayed(Tap::Side::Device));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tap-relay: %s\n", error.what());
    return 2;
  }
  return 0;
}
