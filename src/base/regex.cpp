// Rewrites a Python-style pattern into PCRE2 syntax, compiles it once and runs it over byte
// strings. Single attempts and repeated scans all end in run(), which copies PCRE2's offsets into
// a RegexMatch; for_each_match() drives it across a text for iteration, substitution and
// splitting. Replacement templates are parsed into pieces before the scan starts. A match holds a
// view of the subject, not a copy, so the caller's text must outlive it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "base/regex.h"

#include <pcre2.h>

#include <cctype>

#include "base/utf8.h"

namespace qm {

namespace {

// Python's str.isspace() set, as class items. PCRE2's own \s with UCP lacks \x1c-\x1f and \x85.
constexpr std::string_view kSpaceItems =
    "\\t-\\r\\x1c-\\x20\\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}"
    "\\x{205f}\\x{3000}";
// Everything else, so that \S can stand inside a class too.
constexpr std::string_view kNonSpaceItems =
    "\\x{0}-\\x{8}\\x{e}-\\x{1b}\\x{21}-\\x{84}\\x{86}-\\x{9f}\\x{a1}-\\x{167f}\\x{1681}-\\x{1fff}"
    "\\x{200b}-\\x{2027}\\x{202a}-\\x{202e}\\x{2030}-\\x{205e}\\x{2060}-\\x{2fff}\\x{3001}-\\x{10ffff}";

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Rewrites the Python spellings PCRE2 reads differently: \s and \S (Python's white-space set),
// \Z (Python: the very end) and \uXXXX / \UXXXXXXXX (not known to PCRE2).
std::string translate_pattern(std::string_view p, bool verbose) {
  // One pass from left to right, where each branch copies or rewrites a whole construct and moves
  // i past it. Escapes are taken first, in and out of classes, and class content next, so the
  // later rules for {, ( and # never touch characters that are literal inside brackets.
  std::string out;
  out.reserve(p.size() + 64);
  bool in_class = false;
  std::size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    if (c == '\\' && i + 1 < p.size()) {
      const char e = p[i + 1];
      if (e == 's' || e == 'S') {
        // Inside a class only the bare items can be added, since a bracketed set does not nest
        // there: [\s,] becomes [ + items + ,]. Outside, the items get brackets of their own,
        // negated for \S.
        if (in_class)
          out += e == 's' ? kSpaceItems : kNonSpaceItems;
        else
          out += std::string(e == 's' ? "[" : "[^") + std::string(kSpaceItems) + "]";
        i += 2;
        continue;
      }
      // PCRE2's \Z also matches before a final newline; \z matches at the very end only.
      if (e == 'Z' && !in_class) {
        out += "\\z";
        i += 2;
        continue;
      }
      if (e == 'u' || e == 'U') {
        const std::size_t n = e == 'u' ? 4 : 8;
        bool ok = i + 2 + n <= p.size();
        for (std::size_t k = 0; ok && k < n; ++k) ok = is_hex(p[i + 2 + k]);
        if (ok) {
          out += "\\x{" + std::string(p.substr(i + 2, n)) + "}";
          i += 2 + n;
          continue;
        }
      }
      if (e == 'Q') {  // literal run up to \E
        const std::size_t end = p.find("\\E", i + 2);
        const std::size_t stop = end == std::string_view::npos ? p.size() : end + 2;
        out.append(p.substr(i, stop - i));
        i = stop;
        continue;
      }
      // Any other escape is copied as a pair, so that \[ does not open a class and the second
      // backslash of \\s is not taken for the start of \s.
      out.append(p.substr(i, 2));
      i += 2;
      continue;
    }
    if (in_class) {
      // A POSIX item such as [:alpha:] is copied whole, because its inner ] would otherwise end
      // the class too early.
      if (c == '[' && i + 1 < p.size() && (p[i + 1] == ':' || p[i + 1] == '.' || p[i + 1] == '=')) {
        const char kind = p[i + 1];
        const std::size_t end = p.find(std::string{kind, ']'}, i + 2);
        if (end != std::string_view::npos) {
          out.append(p.substr(i, end + 2 - i));
          i = end + 2;
          continue;
        }
      }
      if (c == ']') in_class = false;
      out.push_back(c);
      ++i;
      continue;
    }
    if (c == '[') {
      in_class = true;
      out.push_back(c);
      ++i;
      if (i < p.size() && p[i] == '^') out.push_back(p[i++]);
      if (i < p.size() && p[i] == ']') out.push_back(p[i++]);  // a leading ] is literal
      continue;
    }
    if (c == '{' && i + 1 < p.size() && p[i + 1] == ',') {
      // Python reads x{,n} as x{0,n}; PCRE2 10.42 would take the braces literally.
      std::size_t k = i + 2;
      while (k < p.size() && p[k] >= '0' && p[k] <= '9') ++k;
      // At least one digit and a closing brace are needed. For x{,5} this writes {0 and steps over
      // the brace only; the following rounds copy ,5} and give x{0,5}.
      if (k > i + 2 && k < p.size() && p[k] == '}') {
        out += "{0";
        ++i;
        continue;
      }
    }
    if (c == '(' && i + 2 < p.size() && p[i + 1] == '?' && std::isalpha(static_cast<unsigned char>(p[i + 2]))) {
      // Inline flags such as (?x) or (?ix:...): note verbose mode for the comment rule below.
      std::size_t k = i + 2;
      // This only looks ahead; the characters themselves are copied further down. Letters after a
      // minus switch flags off, so the x in (?i-x) does not turn verbose on.
      bool on = true;
      while (k < p.size() && (std::isalpha(static_cast<unsigned char>(p[k])) || p[k] == '-')) {
        if (p[k] == '-') on = false;
        if (p[k] == 'x' && on) verbose = true;
        ++k;
      }
    }
    // Comments are copied in one go, here and in the verbose rule below, so that a [ or \s in
    // their text is neither rewritten nor taken as the start of a class.
    if (c == '(' && p.substr(i, 3) == "(?#") {  // comment group
      const std::size_t end = p.find(')', i);
      const std::size_t stop = end == std::string_view::npos ? p.size() : end + 1;
      out.append(p.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (verbose && c == '#') {  // comment to the end of the line
      const std::size_t end = p.find('\n', i);
      const std::size_t stop = end == std::string_view::npos ? p.size() : end;
      out.append(p.substr(i, stop - i));
      i = stop;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace

// Sole owner of the compiled pattern. Copying is deleted because two owners would free the same
// code twice.
struct Regex::Impl {
  pcre2_code* code = nullptr;
  std::size_t groups = 0;
  Impl() = default;
  ~Impl() {
    if (code) pcre2_code_free(code);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
};

// Gives a view into the subject, valid as long as that text is. An unmatched group and an index
// past the last group both give an empty view.
std::string_view RegexMatch::group(std::size_t i) const {
  if (!matched(i)) return {};
  const auto b = static_cast<std::size_t>(offsets[2 * i]);
  const auto e = static_cast<std::size_t>(offsets[2 * i + 1]);
  if (e < b || e > subject.size()) return {};
  return subject.substr(b, e - b);
}

Regex::Regex(std::string_view pattern, unsigned flags) : impl_(std::make_unique<Impl>()) {
  // With PCRE2_MATCH_INVALID_UTF a subject may hold broken UTF-8: such bytes do not match, but
  // they cause no error. The subject is therefore passed on unaltered and offsets fit the caller's
  // bytes. The pattern has no such allowance and is sanitized before compiling.
  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  if (flags & IGNORECASE) options |= PCRE2_CASELESS;
  if (flags & MULTILINE) options |= PCRE2_MULTILINE;
  if (flags & DOTALL) options |= PCRE2_DOTALL;
  if (flags & VERBOSE) options |= PCRE2_EXTENDED;
  const std::string translated = translate_pattern(utf8_sanitize(pattern), (flags & VERBOSE) != 0);

  pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
  // Makes \n the only line end for dot, ^, $ and verbose comments, whatever default the PCRE2
  // library was built with.
  if (ctx) pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);
  int err = 0;
  PCRE2_SIZE err_offset = 0;
  impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), options,
                              &err, &err_offset, ctx);
  if (ctx) pcre2_compile_context_free(ctx);
  if (!impl_->code) {
    PCRE2_UCHAR msg[256];
    pcre2_get_error_message(err, msg, sizeof msg);
    throw RegexError("bad regular expression '" + std::string(pattern) + "': " +
                     reinterpret_cast<const char*>(msg));
  }
  // JIT is an optimisation only; without it the interpreter runs the same pattern.
  pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE);
  uint32_t count = 0;
  pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &count);
  impl_->groups = count;
}

// Defaulted here rather than in the header, because unique_ptr needs the complete Impl to destroy
// it.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

// A moved-from Regex has no Impl. It reports 0 groups, and the matching methods check for this
// too.
std::size_t Regex::groups() const { return impl_ ? impl_->groups : 0; }

namespace {

// Frees the match block on every return path of run().
struct MatchData {
  pcre2_match_data* md;
  explicit MatchData(const pcre2_code* code) : md(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~MatchData() {
    if (md) pcre2_match_data_free(md);
  }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
};

// One match attempt from pos; nullopt on no match and on a matching error (limits hit).
std::optional<RegexMatch> run(const pcre2_code* code, std::size_t groups, std::string_view s, std::size_t pos,
                              uint32_t options) {
  if (!code || pos > s.size()) return std::nullopt;
  MatchData data(code);
  if (!data.md) return std::nullopt;
  const auto subject = reinterpret_cast<PCRE2_SPTR>(s.data());
  // The whole subject is passed with pos as an offset, not a cut-off tail, so look-behind can see
  // the text before pos and offsets count from the start of s.
  int rc = pcre2_match(code, subject, s.size(), pos, options, data.md, nullptr);
  // The JIT stack can run out on a subject that the interpreter still handles, so the attempt is
  // repeated once without JIT.
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
    rc = pcre2_match(code, subject, s.size(), pos, options | PCRE2_NO_JIT, data.md, nullptr);
  if (rc < 0) return std::nullopt;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.md);
  const uint32_t pairs = pcre2_get_ovector_count(data.md);
  RegexMatch m;
  m.subject = s;
  m.offsets.assign(2 * (groups + 1), -1);
  for (std::size_t g = 0; g <= groups && g < pairs; ++g) {
    // rc is one more than the highest group that matched. For (a)|(b), subject "a" gives rc 2, so
    // group 2 is skipped by the first test; subject "b" gives rc 3 with group 1 marked unset. Both
    // keep the -1 filled in above.
    if (g >= static_cast<std::size_t>(rc) || ov[2 * g] == PCRE2_UNSET) continue;
    m.offsets[2 * g] = static_cast<std::ptrdiff_t>(ov[2 * g]);
    m.offsets[2 * g + 1] = static_cast<std::ptrdiff_t>(ov[2 * g + 1]);
  }
  // \K can put the start after the end; treat such a match as empty at its end.
  if (m.offsets[0] > m.offsets[1]) m.offsets[0] = m.offsets[1];
  return m;
}

// Calls f for each match as Python 3.7+ finds them: after an empty match the next one may not
// be empty at the same place, but an empty match right after a non-empty one is allowed.
template <typename F>
void for_each_match(const pcre2_code* code, std::size_t groups, std::string_view s, int count, F f) {
  std::size_t pos = 0;
  bool last_empty = false;
  int found = 0;
  while (pos <= s.size() && (count <= 0 || found < count)) {
    // PCRE2_NOTEMPTY_ATSTART rules out an empty match at pos but lets the search move on. For a*
    // on "baac" the matches are 0-0, 1-3, 3-3 and 4-4; the next attempt at 4 finds nothing and
    // ends the loop.
    auto m = run(code, groups, s, pos, last_empty ? PCRE2_NOTEMPTY_ATSTART : 0);
    if (!m) break;
    const auto start = static_cast<std::size_t>(m->start());
    const auto end = static_cast<std::size_t>(m->end());
    if (end < pos || (last_empty && end == pos && start == pos)) break;  // no progress
    ++found;
    last_empty = start == end;
    pos = end;
    f(*m);
  }
}

[[noreturn]] void bad_template(std::string_view why) { throw RegexError("bad replacement: " + std::string(why)); }

// A parsed replacement: literal text and group references, in order.
struct Piece {
  // Used only when group is negative; otherwise the piece stands for that group's text.
  std::string text;
  long group = -1;
};

// Splits a template into pieces: a\1b gives the text "a", group 1 and the text "b". Literal
// characters gather in lit until a reference or the end flushes them, which keeps the order.
// References are checked against the group count here, so expansion need not check them again.
std::vector<Piece> parse_template(std::string_view t, std::size_t groups, const pcre2_code* code) {
  std::vector<Piece> pieces;
  std::string lit;
  auto flush = [&] {
    if (!lit.empty()) pieces.push_back({std::move(lit), -1});
    lit.clear();
  };
  auto add_group = [&](long g) {
    if (g < 0 || static_cast<std::size_t>(g) > groups) bad_template("invalid group reference " + std::to_string(g));
    flush();
    pieces.push_back({"", g});
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c != '\\') {
      lit.push_back(c);
      continue;
    }
    if (i + 1 >= t.size()) bad_template("bad escape (end of pattern)");
    const char e = t[++i];
    auto is_digit = [](char d) { return d >= '0' && d <= '9'; };
    auto is_oct = [](char d) { return d >= '0' && d <= '7'; };
    if (e == 'g') {
      if (i + 1 >= t.size() || t[i + 1] != '<') bad_template("missing <");
      const std::size_t close = t.find('>', i + 2);
      if (close == std::string_view::npos) bad_template("missing >, unterminated name");
      const std::string name(t.substr(i + 2, close - i - 2));
      if (name.empty()) bad_template("missing group name");
      long g = -1;
      if (name.find_first_not_of("0123456789") == std::string::npos) {
        // More than nine digits become -1, which add_group rejects, so std::stol cannot overflow.
        g = name.size() > 9 ? -1 : std::stol(name);
      } else {
        const int n = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
        if (n < 0) throw RegexError("unknown group name '" + name + "'");
        g = n;
      }
      add_group(g);
      i = close;
    } else if (e == '0') {
      // \0 and up to two more octal digits: a character code.
      unsigned v = 0;
      std::size_t k = i + 1;
      for (int n = 0; n < 2 && k < t.size() && is_oct(t[k]); ++n, ++k) v = v * 8 + static_cast<unsigned>(t[k] - '0');
      utf8_append(lit, v);
      // The for loop adds one to i, so it is left on the last character used. \012 gives 1 * 8 + 2
      // = 10, a newline.
      i = k - 1;
    } else if (is_digit(e)) {
      // Three octal digits are a character code and take precedence over a group number: \101 is
      // 64 + 0 + 1 = 65, "A". Otherwise one or two decimal digits name a group, so \12 is group
      // 12, not group 1 followed by "2".
      if (i + 2 < t.size() && is_oct(e) && is_oct(t[i + 1]) && is_oct(t[i + 2])) {
        const unsigned v = static_cast<unsigned>((e - '0') * 64 + (t[i + 1] - '0') * 8 + (t[i + 2] - '0'));
        if (v > 0377) bad_template("octal escape outside range");
        utf8_append(lit, v);
        i += 2;
      } else {
        long g = e - '0';
        if (i + 1 < t.size() && is_digit(t[i + 1])) g = g * 10 + (t[++i] - '0');
        add_group(g);
      }
    } else {
      switch (e) {
        case '\\': lit.push_back('\\'); break;
        case 'n': lit.push_back('\n'); break;
        case 't': lit.push_back('\t'); break;
        case 'r': lit.push_back('\r'); break;
        case 'f': lit.push_back('\f'); break;
        case 'v': lit.push_back('\v'); break;
        case 'a': lit.push_back('\a'); break;
        case 'b': lit.push_back('\b'); break;
        default:
          if (std::isalpha(static_cast<unsigned char>(e))) bad_template(std::string("bad escape \\") + e);
          lit.push_back('\\');  // Python keeps unknown non-letter escapes as they are
          lit.push_back(e);
      }
    }
  }
  flush();
  return pieces;
}

}  // namespace

std::optional<RegexMatch> Regex::match(std::string_view s, std::size_t pos) const {
  return run(impl_ ? impl_->code : nullptr, groups(), s, pos, PCRE2_ANCHORED);
}

std::optional<RegexMatch> Regex::fullmatch(std::string_view s) const {
  // The end condition is part of the match, so the engine backtracks to meet it: a|ab fits all of
  // "ab", although a plain match would stop after "a".
  return run(impl_ ? impl_->code : nullptr, groups(), s, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

std::optional<RegexMatch> Regex::search(std::string_view s, std::size_t pos) const {
  return run(impl_ ? impl_->code : nullptr, groups(), s, pos, 0);
}

std::vector<RegexMatch> Regex::finditer(std::string_view s) const {
  std::vector<RegexMatch> out;
  if (!impl_) return out;
  for_each_match(impl_->code, groups(), s, 0, [&](const RegexMatch& m) { out.push_back(m); });
  return out;
}

std::vector<std::string> Regex::findall(std::string_view s) const {
  std::vector<std::string> out;
  const std::size_t g = groups() > 0 ? 1 : 0;
  // Copies the text, so unlike the matches of finditer the result does not depend on s staying
  // alive. A group that took no part adds an empty string.
  for (const auto& m : finditer(s)) out.emplace_back(m.group(g));
  return out;
}

std::string Regex::sub(std::string_view repl, std::string_view s, int count) const {
  if (!impl_) return std::string(s);
  // Parsed once, before any matching, so a bad template throws even when the pattern matches
  // nothing.
  const auto pieces = parse_template(repl, groups(), impl_->code);
  return sub(
      [&](const RegexMatch& m) {
        std::string r;
        for (const auto& p : pieces) {
          if (p.group < 0)
            r += p.text;
          else
            r += m.group(static_cast<std::size_t>(p.group));
        }
        return r;
      },
      s, count);
}

std::string Regex::sub(const std::function<std::string(const RegexMatch&)>& repl, std::string_view s,
                       int count) const {
  if (!impl_) return std::string(s);
  std::string out;
  std::size_t last = 0;
  for_each_match(impl_->code, groups(), s, count, [&](const RegexMatch& m) {
    const auto start = static_cast<std::size_t>(m.start());
    // last is the end of the text already handled. The test keeps the unsigned difference from
    // wrapping around, and std::max below keeps last from moving back.
    if (start >= last) out.append(s.substr(last, start - last));
    out += repl(m);
    last = std::max(last, static_cast<std::size_t>(m.end()));
  });
  out.append(s.substr(last));
  return out;
}

// Each match adds the text before it and then one entry per group, and the rest of the text comes
// last, even when empty. Splitting "a,b" on (,) gives "a", ",", "b". Empty matches split as well:
// x* on "ab" gives "", "a", "b", "".
std::vector<std::string> Regex::split(std::string_view s) const {
  std::vector<std::string> out;
  if (!impl_) return {std::string(s)};
  std::size_t last = 0;
  for_each_match(impl_->code, groups(), s, 0, [&](const RegexMatch& m) {
    const auto start = static_cast<std::size_t>(m.start());
    out.emplace_back(start >= last ? s.substr(last, start - last) : std::string_view());
    for (std::size_t g = 1; g <= groups(); ++g) out.emplace_back(m.group(g));
    last = std::max(last, static_cast<std::size_t>(m.end()));
  });
  out.emplace_back(s.substr(last));
  return out;
}

}  // namespace qm
