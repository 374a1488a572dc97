// Reads the headers of coded streams bit by bit, most significant bit first, with the
// variable-length codes of the H.264 syntax. A read past the end gives zeros and marks the
// reader as failed, so a parser reads on and checks once at the end instead of after
// every element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBitReader {
public:
    CBitReader(const uint8_t* data, size_t size) : bytes(data), bit_count(size * 8) {}
    explicit CBitReader(const std::vector<uint8_t>& data) : CBitReader(data.data(), data.size()) {}

    // n bits (0 to 32) as an unsigned number.
    uint32_t bits(int n) {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i) value = value << 1 | bit();
        return value;
    }
    bool flag() { return bit() != 0; }
    void skip(size_t n) {
        position += n;
        if (position > bit_count) {
            position = bit_count;
            overrun = true;
        }
    }

    // Exp-Golomb codes: ue(v) and se(v).
    uint32_t ue() {
        int zeros = 0;
        while (!overrun && bit() == 0) {
            if (++zeros > 31) {
                overrun = true;
                return 0;
            }
        }
        if (overrun) return 0;
        return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + bits(zeros));
    }
    int32_t se() {
        const uint32_t k = ue();
        return k & 1 ? static_cast<int32_t>((k + 1) / 2) : -static_cast<int32_t>(k / 2);
    }

    // Whether anything but the stop bit and the zeros after it is left (more_rbsp_data).
    bool more_rbsp_data() const {
        size_t last_one = bit_count;
        for (size_t i = bit_count; i-- > position;) {
            if (bit_at(i)) {
                last_one = i;
                break;
            }
        }
        return last_one != bit_count && position < last_one;
    }

    bool failed() const { return overrun; }
    size_t bits_left() const { return bit_count - position; }

private:
    uint32_t bit_at(size_t i) const { return bytes[i / 8] >> (7 - i % 8) & 1; }
    uint32_t bit() {
        if (position >= bit_count) {
            overrun = true;
            return 0;
        }
        return bit_at(position++);
    }

    const uint8_t* bytes;
    size_t bit_count;
    size_t position = 0;
    bool overrun = false;
};

// The payload of a NAL unit without its emulation-prevention bytes (the 3 of 00 00 03).
inline std::vector<uint8_t> unescape_rbsp(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        out.push_back(data[i]);
    }
    return out;
}
