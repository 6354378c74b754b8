/*
 * Shows the Screen through SDL's renderer. Creation makes the renderer and one streaming texture
 * of the Screen's size; after that, changed rows are written into the texture, and each present
 * draws the whole of it, scaled, into the window. Since the texture keeps the rows not written, a
 * pass need copy only what changed. A separate query tells whether the OpenGL behind a window's
 * renderer is one that draws on the CPU.
 */
#include <SDL.h>

#include <string_view>

#include "platform/window/present_path.h"
#include "platform/window/screen_placement.h"

namespace {

// The Screen in a streaming texture that SDL's renderer draws where place_screen puts it;
// every present shows the whole window.
class RendererPresent final : public PresentPath {
public:
    RendererPresent(bool wait_for_blank, int largest_scale)
        : wait_for_blank_(wait_for_blank), largest_scale_(largest_scale) {}
    ~RendererPresent() override {
        // The texture goes first: destroying the renderer also frees its textures, which would
        // leave texture_ dangling.
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        if (renderer_ != nullptr) {
            SDL_DestroyRenderer(renderer_);
        }
    }
    RendererPresent(const RendererPresent&) = delete;
    RendererPresent& operator=(const RendererPresent&) = delete;

    // Must succeed before rows are copied or presented. On failure the members hold what was made
    // so far, and the destructor releases it.
    Result<> create(SDL_Window* window, int width, int height) {
        renderer_ = SDL_CreateRenderer(window, -1, wait_for_blank_ ? SDL_RENDERER_PRESENTVSYNC : 0);
        if (renderer_ == nullptr) {
            return Failure{"draw into", "the window", SDL_GetError()};
        }
        width_ = width;
        height_ = height;
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     width, height);
        if (texture_ == nullptr) {
            return Failure{"create", "the window's texture", SDL_GetError()};
        }
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        // Nearest sampling keeps each Screen pixel a sharp block when enlarged; linear would blur
        // the edges.
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        return {};
    }

    // Nothing to prepare: the size is read afresh and the whole window redrawn at every present.
    void begin_pass(bool) override {}

    void copy_rows(ConstPixelView screen, int first_row, int row_count) override {
        const SDL_Rect rows{0, first_row, screen.width, row_count};
        // The source pointer already starts at first_row, while the rectangle places the rows in
        // the texture. SDL wants the pitch in bytes and stride counts Colours, hence the
        // multiplication.
        SDL_UpdateTexture(texture_, &rows, screen.row(first_row),
                          screen.stride * static_cast<int>(sizeof(Colour)));
    }

    void present() override {
        int output_width = 0;
        int output_height = 0;
        SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
        const ScreenPlacement placement =
            place_screen(output_width, output_height, width_, height_, largest_scale_);
        // For a 320x200 Screen placed at scale 3, left 20 and top 50, this is 960x600 pixels at
        // (20, 50).
        const SDL_Rect shown{placement.left, placement.top, width_ * placement.scale,
                             height_ * placement.scale};
        SDL_RenderClear(renderer_);  // the borders round a scaled Screen, black
        SDL_RenderCopy(renderer_, texture_, nullptr, &shown);
        SDL_RenderPresent(renderer_);
    }

    bool presents_may_wait_for_blank() const override { return wait_for_blank_; }

private:
    const bool wait_for_blank_;
    const int largest_scale_;
    int width_ = 0;  // the Screen's
    int height_ = 0;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};

constexpr unsigned gl_renderer = 0x1F01;  // GL_RENDERER, for glGetString

}  // namespace

Result<std::unique_ptr<PresentPath>> present_through_renderer(SDL_Window* window, int width,
                                                              int height, bool wait_for_blank,
                                                              int largest_scale) {
    auto path = std::make_unique<RendererPresent>(wait_for_blank, largest_scale);
    // A failed create returns here, and path's destructor frees whatever it had made.
    RETURN_IF_FAILED(path->create(window, width, height));
    return std::unique_ptr<PresentPath>(std::move(path));
}

// False also stands for "cannot tell": no renderer, one whose name does not start with "opengl",
// or no name from OpenGL.
bool renderer_draws_in_software(SDL_Window* window) {
    SDL_RendererInfo info;
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 ||
        !std::string_view(info.name).starts_with("opengl")) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string != nullptr ? get_string(gl_renderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string_view renderer_name = reinterpret_cast<const char*>(name);
    for (const std::string_view software : {"llvmpipe", "softpipe", "swrast"}) {
        // A search rather than a comparison, as the driver may put further details round the name.
        if (renderer_name.find(software) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}
