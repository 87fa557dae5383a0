#include "ui/view/tag_ranges.h"

#include <algorithm>
#include <unordered_map>

#include "base/utf8.h"

namespace qm {

namespace {

std::string index_of(long long line, long long col) {
  return std::to_string(line) + "." + std::to_string(col);
}

}  // namespace

std::vector<std::string> tag_names(std::string_view list) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < list.size()) {
    if (list[i] == ' ') {
      ++i;
      continue;
    }
    std::string name;
    if (list.substr(i, 2) == "{}") {
      i += 2;
    } else {
      while (i < list.size() && list[i] != ' ') {
        char c = list[i++];
        if (c == '\\' && i < list.size()) {
          c = list[i++];
          switch (c) {
            case 'n': c = '\n'; break;
            case 't': c = '\t'; break;
            case 'r': c = '\r'; break;
            case 'f': c = '\f'; break;
            case 'v': c = '\v'; break;
            case 'x':  // tcl_list writes NUL as \x00
              if (list.substr(i, 2) == "00") {
                i += 2;
                c = '\0';
              }
              break;
            default: break;
          }
        }
        name.push_back(c);
      }
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::string joined_text(std::span<const ViewRun> runs) {
  std::size_t size = 0;
  for (const ViewRun& r : runs) size += r.text.size();
  std::string out;
  out.reserve(size);
  for (const ViewRun& r : runs) out += r.text;
  return out;
}

long long line_count(std::span<const ViewRun> runs) {
  long long n = 0;
  for (const ViewRun& r : runs) n += std::count(r.text.begin(), r.text.end(), '\n');
  return n;
}

std::vector<TagRanges> tag_ranges(std::span<const ViewRun> runs, long long first_line,
                                  int wide_char_width) {
  std::vector<TagRanges> out;
  std::unordered_map<std::string, std::size_t> slot;
  long long line = first_line, col = 0;
  for (const ViewRun& r : runs) {
    const std::string start = index_of(line, col);
    std::size_t pos = 0;
    char32_t cp = 0;
    while (utf8_next(r.text, pos, cp)) {
      if (cp == U'\n') {
        ++line;
        col = 0;
      } else {
        col += cp > 0xFFFF ? wide_char_width : 1;
      }
    }
    if (r.text.empty()) continue;
    const std::string end = index_of(line, col);
    for (std::string& name : tag_names(r.tags)) {
      auto [it, fresh] = slot.try_emplace(name, out.size());
      if (fresh) out.push_back({std::move(name), {}});
      std::vector<std::string>& idx = out[it->second].indices;
      if (!idx.empty() && idx.back() == start)
        idx.back() = end;
      else {
        idx.push_back(start);
        idx.push_back(end);
      }
    }
  }
  return out;
}

}  // namespace qm
