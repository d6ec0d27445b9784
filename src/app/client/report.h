// zanbrel-cli's report (--report FILE): the run as a JUnit XML file, which a line's test system (any CI)
// reads as the result of one suite.
//
//   <testsuites>
//     <testsuite name="zanbrel-cli" tests=".." failures=".." errors=".." skipped="0" timestamp=".."
//                hostname=".." time="..">
//       <properties>  port, boot, software, channel.01 to channel.08 (the last device the run read:
//                     a version the device did not answer is empty, a channel its answer did not reach
//                     "?", all empty before a connect read them); device.N.boot ... when the run read
//                     more than one device, each in turn; the counts (decode/tally.h); status (the
//                     exit status); start and end (as the log's times)
//       <testcase classname="zanbrel-cli" name="session" time="..">: the run itself; a failure when an
//                     expect timed out or input lines were refused, an error when the run could not
//                     start, lost its port, failed a record write or was stopped by a signal, each
//                     with the reason
//       <testcase classname="zanbrel-cli" name="expect TEXT" time="..">, one for each expect that ran,
//                     in order; one that timed out holds <failure message="not seen within N ms"/>,
//                     one cut short by the end of the run <failure message="the run ended after N ms"/>
//       <system-out>  what the client printed: the log's lines and its "# " lines, each after its time
//                     as the --log file has them
//
// The expects' testcases and the lines are written to the report's spools as the run goes
// (record/whole_file.h), so a run of a week keeps none of them in memory; the rest is made at the end.
//
// UTF-8. Every text is escaped as XML wants it (XmlText); a character XML 1.0 does not allow even
// escaped (most control characters, a byte that is not UTF-8) becomes U+FFFD.
//
//   XmlText      a UTF-8 text escaped for an attribute's value or an element's content
//   ExpectRun    one expect as it ran: its text and wait, how long it took, how it ended; Xml its testcase
//   RunEnd       how the run ended: the session testcase's verdict and reason
//   RunReport    what the report holds besides the spools; Texts the parts around them
//   OutLine      one line of system-out
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace cli {

std::string XmlText(const std::string& utf8);

struct ExpectRun {
  enum class Ended { Seen, TimedOut, CutShort };
  std::string text;
  unsigned ms = 0;  // the wait it was given
  std::chrono::milliseconds took{0};
  Ended ended = Ended::Seen;

  std::string Xml() const;  // its <testcase> element, with a line end
};

struct RunEnd {
  enum class Verdict { Passed, Failure, Error };
  Verdict verdict = Verdict::Passed;
  std::string reason;  // "" when passed
};

// The spools the report's file is opened with: the expects' testcases, then system-out's lines.
inline constexpr std::size_t kReportSpools = 2;

struct RunReport {
  std::string hostname;
  std::chrono::system_clock::time_point start, end;
  std::vector<std::pair<std::string, std::string>> properties;  // after port ... channel.08 and the counts,
                                                                // without start and end: Texts adds them
  std::size_t expects = 0, expectFailures = 0;                  // the testcases in the first spool
  RunEnd ended;

  // The texts before, between and after the two spools (record::WholeFile::Finish).
  std::vector<std::string> Texts() const;
};

// A line of <system-out>, stamped as the log file's are, with its line end.
std::string OutLine(std::chrono::system_clock::time_point when, const std::string& text);

}  // namespace cli
