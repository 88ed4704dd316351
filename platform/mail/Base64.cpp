/*
 * Encodes bytes as base64, either as one run or in lines. Base64Lines cuts its input into
 * line-sized slices and passes each to Base64; padding can appear only in the last slice, as the
 * others are multiples of three bytes.
 */
#include "platform/mail/Base64.h"

namespace platform::mail {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string Base64(std::string_view bytes)
{
    std::string out;
    // Four characters for each started group of three: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        const auto b2 = static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[b0 >> 2];
        out += kBase64[((b0 & 3) << 4) | (b1 >> 4)];
        out += kBase64[((b1 & 15) << 2) | (b2 >> 6)];
        out += kBase64[b2 & 63];
    }
    // One or two bytes are left, with zero bits filling the last character: "M" gives "TQ==".
    if (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const unsigned b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
        out += kBase64[b0 >> 2];
        out += kBase64[((b0 & 3) << 4) | (b1 >> 4)];
        out += i + 1 < bytes.size() ? kBase64[(b1 & 15) << 2] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Lines(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / kBase64LineBytes + 1);
    for (size_t i = 0; i < bytes.size(); i += kBase64LineBytes) {
        // substr stops at the end of the input, so the last line may be shorter; empty input gives
        // no line.
        out += Base64(bytes.substr(i, kBase64LineBytes));
        out += '\n';
    }
    return out;
}

}  // namespace platform::mail
