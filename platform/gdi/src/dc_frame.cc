// Frames: drawing calls kept with the state they are drawn in, and drawn in horizontal bands of
// the bitmap, each band on a thread of its own, while the caller goes on keeping calls.
//
// A band is drawn by a context of its own over the same pixels (its own cairo surface on the
// bitmap's memory), with every kept call's clip cut to the band's rows; every way of drawing
// here decides each pixel from the shape and the pixel's place alone, so a band gets exactly the
// pixels that drawing the whole bitmap gives in its rows, and no two bands write the same
// row. The calling thread keeps the calls and owns all other state; the band threads read the
// kept calls and objects only.
//
// Kept calls go into a ring of slots and are handed to the band threads a few at a time; each
// band draws them in their order as they come. A slot is used again only once every band has
// drawn the call in it. Drawing the frame (at its end, or before a call that needs the pixels)
// hands over the rest, waits for the bands and ends their threads.
//
// Once every call is handed over, a band thread that has drawn all of them takes the lower half
// of the rows of the band with the most left to draw, from the call that band would draw next:
// rows are drawn by one thread at a time and get every call in its order, so the pixels are the
// same, and a band slowed by its content or by its core is helped out. The caller, done keeping
// calls, takes over rows the same way instead of waiting.
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "dc_impl.h"
#include "workers.h"

namespace plat {

using gdi_detail::DcImpl;

namespace gdi_detail {

namespace {

constexpr std::size_t kChunk = 256;              // slots made at once
constexpr std::size_t kChunks = 32;              // blocks of slots in the ring
constexpr std::size_t kRing = kChunk * kChunks;  // calls kept ahead of the slowest band at most
constexpr std::size_t kBatch = 32;               // calls handed over at once
constexpr std::size_t kWakeAfter = 512;          // calls waiting before sleeping bands are woken
constexpr int kLeastRowsTaken = 8;               // rows a band gives away at least

}  // namespace

// Copies of a pen, brush or palette that point at the same description without owning it: valid
// while an owner lives, and made or dropped without touching the shared count.
struct Unowned {
    static Pen pen(const Pen& p) { return Pen(std::shared_ptr<const PenDesc>(std::shared_ptr<const PenDesc>(), p.desc_.get())); }
    static Brush brush(const Brush& b) {
        return Brush(std::shared_ptr<const BrushDesc>(std::shared_ptr<const BrushDesc>(), b.desc_.get()));
    }
    static bool same(const Palette& a, const Palette& b) { return a.entries_ == b.entries_; }
    static Palette palette(const Palette& p) {
        Palette out;
        out.entries_ = std::shared_ptr<const std::vector<PaletteEntry>>(
            std::shared_ptr<const std::vector<PaletteEntry>>(), p.entries_.get());
        return out;
    }
};

// One band: its rows and the context that draws them.
struct FrameBand {
    int top = 0, bottom = 0;  // the band's thread's own
    Dib view;
    DcImpl dc;
    const Region* clipOf = nullptr;  // the kept clip the context's clip is cut from
    bool clipSet = false;
    bool broken = false;                     // ran short of memory: draws nothing more
    std::atomic<std::size_t> done{0};        // calls drawn
    Worker thread;
    // Rows taken over from another band: a band without work asks in `asking` of the band it
    // would help; that band answers in the asker's `answer` (1 given, 2 refused), the rows and
    // the call to start from written before.
    std::atomic<int> rows{0};  // bottom - top, for the bands choosing whom to help
    std::atomic<FrameBand*> asking{nullptr};
    std::atomic<int> answer{0};
    int givenTop = 0, givenBottom = 0;
    std::size_t givenFrom = 0;
    bool threaded = false;  // drawn by a thread of its own (set before the frame ends)
};

// The ring's slots, kept with the context from one frame to the next (made as needed).
struct FrameSlots {
    std::array<std::unique_ptr<FrameCall[]>, kChunks> chunks;
};

struct FrameRun {
    DibImpl* target = nullptr;
    std::shared_ptr<FrameSlots> slots;
    std::size_t kept = 0;                // calls kept (the caller's count)
    std::size_t free = kRing;            // calls that may be kept before the bands are asked
    std::atomic<std::size_t> handed{0};  // calls the bands may draw
    std::vector<std::unique_ptr<FrameBand>> bands;
    // The caller's own context for taking over rows once it has handed over every call (with
    // band threads only): it has no rows of its own, and no band takes rows from it.
    std::unique_ptr<FrameBand> helper;
    std::mutex m;
    std::condition_variable more;   // the bands wait for calls
    std::condition_variable drawn;  // the caller waits for the bands
    std::atomic<int> sleepers{0};
    std::size_t woken = 0;  // calls kept when the bands were last woken (the caller's)
    std::atomic<bool> callerWaits{false};
    bool ending = false;  // under m
    int running = 0;      // band threads not done with the frame (under m once it ends)
    // Where the band threads go when they are done, to be joined when they have surely ended
    // (the context's list), so that the caller does not wait for them to end.
    std::vector<Worker>* exiting = nullptr;
    // What the calls point at, kept while the frame lasts: the clips they were kept under (so
    // that no other clip takes the place of one in memory), their fonts and the caller's pixel
    // work.
    std::vector<std::shared_ptr<const Region>> clips;
    std::vector<Font> fonts;
    std::deque<std::function<void(int, int)>> works;

    FrameCall& at(std::size_t i) { return slots->chunks[(i / kChunk) % kChunks][i % kChunk]; }

    ~FrameRun() { finish(); }

    // Hands the kept calls to the bands; sleeping bands are woken once a good number of calls
    // waits for them (or always, with `wake`), so that waking costs little against drawing.
    void handOver(bool wake = true) {
        handed.store(kept);
        if (!wake && kept - woken < kWakeAfter) return;
        if (sleepers.load() > 0) {
            woken = kept;
            std::lock_guard<std::mutex> lock(m);
            more.notify_all();
        }
    }

    // Until every band has drawn the first `upTo` calls (at most those handed over); bands
    // without a thread are drawn here.
    void waitFor(std::size_t upTo) {
        for (auto& b : bands) {
            if (!b->thread.joinable()) drawHere(*b, upTo);
        }
        auto all = [&] {
            for (const auto& b : bands) {
                if (b->done.load() < upTo) return false;
            }
            return true;
        };
        if (all()) return;
        callerWaits.store(true);
        {
            std::unique_lock<std::mutex> lock(m);
            drawn.wait(lock, all);
        }
        callerWaits.store(false);
    }

    // Hands over what is kept, lets the bands draw it and ends their threads.
    void finish() {
        if (bands.empty()) return;
        handOver();
        for (auto& b : bands) {
            if (!b->thread.joinable()) drawHere(*b, kept);
        }
        {
            std::lock_guard<std::mutex> lock(m);
            ending = true;
        }
        more.notify_all();
        // Rather than wait, the caller helps the bands out too.
        if (helper) {
            std::size_t i = kept;
            while (help(*helper, i)) {
                for (; i < kept; ++i) draw(*helper, at(i));
            }
            if (helper->view) cairo_surface_flush(helper->view.Impl()->surface);
            helper.reset();
        }
        {
            std::unique_lock<std::mutex> lock(m);
            drawn.wait(lock, [&] { return running == 0; });
        }
        bool keep = exiting != nullptr;
        if (keep) {
            try {
                exiting->reserve(exiting->size() + bands.size());
            } catch (...) {
                keep = false;
            }
        }
        for (auto& b : bands) {
            if (b->thread.joinable()) {
                if (keep) {
                    exiting->push_back(std::move(b->thread));
                } else {
                    b->thread.join();
                }
            }
            if (b->view) cairo_surface_flush(b->view.Impl()->surface);
        }
        bands.clear();
    }

    void drawHere(FrameBand& b, std::size_t upTo) {
        for (std::size_t i = b.done.load(); i < upTo; ++i) draw(b, at(i));
        b.done.store(std::max(b.done.load(), upTo));
    }

    // A band's thread: draws the calls as they are handed over, until the frame ends; then
    // helps the other bands while they have rows to give.
    void loop(FrameBand& b) {
        std::size_t i = 0;
        for (;;) {
            const std::size_t n = handed.load();
            while (i < n) {
                if (b.asking.load(std::memory_order_relaxed)) give(b, i);
                draw(b, at(i));
                ++i;
                if (i % kBatch == 0) report(b, i);
            }
            report(b, i);
            {
                std::unique_lock<std::mutex> lock(m);
                sleepers.fetch_add(1);
                more.wait(lock, [&] { return handed.load() > i || ending; });
                sleepers.fetch_sub(1);
                if (handed.load() > i) continue;
            }
            // The frame ended and all is drawn here.
            if (!help(b, i)) break;
        }
        // No band asks this one any more; one that asked meanwhile is refused.
        FrameBand* asker = b.asking.exchange(Closed());
        if (asker && asker != Closed()) asker->answer.store(2, std::memory_order_release);
    }

    // Marks a band that helps no more and gives nothing.
    static FrameBand* Closed() {
        static int tag;
        return reinterpret_cast<FrameBand*>(&tag);
    }

    // Refuses a band asking this one, which has nothing to give.
    static void refuse(FrameBand& b) {
        FrameBand* asker = b.asking.load(std::memory_order_acquire);
        if (!asker || asker == Closed()) return;
        b.asking.store(nullptr, std::memory_order_relaxed);
        asker->answer.store(2, std::memory_order_release);
    }

    // Answers a band asking for rows: the lower half of this band's rows, from call `i` on, when
    // there are enough of them.
    static void give(FrameBand& b, std::size_t i) {
        FrameBand* asker = b.asking.load(std::memory_order_acquire);
        if (!asker || asker == Closed()) return;
        int answer = 2;
        if (b.bottom - b.top >= 2 * kLeastRowsTaken) {
            const int middle = b.top + (b.bottom - b.top) / 2;
            asker->givenTop = middle;
            asker->givenBottom = b.bottom;
            asker->givenFrom = i;
            b.bottom = middle;
            b.rows.store(b.bottom - b.top, std::memory_order_relaxed);
            b.clipSet = false;  // the band's clip is cut to its new rows
            answer = 1;
        }
        b.asking.store(nullptr, std::memory_order_relaxed);
        asker->answer.store(answer, std::memory_order_release);
    }

    // Takes rows from the band with the most work left (calls to draw times rows), once every
    // call is handed over; false when no band gives any.
    bool help(FrameBand& b, std::size_t& i) {
        const std::size_t n = handed.load();
        for (;;) {
            refuse(b);
            FrameBand* from = nullptr;
            std::size_t most = 0;
            for (const auto& other : bands) {
                if (other.get() == &b || !other->threaded) continue;
                const int rows = other->rows.load(std::memory_order_relaxed);
                const std::size_t left = n - std::min(n, other->done.load());
                if (rows < 2 * kLeastRowsTaken || left == 0) continue;
                const std::size_t work = left * std::size_t(rows);
                if (work > most && other->asking.load(std::memory_order_relaxed) == nullptr) {
                    most = work;
                    from = other.get();
                }
            }
            if (!from) return false;
            FrameBand* none = nullptr;
            b.answer.store(0, std::memory_order_relaxed);
            if (!from->asking.compare_exchange_strong(none, &b, std::memory_order_acq_rel)) {
                continue;  // another band asked first
            }
            int answer;
            // Asked meanwhile, this band refuses: two bands asking each other both go on.
            while ((answer = b.answer.load(std::memory_order_acquire)) == 0) {
                refuse(b);
                std::this_thread::yield();
            }
            if (answer != 1) continue;  // that band ran out of rows or of calls meanwhile
            b.top = b.givenTop;
            b.bottom = b.givenBottom;
            b.rows.store(b.bottom - b.top, std::memory_order_relaxed);
            b.clipSet = false;
            i = b.givenFrom;
            b.done.store(i);
            return true;
        }
    }

    // A band thread's last touch of the frame: the frame may go once every band is done.
    void bandDone() {
        std::lock_guard<std::mutex> lock(m);
        if (--running == 0) drawn.notify_all();
    }

    void report(FrameBand& b, std::size_t i) {
        b.done.store(i);
        if (callerWaits.load()) {
            std::lock_guard<std::mutex> lock(m);
            drawn.notify_all();
        }
    }

    // Draws one kept call into the band's rows; a band that runs short of memory stops drawing,
    // as a call would.
    static void draw(FrameBand& b, const FrameCall& c) {
        if (b.broken) return;
        try {
            drawCall(b, c);
        } catch (...) {
            b.broken = true;
        }
    }

    static void drawCall(FrameBand& b, const FrameCall& c) {
        if (c.work) {  // pixel work of the caller's own
            b.view.Impl()->beginDirect();
            (*c.work)(b.top, b.bottom);
            b.view.Impl()->endDirect();
            return;
        }
        if (c.bottom <= b.top || c.top >= b.bottom) return;  // nothing in this band
        DcImpl& band = b.dc;
        // The band borrows the call's objects: the call owns them until every band has drawn it,
        // and borrowing leaves their shared counts, which the caller keeps changing, alone.
        if (&band.pen.Desc() != &c.pen.Desc()) band.pen = Unowned::pen(c.pen);
        if (&band.brush.Desc() != &c.brush.Desc()) band.brush = Unowned::brush(c.brush);
        band.palette = Unowned::palette(c.palette);
        band.textColor = c.textColor;
        band.bkColor = c.bkColor;
        band.bkMode = c.bkMode;
        band.fillMode = c.fillMode;
        // The band's rows cut by the call's clip, made again only when the clip is another.
        if (!b.clipSet || b.clipOf != c.clip) {
            band.clip = Region(Rect{0, b.top, b.view.Width(), b.bottom});
            if (c.clip) band.clip->Intersect(*c.clip);
            band.clipChanged();
            b.clipOf = c.clip;
            b.clipSet = true;
        }
        switch (c.op) {
            case DcOp::Polyline:
                band.drawLines(c.points, false);
                break;
            case DcOp::Polygon:
                band.polygonNow(c.points);
                break;
            case DcOp::Rectangle:
                band.rectangleNow(c.rect);
                break;
            case DcOp::FillRect:
                band.fillRect(c.rect, c.brush.Desc());
                break;
            case DcOp::FrameRect:
                band.frameRectNow(c.rect, c.brush.Desc());
                break;
            case DcOp::TextOut:
            case DcOp::DrawText:
                if (c.masks.empty()) {
                    band.glyphsNow(*c.font, c.glyphs);
                } else {
                    band.maskedGlyphsNow(c.glyphs, c.masks);
                }
                break;
            case DcOp::DrawTextHalo:
                if (c.masks.empty()) {
                    band.haloNow(*c.font, c.glyphs, c.rect, c.textFlags, c.haloPixel);
                } else {
                    band.maskedHaloNow(c.glyphs, c.masks, c.rect, c.textFlags, c.haloPixel);
                }
                break;
            default:
                break;
        }
    }
};

namespace {

// The run of the context's frame, started at its first kept call: the bitmap cut into bands,
// each with a thread (when there is more than one band and a thread can be had).
FrameRun& RunOf(DcImpl& d) {
    if (d.frameRun) return *d.frameRun;
    auto run = std::make_shared<FrameRun>();
    run->target = d.raster();
    // The threads of the frame before have long ended.
    for (Worker& t : d.exitingBands) t.join();
    d.exitingBands.clear();
    run->exiting = &d.exitingBands;
    if (!d.frameSlots) d.frameSlots = std::make_shared<FrameSlots>();
    run->slots = d.frameSlots;
    const int height = d.bitmap.Height();
    const int bands = std::clamp(d.frameBands, 1, std::max(1, std::min(16, height)));
    run->target->beginDirect();
    for (int k = 0; k < bands; ++k) {
        auto b = std::make_unique<FrameBand>();
        b->top = height * k / bands;
        b->bottom = height * (k + 1) / bands;
        b->rows.store(b->bottom - b->top);
        b->view = Dib::Wrap(d.bitmap.Row(0), d.bitmap.Width(), height, d.bitmap.Stride());
        b->dc.kind = Dc::Kind::Memory;
        if (b->view) b->dc.bindBitmap(b->view);
        if (!b->view) b->broken = true;
        run->bands.push_back(std::move(b));
    }
    if (bands > 1) {
        for (auto& b : run->bands) {
            try {
                b->threaded = true;
                b->thread = Worker([r = run.get(), band = b.get()] {
                    pthread_setname_np(pthread_self(), "frame band");
                    r->loop(*band);
                    r->bandDone();
                });
                ++run->running;
            } catch (...) {
                // No thread to be had: the band is drawn on the caller's thread.
                b->threaded = false;
            }
        }
        if (run->running > 0) {
            try {
                auto h = std::make_unique<FrameBand>();
                h->view = Dib::Wrap(d.bitmap.Row(0), d.bitmap.Width(), height, d.bitmap.Stride());
                h->dc.kind = Dc::Kind::Memory;
                if (h->view) {
                    h->dc.bindBitmap(h->view);
                    run->helper = std::move(h);
                }
            } catch (...) {
                // Short of memory: the caller only waits for the bands.
            }
        }
    }
    d.frameRun = std::move(run);
    return *d.frameRun;
}

// The next free slot of the ring, once every band has drawn the call that was in it.
FrameCall& NextSlot(FrameRun& run) {
    const std::size_t i = run.kept;
    if (i >= run.free) {
        run.handOver();
        run.waitFor(i - kRing + kChunk);
        run.free = i + kChunk;
    }
    auto& chunk = run.slots->chunks[(i / kChunk) % kChunks];
    if (!chunk) chunk = std::make_unique<FrameCall[]>(kChunk);
    return run.at(i);
}

// The context's copy of a clip: one made before when there is an equal one.
std::shared_ptr<const Region> KeptClip(DcImpl& d, const Region& clip) {
    constexpr std::size_t kMostClips = 4096;
    const Rect r = clip.Bounds();
    std::uint64_t key = std::uint64_t(clip.Kind());
    for (const int v : {r.left, r.top, r.right, r.bottom}) {
        key = key * 0x100000001B3ull ^ std::uint32_t(v);
    }
    auto& same = d.keptClips[key];
    for (const auto& c : same) {
        if (*c == clip) return c;
    }
    // Clips the frame's calls point at are kept by the frame as well.
    if (d.keptClipCount >= kMostClips) {
        d.keptClips.clear();
        d.keptClipCount = 0;
    }
    auto made = std::make_shared<const Region>(clip);
    d.keptClips[key].push_back(made);
    ++d.keptClipCount;
    return made;
}

void Kept(FrameRun& run) {
    ++run.kept;
    if (run.kept % kBatch == 0) run.handOver(false);
}

}  // namespace

// The next slot with the call's state: the objects, colours and modes in force and the clip.
FrameCall& DcImpl::keepState(DcOp op, const Brush* given) {
    FrameRun& run = RunOf(*this);
    FrameCall& c = NextSlot(run);
    c.op = op;
    // The slot often holds the same objects from a call long drawn: left as they are, their
    // shared counts are not touched.
    if (&c.pen.Desc() != &pen.Desc()) c.pen = pen;
    const Brush& b = given ? *given : brush;
    if (&c.brush.Desc() != &b.Desc()) c.brush = b;
    if (!Unowned::same(c.palette, palette)) c.palette = palette;
    c.textColor = textColor;
    c.bkColor = bkColor;
    c.bkMode = bkMode;
    c.fillMode = fillMode;
    // Calls kept under equal clips share one copy (a clip set again after a while is often the
    // one before), so that bands cut it to their rows once.
    if (clip && !frameClipValid) {
        if (!frameClip || !(*frameClip == *clip)) frameClip = KeptClip(*this, *clip);
        frameClipValid = true;
    }
    c.clip = nullptr;
    if (clip) {
        if (run.clips.empty() || run.clips.back() != frameClip) run.clips.push_back(frameClip);
        c.clip = frameClip.get();
    }
    c.work = nullptr;
    return c;
}

bool DcImpl::keep(DcOp op, std::span<const Point> points, const Rect& rect, const Brush* given) {
    if (frameBands == 0 || !raster()) return false;
    FrameCall& c = keepState(op, given);
    c.points.assign(points.begin(), points.end());
    c.rect = rect;
    c.glyphs.clear();
    // The rows the call can reach: its points or rectangle, widened by the pen's width.
    const std::int64_t reach = std::int64_t(pen.Desc().width) + 2;
    c.top = INT64_MIN;
    c.bottom = INT64_MAX;
    if (!points.empty()) {
        std::int64_t lo = points[0].y, hi = points[0].y;
        for (const Point& p : points) {
            lo = std::min<std::int64_t>(lo, p.y);
            hi = std::max<std::int64_t>(hi, p.y);
        }
        c.top = lo - reach;
        c.bottom = hi + reach + 1;
    } else if (op != DcOp::Polyline && op != DcOp::Polygon) {
        c.top = std::int64_t(std::min(rect.top, rect.bottom)) - reach;
        c.bottom = std::int64_t(std::max(rect.top, rect.bottom)) + reach + 1;
    }
    Kept(*frameRun);
    return true;
}

bool DcImpl::keepText(DcOp op, std::vector<cairo_glyph_t> glyphs, const Rect& r, unsigned flags,
                      std::uint32_t haloPx) {
    if (frameBands == 0 || !raster() || !font.Impl()) return false;
    FrameCall& c = keepState(op, nullptr);
    c.points.clear();
    c.rect = r;
    if (frameRun->fonts.empty() || frameRun->fonts.back().Impl() != font.Impl()) {
        frameRun->fonts.push_back(font);
    }
    c.font = font.Impl();
    c.textFlags = flags;
    c.haloPixel = haloPx;
    // The rows the glyphs can reach: a line's height above and below their baselines (raised
    // glyphs included), and the halo's dot.
    const std::int64_t reach = std::int64_t(font.Impl()->metrics.height) + 2;
    double lo = 0, hi = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        lo = i == 0 ? glyphs[i].y : std::min(lo, glyphs[i].y);
        hi = i == 0 ? glyphs[i].y : std::max(hi, glyphs[i].y);
    }
    // The bands draw the glyphs from their masks, made here (on the caller's thread) and kept
    // by the font, which the call holds.
    font.Impl()->masksOf(glyphs, c.masks);
    // Glyphs whose masks are not exact are drawn by cairo in the bands, as they would be at once.
    for (const GlyphMask* m : c.masks) {
        if (!m || !m->exact) {
            c.masks.clear();
            break;
        }
    }
    c.top = glyphs.empty() ? 0 : std::int64_t(std::floor(lo)) - reach;
    c.bottom = glyphs.empty() ? 0 : std::int64_t(std::ceil(hi)) + reach + 1;
    c.glyphs = std::move(glyphs);
    Kept(*frameRun);
    return true;
}

void DcImpl::keepWork(std::function<void(int, int)> work) {
    FrameRun& run = RunOf(*this);
    FrameCall& c = NextSlot(run);
    run.works.push_back(std::move(work));
    c.work = &run.works.back();
    c.points.clear();
    c.glyphs.clear();
    c.clip = nullptr;
    Kept(run);
}

void DcImpl::drawFrame() {
    if (!frameRun) return;
    std::shared_ptr<FrameRun> run = std::move(frameRun);
    run->finish();
    run->target->endDirect();
}

}  // namespace gdi_detail

void Dc::StartFrame(int bands) {
    DcImpl& d = *impl_;
    if (!d.raster() || d.kind == Kind::Printer) return;
    d.drawFrame();
    d.frameBands = std::clamp(bands, 1, 16);
}

void Dc::EndFrame() {
    DcImpl& d = *impl_;
    d.drawFrame();
    d.frameBands = 0;
}

bool Dc::InFrame() const { return impl_->frameBands != 0; }

void Dc::DrawPixels(std::function<void(int top, int bottom)> work) {
    DcImpl& d = *impl_;
    if (!work || !d.raster()) return;
    if (d.frameBands != 0) {
        d.keepWork(std::move(work));
        return;
    }
    d.raster()->beginDirect();
    work(0, d.bitmap.Height());
    d.raster()->endDirect();
}

}  // namespace plat
