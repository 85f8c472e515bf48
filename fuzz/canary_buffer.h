// Output buffers framed by canaries: a write outside the buffer, even one
// that stays inside the same allocation, changes a canary.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

namespace fuzz {

template <class T>
class canary_buffer {
public:
    static constexpr std::size_t CANARY_COUNT = 16;

    explicit canary_buffer(std::size_t size) : size_(size), storage_(size + 2 * CANARY_COUNT)
    {
        for (std::size_t i = 0; i < storage_.size(); ++i) storage_[i] = canary(i);
    }

    T* data() { return storage_.data() + CANARY_COUNT; }
    const T* data() const { return storage_.data() + CANARY_COUNT; }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }

    // True when every canary before and after the buffer holds its pattern.
    bool canaries_intact() const
    {
        for (std::size_t i = 0; i < storage_.size(); ++i) {
            if (i == CANARY_COUNT) i += size_;
            if (i == storage_.size()) break;
            const T want = canary(i);
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit on purpose
            if (std::memcmp(&storage_[i], &want, sizeof want) != 0) return false;
        }
        return true;
    }

private:
    // A pattern that no output produces by chance: differs at each position.
    static T canary(std::size_t i)
    {
        unsigned char bytes[sizeof(T)];
        for (std::size_t b = 0; b < sizeof bytes; ++b)
            bytes[b] = static_cast<unsigned char>(0xA5 ^ (i * 31 + b * 7));
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    std::size_t size_;
    std::vector<T> storage_;
};

}  // namespace fuzz
