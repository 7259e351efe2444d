/*
 * Asks fontconfig for the two DejaVu Sans files, and for a substitute face when characters are
 * missing. Lookup runs once, through the static in GameFonts, and leaves either two paths in one
 * folder or an error text. What ok(), directory() and DefaultFontDirectory answer depends on that
 * error. FallbackFor stands apart: it loads a configuration of its own and remembers nothing
 * between calls.
 */
#include "frontend/sdl/fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <string_view>

#ifndef TARNWICK_FONT_DIR
#define TARNWICK_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace frontend {

namespace {

// The file of `family` in `style`, or empty when fontconfig would only offer a stand-in:
// another family's metrics would shift every label the layouts placed.
std::string Locate(FcConfig* config, std::string_view family, bool bold, std::string_view fileName) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return {};
  // The temporary string supplies the terminator a string_view may lack; fontconfig copies the
  // value, so it may end with the statement.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  std::string file;
  if (match) {
    FcChar8* foundFamily = nullptr;
    FcChar8* foundFile = nullptr;
    int weight = 0;
    // FcFontMatch offers its nearest font even when the family is not installed, so the answer is
    // tested. Asked for bold, a face of regular weight gives false == true and is refused. The
    // file name must agree too, because the fonts are later opened by name in the folder.
    if (FcPatternGetString(match, FC_FAMILY, 0, &foundFamily) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &foundFile) == FcResultMatch &&
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
        family == reinterpret_cast<const char*>(foundFamily) && (weight >= FC_WEIGHT_BOLD) == bold &&
        std::filesystem::path(reinterpret_cast<const char*>(foundFile)).filename() == fileName)
      file = reinterpret_cast<const char*>(foundFile);
    // foundFamily and foundFile point into the match, so the path had to be copied into `file`
    // before this.
    FcPatternDestroy(match);
  }
  return file;
}

GameFontFiles Lookup() {
  GameFontFiles f;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    f.error = "fontconfig cannot be set up, so the font \"DejaVu Sans\" cannot be found";
    return f;
  }
  f.regular = Locate(config, "DejaVu Sans", false, "DejaVuSans.ttf");
  f.bold = Locate(config, "DejaVu Sans", true, "DejaVuSans-Bold.ttf");
  FcConfigDestroy(config);
  // Each choice carries its own verb to fit the sentence below. An empty string means both were
  // found, and only then are their folders compared, since directory() can name just one.
  std::string missing = f.regular.empty() && f.bold.empty() ? "\"DejaVu Sans\" and \"DejaVu Sans Bold\" are"
                        : f.regular.empty()                 ? "\"DejaVu Sans\" is"
                        : f.bold.empty()                    ? "\"DejaVu Sans Bold\" is"
                                                            : "";
  if (!missing.empty())
    f.error = "the font " + missing + " not installed (on Debian: apt install fonts-dejavu-core)";
  else if (std::filesystem::path(f.regular).parent_path() != std::filesystem::path(f.bold).parent_path())
    f.error = "\"DejaVu Sans\" and \"DejaVu Sans Bold\" are installed in different folders (" + f.regular + ", " +
              f.bold + ")";
  return f;
}

}  // namespace

FallbackFont FallbackFor(const std::u32string& missing, bool bold) {
  FallbackFont found;
  if (missing.empty()) return found;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return found;
  FcCharSet* wanted = FcCharSetCreate();
  for (char32_t c : missing) FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
  FcPattern* pattern = FcPatternCreate();
  if (wanted && pattern) {
    // The characters rank above the family in fontconfig's match: the nearest sans face that has
    // them all.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      FcCharSet* has = nullptr;
      int index = 0;
      // The count is of wanted characters the font lacks: with three wanted and two present it is
      // 1, and the result stays empty.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
          FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
          FcCharSetSubtractCount(wanted, has) == 0) {
        found.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
      }
      FcPatternDestroy(match);
    }
  }
  // Either creation may have failed while the other succeeded, so each is released on its own
  // test.
  if (pattern) FcPatternDestroy(pattern);
  if (wanted) FcCharSetDestroy(wanted);
  FcConfigDestroy(config);
  return found;
}

std::string GameFontFiles::directory() const {
  return ok() ? std::filesystem::path(regular).parent_path().string() : std::string();
}

const GameFontFiles& GameFonts() {
  // Initialised by the first caller, even when threads race for it; a font installed later goes
  // unnoticed until the program restarts.
  static const GameFontFiles fonts = Lookup();
  return fonts;
}

std::string DefaultFontDirectory() {
  const GameFontFiles& f = GameFonts();
  return f.ok() ? f.directory() : std::string(TARNWICK_FONT_DIR);
}

}  // namespace frontend
