#pragma once
// The language the player reads: the game's texts through gettext's catalogs, and numbers in
// that language's form. Only what is drawn changes: a label keeps the English text it was given
// (the game's logic, logs and simulations read that), and is shown through `Shown`.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::language {

struct Offer {
  std::string code;  // "en", "de", ...
  std::string name;  // in its own language: "Deutsch"
};

// The languages the game has texts for, English first.
const std::vector<Offer>& Offered();

// The desktop's language as gettext reads it: none but English under the C or POSIX locale;
// otherwise the first offered one of LANGUAGE's list, then LC_ALL, LC_MESSAGES or LANG.
// `getenv` stands for the environment (tests hand in their own).
std::string Desktop(std::string (*getenv)(const char*) = nullptr);

// Where the catalogs are (`FOLDER/LL/LC_MESSAGES/tarnwick.mo`). By default the build tree's
// `locale` beside the program, where it has one, else the installed folder.
void SetCatalogFolder(const std::string& folder);
const std::string& CatalogFolder();

// The stored preference of the player's choice: a code of `Offered`, or empty for the desktop's.
inline constexpr const char* kPreference = "language";

// Shows the game in `code` from now on; empty (or one not offered) is the desktop's language.
// Texts drawn after this are in the new language.
void Use(const std::string& code);
// The language in force ("en" until `Use`).
const std::string& Current();
// Counts every `Use`: art drawn with texts in it is drawn again when it changed.
uint64_t Generation();

// `text` as the player reads it: its translation, or that of its form with each number put as
// "%s" ("Stake %s") with the numbers put back, or `text` itself. English is `text` unchanged.
const std::string& Shown(const std::string& text);
// A text made for the call ("CHIPS", a joined string) is answered by value: the reference above
// may be to the argument itself, which would not outlive the statement.
inline std::string Shown(std::string&& text) { return Shown(static_cast<const std::string&>(text)); }
// Whether the catalog in force has `text` (or its form with numbers), so a text that would be
// shown untranslated can be found. Always true in English.
bool Translated(const std::string& text);
// A text made of a translated pattern ("%s won", "%1$s by %2$s") and its parts: for texts that
// carry a name, which no catalog can hold. The parts are put in as they are.
std::string Format(const char* pattern, const std::vector<std::string>& parts);
// A short word whose sense only `context` settles (a card's rank "K" under "card"), as the
// player reads it: the catalog's entry under that context, or `text` itself.
std::string InContext(const char* context, const char* text);

// A whole number with its thousands grouped in the current language's form: "150,000" in
// English, "150.000" in German, "150 000" (narrow no-break spaces) in French.
std::string Grouped(int64_t value);
// The current language's decimal point ("." or ",").
std::string_view DecimalPoint();

}  // namespace engine::language
