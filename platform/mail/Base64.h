// Base64 (RFC 2045) for the mail provider.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::mail {

// The bytes that make whole lines of 76 characters.
constexpr size_t kBase64LineBytes = 57;

std::string Base64(std::string_view bytes);
// Base64 in lines of 76 characters, each ending in a line feed; bytes of a
// multiple of kBase64LineBytes give whole lines, so pieces of a file
// encoded one after the other read as the whole file encoded at once.
std::string Base64Lines(std::string_view bytes);

}  // namespace platform::mail
