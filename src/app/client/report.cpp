#include "app/client/report.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "record/formats.h"

namespace cli {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character that starts at `at`, and how many bytes it takes; kReplacement for one byte that does
// not begin a well-formed UTF-8 sequence (a stray continuation, an overlong form, a surrogate, a value
// past U+10FFFF, a sequence cut short).
char32_t NextCharacter(const std::string& text, std::size_t at, std::size_t& length) {
  const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t first = byte(at);
  length = 1;
  if (first < 0x80) return first;
  std::size_t count;
  char32_t c, least;
  if ((first & 0xE0) == 0xC0) {
    count = 2, c = first & 0x1F, least = 0x80;
  } else if ((first & 0xF0) == 0xE0) {
    count = 3, c = first & 0x0F, least = 0x800;
  } else if ((first & 0xF8) == 0xF0) {
    count = 4, c = first & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  if (at + count > text.size()) return kReplacement;
  for (std::size_t i = 1; i < count; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  length = count;
  return c;
}

// The characters XML 1.0 allows, escaped or not.
bool XmlCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         c >= 0x10000;
}

std::string Seconds(std::chrono::milliseconds duration) {
  const long long ms = duration.count() < 0 ? 0 : duration.count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", ms / 1000, ms % 1000);
  return text;
}

std::chrono::milliseconds Between(std::chrono::system_clock::time_point from,
                                  std::chrono::system_clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from);
}

// The suite's timestamp as JUnit readers take it: ISO 8601 local time, to the second.
std::string Timestamp(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const std::tm* local = std::localtime(&seconds);
  char text[32] = "1970-01-01T00:00:00";
  if (local != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", local);
  return text;
}

std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + XmlText(value) + "\"";
}

}  // namespace

std::string XmlText(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0, length = 0; at < utf8.size(); at += length) {
    char32_t c = NextCharacter(utf8, at, length);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // As references, so that an attribute's value keeps them instead of reading them as spaces.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        if (!XmlCharacter(c)) c = kReplacement;
        AppendUtf8(out, c);
    }
  }
  return out;
}

std::string ExpectRun::Xml() const {
  std::string xml = "    <testcase" + Attribute("classname", "zanbrel-cli") +
                    Attribute("name", "expect " + text) + Attribute("time", Seconds(took));
  switch (ended) {
    case Ended::Seen: return xml + "/>\n";
    case Ended::TimedOut:
      return xml + ">\n      <failure" +
             Attribute("message", "not seen within " + std::to_string(ms) + " ms") + "/>\n    </testcase>\n";
    case Ended::CutShort:
      return xml + ">\n      <failure" +
             Attribute("message", "the run ended after " + std::to_string(took.count()) + " ms") +
             "/>\n    </testcase>\n";
  }
  return xml + "/>\n";
}

std::string OutLine(std::chrono::system_clock::time_point when, const std::string& text) {
  return XmlText(record::Stamped(when, text)) + "\n";
}

std::vector<std::string> RunReport::Texts() const {
  const bool failed = ended.verdict == RunEnd::Verdict::Failure;
  const bool erred = ended.verdict == RunEnd::Verdict::Error;
  std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite";
  head += Attribute("name", "zanbrel-cli") + Attribute("tests", std::to_string(expects + 1)) +
          Attribute("failures", std::to_string(expectFailures + (failed ? 1 : 0))) +
          Attribute("errors", erred ? "1" : "0") + Attribute("skipped", "0") +
          Attribute("timestamp", Timestamp(start)) + Attribute("hostname", hostname) +
          Attribute("time", Seconds(Between(start, end))) + ">\n";
  head += "    <properties>\n";
  std::vector<std::pair<std::string, std::string>> all = properties;
  all.emplace_back("start", record::Stamp(start));
  all.emplace_back("end", record::Stamp(end));
  for (const auto& [name, value] : all)
    head += "      <property" + Attribute("name", name) + Attribute("value", value) + "/>\n";
  head += "    </properties>\n";
  head += "    <testcase" + Attribute("classname", "zanbrel-cli") + Attribute("name", "session") +
          Attribute("time", Seconds(Between(start, end)));
  if (ended.verdict == RunEnd::Verdict::Passed) {
    head += "/>\n";
  } else {
    head += std::string(">\n      <") + (failed ? "failure" : "error") + Attribute("message", ended.reason) +
            "/>\n    </testcase>\n";
  }
  return {head, "    <system-out>", "</system-out>\n  </testsuite>\n</testsuites>\n"};
}

}  // namespace cli
