#include "engine/language.hpp"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#ifndef TARNWICK_LOCALE_DIR
#define TARNWICK_LOCALE_DIR "/usr/share/locale"
#endif
#ifndef TARNWICK_LOCALE_FROM_BIN
#define TARNWICK_LOCALE_FROM_BIN "../share/locale"
#endif

namespace engine::language {

namespace {

constexpr const char* kDomain = "tarnwick";

struct Form {
  const char* code;
  const char* thousands;
  const char* decimal;
};
// As each language's own locale writes them; French groups with a narrow no-break space.
constexpr Form kForms[] = {
    {"en", ",", "."}, {"de", ".", ","}, {"fr", "\u202f", ","}, {"es", ".", ","}, {"ja", ",", "."}};

struct State {
  std::mutex mutex;
  std::string current = "en";
  const Form* form = &kForms[0];
  std::string folder;
  uint64_t generation = 0;
  // Each text once per language: a frame draws the same labels again and again.
  std::unordered_map<std::string, std::string> shown;
  std::unordered_map<std::string, bool> known;
};

State& S() {
  static State s;
  return s;
}

std::string Environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The desktop's LANGUAGE as the program found it: `Use` sets its own for gettext.
const std::string& StartingLanguageList() {
  static const std::string list = Environment("LANGUAGE");
  return list;
}
std::string EnvironmentAtStart(const char* name) {
  if (std::strcmp(name, "LANGUAGE") == 0) return StartingLanguageList();
  return Environment(name);
}

bool IsOffered(const std::string& code) {
  for (const Offer& o : Offered())
    if (o.code == code) return true;
  return false;
}

// "de_AT.UTF-8@euro" -> "de".
std::string CodeOf(const std::string& locale) {
  std::string code = locale.substr(0, locale.find_first_of("_.@"));
  for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return code;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of a group separator at `at` that has a digit after it, or 0.
size_t SeparatorAt(std::string_view s, size_t at) {
  for (std::string_view sep : {std::string_view(","), std::string_view("."), std::string_view("\u202f"),
                               std::string_view("\u00a0")})
    if (s.substr(at, sep.size()) == sep && at + sep.size() < s.size() && IsDigit(s[at + sep.size()]))
      return sep.size();
  return 0;
}

// `text` with each number (digits, their separators, a unit letter as in "1.5M") as "%s", and
// the numbers in order. A "%" of the text itself is written "%%", as the catalogs hold it.
std::string Pattern(const std::string& text, std::vector<std::string>& numbers) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (!IsDigit(text[i])) {
      if (text[i] == '%') out += '%';
      out += text[i++];
      continue;
    }
    size_t j = i;
    while (j < text.size()) {
      if (IsDigit(text[j])) {
        ++j;
      } else if (size_t sep = SeparatorAt(text, j)) {
        j += sep;
      } else {
        break;
      }
    }
    if (j < text.size() && std::strchr("KMBT", text[j]) && (j + 1 == text.size() || !IsLetter(text[j + 1]))) ++j;
    numbers.push_back(text.substr(i, j - i));
    out += "%s";
    i = j;
  }
  return out;
}

// gettext's answer, or null where the catalog has no entry (gettext hands back its argument).
const char* Lookup(const std::string& msgid) {
  const char* got = dgettext(kDomain, msgid.c_str());
  return got == msgid.c_str() ? nullptr : got;
}

// `pattern` with its "%s" and "%N$s" filled from `parts` and "%%" as "%".
std::string Fill(std::string_view pattern, const std::vector<std::string>& parts) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    char c = pattern[i + 1];
    if (c == '%') {
      out += '%';
      ++i;
    } else if (c == 's') {
      if (next < parts.size()) out += parts[next];
      ++next;
      ++i;
    } else if (IsDigit(c)) {
      size_t j = i + 1;
      size_t index = 0;
      while (j < pattern.size() && IsDigit(pattern[j])) index = index * 10 + static_cast<size_t>(pattern[j++] - '0');
      if (j + 1 < pattern.size() && pattern[j] == '$' && pattern[j + 1] == 's') {
        if (index >= 1 && index <= parts.size()) out += parts[index - 1];
        i = j + 1;
      } else {
        out += '%';
      }
    } else {
      out += '%';
    }
  }
  return out;
}

// `digits` with a separator before each group of three from the right.
std::string GroupDigits(const std::string& digits, const char* separator) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

// A number written in English's groups ("10,000") in `form`'s; any other as it is.
std::string InForm(const std::string& number, const Form& form) {
  const size_t first = number.find(',');
  if (first == std::string::npos || first == 0 || first > 3 || (number.size() - first) % 4 != 0) return number;
  std::string digits;
  for (size_t i = 0; i < number.size(); ++i) {
    if (i >= first && (i - first) % 4 == 0) {
      if (number[i] != ',') return number;
    } else if (IsDigit(number[i])) {
      digits += number[i];
    } else {
      return number;
    }
  }
  return GroupDigits(digits, form.thousands);
}

// The translation of `text` and whether there is one, under the state's lock. The game's own
// texts write their numbers in English's form: those are put in the language's.
std::pair<std::string, bool> Translate(const std::string& text, const Form& form) {
  if (const char* whole = Lookup(text)) return {whole, true};
  std::vector<std::string> numbers;
  std::string pattern = Pattern(text, numbers);
  for (std::string& n : numbers) n = InForm(n, form);
  if (!numbers.empty())
    if (const char* found = Lookup(pattern)) return {Fill(found, numbers), true};
  // Numbers and signs alone ("8.4M", "+ 200") read the same in every language.
  const bool words = std::any_of(pattern.begin(), pattern.end(), [](char c) { return IsLetter(c) && c != 's'; });
  if (!words) return {Fill(pattern, numbers), true};
  return {text, false};
}

}  // namespace

const std::vector<Offer>& Offered() {
  static const std::vector<Offer> offered{{"en", "English"},
                                          {"de", "Deutsch"},
                                          {"fr", "Fran\u00e7ais"},
                                          {"es", "Espa\u00f1ol"},
                                          {"ja", "\u65e5\u672c\u8a9e"}};
  return offered;
}

std::string Desktop(std::string (*getenv)(const char*)) {
  if (!getenv) getenv = EnvironmentAtStart;
  std::string locale = getenv("LC_ALL");
  if (locale.empty()) locale = getenv("LC_MESSAGES");
  if (locale.empty()) locale = getenv("LANG");
  // gettext reads no LANGUAGE under C: the program's own texts are what C means.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return "en";
  const std::string list = getenv("LANGUAGE");
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    std::string code = CodeOf(list.substr(at, end - at));
    if (IsOffered(code)) return code;
    at = end + 1;
  }
  std::string code = CodeOf(locale);
  return IsOffered(code) ? code : "en";
}

void SetCatalogFolder(const std::string& folder) {
  std::lock_guard lock(S().mutex);
  S().folder = folder;
}

const std::string& CatalogFolder() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (s.folder.empty()) {
    // The build tree's, beside the program; the installed one under the program's own prefix;
    // the configured one.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    s.folder = TARNWICK_LOCALE_DIR;
    const std::filesystem::path built = self.parent_path() / "locale";
    const std::filesystem::path installed = self.parent_path() / TARNWICK_LOCALE_FROM_BIN;
    if (!ec)
      for (const std::filesystem::path& near : {built, installed})
        if (std::filesystem::is_directory(near / "de" / "LC_MESSAGES", ec)) {
          s.folder = near.lexically_normal().string();
          break;
        }
  }
  return s.folder;
}

void Use(const std::string& code) {
  StartingLanguageList();
  const std::string folder = CatalogFolder();
  const std::string chosen = IsOffered(code) ? code : Desktop();
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.current = chosen;
  s.form = &kForms[0];
  for (const Form& f : kForms)
    if (chosen == f.code) s.form = &f;
  s.shown.clear();
  s.known.clear();
  ++s.generation;
  if (chosen == "en") return;
  // gettext takes the language from LANGUAGE, and reads LANGUAGE only under a locale that is
  // not C: where the desktop's own locale is not installed, C.UTF-8 (always there) stands in.
  // Only the messages' category: numbers in logs and figures keep the C form.
  setenv("LANGUAGE", chosen.c_str(), 1);
  const char* messages = std::setlocale(LC_MESSAGES, "");
  if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  bindtextdomain(kDomain, folder.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
  // Setting the domain tells gettext that the catalogs changed, so none of its answers under the
  // previous language is kept.
  textdomain(kDomain);
}

const std::string& Current() {
  std::lock_guard lock(S().mutex);
  return S().current;
}

uint64_t Generation() {
  std::lock_guard lock(S().mutex);
  return S().generation;
}

const std::string& Shown(const std::string& text) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (s.current == "en" || text.empty()) return text;
  auto it = s.shown.find(text);
  if (it == s.shown.end()) {
    auto [shown, found] = Translate(text, *s.form);
    s.known.emplace(text, found);
    it = s.shown.emplace(text, std::move(shown)).first;
  }
  return it->second;
}

bool Translated(const std::string& text) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (s.current == "en") return true;
  auto it = s.known.find(text);
  if (it != s.known.end()) return it->second;
  return Translate(text, *s.form).second;
}

std::string Format(const char* pattern, const std::vector<std::string>& parts) {
  State& s = S();
  std::string form = pattern;
  {
    std::lock_guard lock(s.mutex);
    if (s.current != "en")
      if (const char* got = Lookup(form)) form = got;
  }
  return Fill(form, parts);
}

std::string InContext(const char* context, const char* text) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (s.current == "en") return text;
  // As gettext's catalogs key an entry with a context: the context, EOT, the text.
  const char* got = Lookup(std::string(context) + '\004' + text);
  return got ? got : text;
}

std::string Grouped(int64_t value) {
  const char* sep = nullptr;
  {
    std::lock_guard lock(S().mutex);
    sep = S().form->thousands;
  }
  bool negative = value < 0;
  uint64_t u = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return (negative ? "-" : "") + GroupDigits(std::to_string(u), sep);
}

std::string_view DecimalPoint() {
  std::lock_guard lock(S().mutex);
  return S().form->decimal;
}

}  // namespace engine::language
