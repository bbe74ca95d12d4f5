/*
 * Runs poppler's command line tools through the shell and picks page counts, text and word boxes
 * out of what they print. A path is quoted into a command line, CommandOutput collects its
 * standard output, and the callers parse that. Exit codes are not passed on and the tools' error
 * messages go to /dev/null, so a failed tool shows only as output without the expected parts.
 */
#include "tests/support/pdf_reading.h"

#include <cstdio>
#include <cstdlib>

namespace testing_support {
namespace {

// The shell expands nothing inside single quotes. A quote in the path closes the string, adds an
// escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& path) {
  std::string q = "'";
  for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The number after `name="` in `tag`.
double Attribute(const std::string& tag, const char* name) {
  // The key ends with the opening quote, so atof starts right at the value and stops at the
  // closing quote. A missing attribute gives 0.
  const std::string key = std::string(name) + "=\"";
  const std::size_t at = tag.find(key);
  return at == std::string::npos ? 0 : std::atof(tag.c_str() + at + key.size());
}

// The five entities pdftotext writes in its HTML.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    bool found = false;
    for (const auto& [entity, c] : kEntities) {
      const std::string e = entity;
      if (text.compare(i, e.size(), e) == 0) {
        out += c;
        // The loop's own step passes the last character: for &lt; at 0, i becomes 3, then 4.
        // Output is not scanned again, so &amp;lt; ends as &lt;.
        i += e.size() - 1;
        found = true;
        break;
      }
    }
    if (!found) out += '&';
  }
  return out;
}

}  // namespace

std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

bool HavePdfTools() {
  return std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") == 0;
}

int PdfPageCount(const std::string& pdf) {
  const std::string info = CommandOutput("pdfinfo " + Quoted(pdf) + " 2>/dev/null");
  int pages = -1;
  if (const std::size_t at = info.find("Pages:"); at != std::string::npos)
    std::sscanf(info.c_str() + at, "Pages: %d", &pages);
  return pages;
}

std::string PdfPageText(const std::string& pdf, int page, bool layout) {
  const std::string n = std::to_string(page);
  return CommandOutput("pdftotext " + std::string(layout ? "-layout " : "") + "-f " + n + " -l " + n + " " +
                       Quoted(pdf) + " - 2>/dev/null");
}

std::vector<PdfPageWords> PdfWords(const std::string& pdf) {
  const std::string html = CommandOutput("pdftotext -bbox " + Quoted(pdf) + " - 2>/dev/null");
  std::vector<PdfPageWords> pages;
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    const std::size_t end = html.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = html.substr(at, end - at + 1);
    // Words go to the page pushed last, so a word tag before the first page tag is skipped.
    if (tag.rfind("<page ", 0) == 0) {
      pages.push_back({Attribute(tag, "width"), Attribute(tag, "height"), {}});
    } else if (tag.rfind("<word ", 0) == 0 && !pages.empty()) {
      const std::size_t close = html.find("</word>", end);
      if (close == std::string::npos) break;
      pages.back().words.push_back({Unescaped(html.substr(end + 1, close - end - 1)), Attribute(tag, "xMin"),
                                    Attribute(tag, "yMin"), Attribute(tag, "xMax"), Attribute(tag, "yMax")});
    }
  }
  return pages;
}

}  // namespace testing_support
