// The program's own PNG coder (the Windows build's writePng and readPng):
// its pictures read back as written, by itself and by readPng (libpng on
// Linux), and pictures of other encoders read as they are.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "opengl/PngCodec.h"
#include "opengl/PngWriter.h"

using namespace varnisk;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLimit = std::size_t{1} << 28;

// Sky above, a ramp of colours, a checker, noise: runs, repeats and
// incompressible bytes, with an alpha byte that must not matter.
std::vector<std::uint8_t> picture(int w, int h, unsigned seed) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    unsigned state = seed;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x))];
            state = state * 1103515245u + 12345u;
            if (y < h / 4) {
                p[0] = 217, p[1] = 240, p[2] = 255;
            } else if (y < h / 2) {
                p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = static_cast<std::uint8_t>(x ^ y);
            } else if (y < 3 * h / 4) {
                const bool on = ((x / 3) + (y / 2)) % 2 == 0;
                p[0] = on ? 200 : 10, p[1] = 30, p[2] = on ? 40 : 220;
            } else {
                p[0] = static_cast<std::uint8_t>(state >> 24), p[1] = static_cast<std::uint8_t>(state >> 16),
                p[2] = static_cast<std::uint8_t>(state >> 8);
            }
            p[3] = static_cast<std::uint8_t>(state >> 4);
        }
    }
    return rgba;
}

// The same pixels with every alpha byte 255, as a reader gives an RGB picture back.
std::vector<std::uint8_t> opaque(std::vector<std::uint8_t> rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("varnisk-png-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::vector<std::uint8_t> bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(PngCodec, Checksums) {
    const std::string text = "123456789";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    EXPECT_EQ(png::crc32(bytes), 0xCBF43926u);
    EXPECT_EQ(png::adler32(bytes), 0x091E01DEu);
    // Continued over two pieces as over one.
    EXPECT_EQ(png::crc32(bytes.subspan(4), png::crc32(bytes.subspan(0, 4))), 0xCBF43926u);
    EXPECT_EQ(png::adler32(bytes.subspan(4), png::adler32(bytes.subspan(0, 4))), 0x091E01DEu);
    // Long enough for the sums to be reduced on the way.
    const std::vector<std::uint8_t> ones(100000, 0xFF);
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : ones) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(png::adler32(ones), (b << 16) | a);
}

// What the coder writes it reads back, pixel for pixel, for every size from
// one pixel up; and readPng, whatever it is built on, reads it the same.
TEST(PngCodec, ReadsBackWhatItWrites) {
    TempDir dir;
    for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 3}, {7, 5}, {320, 239}, {640, 480}}) {
        const std::vector<std::uint8_t> rgba = picture(w, h, static_cast<unsigned>(w * 31 + h));
        const std::vector<std::uint8_t> file = png::encode(w, h, rgba);
        int rw = 0, rh = 0;
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(png::decode(file, rw, rh, back, kLimit)) << w << "x" << h;
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        EXPECT_EQ(back, opaque(rgba)) << w << "x" << h;

        const fs::path path = dir.path / ("p" + std::to_string(w) + "x" + std::to_string(h) + ".png");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        ASSERT_TRUE(readPng(path.string(), rw, rh, back)) << w << "x" << h;
        EXPECT_EQ(back, opaque(rgba)) << w << "x" << h;
    }
    // The sky compresses: a frame of one colour is a small file.
    std::vector<std::uint8_t> sky;
    for (int i = 0; i < 640 * 100; ++i) sky.insert(sky.end(), {217, 240, 255, 255});
    EXPECT_LT(png::encode(640, 100, sky).size(), 4000u);
}

// A picture writePng wrote (libpng's dynamic Huffman codes on Linux, the
// program's own coder on Windows) reads as written through the coder.
TEST(PngCodec, ReadsWhatWritePngWrites) {
    TempDir dir;
    const std::vector<std::uint8_t> rgba = picture(300, 200, 7);
    const fs::path path = dir.path / "w.png";
    writePng(path.string(), 300, 200, rgba);
    int w = 0, h = 0;
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(png::decode(bytesOf(path), w, h, back, kLimit));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(back, opaque(rgba));
}

// Pictures of other kinds, written by hand: every filter, grey, palette
// with transparency, grey with alpha at 16 bits, one bit a pixel, a stored
// deflate block.
TEST(PngCodec, ReadsOtherKindsOfPicture) {
    auto chunk = [](std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
        auto u32 = [&](std::uint32_t v) {
            for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
        };
        u32(static_cast<std::uint32_t>(data.size()));
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        u32(png::crc32(std::span(out).subspan(start)));
    };
    // A zlib stream of one stored block.
    auto stored = [](const std::vector<std::uint8_t>& raw) {
        std::vector<std::uint8_t> z{0x78, 0x01, 0x01, static_cast<std::uint8_t>(raw.size()),
                                    static_cast<std::uint8_t>(raw.size() >> 8), static_cast<std::uint8_t>(~raw.size()),
                                    static_cast<std::uint8_t>(~raw.size() >> 8)};
        z.insert(z.end(), raw.begin(), raw.end());
        const std::uint32_t a = png::adler32(raw);
        for (int s = 24; s >= 0; s -= 8) z.push_back(static_cast<std::uint8_t>(a >> s));
        return z;
    };
    auto file = [&](int w, int h, std::uint8_t depth, std::uint8_t type, const std::vector<std::uint8_t>& raw,
                    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>>& extra = {}) {
        std::vector<std::uint8_t> f{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        chunk(f, "IHDR", {0, 0, 0, static_cast<std::uint8_t>(w), 0, 0, 0, static_cast<std::uint8_t>(h), depth, type, 0, 0, 0});
        for (const auto& [t, d] : extra) chunk(f, t, d);
        chunk(f, "IDAT", stored(raw));
        chunk(f, "IEND", {});
        return f;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        int width, height;
        std::vector<std::uint8_t> rgba;
    };
    const std::vector<Case> cases{
        // RGB 2 x 5, rows filtered none, sub, up, average, Paeth.
        {"filters",
         file(2, 5, 8, 2,
              {0, 10, 20, 30, 40, 50, 60,  //
               1, 10, 20, 30, 30, 30, 30,  // sub: 40 50 60
               2, 0, 0, 0, 1, 1, 1,        // up: 40 50 60 41 51 61
               3, 5, 5, 5, 10, 10, 10,     // average: 25 30 35 / 43+... see below
               4, 1, 1, 1, 1, 1, 1}),
         2, 5,
         {10, 20, 30, 255, 40, 50, 60, 255,  //
          10, 20, 30, 255, 40, 50, 60, 255,  //
          10, 20, 30, 255, 41, 51, 61, 255,  //
          10, 15, 20, 255, 35, 43, 50, 255,  // 5+10/2, 5+20/2, 5+30/2; 10+(10+41)/2, 10+(15+51)/2, 10+(20+61)/2
          11, 16, 21, 255, 36, 44, 51, 255}},  // Paeth: up at x=0; at x=1 a=11+..., the nearest of a, b, c
        {"grey", file(3, 1, 8, 0, {0, 0, 128, 255}), 3, 1, {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
        {"palette with transparency",
         file(2, 1, 8, 3, {0, 1, 0}, {{"PLTE", {1, 2, 3, 4, 5, 6}}, {"tRNS", {7}}}),
         2, 1, {4, 5, 6, 255, 1, 2, 3, 7}},
        {"grey and alpha, 16 bits", file(1, 1, 16, 4, {0, 0xAB, 0xCD, 0x12, 0x34}), 1, 1, {0xAB, 0xAB, 0xAB, 0x12}},
        {"one bit", file(10, 1, 1, 0, {0, 0b10100000, 0b01000000}), 10, 1,
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255,
          0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(png::decode(c.file, w, h, rgba, kLimit)) << c.name;
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
        EXPECT_EQ(rgba, c.rgba) << c.name;
    }
}

// Damaged or refused files are no pictures: never a crash, never a picture
// larger than the limit.
TEST(PngCodec, RefusesDamagedFiles) {
    const std::vector<std::uint8_t> good = png::encode(20, 10, picture(20, 10, 3));
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(png::decode(good, w, h, rgba, kLimit));
    EXPECT_FALSE(png::decode(good, w, h, rgba, 20 * 10 * 4 - 1)) << "over the limit";
    EXPECT_FALSE(png::decode(std::span(good).first(good.size() - 20), w, h, rgba, kLimit)) << "cut short";
    for (std::size_t at = 8; at < good.size(); at += 7) {
        std::vector<std::uint8_t> bad = good;
        bad[at] ^= 0x10;
        EXPECT_FALSE(png::decode(bad, w, h, rgba, kLimit)) << "byte " << at;
    }
    // Damage inside the deflate data behind a correct CRC: the Adler-32 or
    // the codes catch it.
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(png::inflate(std::vector<std::uint8_t>{0x07}, out, kLimit)) << "a block type that does not exist";
    EXPECT_FALSE(png::inflate(std::vector<std::uint8_t>{0x01, 0x05, 0x00, 0x00, 0x00}, out, kLimit)) << "bad stored length";
}

// writePng's contract: a file in place at once, an old one replaced, and a
// FileError naming the file when it cannot be written.
TEST(PngCodec, WritePngReplacesOrNamesTheFile) {
    TempDir dir;
    const fs::path path = dir.path / "frame.png";
    writePng(path.string(), 4, 4, picture(4, 4, 1));
    writePng(path.string(), 8, 2, picture(8, 2, 2));
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(readPng(path.string(), w, h, rgba));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1) << "no temporary file left";
    const fs::path missing = dir.path / "no-such-folder" / "x.png";
    try {
        writePng(missing.string(), 4, 4, picture(4, 4, 1));
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(readPng(missing.string(), w, h, rgba));
}
