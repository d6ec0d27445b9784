// What the window's closed port list shows of a port, written apart from the window's code as an oracle
// for the tests that read the shown box back from the screen (on X and under Wine, at each scale): a
// port chosen, and a name whose own box, chosen as a port that is not listed, is drawn the same, pixel for
// pixel. A network port's name shows as its host and port (the scheme, the same for every one, left
// out); a listed serial port's as its name, without the note the open list shows after it. The hosts and
// ports here fit the box whole at every scale, with room to spare for the fonts' rounding.
//
//   closedlist::Case    a port chosen (listed with a note when it has one) and the name drawn the same
//   closedlist::kCases  a network port by an IPv6 address and by a host name, and a listed serial port
#pragma once

namespace closedlist {

struct Case {
  const char* what;
  const char* chosen;
  const char* note;  // "": the port is given, not listed
  const char* drawnAs;
};

inline constexpr Case kCases[] = {
    {"a network port by its IPv6 address", "rfc2217://[::1]:2217", "", "[::1]:2217"},
    {"a network port by its host's name", "rfc2217://bench:4001", "", "bench:4001"},
    {"a listed serial port", "ttyUSB0", "FT232R USB UART (0403:6001)", "ttyUSB0"},
};

}  // namespace closedlist
