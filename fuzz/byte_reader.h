// Turns a fuzzer's input bytes into values. Every value takes the next bytes
// as they are (a double is any 64-bit pattern: NaNs, infinities, subnormals);
// once the input is used up, every value is zero, so any input is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

class byte_reader {
public:
    byte_reader(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}

    template <class T>
    T next()
    {
        T value{};
        const std::size_t n = left_ < sizeof value ? left_ : sizeof value;
        std::memcpy(&value, data_, n);
        data_ += n;
        left_ -= n;
        return value;
    }

    double next_double() { return next<double>(); }
    int next_int() { return next<std::int32_t>(); }
    std::uint8_t next_byte() { return next<std::uint8_t>(); }
    std::size_t left() const { return left_; }

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

}  // namespace fuzz
