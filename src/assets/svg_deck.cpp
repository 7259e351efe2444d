#include "assets/svg_deck.hpp"

#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace assets {

// Only the declarations of the headers are used, for the functions' types: the program does
// not link the library, so each function is found in it once it is opened.
struct SvgLibrary {
  decltype(&::rsvg_handle_new_from_data) newFromData = nullptr;
  decltype(&::rsvg_handle_get_intrinsic_size_in_pixels) intrinsicSize = nullptr;
  decltype(&::rsvg_handle_has_sub) hasSub = nullptr;
  decltype(&::rsvg_handle_get_geometry_for_element) elementGeometry = nullptr;
  decltype(&::rsvg_handle_render_element) renderElement = nullptr;
  decltype(&::rsvg_handle_get_geometry_for_layer) layerGeometry = nullptr;
  decltype(&::rsvg_handle_render_layer) renderLayer = nullptr;
  decltype(&::g_object_unref) objectUnref = nullptr;
  decltype(&::g_error_free) errorFree = nullptr;
  decltype(&::cairo_image_surface_create) surfaceCreate = nullptr;
  decltype(&::cairo_surface_status) surfaceStatus = nullptr;
  decltype(&::cairo_surface_destroy) surfaceDestroy = nullptr;
  decltype(&::cairo_surface_flush) surfaceFlush = nullptr;
  decltype(&::cairo_image_surface_get_data) surfaceData = nullptr;
  decltype(&::cairo_image_surface_get_stride) surfaceStride = nullptr;
  decltype(&::cairo_create) create = nullptr;
  decltype(&::cairo_destroy) destroy = nullptr;
  decltype(&::cairo_scale) scale = nullptr;
  decltype(&::cairo_translate) translate = nullptr;
};

std::shared_ptr<const SvgLibrary> OpenSvgLibrary(const std::string& soname, std::string* why) {
  dlerror();
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    if (why) *why = soname + " cannot be loaded" + (error ? std::string(": ") + error : "");
    return nullptr;
  }
  auto library = std::make_shared<SvgLibrary>();
  std::string missing;
  // Looked up through the library's handle, which also searches what it depends on: cairo
  // and glib come in with it.
  auto find = [&](auto& fn, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) {
      if (missing.empty()) missing = name;
      return;
    }
    static_assert(sizeof(fn) == sizeof(symbol));
    std::memcpy(&fn, &symbol, sizeof(fn));
  };
  find(library->newFromData, "rsvg_handle_new_from_data");
  find(library->intrinsicSize, "rsvg_handle_get_intrinsic_size_in_pixels");
  find(library->hasSub, "rsvg_handle_has_sub");
  find(library->elementGeometry, "rsvg_handle_get_geometry_for_element");
  find(library->renderElement, "rsvg_handle_render_element");
  find(library->layerGeometry, "rsvg_handle_get_geometry_for_layer");
  find(library->renderLayer, "rsvg_handle_render_layer");
  find(library->objectUnref, "g_object_unref");
  find(library->errorFree, "g_error_free");
  find(library->surfaceCreate, "cairo_image_surface_create");
  find(library->surfaceStatus, "cairo_surface_status");
  find(library->surfaceDestroy, "cairo_surface_destroy");
  find(library->surfaceFlush, "cairo_surface_flush");
  find(library->surfaceData, "cairo_image_surface_get_data");
  find(library->surfaceStride, "cairo_image_surface_get_stride");
  find(library->create, "cairo_create");
  find(library->destroy, "cairo_destroy");
  find(library->scale, "cairo_scale");
  find(library->translate, "cairo_translate");
  if (!missing.empty()) {
    // An older librsvg: it stays mapped, as a library once opened may have started threads.
    if (why) *why = soname + " has no " + missing;
    return nullptr;
  }
  return library;
}

const SvgLibrary* SharedSvgLibrary(std::string* why) {
  static std::once_flag once;
  static std::shared_ptr<const SvgLibrary> library;
  static std::string problem;
  std::call_once(once, [] { library = OpenSvgLibrary(kSvgLibrary, &problem); });
  if (!library && why) *why = problem;
  return library.get();
}

namespace {

// Owners that give each object back through the opened library.
struct HandleFree {
  const SvgLibrary* lib;
  void operator()(RsvgHandle* h) const { lib->objectUnref(h); }
};
struct SurfaceFree {
  const SvgLibrary* lib;
  void operator()(cairo_surface_t* s) const { lib->surfaceDestroy(s); }
};
struct ContextFree {
  const SvgLibrary* lib;
  void operator()(cairo_t* c) const { lib->destroy(c); }
};

std::string Consume(const SvgLibrary& lib, GError*& error, const std::string& fallback) {
  std::string why = error && error->message ? error->message : fallback;
  if (error) lib.errorFree(error);
  error = nullptr;
  return why;
}

// Cairo keeps premultiplied native-endian ARGB words; the game keeps straight RGBA bytes.
engine::Image FromSurface(const SvgLibrary& lib, cairo_surface_t* surface, int width, int height) {
  engine::Image out(width, height);
  const unsigned char* data = lib.surfaceData(surface);
  const int stride = lib.surfaceStride(surface);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      uint8_t* o = out.At(x, y);
      if (a == 0) continue;
      auto straight = [a](uint32_t c) { return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
      o[0] = straight((p >> 16) & 0xff);
      o[1] = straight((p >> 8) & 0xff);
      o[2] = straight(p & 0xff);
      o[3] = static_cast<uint8_t>(a);
    }
  }
  return out;
}

// How much of the picture is opaque, from 0 (nothing drawn) to 1.
double Coverage(const engine::Image& image) {
  uint64_t sum = 0;
  for (size_t i = 3; i < image.pixels.size(); i += 4) sum += image.pixels[i];
  const size_t n = image.pixels.size() / 4;
  return n ? static_cast<double>(sum) / (255.0 * n) : 0.0;
}

// The card is its outline (the logical rectangle) and the outline's stroke around it. The ink
// rectangle alone is no guide: librsvg counts in whatever else the element's subtree holds, so in
// some decks it reaches back to the document's origin. The stroke is the narrowest margin the ink
// leaves around the outline.
RsvgRectangle CardRect(const RsvgRectangle& ink, const RsvgRectangle& logical) {
  double margin = 0;
  if (ink.width > 0 && ink.height > 0)
    margin = std::max(0.0, std::min({logical.x - ink.x, logical.y - ink.y, ink.x + ink.width - logical.x - logical.width,
                                     ink.y + ink.height - logical.y - logical.height}));
  // A wider margin is something else drawn beside the card (a shadow, a neighbour's art), not a stroke.
  if (margin > 0.03 * std::min(logical.width, logical.height)) margin = 0;
  return {logical.x - margin, logical.y - margin, logical.width + 2 * margin, logical.height + 2 * margin};
}

// `render` draws into a context that maps `card` onto the whole picture, stretched rather than
// fitted: a deck a little narrower than the game's cards fills the card's place instead of
// leaving a transparent strip beside it.
template <typename Render>
std::optional<engine::Image> Draw(const SvgLibrary& lib, const RsvgRectangle& card, int width, int height,
                                  std::string& why, Render&& render) {
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(lib.surfaceCreate(CAIRO_FORMAT_ARGB32, width, height),
                                                        SurfaceFree{&lib});
  if (lib.surfaceStatus(surface.get()) != CAIRO_STATUS_SUCCESS) {
    why = "no memory for the picture";
    return std::nullopt;
  }
  {
    std::unique_ptr<cairo_t, ContextFree> cr(lib.create(surface.get()), ContextFree{&lib});
    lib.scale(cr.get(), width / card.width, height / card.height);
    lib.translate(cr.get(), -card.x, -card.y);
    GError* error = nullptr;
    if (!render(cr.get(), &error)) {
      why = "cannot be drawn: " + Consume(lib, error, "unknown error");
      return std::nullopt;
    }
  }
  lib.surfaceFlush(surface.get());
  engine::Image image = FromSurface(lib, surface.get(), width, height);
  if (Coverage(image) < kMinCoverage) {
    // A card nobody could read is a card that cannot be drawn.
    why = "comes out nearly empty";
    return std::nullopt;
  }
  return image;
}

std::optional<engine::Image> DrawAlone(const SvgLibrary& lib, RsvgHandle* handle, const std::string& ref, int width,
                                       int height, std::string& why) {
  RsvgRectangle ink{}, logical{};
  GError* error = nullptr;
  if (!lib.elementGeometry(handle, ref.c_str(), &ink, &logical, &error) || !(ink.width > 0) || !(ink.height > 0) ||
      !(logical.width > 0) || !(logical.height > 0)) {
    why = "cannot be measured: " + Consume(lib, error, "it has no extent");
    return std::nullopt;
  }
  const RsvgRectangle viewport{0, 0, ink.width, ink.height};
  return Draw(lib, CardRect(ink, logical), width, height, why, [&](cairo_t* cr, GError** e) {
    return lib.renderElement(handle, cr, ref.c_str(), &viewport, e);
  });
}

std::optional<engine::Image> DrawInPlace(const SvgLibrary& lib, RsvgHandle* handle, const std::string& ref,
                                         const RsvgRectangle& document, int width, int height, std::string& why) {
  RsvgRectangle ink{}, logical{};
  GError* error = nullptr;
  if (!lib.layerGeometry(handle, ref.c_str(), &document, &ink, &logical, &error) || !(logical.width > 0) ||
      !(logical.height > 0)) {
    why = "cannot be measured: " + Consume(lib, error, "it has no extent");
    return std::nullopt;
  }
  return Draw(lib, CardRect(ink, logical), width, height, why, [&](cairo_t* cr, GError** e) {
    return lib.renderLayer(handle, cr, ref.c_str(), &document, e);
  });
}

}  // namespace

SvgPictures RenderSvgElements(const std::vector<uint8_t>& document, const std::vector<std::string>& ids, int width,
                              int height, const std::atomic<bool>* cancelled) {
  std::string why;
  const SvgLibrary* library = SharedSvgLibrary(&why);
  if (!library) return SvgPictures{{}, "cannot be drawn without librsvg: " + why};
  return RenderSvgElements(library, document, ids, width, height, cancelled);
}

SvgPictures RenderSvgElements(const SvgLibrary* library, const std::vector<uint8_t>& document,
                              const std::vector<std::string>& ids, int width, int height,
                              const std::atomic<bool>* cancelled) {
  SvgPictures result;
  if (!library) {
    result.problem = "cannot be drawn without librsvg";
    return result;
  }
  const SvgLibrary& lib = *library;
  if (width <= 0 || height <= 0 || width > engine::kMaxPngSide || height > engine::kMaxPngSide) {
    result.problem = "an unusable picture size";
    return result;
  }
  if (document.empty() || document.size() > kMaxSvgBytes) {
    result.problem = document.empty() ? "an empty file" : "a file too large";
    return result;
  }
  GError* error = nullptr;
  // From memory, with no base file: whatever the document refers to outside itself stays unread.
  std::unique_ptr<RsvgHandle, HandleFree> handle(lib.newFromData(document.data(), document.size(), &error),
                                                 HandleFree{&lib});
  if (!handle) {
    result.problem = "does not parse: " + Consume(lib, error, "unknown error");
    return result;
  }
  RsvgRectangle page{};
  gdouble docW = 0, docH = 0;
  if (lib.intrinsicSize(handle.get(), &docW, &docH) && docW > 0 && docH > 0) page = {0, 0, docW, docH};
  std::vector<engine::Image> images;
  images.reserve(ids.size());
  for (const std::string& id : ids) {
    if (cancelled && *cancelled) {
      result.problem = "cancelled";
      return result;
    }
    const std::string ref = "#" + id;
    if (!lib.hasSub(handle.get(), ref.c_str())) {
      result.problem = "has no element \"" + id + "\"";
      return result;
    }
    std::string why;
    std::optional<engine::Image> image = DrawAlone(lib, handle.get(), ref, width, height, why);
    // Drawn in place in the whole document instead: some decks' elements (raster images, uses
    // of clipped symbols) measure or draw wrongly on their own.
    if (!image && page.width > 0) image = DrawInPlace(lib, handle.get(), ref, page, width, height, why);
    if (!image) {
      result.problem = "\"" + id + "\": " + why;
      return result;
    }
    images.push_back(std::move(*image));
  }
  result.images = std::move(images);
  return result;
}

}  // namespace assets
