#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

using CodePage = std::array<char16_t, 256>;

// Text held as its ANSI bytes: each byte is one character, the one the ANSI
// code page gives it. Lines read from a file stay in this form until they
// are encoded, which saves a decoding step.
struct AnsiText {
    std::string_view bytes;
};

// Windows-1252, all 256 bytes. The five bytes it leaves undefined (81, 8D,
// 8F, 90, 9D) decode to the C1 controls of the same value, as Windows does.
const CodePage& Windows1252() noexcept;

// The code page that decodes every byte read as text: the system's ANSI code
// page where that is a single-byte one, Windows-1252 everywhere else.
const CodePage& AnsiCodePage() noexcept;

// Decodes n bytes through the ANSI code page into n characters at `out`.
void DecodeAnsi(const std::uint8_t* in, std::size_t n, char16_t* out) noexcept;

} // namespace platform
