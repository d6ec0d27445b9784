#!/usr/bin/env python3
"""Turns the raw files of one bench/run into the table of figures.

    analyze.py RESULTS_DIR

Reads, where present (bench/run writes them):
  decoder.json             Google Benchmark output of zanbrel-decoder-bench
  core.out, core.trace     zanbrel-headless's own figures and the simulator's trace of that run
  net-local.*, net-remote.*  the same on the port and through ser2net on 127.0.0.1, in one run
  floor.out, floor-core.out  CPU of the bare wake-ups a poll cannot do without, on this machine,
                           measured beside the window (floors.cpu) and beside the core run
  floor-alone.out          the same process alone, before the window runs: how late it wakes
  timing.perf.txt or       the windowed tool's port syscalls, stamped by the kernel (perf trace -T
  timing.strace            of a recording with -k CLOCK_MONOTONIC) or by strace -ttt,
  timing.press, .port,     the press of Connect, the port's path, and the simulator's trace
  timing.trace
  poll.trace, poll.cpu     the windowed tool, not traced: trace and CPU samples over the timed polls
  floors.cpu               the same tool's CPU as it polls on, and zanbrel-fltk-floor's beside it
  startup-NAME.txt         zanbrel-xprobe startup output, repeated
  machine.txt              what the machine was doing
Prints a Markdown table, figure by figure, with the target and whether it was met.
"""
import json
import os
import re
import statistics
import sys

STATUS = "FC 05 11 27 56"
INHIBIT_OFF = "FC 06 C3 00 04 D6"
PAUSE_MS = 65.0
CONNECT_PAUSE_MS = 1000.0


def percentile(values, p):
    """Nearest-rank percentile: the smallest value with at least p% of the values at or below it."""
    ordered = sorted(values)
    rank = max(1, -(-len(ordered) * p // 100))
    return ordered[int(rank) - 1]


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def trace_frames(path):
    """(ms, direction, hex) for each frame line of a simulator trace."""
    frames = []
    for line in read(path).splitlines():
        m = re.match(r"^(\d+\.\d+) (host|dev) (?!bad|junk)([0-9A-F ]+)$", line.strip())
        if m:
            frames.append((float(m.group(1)), m.group(2), m.group(3).strip()))
    return frames


def poll_intervals(path, count):
    """Tick-to-tick times of the status requests after the connect's inhibit-off frame."""
    frames = trace_frames(path)
    start = next((i for i, f in enumerate(frames) if f[1] == "host" and f[2] == INHIBIT_OFF), None)
    if start is None:
        return []
    stamps = [f[0] for f in frames[start + 1:] if f[1] == "host" and f[2] == STATUS]
    gaps = [b - a for a, b in zip(stamps, stamps[1:])]
    return gaps[:count]


def unescape(text):
    """The bytes of a string argument as strace -xx prints it."""
    return bytes(int(h, 16) for h in re.findall(r"\\x([0-9a-f]{2})", text))


def strace_port_calls(path, port):
    """The port's syscalls from strace -f -ttt -T -xx: (start s, name, args, result, duration s)."""
    calls, pending = [], {}
    fd = None
    pattern = re.compile(r"^(\d+)\s+(\d+\.\d+) (.*)$")
    for line in read(path).splitlines():
        m = pattern.match(line)
        if not m:
            continue
        pid, stamp, rest = m.group(1), float(m.group(2)), m.group(3)
        if rest.endswith("<unfinished ...>"):
            pending[pid] = (stamp, rest[: -len("<unfinished ...>")])
            continue
        r = re.match(r"^<\.\.\. \w+ resumed>(.*)$", rest)
        if r and pid in pending:
            stamp, head = pending.pop(pid)
            rest = head + r.group(1)
        c = re.match(r"^(\w+)\((.*)\)\s+= (-?\d+)[^<]*<(\d+\.\d+)>$", rest)
        if not c:
            continue
        name, args, result, duration = c.group(1), c.group(2), int(c.group(3)), float(c.group(4))
        path_arg = re.search(r'"((?:\\x[0-9a-f]{2})*)"', args)
        if name == "openat" and path_arg and unescape(path_arg.group(1)) == port.encode() and result >= 0:
            fd = result
            continue
        if fd is not None and re.match(r"^%d\b" % fd, args):
            calls.append((stamp, name, args, result, duration))
        if name == "close" and fd is not None and args.strip() == str(fd):
            fd = None
    return calls


def perf_port_calls(path, trace_path):
    """The port's syscalls from perf trace -T (kernel stamps), in the form strace_port_calls gives.

    perf shows no buffer contents: the port is the descriptor the receives read 255 bytes from, and
    each write on it is matched, in order, with the frame the simulator's trace saw from the host
    (the tool writes each frame in one call)."""
    pattern = re.compile(r"^\s*(\d+\.\d+) \(\s*(\d+\.\d+) ms\): \S+ (\w+)\((.*)\)\s+= (-?\d+)")
    raw = []
    for line in read(path).splitlines():
        m = pattern.match(line)
        if m:
            fields = dict(re.findall(r"(\w+): ([^,]*)", m.group(4)))
            raw.append((float(m.group(1)) / 1000, m.group(3), fields, int(m.group(5)), float(m.group(2)) / 1000))
    reads = [f.get("fd") for _, name, f, _, _ in raw if name == "read" and f.get("count") == "255"]
    if not reads:
        return []
    fd = max(set(reads), key=reads.count)
    # The number may have served another file before the port was opened: the port's calls start at
    # the last open that returned it before the first receive.
    first_read = next(i for i, c in enumerate(raw)
                      if c[1] == "read" and c[2].get("fd") == fd and c[2].get("count") == "255")
    opened = [i for i, c in enumerate(raw[:first_read]) if c[1] in ("open", "openat") and str(c[3]) == fd]
    start = opened[-1] + 1 if opened else 0
    frames = iter(f[2] for f in trace_frames(trace_path) if f[1] == "host")
    calls = []
    for stamp, name, f, result, duration in raw[start:]:
        if f.get("fd") != fd:
            continue
        if name == "close":
            break
        if name == "write":
            frame = next(frames, "")
            escaped = "".join("\\x" + b.lower() for b in frame.split())
            args = '%s, "%s", %s' % (fd, escaped, f.get("count", ""))
        elif name == "read":
            args = "%s, buf, %s" % (fd, f.get("count", ""))
        elif name == "ioctl":
            args = "%s, %s" % (fd, f.get("cmd", ""))
        else:
            args = fd
        calls.append((stamp, name, args, result, duration))
    return calls


def hex_of(args):
    m = re.search(r'"((?:\\x[0-9a-f]{2})*)"', args)
    return " ".join(b.upper() for b in re.findall(r"\\x([0-9a-f]{2})", m.group(1))) if m else ""


def exchanges(calls):
    """Per exchange: the frame written, when its write path ended, when the receive's read began, bytes read."""
    out, current = [], None
    for stamp, name, args, result, duration in calls:
        if name == "write":
            current = {"frame": hex_of(args), "end": stamp + duration}
        elif name == "ioctl" and "TIOCOUTQ" in args and current is not None and "read" not in current:
            current["end"] = stamp + duration
        elif name == "read" and current is not None and "read" not in current and re.search(r",\s*255\)?$", args):
            current["read"] = stamp
            current["got"] = result
            out.append(current)
            current = None
    return out


def cpu_samples(path):
    """Lines 'label polls cpu_ns' written by bench/run: per label, the first and last sample."""
    samples = {}
    for line in read(path).splitlines():
        parts = line.split()
        if len(parts) == 3:
            samples.setdefault(parts[0], []).append((int(parts[1]), int(parts[2])))
    return samples


def keyvals(path):
    values = {}
    for line in read(path).splitlines():
        parts = line.split()
        if len(parts) == 2:
            values.setdefault(parts[0], []).append(float(parts[1]))
    return values


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, measured, target="", met=None):
        mark = "" if met is None else ("met" if met else "**missed**")
        self.rows.append((figure, measured, target, mark))

    def show(self):
        print("| Figure | Measured | Target | |")
        print("|---|---|---|---|")
        for row in self.rows:
            print("| " + " | ".join(row) + " |")


def main():
    d = sys.argv[1]
    p = lambda name: os.path.join(d, name)
    t = Table()

    # Poll period: the windowed tool, from the simulator's trace stamps.
    if os.path.exists(p("poll.trace")):
        gaps = poll_intervals(p("poll.trace"), 300)
        if gaps:
            med, p99 = statistics.median(gaps), percentile(gaps, 99)
            t.add("Poll period (window)", "median %.2f ms, p99 %.2f ms, min %.2f, max %.2f (%d ticks, %d over 201 ms)"
                  % (med, p99, min(gaps), max(gaps), len(gaps), sum(1 for g in gaps if g > 201)),
                  "median 200 ± 0.5 ms, p99 < 203 ms", abs(med - 200) <= 0.5 and p99 < 203 and len(gaps) >= 300)
        else:
            t.add("Poll period (window)", "no polls in the trace", "median 200 ± 0.5 ms, p99 < 203 ms", False)

    # How late this machine wakes a process that does nothing but sleep: the share of every pause and
    # of every tick that no program running on it can avoid.
    if os.path.exists(p("floor-alone.out")):
        v = keyvals(p("floor-alone.out"))
        if "wake_late_p99_ms" in v:
            t.add("A process that only sleeps, alone: how late its wake-ups came",
                  "median %.3f ms, p99 %.3f ms, max %.3f ms; %d of %d over 1 ms"
                  % (v["wake_late_median_ms"][0], v["wake_late_p99_ms"][0], v["wake_late_max_ms"][0],
                     v.get("wakes_late_over_1ms", [0])[0], v.get("wakes", [0])[0]), "(reference)")

    # Receive pause and connect time: the windowed tool's own port syscalls, stamped by the kernel
    # (perf) or, where perf may not trace, by strace, which adds its own delays to every call.
    timing = None
    if os.path.exists(p("timing.perf.txt")):
        timing = ("kernel stamps", "press_monotonic",
                  lambda: perf_port_calls(p("timing.perf.txt"), p("timing.trace")))
    elif os.path.exists(p("timing.strace")):
        timing = ("strace stamps", "press",
                  lambda: strace_port_calls(p("timing.strace"), read(p("timing.port")).strip()))
    if timing is not None:
        stamped_by, press_key, port_calls = timing
        ex = exchanges(port_calls())
        pauses = [(e["read"] - e["end"]) * 1000 for e in ex]
        if pauses:
            med, p99 = statistics.median(pauses), percentile(pauses, 99)
            t.add("Receive pause (window)", "median %.2f ms, p99 %.2f ms, max %.2f ms (%d receives, %s)"
                  % (med, p99, max(pauses), len(pauses), stamped_by),
                  "65 ms, p99 ≤ 67 ms", min(pauses) >= PAUSE_MS and p99 <= PAUSE_MS + 2)
        # The same period as the tool itself keeps it: its own writes of the status request.
        writes = [e["end"] for e in ex if e["frame"] == STATUS][1:]
        own = [(b - a) * 1000 for a, b in zip(writes, writes[1:])]
        if own:
            t.add("Poll period, the tool's own writes (traced run)", "median %.2f ms, p99 %.2f ms, max %.2f (%d ticks, %s)"
                  % (statistics.median(own), percentile(own, 99), max(own), len(own), stamped_by), "(reference)")
        # With the answer delayed so that it is complete just before 65 ms, every status read must hold
        # it: a short read is the tool's fault when the simulator's trace says the whole answer was on
        # the line before the read. The two clocks are matched on the simulator's quickest sighting of
        # a request; an answer the simulator itself sent late (a busy machine) is counted apart.
        if os.path.exists(p("timing.delay")):
            frames = trace_frames(p("timing.trace"))
            sim = []  # per status request: when the simulator saw it, when its answer began
            for i, f in enumerate(frames):
                if f[1] == "host" and f[2] == STATUS:
                    answer = next((g for g in frames[i + 1:] if g[1] == "dev"), None)
                    sim.append((f[0], answer[0] if answer else None))
            status = [e for e in ex if e["frame"] == STATUS]
            pairs = list(zip(status, sim))
            delayed = pairs[len(pairs) // 4:]
            if delayed and abs(len(status) - len(sim)) <= 2:
                offset = min(seen - e["end"] * 1000 for e, (seen, _) in pairs)
                whole = tool_short = device_late = 0
                for e, (seen, began) in delayed:
                    if e["got"] >= 5:
                        whole += 1
                        continue
                    complete = (began - offset) + 5 * 11 / 9.6 if began is not None else float("inf")
                    if e["read"] * 1000 > complete + 0.5:
                        tool_short += 1
                    else:
                        device_late += 1
                t.add("Answer complete %s ms after the request: read whole" % read(p("timing.delay")).strip(),
                      "%d of %d status reads; %d short by the tool's fault, %d because the simulator sent late"
                      % (whole, len(delayed), tool_short, device_late), "none short by the tool", tool_short == 0)
        press = keyvals(p("timing.press")).get(press_key, [None])[0] if os.path.exists(p("timing.press")) else None
        off = next((e for e in ex if e["frame"] == INHIBIT_OFF), None)
        if press is not None and off is not None:
            frame_ms = (off["end"] - press) * 1000
            done_ms = (off["read"] - press) * 1000
            least_frame = CONNECT_PAUSE_MS + 5 * PAUSE_MS
            least_done = CONNECT_PAUSE_MS + 6 * PAUSE_MS
            t.add("Connect: press to inhibit-off frame (window)",
                  "%.1f ms (least %.0f ms, +%.2f%%)" % (frame_ms, least_frame, (frame_ms / least_frame - 1) * 100),
                  "within 3%", frame_ms <= least_frame * 1.03)
            t.add("Connect: press to its answer read, six receives (window)",
                  "%.1f ms (least %.0f ms, +%.2f%%)" % (done_ms, least_done, (done_ms / least_done - 1) * 100),
                  "within 3%", done_ms <= least_done * 1.03)

    # CPU per poll: the windowed tool over the timed polls, and the X server beside it.
    def per_poll(samples, label):
        if label in samples and len(samples[label]) >= 2:
            (p0, c0), (p1, c1) = samples[label][0], samples[label][-1]
            if p1 > p0:
                return (c1 - c0) / (p1 - p0) / 1000, p1 - p0, (c1 - c0) / 1e6
        return None

    if os.path.exists(p("poll.cpu")):
        s = cpu_samples(p("poll.cpu"))
        tool = per_poll(s, "tool")
        if tool:
            t.add("CPU per poll (window)", "%.1f µs (%d polls, %.1f ms CPU)" % tool, "< 100 µs", tool[0] < 100)
        xvfb = per_poll(s, "xvfb")
        if xvfb:
            t.add("X server CPU per poll (for reference)", "%.1f µs" % xvfb[0])
    # The same tool polling on, beside the two floors, in the same seconds.
    if os.path.exists(p("floors.cpu")):
        s = cpu_samples(p("floors.cpu"))
        tool, fltk = per_poll(s, "tool"), per_poll(s, "fltk_floor")
        bare = keyvals(p("floor.out")).get("cpu_per_poll_us", [None])[0] if os.path.exists(p("floor.out")) else None
        if tool:
            t.add("CPU per poll (window), polling on beside the floors", "%.1f µs" % tool[0], "(reference)")
        if fltk:
            t.add("Floor: an FLTK window whose timer only pauses 65 ms", "%.1f µs" % fltk[0], "(reference)")
        if bare is not None:
            t.add("Floor: a process that only wakes twice a poll", "%.1f µs" % bare, "(reference)")
        late = keyvals(p("floor.out")) if os.path.exists(p("floor.out")) else {}
        if "wake_late_p99_ms" in late:
            t.add("That process's wake-ups: how late they came (the machine's own share of every pause)",
                  "median %.3f ms, p99 %.3f ms, max %.3f ms" % (late["wake_late_median_ms"][0],
                                                              late["wake_late_p99_ms"][0], late["wake_late_max_ms"][0]),
                  "(reference)")
        if tool and fltk:
            t.add("The tool above the FLTK floor: port calls, decoding, its own logic", "%.1f µs" % (tool[0] - fltk[0]),
                  "(reference)")
        if fltk and bare is not None:
            t.add("The FLTK floor above the bare wake-ups: the toolkit's loop", "%.1f µs" % (fltk[0] - bare),
                  "(reference)")

    # The tool without its window.
    if os.path.exists(p("core.out")):
        v = keyvals(p("core.out"))
        gaps = poll_intervals(p("core.trace"), 300) if os.path.exists(p("core.trace")) else []
        if "connect_ms" in v:
            least = CONNECT_PAUSE_MS + 6 * PAUSE_MS
            t.add("Core, no display: connect handler", "%.1f ms (least %.0f, +%.2f%%)"
                  % (v["connect_ms"][0], least, (v["connect_ms"][0] / least - 1) * 100), "within 3%",
                  v["connect_ms"][0] <= least * 1.03)
        if gaps:
            t.add("Core, no display: poll period", "median %.2f ms, p99 %.2f ms (%d ticks)"
                  % (statistics.median(gaps), percentile(gaps, 99), len(gaps)), "(reference)")
        if "cpu_per_poll_us" in v:
            t.add("Core, no display: CPU per poll", "%.1f µs" % v["cpu_per_poll_us"][0], "(reference)")
            if os.path.exists(p("floor-core.out")) and "cpu_per_poll_us" in keyvals(p("floor-core.out")):
                bare = keyvals(p("floor-core.out"))["cpu_per_poll_us"][0]
                t.add("Core, no display: the bare wake-ups beside it", "%.1f µs (the core %.1f µs above)"
                      % (bare, v["cpu_per_poll_us"][0] - bare), "(reference)")

    # Polls through a network serial port (ser2net on 127.0.0.1) beside local ones, in one run.
    for name, label in (("net-local", "Poll, no display, on the port"), ("net-remote", "Poll, no display, through ser2net")):
        if not os.path.exists(p(name + ".out")):
            continue
        v = keyvals(p(name + ".out"))
        gaps = poll_intervals(p(name + ".trace"), 300) if os.path.exists(p(name + ".trace")) else []
        if gaps and "cpu_per_poll_us" in v:
            text = "period median %.2f ms, p99 %.2f ms (%d ticks); %.1f µs CPU per poll; %d of %d reads whole" % (
                statistics.median(gaps), percentile(gaps, 99), len(gaps), v["cpu_per_poll_us"][0],
                v.get("reads_status_whole", [0])[0], v.get("reads", [0])[0])
            if "ser2net_cpu_per_poll_us" in v:
                text += "; ser2net %.0f µs CPU per poll" % v["ser2net_cpu_per_poll_us"][0]
            t.add(label, text, "(reference)")

    # Start-up and peers.
    startup = {}
    for name in ("zanbrel", "zanbrel-b", "cutecom", "gtkterm"):
        if os.path.exists(p("startup-%s.txt" % name)):
            v = keyvals(p("startup-%s.txt" % name))
            if v.get("map_ms"):
                startup[name] = (statistics.median(v["map_ms"]), statistics.median(v["hwm_kb"]) / 1024,
                                 len(v["map_ms"]), max(v["hwm_kb"]) / 1024, statistics.median(v.get("cpu_ms", [0])))
    if "zanbrel" in startup:
        ms, mb, n, mbmax, cpu = startup["zanbrel"]
        t.add("Start-up to window mapped", "median %.1f ms (%d runs; %.1f ms of it on a CPU)" % (ms, n, cpu),
              "< 50 ms", ms < 50)
        t.add("Peak memory (VmHWM)", "median %.1f MB, max %.1f MB" % (mb, mbmax), "< 12 MB", mbmax < 12)
    if "zanbrel-b" in startup:
        ms, mb, n, mbmax, cpu = startup["zanbrel-b"]
        t.add("Start-up, BENCH_TOOL_B, in turn with the above", "median %.1f ms (%d runs; %.1f ms on a CPU), %.1f MB"
              % (ms, n, cpu, mb), "< 50 ms, < 12 MB", ms < 50 and mbmax < 12)
    for peer in ("cutecom", "gtkterm"):
        if peer in startup and "zanbrel" in startup:
            ms, mb, n, _, _ = startup[peer]
            zms, zmb = startup["zanbrel"][0], startup["zanbrel"][1]
            t.add("Peer %s" % peer, "%.1f ms, %.1f MB: the tool %.1f× faster, %.1f× smaller"
                  % (ms, mb, ms / zms, mb / zmb), "≥ 3× faster, ≥ 5× smaller", ms / zms >= 3 and mb / zmb >= 5)

    # Decoder CPU per answer: each case's exchange, and what it costs above the bare pause.
    if os.path.exists(p("decoder.json")):
        data = json.loads(read(p("decoder.json")))
        cpu = {}
        for b in data.get("benchmarks", []):
            if b.get("aggregate_name") == "median" or ("aggregate_name" not in b and b.get("run_type") == "iteration"):
                unit = {"us": 1.0, "ns": 0.001, "ms": 1000.0}.get(b.get("time_unit", "us"), 1.0)
                cpu[b["run_name"].split("/")[0].replace("BM_", "")] = (b["cpu_time"] * unit, b["real_time"] * unit)
        pause = cpu.get("PauseOnly", (0.0, 0.0))[0]
        receives = {"VendValid": 2}
        for name, (c, wall) in cpu.items():
            if name == "PauseOnly":
                t.add("Decoder bench: the 65 ms pause alone", "%.1f µs CPU, %.1f ms wall" % (c, wall / 1000),
                      "(reference)")
                continue
            above = c - pause * receives.get(name, 1)
            t.add("Decoder: one exchange, %s" % name, "%.1f µs CPU (%.1f µs above the pause), %.1f ms wall"
                  % (c, above, wall / 1000), "reported")

    if os.path.exists(p("machine.txt")):
        print(read(p("machine.txt")).strip())
        print()
    t.show()


if __name__ == "__main__":
    main()
