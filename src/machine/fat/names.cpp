// 8.3 names: a path part in its stored form (upper case, space-padded, cut to 8 and 3
// characters), compared without regard to case, and shown as "NAME.EXT".
#include <string>

#include "machine/fat/fat_volume.h"

namespace {

// The dot is not listed: MakeShortName splits at the first one and refuses a second, so none gets
// as far as Fill.
constexpr std::string_view kRefused = "\"*+,/:;<=>?[\\]|";

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool Allowed(char c) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the comparison; as
    // unsigned they pass.
    const auto byte = static_cast<std::uint8_t>(c);
    return byte > 0x20 && kRefused.find(c) == std::string_view::npos;
}

// Copies a part of a name, cut to width, upper case; false on a character DOS refuses.
bool Fill(std::string_view text, std::uint8_t* field, std::size_t width) {
    // Characters past the width are dropped but still checked: "longfilename.txt" becomes
    // "LONGFILETXT", while "longfilename*.txt" is refused.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!Allowed(text[i])) return false;
        if (i < width) field[i] = static_cast<std::uint8_t>(UpperAscii(text[i]));
    }
    return true;
}

}  // namespace

bool MakeShortName(std::string_view part, ShortName& name) {
    name.fill(' ');
    const std::size_t dot = part.find('.');
    const std::string_view base = part.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : part.substr(dot + 1);
    // "name." is taken as "name", while ".txt" and "a.b.c" are refused.
    if (base.empty() || extension.find('.') != std::string_view::npos) return false;
    if (!Fill(base, name.data(), 8) || !Fill(extension, name.data() + 8, 3)) return false;
    // A first byte of 0xE5 marks a deleted entry, so a name that really starts with it is stored
    // with 0x05; DisplayName turns it back.
    if (name[0] == kEntryDeleted) name[0] = kEntryE5;
    return true;
}

bool SameShortName(const std::uint8_t* stored, const ShortName& name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Only the stored side is folded, so name must come from MakeShortName, already in upper
        // case.
        if (UpperAscii(static_cast<char>(stored[i])) != static_cast<char>(name[i])) return false;
    }
    return true;
}

std::string DisplayName(const std::uint8_t* entry) {
    auto field = [&](std::size_t from, std::size_t width) {
        std::string text(reinterpret_cast<const char*>(entry + from), width);
        // For a field of spaces only, npos + 1 is 0 and the whole text goes.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    std::string name = field(kEntryName, 8);
    if (!name.empty() && static_cast<std::uint8_t>(name[0]) == kEntryE5) name[0] = static_cast<char>(kEntryDeleted);
    const std::string extension = field(kEntryName + 8, 3);
    return extension.empty() ? name : name + "." + extension;
}

std::uint8_t LongNameChecksum(const std::uint8_t* entry) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 11; ++i) {
        // Rotates the sum right by one bit, then adds the next byte modulo 256: a sum of 3 turns
        // into 128 + 1 = 129 before the addition.
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + entry[kEntryName + i]);
    }
    return sum;
}
