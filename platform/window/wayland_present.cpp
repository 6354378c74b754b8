#include <SDL.h>
// Without Xlib's headers, whose Screen would clash with ours; only the Wayland part of the
// window's details is read here.
#undef SDL_VIDEO_DRIVER_X11
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/window/present_path.h"
#include "platform/window/screen_blit.h"

namespace {

// A picture of the window's size in shared memory, which the compositor may read from between
// its attach and its release.
struct WindowBuffer {
    wl_buffer* buffer = nullptr;
    SDL_Surface* pixels = nullptr;  // over the shared memory
    std::vector<bool> stale_rows;   // Screen rows changed since they were last copied here
    bool borders_stale = true;
    bool busy = false;  // attached, not yet released
};

void buffer_released(void* data, wl_buffer*) {
    static_cast<WindowBuffer*>(data)->busy = false;
}

constexpr wl_buffer_listener buffer_listener{buffer_released};

// Each pass copies into a buffer the compositor has released, from the pass's copy of the
// Screen (which holds every row as last copied out), what changed since that buffer was last
// shown, and the present attaches it to SDL's own surface
// with only those areas damaged. No OpenGL at all. Where the compositor still holds both
// buffers, a pass's changes are shown by the next pass that changes rows. Wayland's events for
// these objects come on a queue of their own, read as SDL pumps its events on this thread.
class WaylandPresent final : public PresentPath {
public:
    WaylandPresent(SDL_Window* window, wl_display* display, wl_surface* surface)
        : window_(window), display_(display), surface_(surface) {}
    ~WaylandPresent() override {
        destroy_buffers();
        if (shm_ != nullptr) {
            wl_shm_destroy(shm_);
        }
        if (registry_ != nullptr) {
            wl_registry_destroy(registry_);
        }
        if (display_wrapper_ != nullptr) {
            wl_proxy_wrapper_destroy(display_wrapper_);
        }
        if (queue_ != nullptr) {
            wl_event_queue_destroy(queue_);
        }
    }
    WaylandPresent(const WaylandPresent&) = delete;
    WaylandPresent& operator=(const WaylandPresent&) = delete;

    Result<> create(int screen_height) {
        screen_height_ = screen_height;
        queue_ = wl_display_create_queue(display_);
        display_wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        if (queue_ == nullptr || display_wrapper_ == nullptr) {
            return Failure{"reach", "the Wayland display", "out of memory"};
        }
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display_wrapper_), queue_);
        registry_ = wl_display_get_registry(display_wrapper_);
        wl_registry_add_listener(registry_, &registry_listener, this);
        if (wl_display_roundtrip_queue(display_, queue_) < 0 || shm_ == nullptr) {
            return Failure{"reach", "the Wayland compositor's shared memory", "not offered"};
        }
        return {};
    }

    void begin_pass(bool whole) override {
        if (whole) {
            int width = 0;
            int height = 0;
            SDL_GetWindowSizeInPixels(window_, &width, &height);
            int unit_width = 0;
            SDL_GetWindowSize(window_, &unit_width, nullptr);
            const int buffer_scale = unit_width > 0 ? std::max(width / unit_width, 1) : 1;
            if (width != width_ || height != height_ || buffer_scale != buffer_scale_) {
                buffer_scale_ = buffer_scale;
                make_buffers(width, height);
            }
            for (WindowBuffer& buffer : buffers_) {
                buffer.borders_stale = true;
            }
        }
        wl_display_dispatch_queue_pending(display_, queue_);  // the releases SDL has read
        target_ = released_buffer();
        damaged_ = false;
    }

    void copy_rows(ConstPixelView screen, int first_row, int row_count) override {
        for (WindowBuffer& buffer : buffers_) {
            std::fill_n(buffer.stale_rows.begin() + first_row, row_count, true);
        }
        if (target_ != nullptr) {
            bring_up_to_date(*target_, screen);
        }
    }

    void present() override {
        if (target_ == nullptr || !damaged_) {
            return;
        }
        wl_surface_attach(surface_, target_->buffer, 0, 0);
        wl_surface_commit(surface_);
        target_->busy = true;
        last_shown_ = target_;
        target_ = nullptr;
        wl_display_flush(display_);
    }

    bool presents_may_wait_for_blank() const override { return false; }

private:
    static void global_added(void* data, wl_registry* registry, uint32_t name,
                             const char* interface, uint32_t) {
        auto* path = static_cast<WaylandPresent*>(data);
        if (path->shm_ == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
            path->shm_ =
                static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        }
    }
    static void global_removed(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener registry_listener{global_added, global_removed};

    // The buffer shown last where the compositor has released it, as it has the least to
    // catch up on, else another released one; null where it holds them all.
    WindowBuffer* released_buffer() {
        if (last_shown_ != nullptr && !last_shown_->busy) {
            return last_shown_;
        }
        for (WindowBuffer& buffer : buffers_) {
            if (buffer.buffer != nullptr && !buffer.busy) {
                return &buffer;
            }
        }
        return nullptr;
    }

    // Copies the Screen's rows that changed since `buffer` was last shown into it, each pixel a
    // block of the scale, and marks the areas they cover damaged; the borders too when due.
    void bring_up_to_date(WindowBuffer& buffer, ConstPixelView screen) {
        const bool whole = buffer.borders_stale;
        if (whole) {
            SDL_FillRect(buffer.pixels, nullptr, 0);
            damage(SDL_Rect{0, 0, width_, height_});
            buffer.borders_stale = false;
            std::fill(buffer.stale_rows.begin(), buffer.stale_rows.end(), true);
            damaged_ = true;
        }
        int row = 0;
        while (row < screen_height_) {
            if (!buffer.stale_rows[row]) {
                ++row;
                continue;
            }
            const int first_row = row;
            while (row < screen_height_ && buffer.stale_rows[row]) {
                buffer.stale_rows[row++] = false;
            }
            if (const std::optional<SDL_Rect> shown =
                    blit_screen_rows(screen, first_row, row - first_row, buffer.pixels)) {
                damage(*shown);
            }
            damaged_ = true;
        }
    }

    // Marks an area of the buffer damaged, in the surface's units, which a buffer of the output's
    // scale spans several pixels of: rounded out to whole units.
    void damage(const SDL_Rect& area) {
        const int left = area.x / buffer_scale_;
        const int top = area.y / buffer_scale_;
        const int right = (area.x + area.w + buffer_scale_ - 1) / buffer_scale_;
        const int bottom = (area.y + area.h + buffer_scale_ - 1) / buffer_scale_;
        wl_surface_damage(surface_, left, top, right - left, bottom - top);
    }

    // Buffers of the window's new size in pixels, in one piece of shared memory, shown at the
    // scale SDL gives the surface too, so that the compositor stretches nothing.
    void make_buffers(int width, int height) {
        destroy_buffers();
        wl_surface_set_buffer_scale(surface_, buffer_scale_);
        width_ = width;
        height_ = height;
        const int stride = width * 4;
        const size_t buffer_bytes = static_cast<size_t>(stride) * height;
        const size_t bytes = buffer_bytes * buffers_.size();
        const int fd = memfd_create("kurvolino-window", MFD_CLOEXEC);
        if (fd < 0) {
            return;
        }
        if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
            void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (memory != MAP_FAILED) {
                memory_ = memory;
                memory_bytes_ = bytes;
                wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(bytes));
                for (size_t index = 0; index < buffers_.size(); ++index) {
                    make_buffer(buffers_[index], pool, index * buffer_bytes, stride);
                }
                wl_shm_pool_destroy(pool);  // the buffers keep it
            }
        }
        close(fd);
    }

    void make_buffer(WindowBuffer& buffer, wl_shm_pool* pool, size_t offset, int stride) {
        buffer.pixels =
            SDL_CreateRGBSurfaceWithFormatFrom(static_cast<char*>(memory_) + offset, width_,
                                               height_, 32, stride, SDL_PIXELFORMAT_RGB888);
        if (buffer.pixels == nullptr) {
            return;
        }
        buffer.buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(offset), width_,
                                                  height_, stride, WL_SHM_FORMAT_XRGB8888);
        if (buffer.buffer == nullptr) {
            return;
        }
        wl_buffer_add_listener(buffer.buffer, &buffer_listener, &buffer);
        buffer.stale_rows.assign(screen_height_, true);
        buffer.borders_stale = true;
        buffer.busy = false;
    }

    void destroy_buffers() {
        for (WindowBuffer& buffer : buffers_) {
            if (buffer.buffer != nullptr) {
                wl_buffer_destroy(buffer.buffer);
            }
            if (buffer.pixels != nullptr) {
                SDL_FreeSurface(buffer.pixels);
            }
            buffer = WindowBuffer{};
        }
        if (memory_ != nullptr) {
            munmap(memory_, memory_bytes_);
            memory_ = nullptr;
        }
        width_ = 0;
        height_ = 0;
        target_ = nullptr;
        last_shown_ = nullptr;
    }

    SDL_Window* const window_;
    wl_display* const display_;
    wl_surface* const surface_;  // SDL's, of the window
    wl_event_queue* queue_ = nullptr;
    wl_display* display_wrapper_ = nullptr;  // the display, with its events on queue_
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    int screen_height_ = 0;
    std::array<WindowBuffer, 2> buffers_;
    WindowBuffer* target_ = nullptr;      // this pass's, released by the compositor
    WindowBuffer* last_shown_ = nullptr;  // attached last
    bool damaged_ = false;                // this pass changed target_
    void* memory_ = nullptr;              // the buffers' shared memory
    size_t memory_bytes_ = 0;
    int width_ = 0;  // of the buffers in pixels, which is the window's
    int height_ = 0;
    int buffer_scale_ = 1;  // the buffers' pixels to a unit of the surface, on a side
};

}  // namespace

Result<std::unique_ptr<PresentPath>> present_on_wayland_surface(SDL_Window* window,
                                                                int screen_height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
        return Failure{"reach", "the window's Wayland surface", SDL_GetError()};
    }
    auto path =
        std::make_unique<WaylandPresent>(window, info.info.wl.display, info.info.wl.surface);
    RETURN_IF_FAILED(path->create(screen_height));
    return std::unique_ptr<PresentPath>(std::move(path));
}
