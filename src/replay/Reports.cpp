/*
 * Turns outcomes into text for people, scripts and CI systems. The three writers walk `outcomes`
 * and `sets` by the same index, so the two must be in the same order, with a data set for each
 * outcome; all take their totals from CountOutcomes. The table and the JUnit report share the
 * sentence built by Describe, while JSON writes the fields separately. Text from outside passes
 * through JsonString or XmlText in the two machine formats, and both rely on Utf8Length to tell
 * characters from stray bytes.
 */
#include "replay/Reports.h"

#include <cstdio>

namespace curves::replay {

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there starts none.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned lowest = 0;
  // Leads 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4 only codes beyond
  // 0x10FFFF, so they fall through to 0, as do ASCII and continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  // Checked before any further byte is read; a sequence cut off by the end of the text counts as
  // none.
  if (at + length > text.size()) return 0;
  // The shift leaves the lead's payload bits: mask 0x1F, 0x0F or 0x07 for length 2, 3 or 4. The
  // bytes E2 82 AC give 2, then 0x82, then 0x20AC.
  unsigned code = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  // Refuses what the lead alone does not show: E0 80 80 decodes to 0, below 0x800, and ED A0 80 to
  // the surrogate 0xD800.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// JSON strings: UTF-8 passes as it is (names of files and directories); any other byte outside
// printable ASCII is written as the character of that number, so any bytes make valid JSON.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (std::size_t n = byte >= 0x80 ? Utf8Length(text, i) : 0; n > 0) {
      out.append(text, i, n);
      // The loop's own increment steps over the last byte of the sequence.
      i += n - 1;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// XML text and attribute values: UTF-8 passes; bytes XML cannot hold are shown as \xNN.
std::string XmlText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    auto byte = static_cast<unsigned char>(c);
    // Both kinds of quote are escaped, so the result fits an attribute value as well as element
    // text.
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        if (std::size_t n = byte >= 0x80 ? Utf8Length(text, i) : 0; n > 0) {
          out.append(text, i, n);
          i += n - 1;
        } else if ((byte < 0x20 && c != '\t') || byte >= 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\x%02X", byte);
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// The marker for an ended file stands without quotes, which keeps it apart from an empty line,
// shown as "".
std::string Quoted(const std::optional<std::string>& line) {
  return line ? "\"" + *line + "\"" : std::string("<end of file>");
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

}  // namespace

// These words appear in the table, in the JSON "status" and as the JUnit failure type, so changing
// one changes all three formats. The table pads them to 9 characters, the length of "identical".
const char* StatusName(Status status) {
  switch (status) {
    case Status::Identical:
      return "identical";
    case Status::Differs:
      return "differs";
    case Status::Missing:
      return "missing";
    case Status::Failed:
      return "failed";
  }
  // Reached only by a value outside the four named ones.
  return "?";
}

Counts CountOutcomes(const std::vector<Outcome>& outcomes) {
  Counts counts;
  counts.total = outcomes.size();
  for (const Outcome& outcome : outcomes) {
    switch (outcome.status) {
      case Status::Identical:
        ++counts.identical;
        break;
      case Status::Differs:
        ++counts.differs;
        break;
      case Status::Missing:
        ++counts.missing;
        break;
      case Status::Failed:
        ++counts.failed;
        break;
    }
  }
  return counts;
}

std::string Describe(const Outcome& outcome) {
  switch (outcome.status) {
    case Status::Identical:
      return "";
    case Status::Differs: {
      std::string text = outcome.file + " line " + std::to_string(outcome.line) + ": archived " +
                         Quoted(outcome.archivedLine) + ", new " + Quoted(outcome.newLine);
      if (outcome.ulps) text += " (" + std::to_string(*outcome.ulps) + " ulps)";
      // A differing outcome carries a message when the archive also lacks some result files.
      if (!outcome.message.empty()) text += "; " + outcome.message;
      return text;
    }
    case Status::Missing:
      return "the archive has no " + outcome.file;
    case Status::Failed: {
      // For a failed run `archivedLine` holds the names of the archived files, as Fail stored
      // them.
      std::string held = outcome.archivedLine.value_or("");
      return outcome.message + " (the archive holds " +
             (held.empty() ? std::string("no result files") : held) + ")";
    }
  }
  return "";
}

void WriteSummary(std::ostream& out, const std::vector<DataSet>& sets,
                  const std::vector<Outcome>& outcomes, double seconds) {
  Counts counts = CountOutcomes(outcomes);
  char line[160];
  std::snprintf(line, sizeof line, "curves-replay: %zu data sets in %.1f s\n", counts.total,
                seconds);
  out << line;
  const std::pair<const char*, std::size_t> rows[] = {{"identical", counts.identical},
                                                      {"differs", counts.differs},
                                                      {"missing", counts.missing},
                                                      {"failed", counts.failed}};
  for (const auto& [name, count] : rows) {
    std::snprintf(line, sizeof line, "  %-10s %6zu\n", name, count);
    out << line;
  }
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].status == Status::Identical) continue;
    std::snprintf(line, sizeof line, "%-9s ", StatusName(outcomes[i].status));
    // Path and description have no length limit, so they go straight to the stream and not through
    // the fixed buffer, which would cut them.
    out << line << sets[i].path << ": " << Describe(outcomes[i]) << '\n';
  }
}

void WriteJson(std::ostream& out, const std::vector<DataSet>& sets,
               const std::vector<Outcome>& outcomes) {
  out << "{\"datasets\": [";
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Outcome& o = outcomes[i];
    // The separator comes before each entry, so no comma follows the last one; with no outcomes
    // the array is still valid.
    out << (i == 0 ? "\n" : ",\n") << "  {\"path\": " << JsonString(sets[i].path)
        << ", \"status\": \"" << StatusName(o.status) << '"';
    if (!o.file.empty()) out << ", \"file\": " << JsonString(o.file);
    if (o.status == Status::Differs) out << ", \"line\": " << o.line;
    // Written for failed runs too, where it lists the archived files' names.
    if (o.archivedLine) out << ", \"archived\": " << JsonString(*o.archivedLine);
    if (o.newLine) out << ", \"new\": " << JsonString(*o.newLine);
    if (o.ulps) out << ", \"ulps\": " << *o.ulps;
    if (!o.message.empty()) out << ", \"message\": " << JsonString(o.message);
    out << '}';
  }
  Counts c = CountOutcomes(outcomes);
  out << "\n], \"summary\": {\"datasets\": " << c.total << ", \"identical\": " << c.identical
      << ", \"differs\": " << c.differs << ", \"missing\": " << c.missing
      << ", \"failed\": " << c.failed << "}}\n";
}

void WriteJunit(std::ostream& out, const std::vector<DataSet>& sets,
                const std::vector<Outcome>& outcomes, double seconds) {
  Counts c = CountOutcomes(outcomes);
  // The counts stand in attributes ahead of the test cases, so they must be known first.
  // Differing, missing and failed data sets all count as failures; with 10 in total and 7
  // identical, `failures` is 3.
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<testsuites tests=\"" << c.total << "\" failures=\"" << c.total - c.identical
      << "\" errors=\"0\" time=\"" << Seconds(seconds) << "\">\n"
      << "  <testsuite name=\"curves-replay\" tests=\"" << c.total << "\" failures=\""
      << c.total - c.identical << "\" errors=\"0\" skipped=\"0\" time=\"" << Seconds(seconds)
      << "\">\n";
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Outcome& o = outcomes[i];
    out << "    <testcase classname=\"curves-replay\" name=\"" << XmlText(sets[i].path)
        << "\" time=\"" << Seconds(o.seconds) << '"';
    if (o.status == Status::Identical) {
      out << "/>\n";
      continue;
    }
    // Escaping is needed even for plain results, since Describe itself writes quotes and "<end of
    // file>". The escaped text serves both the attribute and the element.
    std::string description = XmlText(Describe(o));
    out << ">\n      <failure type=\"" << StatusName(o.status) << "\" message=\"" << description
        << "\">" << StatusName(o.status) << ": " << description << "</failure>\n"
        << "    </testcase>\n";
  }
  out << "  </testsuite>\n</testsuites>\n";
}

std::string ProgressLine(std::size_t done, std::size_t total, std::size_t notIdentical,
                         double seconds) {
  double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  char line[160];
  // Without a rate there is nothing to divide by, and once all are done no time is left to show.
  if (rate > 0 && done < total) {
    // Rounded to the nearest second: 120 left at 45.1/s is 2.66 s, shown as 0:03. Minutes run on
    // past 59, so 3900 s is 65:00.
    auto left = static_cast<long long>(static_cast<double>(total - done) / rate + 0.5);
    std::snprintf(line, sizeof line,
                  "%zu/%zu data sets, %.1f/s, %lld:%02lld left, %zu not identical", done, total,
                  rate, left / 60, left % 60, notIdentical);
  } else {
    std::snprintf(line, sizeof line, "%zu/%zu data sets, %.1f/s, %zu not identical", done, total,
                  rate, notIdentical);
  }
  return line;
}

}  // namespace curves::replay
