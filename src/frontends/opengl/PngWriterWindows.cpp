/*
 * Writes an RGBA picture as a PNG file and reads one back on Windows. writePng checks the buffer
 * against width and height and encodes it with png::encode. It then writes the bytes to a new
 * temporary file beside the target and moves that file over the target, so the target changes only
 * once every byte is on disk. readPng reads the whole file into memory, refusing files larger than
 * kReadLimit, and passes the bytes to png::decode with the same limit. writePng throws FileError
 * with the system's message, while readPng reports any failure as false.
 */
#include "opengl/PngWriter.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string_view>

#include "base/Errors.h"
#include "files/SystemText.h"
#include "opengl/PngCodec.h"

// writePng and readPng on Windows, where the build has no libpng: the
// program's own coder, files through the system's wide-character calls.

namespace varnisk {

namespace {

// The most bytes readPng takes a picture to hold; a larger one is refused
// rather than allocated.
constexpr std::size_t kReadLimit = std::size_t{1} << 30;

// Asks the system for a code's message in a buffer it allocates and LocalFree returns, then cuts
// trailing CR, LF and spaces; with no message the text is "Error <code>.", e.g. "Error 5.".
std::string systemText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length != 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && std::wstring_view(L"\r\n ").find(text.back()) != std::wstring_view::npos) text.pop_back();
    return text.empty() ? "Error " + std::to_string(code) + "." : narrow(text);
}

[[noreturn]] void fail(const char* what, const std::string& path, DWORD code) {
    throw FileError(std::string(what) + " \"" + path + "\". " + systemText(code));
}

}  // namespace

void writePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgbaTopFirst) {
    // The division check keeps a product of width, height and 4 that wraps around size_t from
    // matching; the product check then refuses leftover bytes: 25 bytes for 2 x 3 pass 25/4/2 = 3
    // but fail 2*3*4 = 24.
    if (width < 1 || height < 1 ||
        rgbaTopFirst.size() / 4 / static_cast<std::size_t>(width) != static_cast<std::size_t>(height) ||
        rgbaTopFirst.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw std::invalid_argument("writePng: " + std::to_string(rgbaTopFirst.size()) + " bytes are no " +
                                    std::to_string(width) + " x " + std::to_string(height) + " RGBA picture");
    // Encoding comes first, so nothing on disk is touched until the bytes exist.
    const std::vector<std::uint8_t> bytes = png::encode(width, height, rgbaTopFirst);

    // A name of our own beside the target, so that two writers never share one.
    static std::atomic<unsigned> counter{0};
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    // At most 100 names are tried; only a name that already exists moves on to the next counter
    // value, and any other error ends the loop and is reported against the target's path.
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        // The process id keeps processes apart and the shared atomic counter keeps calls within
        // one process apart, e.g. "pic.png.tmp-1234-0".
        temp = widen(path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
        // CREATE_NEW fails instead of opening an existing file, and share mode 0 keeps others out
        // while it is written.
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) fail("Cannot create file", path, error);

    DWORD failure = 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a DWORD count, so each call writes at most 1 << 30 bytes; a short write
        // continues from done.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        // A write of zero bytes counts as a failure, so the loop cannot spin without progress;
        // when no code was recorded, ERROR_WRITE_FAULT is reported.
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            failure = GetLastError();
            if (failure == 0) failure = ERROR_WRITE_FAULT;
            break;
        }
        done += written;
    }
    // The file is closed before the move; a close error counts only when no earlier failure was
    // kept.
    if (!CloseHandle(file) && failure == 0) failure = GetLastError();
    if (failure == 0 && !MoveFileExW(temp.c_str(), widen(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        failure = GetLastError();
    }
    if (failure != 0) {
        // On any failure the temporary file is deleted before throwing, so no ".tmp-" file stays
        // beside the target.
        DeleteFileW(temp.c_str());
        fail("Cannot write file", path, failure);
    }
}

bool readPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    std::vector<std::uint8_t> bytes;
    // If the size cannot be read or exceeds kReadLimit, read stays false and nothing is allocated.
    bool read = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && static_cast<unsigned long long>(size.QuadPart) <= kReadLimit;
    if (read) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t done = 0;
        while (read && done < bytes.size()) {
            DWORD got = 0;
            // ReadFile may return fewer bytes than asked; zero bytes before the buffer is full
            // ends the read as a failure.
            read = ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr) && got != 0;
            done += got;
        }
    }
    CloseHandle(file);
    // The && skips decoding when reading failed, and decode receives kReadLimit as well.
    return read && png::decode(bytes, width, height, rgba, kReadLimit);
}

}  // namespace varnisk
