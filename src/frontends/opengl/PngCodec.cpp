/*
 * Writes and reads PNG pictures entirely in memory, with its own zlib deflate and inflate. encode
 * turns RGBA rows into filter-0 RGB rows and compresses them with deflateFixed through BitWriter
 * into one fixed-Huffman block. It then appends the Adler-32 and wraps the stream in IHDR, IDAT
 * and IEND chunks through putChunk, each with a CRC-32. decode walks the chunks checking each CRC,
 * joins the IDAT data and inflates it through BitReader and Huffman, capped at the exact raw size.
 * It then checks the Adler-32, undoes the row filters and scales every sample to 8-bit RGBA. The
 * CRC table is built on first use and shared by all later calls.
 */
#include "opengl/PngCodec.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace varnisk::png {

namespace {

// decode compares a file's first eight bytes with these, and encode writes them first.
constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Base match length and extra-bit count for length symbols 257 to 285, indexed from 0. match
// searches these tables downwards and inflateBlock indexes them directly, so writer and reader
// share one mapping.
constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Base distance and extra-bit count, indexed by the 5-bit distance code.
constexpr std::array<std::uint16_t, 30> kDistanceBase{1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                      33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Lookup table for CRC-32 one byte at a time, filled once by the initialiser of a function-local
// static and reused by every later crc32 call.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Big-endian, as PNG lengths, sizes and CRCs and the zlib Adler-32 trailer are stored.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Reads what putU32 writes; the caller makes sure four bytes are there.
std::uint32_t u32At(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Writes the length, then the type and data, then a CRC over the type and data only. That is why
// `start` is taken after the length is written.
void putChunk(std::vector<std::uint8_t>& out, const char type[4], std::span<const std::uint8_t> data) {
    putU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putU32(out, crc32(std::span(out).subspan(start)));
}

// --- deflate, fixed Huffman codes ---

class BitWriter {
public:
    // Packs bits into bytes for deflate; fewer than eight pending bits wait in buffer_ until
    // enough arrive or flush is called.
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // `count` bits of `bits`, the lowest first.
    void bits(std::uint32_t bits, int count) {
        // filled_ is below 8 between calls, so the 64-bit buffer takes a count of up to 32 bits
        // without losing any.
        buffer_ |= static_cast<std::uint64_t>(bits) << filled_;
        filled_ += count;
        while (filled_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(buffer_));
            buffer_ >>= 8;
            filled_ -= 8;
        }
    }
    // A Huffman code of `length` bits, its highest bit first.
    void code(std::uint32_t code, int length) {
        // Deflate sends Huffman codes from their top bit, but bits() emits the low bit first, so
        // the code is reversed: 0b110 of length 3 goes out as 0b011.
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
        bits(reversed, length);
    }
    // Pads the last partial byte with zero bits, so the Adler-32 that follows starts on a byte.
    void flush() {
        if (filled_ > 0) out_.push_back(static_cast<std::uint8_t>(buffer_));
        buffer_ = 0;
        filled_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t buffer_ = 0;
    int filled_ = 0;
};

// Fixed code for a literal/length symbol: 0–143 get 8 bits, 144–255 get 9, 256–279 get 7 and
// 280–287 get 8. For example, literal 65 becomes 0x71 in 8 bits and end-of-block 256 becomes 0 in
// 7 bits.
void literalOrLength(BitWriter& w, int symbol) {
    if (symbol < 144) w.code(static_cast<std::uint32_t>(0x30 + symbol), 8);
    else if (symbol < 256) w.code(static_cast<std::uint32_t>(0x190 + symbol - 144), 9);
    else if (symbol < 280) w.code(static_cast<std::uint32_t>(symbol - 256), 7);
    else w.code(static_cast<std::uint32_t>(0xC0 + symbol - 280), 8);
}

// Picks the largest table base not above the length or distance by scanning down from the last
// entry, then sends the symbol and the remainder as extra bits. Length 20 gives index 12 (base
// 19), so symbol 269 with 1 in 2 extra bits. Distance 100 gives code 13 (base 97), with 3 in 5
// extra bits.
void match(BitWriter& w, int length, int distance) {
    int l = 28;
    while (kLengthBase[static_cast<std::size_t>(l)] > length) --l;
    literalOrLength(w, 257 + l);
    w.bits(static_cast<std::uint32_t>(length - kLengthBase[static_cast<std::size_t>(l)]), kLengthExtra[static_cast<std::size_t>(l)]);
    int d = 29;
    while (kDistanceBase[static_cast<std::size_t>(d)] > distance) --d;
    w.code(static_cast<std::uint32_t>(d), 5);
    w.bits(static_cast<std::uint32_t>(distance - kDistanceBase[static_cast<std::size_t>(d)]), kDistanceExtra[static_cast<std::size_t>(d)]);
}

// One final fixed-Huffman block; matches found greedily through a hash of
// three bytes and a short chain of earlier places.
void deflateFixed(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
    // kWindow is the farthest distance deflate allows, kMaxLength its longest match, and kChain
    // caps the candidates tried at each position so the time per byte stays bounded.
    constexpr int kWindow = 32768, kMaxLength = 258, kChain = 32;
    constexpr std::size_t kHashSize = 1 << 15;
    // head maps a 3-byte hash to the newest position having it; previous links each position to
    // the older one with the same hash, and -1 ends a chain. previous holds one slot per input
    // byte.
    std::vector<std::int64_t> head(kHashSize, -1);
    std::vector<std::int64_t> previous(data.size(), -1);
    // Reads data[i + 2], so every caller first checks that i + 2 is inside data.
    auto hashAt = [&](std::size_t i) {
        return ((std::size_t{data[i]} << 10) ^ (std::size_t{data[i + 1]} << 5) ^ data[i + 2]) & (kHashSize - 1);
    };
    auto remember = [&](std::size_t i) {
        // The last two positions lack three bytes to hash, so they never enter a chain.
        if (i + 2 >= data.size()) return;
        const std::size_t h = hashAt(i);
        previous[i] = head[h];
        head[h] = static_cast<std::int64_t>(i);
    };

    BitWriter w(out);
    // BFINAL then BTYPE, low bit first; BTYPE 1 selects the fixed codes.
    w.bits(1, 1);  // the final block
    w.bits(1, 2);  // fixed Huffman codes
    std::size_t i = 0;
    while (i < data.size()) {
        int bestLength = 0, bestDistance = 0;
        // With fewer than three bytes left no match is possible, so those bytes go out as
        // literals.
        if (i + 2 < data.size()) {
            const std::size_t most = std::min<std::size_t>(kMaxLength, data.size() - i);
            std::int64_t candidate = head[hashAt(i)];
            for (int chain = 0; candidate >= 0 && chain < kChain; ++chain, candidate = previous[static_cast<std::size_t>(candidate)]) {
                const std::size_t from = static_cast<std::size_t>(candidate);
                // Chains run from newest to oldest, so the first candidate out of reach means
                // every later one is out of reach too.
                if (i - from > kWindow) break;
                std::size_t length = 0;
                while (length < most && data[from + length] == data[i + length]) ++length;
                if (static_cast<int>(length) > bestLength) {
                    bestLength = static_cast<int>(length);
                    bestDistance = static_cast<int>(i - from);
                    // A match of the greatest possible length cannot be beaten, so the search
                    // stops.
                    if (length == most) break;
                }
            }
        }
        // Greedy: the longest match here is taken without trying one byte later. Every covered
        // position is still hashed, so later matches can point inside it.
        if (bestLength >= 3) {
            match(w, bestLength, bestDistance);
            for (int k = 0; k < bestLength; ++k) remember(i + static_cast<std::size_t>(k));
            i += static_cast<std::size_t>(bestLength);
        } else {
            literalOrLength(w, data[i]);
            remember(i);
            ++i;
        }
    }
    // End-of-block symbol, needed after the last literal or match.
    literalOrLength(w, 256);
    w.flush();
}

// --- inflate ---

class BitReader {
public:
    // Reads bits in the order BitWriter writes them; at_ is the byte index and bit_ the next bit
    // inside that byte.
    explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}
    // False once the input runs out; value then holds only the bits read so far, and the position
    // has moved past them.
    bool bits(int count, std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (at_ >= in_.size()) return false;
            value |= static_cast<std::uint32_t>((in_[at_] >> bit_) & 1u) << i;
            if (++bit_ == 8) {
                bit_ = 0;
                ++at_;
            }
        }
        return true;
    }
    // Drops the rest of a partly read byte, as a stored block's length fields start on a byte.
    void toByte() {
        if (bit_ != 0) {
            bit_ = 0;
            ++at_;
        }
    }
    // Copies whole bytes from at_ and ignores bit_, so it belongs after toByte. It fails without
    // reading anything when fewer than count bytes remain.
    bool bytes(std::size_t count, std::vector<std::uint8_t>& out) {
        if (in_.size() - at_ < count) return false;
        out.insert(out.end(), in_.begin() + static_cast<std::ptrdiff_t>(at_),
                   in_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
        at_ += count;
        return true;
    }

private:
    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
    int bit_ = 0;
};

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct Huffman {
    // count[len] is the number of codes of that length, and count[0] counts unused symbols. symbol
    // lists symbols by length, then by value, which is canonical code order.
    std::array<std::uint16_t, 16> count{};
    std::vector<std::uint16_t> symbol;

    // False when the lengths over-subscribe the code (an incomplete code is
    // allowed, as for a single distance code).
    bool build(const std::uint8_t* lengths, int n) {
        count.fill(0);
        for (int s = 0; s < n; ++s) ++count[lengths[s]];
        // left is how many codes of the current length are still free. It starts with one empty
        // code, doubles at each length and loses the codes used there, so lengths {1,1,1} give 2 −
        // 3 = −1 and fail.
        int left = 1;
        for (int len = 1; len < 16; ++len) {
            left = 2 * left - count[static_cast<std::size_t>(len)];
            if (left < 0) return false;
        }
        // offset[len] is where the first symbol of that length goes in symbol, the running total
        // of shorter counts. Lengths 1, 2, 2 give offsets 0, 1, 3 for lengths 1, 2, 3.
        std::array<std::uint16_t, 16> offset{};
        for (int len = 1; len < 15; ++len)
            offset[static_cast<std::size_t>(len + 1)] =
                static_cast<std::uint16_t>(offset[static_cast<std::size_t>(len)] + count[static_cast<std::size_t>(len)]);
        symbol.assign(static_cast<std::size_t>(n), 0);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0) symbol[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
        return true;
    }

    // The next symbol, or -1 at the end of the input or on a code not in use.
    int decode(BitReader& r) const {
        // Reads one bit at a time, top bit first. code is the bits so far, first the first code of
        // this length, and index where that length's symbols begin in symbol. With A=1, B=2, C=2
        // bits, reading 0 gives A; reading 1 then 0 gives code 2 against first 2, so B.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            std::uint32_t bit = 0;
            if (!r.bits(1, bit)) return -1;
            code |= static_cast<int>(bit);
            const int n = count[static_cast<std::size_t>(len)];
            if (code - n < first) return symbol[static_cast<std::size_t>(index + (code - first))];
            index += n;
            first += n;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    }
};

// Appends one compressed block's symbols to out until end-of-block; limit caps out's whole size,
// earlier blocks included. Copies go byte by byte, so after 'a' a copy of distance 1 and length 4
// appends 'aaaa'.
bool inflateBlock(BitReader& r, const Huffman& lengths, const Huffman& distances, std::vector<std::uint8_t>& out,
                  std::size_t limit) {
    for (;;) {
        int symbol = lengths.decode(r);
        if (symbol < 0) return false;
        if (symbol < 256) {
            if (out.size() >= limit) return false;
            out.push_back(static_cast<std::uint8_t>(symbol));
            continue;
        }
        if (symbol == 256) return true;
        symbol -= 257;
        // Symbols 286 and 287 have codes in the fixed table but no length, so they are refused.
        if (symbol >= 29) return false;
        std::uint32_t extra = 0;
        if (!r.bits(kLengthExtra[static_cast<std::size_t>(symbol)], extra)) return false;
        const std::size_t length = kLengthBase[static_cast<std::size_t>(symbol)] + extra;
        const int d = distances.decode(r);
        if (d < 0 || d >= 30) return false;
        if (!r.bits(kDistanceExtra[static_cast<std::size_t>(d)], extra)) return false;
        const std::size_t distance = kDistanceBase[static_cast<std::size_t>(d)] + extra;
        // A distance may reach back into earlier blocks of this call but not before the start of
        // out.
        if (distance > out.size() || out.size() + length > limit) return false;
        const std::size_t from = out.size() - distance;
        for (std::size_t k = 0; k < length; ++k) out.push_back(out[from + k]);
    }
}

// The fixed code uses the same four length groups literalOrLength writes, and 5 bits for each of
// the 30 distance codes.
bool fixedCodes(Huffman& lengths, Huffman& distances) {
    std::array<std::uint8_t, 288> l{};
    for (int s = 0; s < 288; ++s) l[static_cast<std::size_t>(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    std::array<std::uint8_t, 30> d{};
    d.fill(5);
    return lengths.build(l.data(), 288) && distances.build(d.data(), 30);
}

// Reads the counts, then the 3-bit lengths of the code-length alphabet in kOrder's order. The
// literal/length and distance lengths follow as one run, so a repeat may cross from one part into
// the other.
bool dynamicCodes(BitReader& r, Huffman& lengths, Huffman& distances) {
    std::uint32_t hlit = 0, hdist = 0, hclen = 0;
    if (!r.bits(5, hlit) || !r.bits(5, hdist) || !r.bits(4, hclen)) return false;
    const int nlen = static_cast<int>(hlit) + 257, ndist = static_cast<int>(hdist) + 1, ncode = static_cast<int>(hclen) + 4;
    if (nlen > 286 || ndist > 30) return false;
    static constexpr std::array<std::uint8_t, 19> kOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    // Room for the most lengths the header allows, 286 plus 30.
    std::array<std::uint8_t, 320> len{};
    for (int i = 0; i < ncode; ++i) {
        std::uint32_t v = 0;
        if (!r.bits(3, v)) return false;
        len[kOrder[static_cast<std::size_t>(i)]] = static_cast<std::uint8_t>(v);
    }
    Huffman codeLengths;
    if (!codeLengths.build(len.data(), 19)) return false;
    len.fill(0);
    int at = 0;
    while (at < nlen + ndist) {
        const int symbol = codeLengths.decode(r);
        if (symbol < 0) return false;
        if (symbol < 16) {
            len[static_cast<std::size_t>(at++)] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        std::uint32_t repeat = 0;
        if (symbol == 16) {
            // 16 repeats the previous length 3 to 6 times, 17 writes zeros 3 to 10 times and 18
            // writes zeros 11 to 138 times. A 16 with no previous length is refused.
            if (at == 0 || !r.bits(2, repeat)) return false;
            value = len[static_cast<std::size_t>(at - 1)];
            repeat += 3;
        } else if (symbol == 17) {
            if (!r.bits(3, repeat)) return false;
            repeat += 3;
        } else {
            if (!r.bits(7, repeat)) return false;
            repeat += 11;
        }
        // A repeat may not run past the number of lengths the header announced.
        if (at + static_cast<int>(repeat) > nlen + ndist) return false;
        while (repeat-- > 0) len[static_cast<std::size_t>(at++)] = value;
    }
    if (len[256] == 0) return false;  // no end-of-block code
    // The distance lengths start right after the nlen literal/length ones.
    return lengths.build(len.data(), nlen) && distances.build(len.data() + nlen, ndist);
}

// --- PNG pixels ---

int paeth(int a, int b, int c) {
    // Of left a, up b and upper-left c, returns the one nearest p = a + b − c, with ties going to
    // a, then b. For a=10, b=20, c=15: p is 15, the distances are 5, 5 and 0, so c.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes the rows' filters in place; `raw` holds each row's filter byte
// before its bytes. False on an unknown filter.
bool unfilter(std::vector<std::uint8_t>& raw, std::size_t rows, std::size_t rowBytes, std::size_t bpp) {
    // Each stored row is one filter byte plus rowBytes bytes.
    const std::size_t stride = rowBytes + 1;
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t* row = raw.data() + y * stride + 1;
        const std::uint8_t* up = y > 0 ? raw.data() + (y - 1) * stride + 1 : nullptr;
        const std::uint8_t filter = row[-1];
        for (std::size_t x = 0; x < rowBytes; ++x) {
            // Neighbours outside the picture count as 0. Bytes left of x are already unfiltered,
            // so each row's filter works on the decoded values.
            const int a = x >= bpp ? row[x - bpp] : 0;
            const int b = up != nullptr ? up[x] : 0;
            const int c = up != nullptr && x >= bpp ? up[x - bpp] : 0;
            int add = 0;
            switch (filter) {
            case 0: break;
            case 1: add = a; break;
            case 2: add = b; break;
            // Averaged in int before wrapping, so 200 and 100 give 150.
            case 3: add = (a + b) / 2; break;
            case 4: add = paeth(a, b, c); break;
            default: return false;
            }
            // The sum wraps modulo 256, as the filters require.
            row[x] = static_cast<std::uint8_t>(row[x] + add);
        }
    }
    return true;
}

}  // namespace

// Reflected CRC-32 with the value inverted before and after, so passing an earlier result as start
// continues it over more bytes; empty input returns start.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t start) {
    const auto& table = crcTable();
    std::uint32_t c = start ^ 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes, std::uint32_t start) {
    // start packs sum b in the high half and a in the low half; the default 1 means a=1, b=0.
    std::uint32_t a = start & 0xFFFF, b = start >> 16;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // 5552 bytes at most before the sums could overflow.
        const std::size_t end = std::min(bytes.size(), i + 5552);
        for (; i < end; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

// Decodes blocks until one with the final bit set; any bytes after it are ignored. out is appended
// to, not cleared, and its earlier contents count against limit.
bool inflate(std::span<const std::uint8_t> deflate, std::vector<std::uint8_t>& out, std::size_t limit) {
    BitReader r(deflate);
    std::uint32_t last = 0;
    do {
        std::uint32_t type = 0;
        if (!r.bits(1, last) || !r.bits(2, type)) return false;
        if (type == 0) {
            // A stored block holds LEN and NLEN, each little-endian, and NLEN must equal LEN with
            // every bit flipped.
            r.toByte();
            std::vector<std::uint8_t> header;
            if (!r.bytes(4, header)) return false;
            const unsigned length = header[0] | (header[1] << 8);
            const unsigned complement = header[2] | (header[3] << 8);
            if ((length ^ 0xFFFFu) != complement || out.size() + length > limit) return false;
            if (!r.bytes(length, out)) return false;
        } else if (type == 1 || type == 2) {
            Huffman lengths, distances;
            // New tables for every block, as a dynamic block's codes hold only for that block.
            if (!(type == 1 ? fixedCodes(lengths, distances) : dynamicCodes(r, lengths, distances))) return false;
            if (!inflateBlock(r, lengths, distances, out, limit)) return false;
        } else {
            return false;
        }
    } while (last == 0);
    return true;
}

// Reads 4 × width × height bytes of rgbaTopFirst. A 2 × 1 picture makes raw hold 0, R, G, B, R, G,
// B: seven bytes.
std::vector<std::uint8_t> encode(int width, int height, std::span<const std::uint8_t> rgbaTopFirst) {
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    // Each row: filter 0 (none), then its RGB bytes.
    std::vector<std::uint8_t> raw;
    raw.reserve(h * (1 + 3 * w));
    for (std::size_t y = 0; y < h; ++y) {
        raw.push_back(0);
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* p = rgbaTopFirst.data() + 4 * (y * w + x);
            raw.insert(raw.end(), p, p + 3);
        }
    }
    std::vector<std::uint8_t> z{0x78, 0x01};  // deflate, 32 KiB window, no dictionary
    deflateFixed(raw, z);
    // The Adler-32 of the uncompressed rows, big-endian, ends the zlib stream.
    putU32(z, adler32(raw));

    std::vector<std::uint8_t> file(kSignature.begin(), kSignature.end());
    std::vector<std::uint8_t> header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, not interlaced
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", z);
    // IEND carries no data, only its length, type and CRC.
    putChunk(file, "IEND", {});
    return file;
}

bool decode(std::span<const std::uint8_t> file, int& width, int& height, std::vector<std::uint8_t>& rgba,
            std::size_t limit) {
    // On failure width, height and rgba are left unchanged; they are set only at the end.
    if (file.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), file.begin())) return false;
    std::uint32_t w = 0, h = 0;
    int depth = 0, type = -1;
    bool haveHeader = false, ended = false;
    std::vector<std::uint8_t> z, palette, transparency;
    std::size_t at = kSignature.size();
    while (!ended) {
        // Each chunk needs 12 bytes for length, type and CRC; running out before IEND fails.
        if (file.size() - at < 12) return false;
        const std::uint32_t length = u32At(&file[at]);
        // The length is compared with what remains after at, so the chunk's CRC lies within file.
        if (length > file.size() - at - 12) return false;
        const std::uint8_t* chunkType = &file[at + 4];
        const std::span<const std::uint8_t> data = file.subspan(at + 8, length);
        // The CRC covers type and data, as putChunk writes it.
        if (crc32(file.subspan(at + 4, length + 4)) != u32At(&file[at + 8 + length])) return false;
        const std::string name(reinterpret_cast<const char*>(chunkType), 4);
        if (name == "IHDR") {
            if (length != 13) return false;
            w = u32At(&data[0]);
            h = u32At(&data[4]);
            depth = data[8];
            type = data[9];
            if (data[10] != 0 || data[11] != 0 || data[12] != 0) return false;  // only non-interlaced
            haveHeader = true;
        } else if (!haveHeader) {
            return false;
        } else if (name == "PLTE") {
            palette.assign(data.begin(), data.end());
        } else if (name == "tRNS") {
            transparency.assign(data.begin(), data.end());
        } else if (name == "IDAT") {
            z.insert(z.end(), data.begin(), data.end());
        } else if (name == "IEND") {
            ended = true;
        } else if ((chunkType[0] & 0x20) == 0) {
            return false;  // a critical chunk not known here
        }
        at += 12 + length;
    }

    // Samples per pixel for each colour type; palette pictures store one index.
    int channels = 0;
    switch (type) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return false;
    }
    // Depths below 8 only for grey and palette, 16 never for palette.
    const bool depthFits = depth == 8 || depth == 16 || ((type == 0 || type == 3) && (depth == 1 || depth == 2 || depth == 4));
    if (!depthFits || (type == 3 && depth == 16)) return false;
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
    // Checked in 64 bits before any allocation: 1000 × 1000 needs 4,000,000 bytes of RGBA.
    if (static_cast<std::uint64_t>(w) * h * 4 > limit) return false;
    if (type == 3 && (palette.empty() || palette.size() % 3 != 0)) return false;

    const std::size_t bitsPerPixel = static_cast<std::size_t>(channels) * static_cast<std::size_t>(depth);
    // Rounds bits up to whole bytes: 10 pixels of 2 bits are 20 bits, so 3 bytes. bpp, the
    // filters' left distance, is at least 1 for depths under 8.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * bitsPerPixel + 7) / 8;
    const std::size_t bpp = std::max<std::size_t>(1, bitsPerPixel / 8);
    const std::size_t rawSize = static_cast<std::size_t>(h) * (rowBytes + 1);

    // The zlib stream: its header, the deflate data, the Adler-32 of what it holds.
    if (z.size() < 6) return false;
    if ((z[0] & 0x0F) != 8 || (z[0] >> 4) > 7 || ((z[0] << 8) | z[1]) % 31 != 0 || (z[1] & 0x20) != 0) return false;
    std::vector<std::uint8_t> raw;
    raw.reserve(rawSize);
    // Capped at rawSize so oversized data stops early. The last four bytes of z, after the deflate
    // stream, are the Adler-32.
    if (!inflate(std::span(z).subspan(2), raw, rawSize)) return false;
    if (raw.size() != rawSize || adler32(raw) != u32At(&z[z.size() - 4])) return false;
    if (!unfilter(raw, h, rowBytes, bpp)) return false;

    // A sample of `bits` at index i of a row, scaled to 8 bits.
    auto sample = [&](const std::uint8_t* row, std::size_t i) -> int {
        // 16-bit samples keep their high byte. Smaller samples are packed from each byte's top
        // bit; grey ones scale to 0..255 (a 2-bit 2 becomes 170), while palette indices stay as
        // they are.
        if (depth == 8) return row[i];
        if (depth == 16) return row[2 * i];
        const std::size_t bit = i * static_cast<std::size_t>(depth);
        const int v = (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1 << depth) - 1);
        return type == 3 ? v : v * 255 / ((1 << depth) - 1);
    };
    // The raw value of a sample, for the tRNS key of grey and RGB pictures.
    auto rawSample = [&](const std::uint8_t* row, std::size_t i) -> int {
        if (depth == 16) return (row[2 * i] << 8) | row[2 * i + 1];
        if (depth == 8) return row[i];
        const std::size_t bit = i * static_cast<std::size_t>(depth);
        return (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1 << depth) - 1);
    };
    // For grey and RGB, tRNS holds 16-bit big-endian keys; a pixel whose raw samples all match
    // them becomes fully transparent.
    auto key = [&](std::size_t k) { return (transparency[2 * k] << 8) | transparency[2 * k + 1]; };

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = raw.data() + y * (rowBytes + 1) + 1;
        for (std::size_t x = 0; x < w; ++x) {
            std::uint8_t* p = pixels.data() + 4 * (y * w + x);
            const std::size_t s = x * static_cast<std::size_t>(channels);
            int r = 0, g = 0, b = 0, a = 255;
            switch (type) {
            case 0:
                r = g = b = sample(row, s);
                if (transparency.size() >= 2 && rawSample(row, s) == key(0)) a = 0;
                break;
            case 2:
                r = sample(row, s);
                g = sample(row, s + 1);
                b = sample(row, s + 2);
                if (transparency.size() >= 6 && rawSample(row, s) == key(0) && rawSample(row, s + 1) == key(1) &&
                    rawSample(row, s + 2) == key(2))
                    a = 0;
                break;
            case 3: {
                const auto index = static_cast<std::size_t>(sample(row, s));
                // One index past the palette fails the whole decode.
                if (3 * index + 2 >= palette.size()) return false;
                r = palette[3 * index];
                g = palette[3 * index + 1];
                b = palette[3 * index + 2];
                // For palette pictures tRNS gives one alpha per index; indices beyond it stay
                // opaque.
                if (index < transparency.size()) a = transparency[index];
                break;
            }
            case 4:
                r = g = b = sample(row, s);
                a = sample(row, s + 1);
                break;
            // Only type 6 reaches here, as the other types were refused before.
            default:
                r = sample(row, s);
                g = sample(row, s + 1);
                b = sample(row, s + 2);
                a = sample(row, s + 3);
                break;
            }
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(b);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    // The outputs are written only here, after every check has passed.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    rgba = std::move(pixels);
    return true;
}

}  // namespace varnisk::png
