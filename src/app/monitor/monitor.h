// zanbrel-monitor: a listen-only monitor of a tapped line, both directions in one time order.
//
// Each port (--host: what the host sends; --device: what the validator sends) is opened for reading
// alone (link/listen.h) and read by a thread of its own, which stamps each read as it returns
// (the monotonic clock; the wall time is the start's plus the monotonic time since). The main thread
// takes the reads in the order they came, frames each direction on its own (monitor/framer.h), puts
// the pieces in time order (monitor/timeline.h) and gives each out once: a line on standard output,
// the same line in --log, a packet in --pcap. Nothing is ever written to a port.
//
// A port that fails its read (a pulled adapter, a server gone) ends the monitor with 3, after what
// was heard so far is given out; with --reconnect it is tried again every second, and each loss and
// return is said on a line of its own ("# host: port lost: ..."). SIGINT and SIGTERM end it after the
// same, with 128 + the signal. --from-trace reads a --trace file instead of ports: TX lines the host's,
// RX the device's, framed with no clock (a trace's reads say nothing of the line's pauses).
//
//   RunMonitor  the whole run for the options given; the program's status
//   kStatus...  its statuses
#pragma once

#include "app/common/options.h"

namespace monitor {

inline constexpr int kStatusDone = 0;      // the trace read to its end
inline constexpr int kCannotStart = 2;     // the options, a port or a file
inline constexpr int kStatusPortLost = 3;  // a port failed and --reconnect was not given
inline constexpr int kStatusWriteFailed = 4;

int RunMonitor(const Options& options);
// Asks the run to end (a signal handler: it only stores the signal).
void StopOnSignal(int signal);

}  // namespace monitor
