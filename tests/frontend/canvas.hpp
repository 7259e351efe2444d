#pragma once
// A software-rendered output that stays alive across frames, for what only shows over time:
// caches, re-uploads, eviction.
#include <SDL.h>

#include <memory>

#include "frontend/sdl/renderer.hpp"

namespace fetest {

class SoftwareCanvas {
 public:
  SoftwareCanvas(int w = 1280, int h = 720)
      : surface_(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
        sdl_(SDL_CreateSoftwareRenderer(surface_)),
        renderer_(std::make_unique<frontend::Renderer>(sdl_)) {}
  ~SoftwareCanvas() {
    renderer_.reset();
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surface_);
  }
  SoftwareCanvas(const SoftwareCanvas&) = delete;
  SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

  engine::Image Draw() {
    renderer_->DrawFrame();
    SDL_RenderFlush(sdl_);
    return frontend::SurfaceToImage(surface_);
  }
  frontend::Renderer& renderer() { return *renderer_; }
  // The output the renderer copies its frames onto.
  SDL_Surface* surface() { return surface_; }

 private:
  SDL_Surface* surface_;
  SDL_Renderer* sdl_;
  std::unique_ptr<frontend::Renderer> renderer_;
};

}  // namespace fetest
