// Text files as the account lists use them: buffered reading of CR-ended lines up to the end
// of the file or a Ctrl-Z, and checked writing of CR LF lines.
#include "conversion/conversion.h"

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::uint16_t kDiskWriteError = 101;

// The next byte without taking it; false at the end of the file.
bool Peek(TextReader& reader, std::uint8_t& ch) {
    if (reader.position == reader.length) {
        // A list that could not be opened reads as empty; its open failure stays pending.
        if (reader.endOfFile || reader.file.handle < 0) return false;
        reader.length = FileRead(reader.file, reader.buffer, kTextBufferSize);
        reader.position = 0;
        if (reader.length == 0) {
            reader.endOfFile = true;
            return false;
        }
    }
    ch = reader.buffer[reader.position];
    return true;
}

}  // namespace

void TextOpenRead(TextReader& reader, std::string_view name) {
    reader = TextReader{};
    FileOpen(reader.file, name, OpenAccess::Read);
}

bool TextAtEnd(TextReader& reader) {
    std::uint8_t ch = 0;
    return !Peek(reader, ch) || ch == kCtrlZ;
}

std::string TextReadLine(TextReader& reader, std::size_t maximum) {
    std::string line;
    std::uint8_t ch = 0;
    while (Peek(reader, ch) && ch != kCr && ch != kCtrlZ) {
        if (line.size() < maximum) line.push_back(static_cast<char>(ch));
        ++reader.position;
    }
    if (Peek(reader, ch) && ch == kCr) {
        ++reader.position;
        if (Peek(reader, ch) && ch == kLf) ++reader.position;
    }
    return line;
}

void TextCloseRead(TextReader& reader) {
    if (reader.file.handle >= 0) FileClose(reader.file);
}

void TextCreate(DosFile& file, std::string_view name) {
    FileCreate(file, name);
    CheckIoResult();
}

void TextWriteLine(DosFile& file, std::string_view line) {
    std::string text(line);
    text += "\r\n";
    const std::uint32_t written = FileWrite(file, text.data(), static_cast<std::uint32_t>(text.size()));
    CheckIoResult();
    // A full disk writes fewer bytes without a DOS error; a text write reports it as 101.
    if (written != text.size()) RunError(kDiskWriteError);
}
