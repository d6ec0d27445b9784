// zanbrel-cli's report (--report FILE): the run as a JUnit XML file, which a line's test system (any CI)
// reads as the result of one suite.
//
//   <testsuites>
//     <testsuite name="zanbrel-cli" tests=".." failures=".." errors="0" skipped="0" timestamp=".."
//                hostname=".." time="..">
//       <properties>  port, boot, software (as the window shows them), channel.01 to channel.08 (as
//                     the list shows them), the counts (decode/tally.h), start and end (as the log's
//                     times)
//       <testcase classname="zanbrel-cli" name="expect TEXT" time="..">, one for each expect that ran,
//                     in order; one that timed out holds <failure message="not seen within N ms"/>,
//                     one cut short by the end of the run <failure message="the run ended after N ms"/>
//       <system-out>  the log's lines, each after its time, as the --log file has them
//
// UTF-8. Every text is escaped as XML wants it (XmlText); a character XML 1.0 does not allow even
// escaped (most control characters, a byte that is not UTF-8) becomes U+FFFD.
//
//   XmlText      a UTF-8 text escaped for an attribute's value or an element's content
//   ExpectRun    one expect as it ran: its text and wait, how long it took, how it ended
//   RunReport    what the report holds; Xml the document
#pragma once

#include <chrono>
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
};

struct RunReport {
  std::string hostname;
  std::chrono::system_clock::time_point start, end;
  std::vector<std::pair<std::string, std::string>> properties;  // after port ... channel.08 and the counts,
                                                                // without start and end: Xml adds them
  std::vector<ExpectRun> expects;
  std::vector<std::string> lines;  // stamped, as the log file has them, without their line ends

  std::string Xml() const;
};

}  // namespace cli
