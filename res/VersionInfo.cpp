// The version block of Quorvel (RT_VERSION 1) in the layout Windows keeps:
// a tree of nodes, each a length, a value length, a type (0 binary, 1 text),
// a UTF-16 key and its value, every node and value on a 32-bit boundary.
// The root holds the fixed file information, then the strings of US English
// in Unicode and the translation list that names them.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/Windows.h"
#include "platform/internal/Resources.h"
#include "res/resource.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr uint16_t kBinary = 0;
constexpr uint16_t kText = 1;
constexpr uint16_t kLanguage = 0x0409;  // US English
constexpr uint16_t kCodePage = 1200;    // Unicode
constexpr const char* kStringTableKey = "040904B0";

// File and product version 1.0.0.1, as two 32-bit halves.
constexpr uint32_t kVersionHigh = (1u << 16) | 0u;
constexpr uint32_t kVersionLow = (0u << 16) | 1u;
constexpr const char* kVersionText = "1, 0, 0, 1";

void Put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

void Align(Bytes& b)
{
    while (b.size() % 4) b.push_back(0);
}

// The texts are ASCII: one UTF-16 unit per character, then the terminator.
uint16_t PutText(Bytes& b, const char* text)
{
    uint16_t units = 0;
    for (const char* p = text; *p; ++p, ++units) Put16(b, static_cast<unsigned char>(*p));
    Put16(b, 0);
    return static_cast<uint16_t>(units + 1);
}

// valueLength counts bytes for a binary value, UTF-16 units for a text.
Bytes Node(const char* key, uint16_t type, const Bytes& value, uint16_t valueLength,
           std::initializer_list<Bytes> children = {})
{
    Bytes b;
    Put16(b, 0);  // the length, set below
    Put16(b, valueLength);
    Put16(b, type);
    PutText(b, key);
    Align(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        Align(b);
        b.insert(b.end(), child.begin(), child.end());
    }
    b[0] = static_cast<unsigned char>(b.size() & 0xFF);
    b[1] = static_cast<unsigned char>(b.size() >> 8);
    return b;
}

Bytes String(const char* key, const char* text)
{
    Bytes value;
    const uint16_t units = PutText(value, text);
    return Node(key, kText, value, units);
}

Bytes FixedFileInfo()
{
    Bytes b;
    for (uint32_t v : {
             0xFEEF04BDu,  // signature
             0x00010000u,  // structure version 1.0
             kVersionHigh, kVersionLow,  // file version
             kVersionHigh, kVersionLow,  // product version
             0x3Fu,        // every flag is meaningful ...
             0u,           // ... and none is set: a release build
             0x4u,         // for 32-bit Windows
             0x1u,         // an application
             0u,           // no subtype
             0u, 0u,       // no date
         })
        Put32(b, v);
    return b;
}

Bytes Build()
{
    const Bytes fixed = FixedFileInfo();
    Bytes translation;
    Put16(translation, kLanguage);
    Put16(translation, kCodePage);
    return Node("VS_VERSION_INFO", kBinary, fixed, static_cast<uint16_t>(fixed.size()),
                {
                    Node("StringFileInfo", kText, {}, 0,
                         {Node(kStringTableKey, kText, {}, 0,
                               {
                                   String("Comments", QUORVEL_MAKER_URL),
                                   String("CompanyName", "Merovix"),
                                   String("FileDescription", "Quorvel"),
                                   String("FileVersion", kVersionText),
                                   String("InternalName", "Quorvel"),
                                   String("LegalCopyright", "Copyright (C) Merovix. All rights reserved."),
                                   String("OriginalFilename", "Quorvel.EXE"),
                                   String("ProductName", "Quorvel Application"),
                                   String("ProductVersion", kVersionText),
                               })}),
                    Node("VarFileInfo", kText, {}, 0,
                         {Node("Translation", kBinary, translation, static_cast<uint16_t>(translation.size()))}),
                });
}

const Bytes& VersionBlock()
{
    static const Bytes block = Build();
    return block;
}

const platform::ResourceRegistration kRegistration(RT_VERSION, VS_VERSION_INFO, VersionBlock().data(),
                                                   VersionBlock().size());

}  // namespace
