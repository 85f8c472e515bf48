// Every buffer of a call sits against an inaccessible page, the inputs on
// read-only pages, through the real shared library: a read past year 29 (or
// before year 0), a write to an input, or a write past either end of an
// output crashes the test. The rest of each output's pages holds a canary
// that must come back untouched.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "library_host.h"
#include "propsim_fields.h"
#include "test_support.h"

namespace {

using namespace propsim_test;

// Which side of the buffer the inaccessible page is on.
enum class guard_side { after, before };

// Whole pages holding one buffer flush against a PROT_NONE page; the other
// bytes of the pages are filled with a canary pattern.
class guarded_block {
public:
    static constexpr unsigned char CANARY = 0xC3;

    guarded_block(std::size_t bytes, guard_side side) : bytes_(bytes)
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        data_length_ = (bytes + page - 1) / page * page;
        length_ = data_length_ + page;
        void* map =
            mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) throw std::runtime_error("mmap failed");
        base_ = static_cast<unsigned char*>(map);
        unsigned char* guard;
        if (side == guard_side::after) {  // [data pages][guard]
            data_ = base_;
            buffer_ = data_ + data_length_ - bytes;
            guard = base_ + data_length_;
        } else {  // [guard][data pages]
            guard = base_;
            data_ = base_ + page;
            buffer_ = data_;
        }
        std::memset(data_, CANARY, data_length_);
        if (mprotect(guard, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
    }
    ~guarded_block() { munmap(base_, length_); }
    guarded_block(const guarded_block&) = delete;
    guarded_block& operator=(const guarded_block&) = delete;

    template <class T>
    T* as() const
    {
        return reinterpret_cast<T*>(buffer_);
    }

    void make_read_only() const
    {
        if (mprotect(data_, data_length_, PROT_READ) != 0) throw std::runtime_error("mprotect");
    }

    // True when every byte of the pages outside the buffer holds the canary.
    bool canary_intact() const
    {
        for (const unsigned char* p = data_; p < data_ + data_length_; ++p) {
            if (p == buffer_) p += bytes_;
            if (p == data_ + data_length_) break;
            if (*p != CANARY) return false;
        }
        return true;
    }

private:
    std::size_t bytes_;
    std::size_t data_length_ = 0;
    std::size_t length_ = 0;
    unsigned char* base_ = nullptr;
    unsigned char* data_ = nullptr;  // the accessible pages
    unsigned char* buffer_ = nullptr;
};

// One call's arguments, every series and output in its own guarded block.
class guarded_call {
public:
    guarded_call(const example_scenario& e, const std::vector<double>& caller_results,
                 guard_side side)
    {
        scenario_ = e.inputs();
#define SERIES_MEMBER_(name, ...) &scenario_.name,
        const double** fields[] = {PROPSIM_SERIES_FIELDS(SERIES_MEMBER_)};
#undef SERIES_MEMBER_
        for (const double** field : fields) {
            auto& block = inputs_.emplace_back(
                std::make_unique<guarded_block>(YEAR_COUNT * sizeof(double), side));
            std::memcpy(block->as<double>(), *field, YEAR_COUNT * sizeof(double));
            block->make_read_only();
            *field = block->as<double>();
        }
        auto output = [&](std::size_t bytes) -> const guarded_block& {
            return *outputs_.emplace_back(std::make_unique<guarded_block>(bytes, side));
        };
        buffers_.trial_results = output(PROPSIM_TRIAL_COUNT * sizeof(double)).as<double>();
        buffers_.bin_centres = output(PROPSIM_BIN_COUNT * sizeof(double)).as<double>();
        buffers_.bin_shares = output(PROPSIM_BIN_COUNT * sizeof(double)).as<double>();
        buffers_.failure_flag = output(sizeof(int)).as<int>();
        buffers_.percentiles = output(PROPSIM_PERCENTILE_COUNT * sizeof(double)).as<double>();
        buffers_.mean_result = output(sizeof(double)).as<double>();
        std::memcpy(buffers_.trial_results, caller_results.data(),
                    PROPSIM_TRIAL_COUNT * sizeof(double));
    }

    const propsim_scenario& scenario() const { return scenario_; }
    const propsim_outputs& buffers() const { return buffers_; }

    bool canaries_intact() const
    {
        for (const auto& block : outputs_)
            if (!block->canary_intact()) return false;
        return true;
    }

    // The outputs, copied into the test's ordinary record.
    outputs copied() const
    {
        outputs o;
        std::memcpy(o.trial_results.data(), buffers_.trial_results,
                    PROPSIM_TRIAL_COUNT * sizeof(double));
        std::memcpy(o.bin_centres.data(), buffers_.bin_centres, sizeof o.bin_centres);
        std::memcpy(o.bin_shares.data(), buffers_.bin_shares, sizeof o.bin_shares);
        o.failure_flag = *buffers_.failure_flag;
        std::memcpy(o.percentiles.data(), buffers_.percentiles, sizeof o.percentiles);
        o.mean_result = *buffers_.mean_result;
        return o;
    }

private:
    propsim_scenario scenario_{};
    propsim_outputs buffers_{};
    std::vector<std::unique_ptr<guarded_block>> inputs_;
    std::vector<std::unique_ptr<guarded_block>> outputs_;
};

struct guarded_case {
    int holding_years;
    int measure;
};

// The same call in ordinary memory, without trace.
outputs reference_run(const example_scenario& e, const std::vector<double>& caller_results,
                      std::uint32_t seed)
{
    outputs o;
    o.trial_results = caller_results;
    const propsim_scenario s = e.inputs();
    const propsim_outputs b = o.buffers();
    EXPECT_EQ(library_simulate()(&s, &b, seed, PROPSIM_TRACE_NONE, nullptr, nullptr), PROPSIM_OK);
    return o;
}

class GuardPages : public testing::TestWithParam<guarded_case> {
protected:
    void SetUp() override
    {
        ASSERT_NE(library_tester2(), nullptr) << dlerror();
        e_.holding_years = GetParam().holding_years;
        e_.measure = GetParam().measure;
        // For a measure outside 1 to 5 these are the entries that are summarised.
        for (int j = 0; j < PROPSIM_TRIAL_COUNT; ++j)
            caller_results_[j] = static_cast<double>((j * 7919) % PROPSIM_TRIAL_COUNT);
    }

    example_scenario e_;
    std::vector<double> caller_results_ = std::vector<double>(PROPSIM_TRIAL_COUNT);
};

TEST_P(GuardPages, SeededEntryStaysInsideEveryBuffer)
{
    constexpr std::uint32_t seed = 77;
    const outputs want = reference_run(e_, caller_results_, seed);
    for (guard_side side : {guard_side::after, guard_side::before}) {
        SCOPED_TRACE(side == guard_side::after ? "guard page after" : "guard page before");
        guarded_call call(e_, caller_results_, side);
        stdout_redirect quiet;
        EXPECT_EQ(library_simulate()(&call.scenario(), &call.buffers(), seed, PROPSIM_TRACE_STDOUT,
                                     nullptr, nullptr),
                  PROPSIM_OK);
        quiet.restore();
        EXPECT_TRUE(call.canaries_intact());
        EXPECT_TRUE(call.copied() == want);
    }
}

TEST_P(GuardPages, Tester2StaysInsideEveryBuffer)
{
    for (guard_side side : {guard_side::after, guard_side::before}) {
        SCOPED_TRACE(side == guard_side::after ? "guard page after" : "guard page before");
        for (int attempt = 0;; ++attempt) {
            guarded_call call(e_, caller_results_, side);
            stdout_redirect quiet;
            const std::time_t before = std::time(nullptr);
            EXPECT_EQ(call_tester2(library_tester2(), call.scenario(), call.buffers()), 0.0);
            const std::time_t after = std::time(nullptr);
            quiet.restore();
            EXPECT_TRUE(call.canaries_intact());
            if (before != after && attempt < 4) continue;  // the seed is not known
            ASSERT_EQ(before, after) << "the clock second changed during every attempt";
            EXPECT_TRUE(call.copied() ==
                        reference_run(e_, caller_results_, static_cast<std::uint32_t>(before)));
            break;
        }
    }
}

// Every measure at the shortest, a middle and the longest holding period;
// holding periods outside 1 to 30 with a discounting and a searching measure;
// measures outside 1 to 5.
INSTANTIATE_TEST_SUITE_P(
    Calls, GuardPages,
    testing::Values(guarded_case{1, 1}, guarded_case{10, 1}, guarded_case{30, 1},
                    guarded_case{1, 2}, guarded_case{10, 2}, guarded_case{30, 2},
                    guarded_case{1, 3}, guarded_case{10, 3}, guarded_case{30, 3},
                    guarded_case{1, 4}, guarded_case{10, 4}, guarded_case{30, 4},
                    guarded_case{1, 5}, guarded_case{10, 5}, guarded_case{30, 5},
                    guarded_case{0, 1}, guarded_case{31, 3}, guarded_case{-1, 5},
                    guarded_case{INT_MIN, 1}, guarded_case{INT_MAX, 3}, guarded_case{10, 0},
                    guarded_case{31, 6}, guarded_case{30, INT_MIN}),
    [](const testing::TestParamInfo<guarded_case>& info) {
        auto name = [](int v) {
            return v < 0 ? "minus" + std::to_string(-static_cast<long long>(v)) : std::to_string(v);
        };
        return "years_" + name(info.param.holding_years) + "_measure_" + name(info.param.measure);
    });

}  // namespace
