#include "Transforms/Mesh.h"
#include "Transforms/RadialBasisFunction.h"
#include "Transforms/Testing/Fixtures.h"

#include <gtest/gtest.h>

#include "Common/ParallelFor.h"
#include "Transforms/detail/LazyState.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace Halvane::Transforms;
using namespace Halvane::Transforms::Testing;

namespace {

constexpr int W = 1920;
constexpr int H = 1200;
constexpr int kStep = 4;  // the cache fill's node spacing
constexpr int kCols = W / kStep + 1;
constexpr int kRows = H / kStep + 1;

struct Answer {
    Point2 value{0, 0};
    bool ok = false;
};

bool same(const std::vector<Answer>& a, const std::vector<Answer>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].ok != b[i].ok || std::memcmp(&a[i].value, &b[i].value, sizeof(Point2)) != 0)
            return false;
    return true;
}

// Evaluates `query` at every node of the step-4 grid (every `stride`-th node per axis), serially
// or row by row in a parallel loop.
template <typename Query>
std::vector<Answer> fill(bool parallel, int stride, const Query& query) {
    const int cols = (kCols + stride - 1) / stride;
    const int rows = (kRows + stride - 1) / stride;
    std::vector<Answer> answers(static_cast<std::size_t>(cols) * rows);
    const auto row = [&](int r) {
        for (int c = 0; c < cols; ++c)
            answers[static_cast<std::size_t>(r) * cols + c] = query(Point2(c * stride * kStep, r * stride * kStep));
    };
    if (parallel)
        Common::parallelFor(0, rows, row);
    else
        for (int r = 0; r < rows; ++r)
            row(r);
    return answers;
}

}  // namespace

// C1: the first queries arrive together on a dirty function whose system (292 unknowns) is
// factored in parallel; every answer equals the serial one.
TEST(Concurrency, ParallelQueriesOfADirtyFunctionMatchASerialRun) {
    const auto forward = [](const RadialBasisFunction& f) {
        return [&f](const Point2& p) {
            Answer a;
            a.ok = f.tryMapForward(p, a.value);
            return a;
        };
    };
    const auto reverse = [](const RadialBasisFunction& f) {
        return [&f](const Point2& p) {
            Answer a;
            a.ok = f.tryMapBackward(p, a.value);
            return a;
        };
    };
    const RadialBasisFunction serial = randomDisplacedRbf(61, W, H, 17, 17, 0.01);
    const std::vector<Answer> serialForward = fill(false, 1, forward(serial));
    const std::vector<Answer> serialReverse = fill(false, 4, reverse(serial));

    const RadialBasisFunction parallelForward = randomDisplacedRbf(61, W, H, 17, 17, 0.01);
    EXPECT_TRUE(same(fill(true, 1, forward(parallelForward)), serialForward));
    const RadialBasisFunction parallelReverse = randomDisplacedRbf(61, W, H, 17, 17, 0.01);
    EXPECT_TRUE(same(fill(true, 4, reverse(parallelReverse)), serialReverse));
    const TpsDiagnostics d = parallelReverse.diagnostics();
    EXPECT_EQ(d.factorisations, 1u);
    EXPECT_EQ(d.seedGridBuilds, 1u);
}

// C2: the same for a mesh's fields, and for copies made at the same time from one source.
TEST(Concurrency, ParallelMeshFillsAndConcurrentCopiesMatchASerialRun) {
    std::vector<NodeMove> moves;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            moves.push_back({r, c, float((r * 7 + c * 3) % 11) * 3.0f - 15.0f, float((r * 5 + c) % 7) * 4.0f - 12.0f});
    const auto forward = [](const Mesh& m) {
        return [&m](const Point2& p) {
            Point2F f;
            Answer a;
            a.ok = m.getForwardMesh().tryMap(float(p.x), float(p.y), f);
            a.value = Point2(f.x, f.y);
            return a;
        };
    };
    const auto reverse = [](const Mesh& m) {
        return [&m](const Point2& p) {
            Point2F f;
            Answer a;
            a.ok = m.getReverseMesh().tryMap(float(p.x), float(p.y), f);
            a.value = Point2(f.x, f.y);
            return a;
        };
    };
    const Mesh serial = meshWithMoves(9, 9, W, H, moves);
    const std::vector<Answer> serialForward = fill(false, 1, forward(serial));
    const std::vector<Answer> serialReverse = fill(false, 2, reverse(serial));
    const Mesh parallel = meshWithMoves(9, 9, W, H, moves);
    EXPECT_TRUE(same(fill(true, 2, reverse(parallel)), serialReverse));
    EXPECT_TRUE(same(fill(true, 1, forward(parallel)), serialForward));

    // Copies taken concurrently from one const source (solved or not) answer like the source.
    const RadialBasisFunction function = randomDisplacedRbf(62, W, H, 9, 9, 0.02);
    const Mesh& mesh = serial;
    std::atomic<int> mismatches{0};
    Common::parallelFor(0, 64, [&](int i) {
        const RadialBasisFunction copy(function);
        const Mesh meshCopy(mesh);
        const Point2 p(i * 29.0, i * 17.0);
        if (copy.mapForward(p) != function.mapForward(p) || copy.mapBackward(p) != function.mapBackward(p))
            ++mismatches;
        if (meshCopy.getReverseMesh().map(float(p.x), float(p.y)) != mesh.getReverseMesh().map(float(p.x), float(p.y)))
            ++mismatches;
    });
    EXPECT_EQ(mismatches.load(), 0);
}

// Copies for proxies are taken on other threads while the editor keeps moving points.
TEST(Concurrency, CopiesTakenWhileOneThreadEditsAreConsistent) {
    RadialBasisFunction function = randomDisplacedRbf(63, W, H, 5, 5, 0.02);
    Mesh mesh(5, 5, W, H);
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        for (int k = 0; !stop.load(); ++k) {
            const float d = (k % 2) ? 0.5f : -0.5f;
            for (ControlPoint* p : function.getPoints())
                p->movePoint(d, -d);
            for (ControlPoint* p : mesh.getPoints())
                p->setX(p->getOriginalX() + d * (k % 7));
            function.doThinPlateSpline();
        }
    });
    std::atomic<int> inconsistent{0};
    Common::parallelFor(0, 48, [&](int) {
        const RadialBasisFunction copy(function);
        const Mesh meshCopy(mesh);
        for (const ControlPoint* p : copy.getPoints()) {
            const Point2 m = copy.mapForward({p->getOriginalX(), p->getOriginalY()});
            if (std::fabs(m.x - p->getX()) > 1e-6 || std::fabs(m.y - p->getY()) > 1e-6)
                ++inconsistent;
        }
        for (const ControlPoint* p : meshCopy.getPoints())
            if (meshCopy.getForwardMesh().map(p->getOriginalX(), p->getOriginalY()) != p->getPosition())
                ++inconsistent;
    });
    stop = true;
    editor.join();
    EXPECT_EQ(inconsistent.load(), 0);
}

namespace {

// Samples away from the centre, where a turn of a few degrees moves every answer by tens of
// pixels.
std::vector<Point2> stressSamples() {
    std::vector<Point2> samples;
    for (int k = 0; k < 12; ++k)
        samples.push_back(Point2(200.0 + 130.0 * k, (k % 2) ? 150.0 : 1050.0));
    return samples;
}

bool near(const Point2& a, const Point2& b, double tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

constexpr double kTurn = 5.0;        // degrees per edit
constexpr int kEdits = 40;           // turns and turns back by the editor
constexpr int kMinReads = 40;        // rounds over the samples per reader at least
constexpr double kTolerance = 0.05;  // float drift of repeated turns

// Four readers map the samples while a fifth thread turns the warp back and forth (one
// atomic edit each) and brings it up to date; every answer must be the warp before or after
// a turn. Returns the number of answers that were neither.
template <typename Edit, typename Read>
int readWhileEditing(const std::vector<Point2>& before, const std::vector<Point2>& after, Edit&& edit, Read&& read) {
    const std::vector<Point2> samples = stressSamples();
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int round = 0; !done.load() || round < kMinReads; ++round)
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    const Point2 answer = read(samples[i]);
                    if (!near(answer, before[i], kTolerance) && !near(answer, after[i], kTolerance))
                        ++wrong;
                }
        });
    std::thread editor([&] {
        for (int k = 0; k < kEdits; ++k)
            edit(k % 2 == 0 ? kTurn : -kTurn);
        done = true;
    });
    editor.join();
    for (std::thread& reader : readers)
        reader.join();
    return wrong.load();
}

template <typename Read>
std::vector<Point2> answers(Read&& read) {
    std::vector<Point2> out;
    for (const Point2& p : stressSamples())
        out.push_back(read(p));
    return out;
}

}  // namespace

// A function read by four threads while a fifth edits and re-solves answers the function
// before or after each edit, never freed or half-made state.
TEST(Concurrency, FunctionReadWhileAnotherThreadEditsAndResolves) {
    const RadialBasisFunction base = randomDisplacedRbf(64, W, H, 9, 9, 0.01);
    RadialBasisFunction turned(base);
    turned.rotate(kTurn, W / 2.0, H / 2.0);
    enum Read { Forward, Backward, Batch };
    for (Read mode : {Forward, Backward, Batch}) {
        SCOPED_TRACE(mode == Forward ? "mapForward" : mode == Backward ? "mapBackward" : "mapForwardMany");
        const auto reader = [mode](const RadialBasisFunction& f) {
            return [&f, mode](const Point2& p) {
                if (mode == Backward)
                    return f.mapBackward(p);
                if (mode == Forward)
                    return f.mapForward(p);
                const Point2 batch[2] = {p, Point2(p.y, p.x)};
                Point2 out[2];
                f.mapForwardMany(batch, out, 2);
                return out[0];
            };
        };
        const std::vector<Point2> before = answers(reader(base));
        const std::vector<Point2> after = answers(reader(turned));
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_FALSE(near(before[i], after[i], 1.0)) << "a turn must move every sample";

        RadialBasisFunction shared(base);
        const int wrong = readWhileEditing(
            before, after,
            [&](double angle) {
                shared.rotate(angle, W / 2.0, H / 2.0);
                shared.doThinPlateSpline();
            },
            reader(shared));
        EXPECT_EQ(wrong, 0);
    }
}

// The same for a mesh's forward and reverse fields.
TEST(Concurrency, MeshReadWhileAnotherThreadEdits) {
    const Mesh base = bumpMesh(9, 9, W, H, 0.3);
    Mesh turned(base);
    turned.rotate(float(kTurn), W / 2.0f, H / 2.0f);
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse" : "forward");
        const auto reader = [reverse](const Mesh& m) {
            return [&m, reverse](const Point2& p) {
                const VectorField& field = reverse ? m.getReverseMesh() : m.getForwardMesh();
                const Point2F f = field.map(float(p.x), float(p.y));
                return Point2(f.x, f.y);
            };
        };
        const std::vector<Point2> before = answers(reader(base));
        const std::vector<Point2> after = answers(reader(turned));
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_FALSE(near(before[i], after[i], 1.0)) << "a turn must move every sample";

        Mesh shared(base);
        const int wrong = readWhileEditing(
            before, after, [&](double angle) { shared.rotate(float(angle), W / 2.0f, H / 2.0f); }, reader(shared));
        EXPECT_EQ(wrong, 0);
    }
}

namespace {

// A lazily built value that can tell whether it is still whole: every word holds its stamp's
// pattern, and a live count shows when replaced values are freed.
struct Stamped {
    static std::atomic<int> live;
    std::uint64_t stamp;
    std::vector<std::uint64_t> words;
    explicit Stamped(std::uint64_t s) : stamp(s), words(256, pattern(s)) { ++live; }
    ~Stamped() {
        std::fill(words.begin(), words.end(), 0);
        --live;
    }
    Stamped(const Stamped&) = delete;
    Stamped& operator=(const Stamped&) = delete;
    static std::uint64_t pattern(std::uint64_t s) { return (s + 1) * 0x9e3779b97f4a7c15ULL; }
    bool whole() const {
        return std::all_of(words.begin(), words.end(), [this](std::uint64_t w) { return w == pattern(stamp); });
    }
};
std::atomic<int> Stamped::live{0};

// The owner of one lazily built Stamped: edit() counts a change, value() builds or reads it.
struct StampedOwner {
    detail::PointOwner owner;
    detail::LazyState<Stamped> state;
    void edit() {
        std::lock_guard<std::mutex> lock(owner.mutex);
        owner.touch();
    }
    detail::LazyState<Stamped>::Ref value() const {
        return state.get(owner, [this] {
            const std::uint64_t stamp = owner.changes.load();
            return [stamp] { return std::make_shared<const Stamped>(stamp); };
        });
    }
};

}  // namespace

// A value held across its owner's edits and re-solves stays whole and unchanged, on the
// editing thread itself too (a publish never waits for a held value); once nothing holds
// the replaced values they are freed.
TEST(Concurrency, LazyStateHeldAcrossResolvesStaysWholeAndIsFreedAfterwards) {
    {
        StampedOwner state;
        state.value();              // built and published
        auto held = state.value();  // fast reads, in this thread's record cells
        auto nested = state.value();
        auto deeper = state.value();  // past the record's cells: a shared copy
        const std::uint64_t stamp = held->stamp;
        for (int k = 0; k < 20; ++k) {
            state.edit();
            ASSERT_NE(state.value()->stamp, stamp);
        }
        for (const auto* ref : {&held, &nested, &deeper}) {
            EXPECT_EQ((*ref)->stamp, stamp);
            EXPECT_TRUE((*ref)->whole());
        }
    }
    EXPECT_EQ(Stamped::live.load(), 0);

    StampedOwner state;
    {
        auto first = state.value();
        auto second = state.value();  // a fast read: the value was published by the first
        EXPECT_EQ(&*first, &*second);
        state.edit();
        state.value();
        EXPECT_EQ(Stamped::live.load(), 2) << "a held value is kept";
    }
    state.edit();
    state.value();
    EXPECT_EQ(Stamped::live.load(), 1) << "replaced values nobody holds are freed at the next publish";
}

// Readers hold values (one, two and three at a time, some across several re-solves) while
// another thread edits and re-solves and holds values of its own across its edits; once with
// the writers' process-wide barriers (where the system has them) and once with readers that
// fence their own announcements.
TEST(Concurrency, LazyStateReadersHoldingValuesWhileAnotherThreadResolves) {
    constexpr int kStateEdits = 2000;
    const bool barriers = detail::g_processBarriers.load();
    for (bool withBarriers : {barriers, false}) {
        SCOPED_TRACE(withBarriers ? "process-wide barriers" : "readers fence");
        detail::g_processBarriers.store(withBarriers);  // no reader or writer runs now
        StampedOwner state;
        std::atomic<bool> done{false};
        std::atomic<int> broken{0};
        std::atomic<std::uint64_t> newest{0};
        const auto check = [&](const detail::LazyState<Stamped>::Ref& ref, std::uint64_t stamp) {
            if (ref->stamp != stamp || !ref->whole())
                ++broken;
        };
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t)
            readers.emplace_back([&, t] {
                for (int round = 0; !done.load() || round < 200; ++round) {
                    auto a = state.value();
                    const std::uint64_t stamp = a->stamp;
                    if (stamp > newest.load() + 1)
                        ++broken;  // a value of a change that never happened
                    if ((round + t) % 3 == 0) {
                        auto b = state.value();
                        auto c = state.value();
                        if (b->stamp < stamp || c->stamp < b->stamp)
                            ++broken;  // older than a value this thread read before
                        check(b, b->stamp);
                        check(c, c->stamp);
                    }
                    if ((round + t) % 7 == 0)
                        for (int y = 0; y < 50; ++y)
                            std::this_thread::yield();  // hold `a` across the editor's re-solves
                    check(a, stamp);
                }
            });
        std::thread editor([&] {
            for (int k = 0; k < kStateEdits; ++k) {
                auto held = state.value();
                const std::uint64_t stamp = held->stamp;
                state.edit();
                newest = k + 1;
                check(state.value(), std::uint64_t(k + 1));
                check(held, stamp);
            }
            done = true;
        });
        editor.join();
        for (std::thread& reader : readers)
            reader.join();
        detail::g_processBarriers.store(barriers);
        EXPECT_EQ(broken.load(), 0);
        EXPECT_EQ(state.value()->stamp, std::uint64_t(kStateEdits));
    }
}

namespace {

// A published state of the many-reader test: a sequence number, a payload derived from it,
// and a count of the live states of each sequence (a destructor takes it back), so a test can
// tell which replaced states are still kept.
struct Sequenced {
    static constexpr std::uint64_t kSequences = 1100;
    static std::atomic<int> liveOf[kSequences];
    std::uint64_t sequence;
    std::uint64_t words[16];
    explicit Sequenced(std::uint64_t s) : sequence(s) {
        for (std::uint64_t i = 0; i < 16; ++i)
            words[i] = word(s, i);
        ++liveOf[s];
    }
    ~Sequenced() {
        --liveOf[sequence];
        std::fill(std::begin(words), std::end(words), 0);
    }
    Sequenced(const Sequenced&) = delete;
    Sequenced& operator=(const Sequenced&) = delete;
    static std::uint64_t word(std::uint64_t s, std::uint64_t i) { return (s + 1) * 0x9e3779b97f4a7c15ULL ^ (i << 56); }
    bool whole() const {
        for (std::uint64_t i = 0; i < 16; ++i)
            if (words[i] != word(sequence, i))
                return false;
        return true;
    }
};
std::atomic<int> Sequenced::liveOf[Sequenced::kSequences];

struct SequencedOwner {
    detail::PointOwner owner;
    detail::LazyState<Sequenced> state;
    void edit() {
        std::lock_guard<std::mutex> lock(owner.mutex);
        owner.touch();
    }
    detail::LazyState<Sequenced>::Ref value() const {
        return state.get(owner, [this] {
            const std::uint64_t sequence = owner.changes.load();
            return [sequence] { return std::make_shared<const Sequenced>(sequence); };
        });
    }
};

}  // namespace

// More readers than there are read records (the later ones read through the counter path),
// each holding one or three reads at once (the third past its record's cells), while one
// writer edits and re-solves a thousand times. The writer never waits for the readers: the
// test ends when its rounds are done. Every read is whole, no older than what was published
// before it began, no newer than the newest edit, and never older than the reader's previous
// read; and every replaced state that no reader can still hold is freed by the next publish.
TEST(Concurrency, LazyStateManyReadersThreeDeepWhileTheWriterPublishes) {
    constexpr int kReaders = 300;
    constexpr std::uint64_t kRounds = 1000;
    constexpr std::uint64_t kIdle = ~std::uint64_t(0);
    static_assert(kRounds + 2 <= Sequenced::kSequences);
    static_assert(kReaders > int(detail::kReadRecords));
    {
        SequencedOwner state;
        std::atomic<std::uint64_t> edited{0};     // the newest sequence the writer has begun
        std::atomic<std::uint64_t> published{0};  // the newest sequence the writer has read back
        // The least sequence that each reader may hold (kIdle between its reads): it names a
        // value of `published` before it reads the state, so all it reads is at least that.
        std::vector<std::atomic<std::uint64_t>> floors(kReaders);
        for (auto& floor : floors)
            floor.store(kIdle);
        std::atomic<int> ready{0};
        std::atomic<int> withoutRecord{0};
        std::atomic<int> broken{0};
        std::atomic<int> kept{0};
        std::atomic<long> newReads{0};
        std::atomic<bool> done{false};

        std::vector<std::thread> readers;
        for (int t = 0; t < kReaders; ++t)
            readers.emplace_back([&, t] {
                std::uint64_t last = 0;
                for (int round = 0;; ++round) {
                    const bool finishing = done.load();
                    floors[t].store(published.load());
                    // Read again after naming the floor: a writer that took the floors before
                    // the store had published its round before this load, which sees it.
                    const std::uint64_t floor = published.load();
                    const auto read = [&] {
                        auto ref = state.value();
                        const std::uint64_t s = ref->sequence;
                        if (s < floor || s < last || s > edited.load() || !ref->whole())
                            ++broken;
                        last = s;
                        return ref;
                    };
                    {
                        auto a = read();
                        if ((round + t) % 2 == 0) {
                            auto b = read();
                            auto c = read();  // past the record's two cells
                            if ((round + t) % 8 == 0)
                                std::this_thread::yield();  // hold all three across a publish
                            if (!a->whole() || !b->whole() || !c->whole())
                                ++broken;
                        }
                        if (a->sequence > 0)
                            ++newReads;
                    }
                    floors[t].store(kIdle);
                    if (round == 0) {
                        if (!detail::readRecordOfThisThread())
                            ++withoutRecord;
                        ++ready;
                    }
                    if (finishing)
                        break;
                }
            });

        std::thread writer([&] {
            while (ready.load() < kReaders)
                std::this_thread::yield();  // every reader has its record, or found none
            std::uint64_t checked = 0;      // sequences below this were seen freed
            for (std::uint64_t k = 1; k <= kRounds; ++k) {
                std::uint64_t lowest = k - 1;
                for (const auto& floor : floors)
                    lowest = std::min(lowest, floor.load());
                auto held = state.value();
                edited = k;
                state.edit();
                auto now = state.value();
                if (held->sequence != k - 1 || now->sequence != k || !held->whole() || !now->whole())
                    ++broken;
                published = k;
                // A reader that began after `lowest` was taken reads k - 1 or later; so every
                // state older than `lowest` is held by no one, and this round's publish (done
                // under the owner's lock, by this thread or a reader) has freed it.
                std::lock_guard<std::mutex> lock(state.owner.mutex);
                for (; checked < lowest; ++checked)
                    if (Sequenced::liveOf[checked].load() != 0)
                        ++kept;
            }
            done = true;
        });
        writer.join();
        for (std::thread& reader : readers)
            reader.join();

        EXPECT_EQ(broken.load(), 0);
        EXPECT_EQ(kept.load(), 0) << "replaced states that nobody can hold are freed";
        EXPECT_GE(withoutRecord.load(), kReaders - int(detail::kReadRecords));
        EXPECT_GT(newReads.load(), 0) << "the readers read while the writer published";
        state.edit();
        EXPECT_EQ(state.value()->sequence, kRounds + 1);
        int live = 0;
        for (const auto& count : Sequenced::liveOf)
            live += count.load();
        EXPECT_EQ(live, 1) << "once nothing is held, a publish frees every replaced state";
        EXPECT_EQ(Sequenced::liveOf[kRounds + 1].load(), 1);
    }
    for (const auto& count : Sequenced::liveOf)
        ASSERT_EQ(count.load(), 0);
}

// The revision may be read on any thread while one thread edits: each reader sees one owner
// and a count that never goes back, and after the edits the count of the last one.
TEST(Concurrency, RevisionsReadWhileAnotherThreadEdits) {
    Mesh mesh(5, 5, W, H);
    RadialBasisFunction function(W, H, 3, 3);
    constexpr int kEdits = 200;
    std::atomic<bool> done{false};
    std::atomic<int> backwards{0};
    const auto watch = [&](const auto& warp) {
        return [&] {
            const Revision first = warp.getRevision();
            Revision last = first;
            while (!done.load()) {
                const Revision now = warp.getRevision();
                if (now.owner != first.owner || now.changes < last.changes)
                    ++backwards;
                last = now;
            }
        };
    };
    const Revision meshBefore = mesh.getRevision();
    const Revision functionBefore = function.getRevision();
    std::thread meshReader(watch(mesh));
    std::thread functionReader(watch(function));
    for (int i = 0; i < kEdits; ++i) {
        mesh.getPoint(2, 2)->movePoint(0.5f, 0);
        function.getPointAt(4)->movePoint(0, 0.5f);
        function.mapForward(Point<double, 2>(100, 100));
    }
    done = true;
    meshReader.join();
    functionReader.join();
    EXPECT_EQ(backwards.load(), 0);
    EXPECT_EQ(mesh.getRevision().owner, meshBefore.owner);
    EXPECT_EQ(mesh.getRevision().changes, meshBefore.changes + kEdits);
    EXPECT_EQ(function.getRevision().changes, functionBefore.changes + kEdits);
}
