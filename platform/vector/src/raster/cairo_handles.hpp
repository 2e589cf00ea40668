#pragma once
// Owning handles for the Cairo objects the rasteriser makes: each releases its object when it
// goes, so no path through the replay has to remember a destroy call.

#include <cairo.h>

#include <memory>

namespace vector::raster {

struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
struct ContextRelease {
  void operator()(cairo_t* cr) const noexcept { cairo_destroy(cr); }
};
struct PatternRelease {
  void operator()(cairo_pattern_t* p) const noexcept { cairo_pattern_destroy(p); }
};
struct PathRelease {
  void operator()(cairo_path_t* p) const noexcept { cairo_path_destroy(p); }
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using ContextPtr = std::unique_ptr<cairo_t, ContextRelease>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternRelease>;
using PathPtr = std::unique_ptr<cairo_path_t, PathRelease>;

// A new image surface; null when Cairo could not make one (its error surface is released).
inline SurfacePtr make_image_surface(cairo_format_t format, int width, int height) {
  SurfacePtr s(cairo_image_surface_create(format, width, height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return s;
}

}  // namespace vector::raster
