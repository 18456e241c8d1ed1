/*
 * Turns replay outcomes into a text summary, JSON and JUnit XML, and reads the JSON back. The
 * writers get their data sets from a callback they can run repeatedly: WriteSummary and WriteJson
 * walk it once for the data sets and once inside CountOutcomes, so each walk must yield the same
 * sets. DataSetJson and DataSetFromJson, like InfoJson and InfoFromJson, are pairs whose field
 * names must stay in step. Describe supplies the wording shared by the summary and the JUnit
 * output.
 */
#include "replay/Reports.h"

#include <cstdio>

#include "replay/Json.h"

namespace curves::replay {

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there starts none.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  // Going through unsigned char keeps bytes from 0x80 up from turning negative where char is
  // signed.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  std::size_t length = 0;
  // The smallest code point that needs this many bytes; a lower result is an overlong encoding.
  unsigned lowest = 0;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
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
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (at + length > text.size()) return 0;
  // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
  // 0x07 for four.
  unsigned code = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  // E0 80 80 has the right shape but decodes to 0, below 0x800, so it is refused here; so are
  // surrogates and anything past 10FFFF.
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
      // The loop's own ++i takes the last step past the sequence.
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

// An absent line means that file ended first; an empty line is shown as "" and so stays distinct
// from it.
std::string Quoted(const std::optional<std::string>& line) {
  return line ? "\"" + *line + "\"" : std::string("<end of file>");
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

}  // namespace

// The names by Status, in its order.
constexpr const char* StatusNames[StatusCount] = {"identical", "differs", "missing",
                                                  "failed",    "written", "not run"};

// The status is used directly as an index, so StatusNames must follow the order of the enum.
const char* StatusName(Status status) { return StatusNames[static_cast<std::size_t>(status)]; }

// Matches the whole name, case included, and leaves `status` untouched when none fits. These names
// are stored in reports, so renaming one makes older reports unreadable.
bool StatusFromName(const std::string& name, Status& status) {
  for (std::size_t i = 0; i < StatusCount; ++i) {
    if (name == StatusNames[i]) {
      status = static_cast<Status>(i);
      return true;
    }
  }
  return false;
}

bool Passes(Status status) { return status == Status::Identical || status == Status::Written; }

Counts CountOutcomes(const ReportedSets& sets, std::size_t notListed) {
  Counts counts;
  // Unlisted sets enter both the total and the not run count, so the counts by status still add up
  // to the total: 190 listed and 50 unlisted give 240.
  counts.total = notListed;
  counts.byStatus[static_cast<std::size_t>(Status::NotRun)] = notListed;
  sets([&](const ReportedSet& set) {
    ++counts.total;
    ++counts.byStatus[static_cast<std::size_t>(set.outcome.status)];
  });
  return counts;
}

// The fields of an outcome mean different things by status: for Missing, `file` can name several
// files separated by blanks, and for Failed, `archivedLine` holds the names of the archived result
// files, not a line of one.
std::string Describe(const Outcome& outcome) {
  switch (outcome.status) {
    case Status::Identical:
    case Status::Written:
      return "";
    case Status::Differs: {
      std::string text = outcome.file + " line " + std::to_string(outcome.line) + ": archived " +
                         Quoted(outcome.archivedLine) + ", new " + Quoted(outcome.newLine);
      if (outcome.ulps) text += " (" + std::to_string(*outcome.ulps) + " ulps)";
      // A set that differs can also lack archived files; the message then carries that second
      // finding.
      if (!outcome.message.empty()) text += "; " + outcome.message;
      return text;
    }
    case Status::Missing:
      return "the archive has no " + outcome.file;
    case Status::Failed: {
      std::string held = outcome.archivedLine.value_or("");
      return outcome.message + " (the archive holds " +
             (held.empty() ? std::string("no result files") : held) + ")";
    }
    case Status::NotRun:
      return outcome.message.empty() ? std::string("the replay stopped before it")
                                     : outcome.message;
  }
  return "";
}

void WriteSummary(std::ostream& out, const ReportedSets& sets, double seconds,
                  std::size_t notListed) {
  Counts counts = CountOutcomes(sets, notListed);
  char line[160];
  std::snprintf(line, sizeof line, "curves-replay: %zu data sets in %.1f s\n", counts.total,
                seconds);
  out << line;
  // The first four always, as ever; written and not run where there are any.
  for (std::size_t i = 0; i < StatusCount; ++i) {
    std::size_t count = counts.byStatus[i];
    // Depends on Written and NotRun coming last in the enum.
    if (i >= static_cast<std::size_t>(Status::Written) && count == 0) continue;
    std::snprintf(line, sizeof line, "  %-10s %6zu\n", StatusNames[i], count);
    out << line;
  }
  sets([&](const ReportedSet& set) {
    if (Passes(set.outcome.status)) return;
    std::snprintf(line, sizeof line, "%-9s ", StatusName(set.outcome.status));
    // Path and description go straight to the stream because they can be longer than `line`; only
    // the padded status is formatted in the buffer.
    out << line << set.path << ": " << Describe(set.outcome) << '\n';
  });
}

// Empty strings and absent optionals are left out, and DataSetFromJson restores them as defaults.
// An archived or new line that is present but empty is still written, since an empty line is not
// the same as the end of the file.
std::string DataSetJson(const ReportedSet& set, bool withSeconds) {
  const Outcome& o = set.outcome;
  std::string out = "{\"path\": " + JsonString(set.path) + ", \"status\": \"" +
                    StatusName(o.status) + '"';
  if (!o.file.empty()) out += ", \"file\": " + JsonString(o.file);
  if (o.status == Status::Differs) out += ", \"line\": " + std::to_string(o.line);
  if (o.archivedLine) out += ", \"archived\": " + JsonString(*o.archivedLine);
  if (o.newLine) out += ", \"new\": " + JsonString(*o.newLine);
  if (o.ulps) out += ", \"ulps\": " + std::to_string(*o.ulps);
  if (!o.message.empty()) out += ", \"message\": " + JsonString(o.message);
  if (withSeconds) out += ", \"seconds\": " + Seconds(o.seconds);
  return out + '}';
}

// On failure `set` may be partly filled, so callers should use it only after true.
bool DataSetFromJson(const Json& json, ReportedSet& set, std::string& error) {
  set = ReportedSet{};
  auto text = [&](const char* name, std::string& into) {
    // An absent field is no error and leaves the default; path and status are therefore also
    // checked with Has below.
    if (!json.Has(name)) return true;
    if (json[name].kind != Json::Kind::String) return false;
    into = json[name].text;
    return true;
  };
  auto optionalText = [&](const char* name, std::optional<std::string>& into) {
    std::string value;
    if (!json.Has(name)) return true;
    if (!text(name, value)) return false;
    into = value;
    return true;
  };
  std::string status;
  Outcome& o = set.outcome;
  // The order matters: the kind is tested before any field is looked up, and the status text is
  // read before StatusFromName translates it.
  if (json.kind != Json::Kind::Object || !json.Has("path") || !text("path", set.path) ||
      !json.Has("status") || !text("status", status) || !StatusFromName(status, o.status) ||
      !text("file", o.file) || !optionalText("archived", o.archivedLine) ||
      !optionalText("new", o.newLine) || !text("message", o.message)) {
    error = "a data set without its path and status, or with a field of the wrong kind";
    return false;
  }
  if (json.Has("line")) o.line = static_cast<int64_t>(json["line"].number);
  // Read from the digits rather than the number, because a double holds whole numbers exactly only
  // up to 2^53.
  if (json.Has("ulps")) o.ulps = std::stoull(json["ulps"].text);
  if (json.Has("seconds")) o.seconds = json["seconds"].number;
  return true;
}

namespace {

// ["a", "b"]
std::string JsonStrings(const std::vector<std::string>& texts) {
  std::string out = "[";
  // A size of 1 means only the bracket has been written, so the first element gets no comma.
  for (const std::string& text : texts) out += (out.size() == 1 ? "" : ", ") + JsonString(text);
  return out + "]";
}

}  // namespace

// Leaves out the outer braces so that WriteJson can append the fields after its own in one object.
// `signal` and `follow links` appear only when set, and InfoFromJson takes their absence as none
// and false.
std::string InfoJson(const ReportInfo& info) {
  std::string out = "\"complete\": " + std::string(info.complete ? "true" : "false");
  if (!info.signal.empty()) out += ", \"signal\": " + JsonString(info.signal);
  out += ", \"roots\": " + JsonStrings(info.roots) + ", \"dirs\": " + JsonStrings(info.dirs);
  if (info.followLinks) out += ", \"follow links\": true";
  out += ", \"archive\": " + JsonString(info.archive) +
         ", \"program\": {\"path\": " + JsonString(info.programPath) +
         ", \"version\": " + JsonString(info.programVersion) +
         ", \"sha256\": " + JsonString(info.programSha256) + "}" +
         ", \"shard\": \"" + std::to_string(info.shard.index) + "/" +
         std::to_string(info.shard.count) + "\"" +
         ", \"datasets in archive\": " + std::to_string(info.archiveDatasets) +
         ", \"datasets in shard\": " + std::to_string(info.shardDatasets) +
         ", \"host\": " + JsonString(info.host) + ", \"jobs\": " + std::to_string(info.jobs) +
         ", \"start\": " + JsonString(info.start) +
         ", \"end\": " + JsonString(info.end) + ", \"seconds\": " + Seconds(info.seconds);
  return out;
}

// Exceptions thrown while reading end in the catch below and become `error`; `info` may then be
// partly filled.
bool InfoFromJson(const Json& json, ReportInfo& info, std::string& error) {
  info = ReportInfo{};
  try {
    info.complete = json["complete"].boolean;
    if (json.Has("signal")) info.signal = json["signal"].text;
    for (const Json& root : json["roots"].items) info.roots.push_back(root.text);
    // Reports of earlier versions have neither.
    if (json.Has("dirs")) {
      for (const Json& dir : json["dirs"].items) info.dirs.push_back(dir.text);
    }
    info.followLinks = json.Has("follow links") && json["follow links"].boolean;
    info.archive = json["archive"].text;
    const Json& program = json["program"];
    info.programPath = program["path"].text;
    info.programVersion = program["version"].text;
    info.programSha256 = program["sha256"].text;
    std::optional<Shard> shard = ParseShard(json["shard"].text);
    // Thrown so that a bad shard takes the same way out as the other errors.
    if (!shard) throw std::runtime_error("a shard that is not K/N");
    info.shard = *shard;
    info.archiveDatasets = static_cast<std::size_t>(json["datasets in archive"].number);
    info.shardDatasets = static_cast<std::size_t>(json["datasets in shard"].number);
    info.host = json["host"].text;
    info.jobs = json.Has("jobs") ? static_cast<unsigned>(json["jobs"].number) : 0;
    info.start = json["start"].text;
    info.end = json.Has("end") ? json["end"].text : "";
    info.seconds = json.Has("seconds") ? json["seconds"].number : 0;
  } catch (const std::exception& e) {
    error = std::string("not a report of curves-replay (") + e.what() + ")";
    return false;
  }
  return true;
}

void WriteJson(std::ostream& out, const ReportedSets& sets, const ReportInfo& info,
               std::size_t notListed) {
  out << "{\"datasets\": [";
  bool first = true;
  sets([&](const ReportedSet& set) {
    // The separator is written before each set but the first, since the callback does not tell
    // which one is last. Seconds for each set are left out here.
    out << (first ? "\n  " : ",\n  ") << DataSetJson(set, false);
    first = false;
  });
  Counts c = CountOutcomes(sets, notListed);
  out << "\n], \"summary\": {\"datasets\": " << c.total;
  // Unlike the summary table, zero counts are written as well, so scripts find every status.
  for (std::size_t i = 0; i < StatusCount; ++i) {
    out << ", \"" << StatusNames[i] << "\": " << c.byStatus[i];
  }
  out << "},\n" << InfoJson(info) << "}\n";
}

void WriteJunit(std::ostream& out, const ReportedSets& sets, double seconds,
                const Unlisted& unlisted) {
  // Counted without the unlisted sets: each unlisted group becomes one testcase however many sets
  // it stands for, and the tests attribute must match the testcases written.
  Counts c = CountOutcomes(sets);
  // Must be worked out before the groups are added to the total. With one identical, one
  // differing, one not run and one group, failures are 3 - 1 - 0 - 1 = 1, tests 4 and skipped 2.
  std::size_t failures =
      c.total - c.Of(Status::Identical) - c.Of(Status::Written) - c.Of(Status::NotRun);
  c.total += unlisted.size();
  std::size_t skipped = c.Of(Status::NotRun) + unlisted.size();
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<testsuites tests=\"" << c.total << "\" failures=\"" << failures
      << "\" errors=\"0\" time=\"" << Seconds(seconds) << "\">\n"
      << "  <testsuite name=\"curves-replay\" tests=\"" << c.total << "\" failures=\""
      << failures << "\" errors=\"0\" skipped=\"" << skipped << "\" time=\"" << Seconds(seconds)
      << "\">\n";
  sets([&](const ReportedSet& set) {
    const Outcome& o = set.outcome;
    out << "    <testcase classname=\"curves-replay\" name=\"" << XmlText(set.path)
        << "\" time=\"" << Seconds(o.seconds) << '"';
    if (Passes(o.status)) {
      out << "/>\n";
      return;
    }
    // Escaped once for both uses below, the message attribute and the element's text; Describe
    // puts quotes around lines, which would otherwise end the attribute.
    std::string description = XmlText(Describe(o));
    if (o.status == Status::NotRun) {
      out << ">\n      <skipped message=\"" << description << "\"/>\n    </testcase>\n";
      return;
    }
    out << ">\n      <failure type=\"" << StatusName(o.status) << "\" message=\"" << description
        << "\">" << StatusName(o.status) << ": " << description << "</failure>\n"
        << "    </testcase>\n";
  });
  for (const auto& [name, why] : unlisted) {
    out << "    <testcase classname=\"curves-replay\" name=\"" << XmlText(name)
        << "\" time=\"0.000\">\n      <skipped message=\"" << XmlText(why)
        << "\"/>\n    </testcase>\n";
  }
  out << "  </testsuite>\n</testsuites>\n";
}

std::string ProgressLine(std::size_t done, std::size_t total, std::size_t notIdentical,
                         double seconds) {
  // No elapsed time gives a rate of 0, which also selects the form without a time left.
  double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  char line[160];
  if (rate > 0 && done < total) {
    // Rounded to the nearest second: 120 sets left at 45.1/s take 2.66 s, shown as 0:03. Minutes
    // are not split into hours, so 3725 s is shown as 62:05.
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
